// Random Line Width: the live preview on the dialog's own snapshot, OK and Cancel, the range's
// limits, the pattern kept by its seed, frame 0 through a switch layer, and the refused
// snapshot.
#include "dialogs/keys/randomthickness.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

uint32_t sRandomThicknessTestSeed = 1;

uint32_t RandomThicknessTestClock()
{
	return sRandomThicknessTestSeed;
}

class RandomThicknessTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		sRandomThicknessTestSeed = 1;
		RandomThickness::SetSeedClock(&RandomThicknessTestClock);
		fDocument = std::make_unique<KovoDoc>();
		fLayer = AddVectorLayer();
		fDocument->SetCurrentLayer(fLayer);
		// Six points on a line and one off it; the first four are selected.
		for (int32_t i = 0; i < 6; i++)
			AddPoint(fLayer, VD_Vector2(-0.5f + 0.2f * float(i), 0.1f * float(i % 2)), i < 4);
		fDocument->ClearDirty();
	}
	void TearDown() override
	{
		fDialog.reset();
		fDocument.reset();
		RandomThickness::SetSeedClock(nullptr);
		WidgetFixture::TearDown();
	}
	MeshLayer* AddVectorLayer()
	{
		auto layer = std::make_unique<MeshLayer>();
		layer->SetDocument(fDocument.get());
		MeshLayer* raw = layer.get();
		(void)fDocument->AddLayer(std::move(layer));
		return raw;
	}
	static void AddPoint(MeshLayer* layer, VD_Vector2 where, bool selected)
	{
		auto point = std::make_unique<K_Point>(0);
		point->SetPos(where, 0);
		point->fPos = where;
		point->fSelected = selected;
		layer->Mesh()->AddPointObject(std::move(point));
	}
	std::vector<float> Widths(int32_t frame, MeshLayer* layer = nullptr) const
	{
		K_Mesh* mesh = (layer != nullptr ? layer : fLayer)->Mesh();
		std::vector<float> widths;
		for (int32_t i = 0; i < mesh->CountPoints(); i++)
			widths.push_back(mesh->Point(i)->fWidth.GetValue(frame));
		return widths;
	}
	void Open(KovoLayer* drawingLayer = nullptr)
	{
		fDialog = std::make_unique<RandomThickness>(fDocument.get(), fWindow, drawingLayer);
		fDialog->UpdateValues(false);
	}
	// Types a percentage; the field's message applies it.
	void Type(VD_TextControl* field, const char* text)
	{
		field->SetValue(text, false, false);
		VD_Message message(RandomThickness::kFieldEdited);
		fDialog->HandleMessage(&message);
	}
	bool PressOK()
	{
		if (!fDialog->OnValidate())
			return false;
		fDialog->UpdateValues(true);
		fDialog->Ended(VD_Dialog::MSG_OK);
		return true;
	}
	static void ExpectWithin(const std::vector<float>& widths, size_t count, float low, float high)
	{
		for (size_t i = 0; i < count; i++) {
			EXPECT_GE(widths[i], low - 1e-6f) << i;
			EXPECT_LE(widths[i], high + 1e-6f) << i;
		}
	}

	std::unique_ptr<KovoDoc> fDocument;
	MeshLayer* fLayer = nullptr;
	std::unique_ptr<RandomThickness> fDialog;
};

TEST_F(RandomThicknessTest, WidthsApplyAtOnceAndCancelRestoresThem)
{
	const std::vector<float> before = Widths(0);
	Open();
	ASSERT_TRUE(fDialog->Previews());
	Type(fDialog->MinimumField(), "50");
	Type(fDialog->MaximumField(), "200");
	const std::vector<float> shown = Widths(0);
	EXPECT_NE(shown, before);
	ExpectWithin(shown, 4, 0.5f, 2.0f);
	// Unselected points keep theirs.
	EXPECT_EQ(shown[4], before[4]);
	EXPECT_EQ(shown[5], before[5]);
	fDialog->Ended(VD_Dialog::MSG_CANCEL);
	fDialog.reset();
	EXPECT_EQ(Widths(0), before);
	EXPECT_EQ(fDocument->TempStateDepth(), 0);
}

TEST_F(RandomThicknessTest, OkKeepsTheWidthsAsOneUndoStep)
{
	const std::vector<float> before = Widths(0);
	const int32_t undo = fDocument->UndoPosition();
	Open();
	Type(fDialog->MinimumField(), "50");
	Type(fDialog->MaximumField(), "200");
	const std::vector<float> shown = Widths(0);
	ASSERT_TRUE(PressOK());
	fDialog.reset();
	EXPECT_EQ(Widths(0), shown);
	EXPECT_EQ(fDocument->UndoPosition(), undo + 1);
	EXPECT_TRUE(fDocument->IsModified());
	fDocument->Undo();
	EXPECT_EQ(Widths(0), before);
}

TEST_F(RandomThicknessTest, EqualMinimumAndMaximumChangeNothing)
{
	Open();
	const std::vector<float> opened = Widths(0);
	const float minimum = RandomThickness::RememberedMinimum();
	const float maximum = RandomThickness::RememberedMaximum();
	fDialog->MinimumField()->SetValue("100", false, false);
	fDialog->MaximumField()->SetValue("100", false, false);
	VD_Message edited(RandomThickness::kFieldEdited);
	fDialog->HandleMessage(&edited);
	EXPECT_EQ(Widths(0), opened);
	EXPECT_EQ(RandomThickness::RememberedMinimum(), minimum);
	EXPECT_EQ(RandomThickness::RememberedMaximum(), maximum);
}

TEST_F(RandomThicknessTest, ASingleSelectedPointStillGetsAWidth)
{
	for (int32_t i = 1; i < fLayer->Mesh()->CountPoints(); i++)
		fLayer->Mesh()->Point(i)->fSelected = false;
	const std::vector<float> before = Widths(0);
	Open();
	Type(fDialog->MinimumField(), "300");
	Type(fDialog->MaximumField(), "400");
	const std::vector<float> after = Widths(0);
	EXPECT_GE(after[0], 3.0f);
	EXPECT_LE(after[0], 4.0f);
	for (size_t i = 1; i < after.size(); i++)
		EXPECT_EQ(after[i], before[i]);
}

TEST_F(RandomThicknessTest, AMaximumBelowTheMinimumIsRaisedAtOk)
{
	Open();
	fDialog->MinimumField()->SetValue("150", false, false);
	fDialog->MaximumField()->SetValue("100", false, false);
	EXPECT_FALSE(PressOK());
	EXPECT_FLOAT_EQ(fDialog->MaximumField()->FloatValue(), 150.0f);
	fDialog->MinimumField()->SetValue("20000", false, false);
	EXPECT_FALSE(fDialog->OnValidate());
	EXPECT_FLOAT_EQ(fDialog->MinimumField()->FloatValue(), 9900.0f);
}

TEST_F(RandomThicknessTest, EditingKeepsThePatternAndRandomizeChangesIt)
{
	Open();
	Type(fDialog->MinimumField(), "50");
	Type(fDialog->MaximumField(), "200");
	const std::vector<float> first = Widths(0);
	Type(fDialog->MinimumField(), "60");
	const std::vector<float> second = Widths(0);
	// The same noise mapped onto the new range: each width keeps its place in the range.
	for (size_t i = 0; i < 4; i++) {
		const float n1 = (first[i] - 1.25f) / 0.75f;
		const float n2 = (second[i] - 1.3f) / 0.7f;
		if (first[i] > 0.5f + 1e-4f && second[i] > 0.6f + 1e-4f) {
			EXPECT_NEAR(n1, n2, 1e-4f) << i;
		}
	}
	sRandomThicknessTestSeed = 12345;
	VD_Message randomize(RandomThickness::kRandomize);
	fDialog->HandleMessage(&randomize);
	EXPECT_NE(Widths(0), second);
}

TEST_F(RandomThicknessTest, TheWidthsAreKeyedAtTheCurrentFrame)
{
	fDocument->SetCurFrame(7);
	Open();
	Type(fDialog->MinimumField(), "50");
	Type(fDialog->MaximumField(), "200");
	EXPECT_TRUE(fLayer->Mesh()->Point(0)->fWidth.HasKey(7));
}

TEST_F(RandomThicknessTest, ALayerDrawnOnThroughAnotherIsKeyedAtFrameZero)
{
	MeshLayer* child = AddVectorLayer();
	AddPoint(child, VD_Vector2(0.0f, 0.0f), true);
	AddPoint(child, VD_Vector2(0.3f, 0.2f), true);
	fDocument->SetCurFrame(7);
	Open(child);
	Type(fDialog->MinimumField(), "50");
	Type(fDialog->MaximumField(), "200");
	EXPECT_FALSE(child->Mesh()->Point(0)->fWidth.HasKey(7));
	EXPECT_NE(Widths(0, child), (std::vector<float> {1.0f, 1.0f}));
}

TEST_F(RandomThicknessTest, TheLastRangeIsShownAgainInTheRun)
{
	Open();
	Type(fDialog->MinimumField(), "70");
	Type(fDialog->MaximumField(), "180");
	ASSERT_TRUE(PressOK());
	fDialog.reset();
	EXPECT_FLOAT_EQ(RandomThickness::RememberedMinimum(), 0.7f);
	EXPECT_FLOAT_EQ(RandomThickness::RememberedMaximum(), 1.8f);
	Open();
	EXPECT_FLOAT_EQ(fDialog->MinimumField()->FloatValue(), 70.0f);
	EXPECT_FLOAT_EQ(fDialog->MaximumField()->FloatValue(), 180.0f);
}

TEST_F(RandomThicknessTest, WithoutASnapshotOfItsOwnTheWidthsApplyAtOkOnly)
{
	// A full stack of snapshots: the dialog's push is refused.
	for (int32_t i = 0; i < KovoDoc::kTempSnapshotCount + 2; i++)
		fDocument->PushTempState(nullptr);
	const int32_t depth = fDocument->TempStateDepth();
	const std::vector<float> before = Widths(0);
	Open();
	EXPECT_FALSE(fDialog->Previews());
	Type(fDialog->MinimumField(), "50");
	Type(fDialog->MaximumField(), "200");
	EXPECT_EQ(Widths(0), before);
	const int32_t undo = fDocument->UndoPosition();
	ASSERT_TRUE(PressOK());
	fDialog.reset();
	EXPECT_NE(Widths(0), before);
	EXPECT_EQ(fDocument->UndoPosition(), undo + 1);
	// Nobody else's snapshot was used up.
	EXPECT_EQ(fDocument->TempStateDepth(), depth);

	// Cancel then leaves the widths and the other snapshots alone.
	const std::vector<float> applied = Widths(0);
	Open();
	Type(fDialog->MinimumField(), "300");
	fDialog->Ended(VD_Dialog::MSG_CANCEL);
	fDialog.reset();
	EXPECT_EQ(Widths(0), applied);
	EXPECT_EQ(fDocument->TempStateDepth(), depth);
	while (fDocument->TempStateDepth() > 0)
		fDocument->DiscardTempState();
}

TEST_F(RandomThicknessTest, TheMakerIsRegistered)
{
	RandomThickness::RegisterMaker();
	EXPECT_NE(mainlayerdialog::MakerOf(mainlayerdialog::kRandomLineWidth), nullptr);
	mainlayerdialog::SetMaker(mainlayerdialog::kRandomLineWidth, nullptr);
}

} // namespace
