// Blend Morphs: the morphs offered, the rows' layout and enabled state, the field limits, the
// modes, the preview under the panel's own snapshot (window deactivation, Apply, Reset) and a
// refused snapshot.
#include "panels/smallpanels/poseblenddlog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_radiobutton.h"
#include "vd_widgets/controls/vd_slider.h"
#include "vd_widgets/scrolling/vd_scrollingview.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

// Counts what the panel tells its owner.
class PoseBlendTestOwner : public VD_Handler {
public:
	void HandleMessage(VD_Message* message) override
	{
		if (message != nullptr)
			codes.push_back(message->fWhat);
	}
	std::vector<int32_t> codes;
};

// A morph: a one-frame action turning the layer.
void PoseBlendRecord(KovoLayer& layer, const char* action, float rotation, int32_t length = 1)
{
	layer.ActivateAction(action);
	layer.fRotationZ.SetValue(length, rotation);
	layer.ActivateAction(nullptr);
}

class PoseBlendDlogTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		PoseBlendDlog::SetBlendMode(PoseBlendDlog::kRelativeMode);
		fDocument = std::make_unique<KovoDoc>();
		auto layer = std::make_unique<MeshLayer>();
		layer->SetName("Face");
		fLayer = layer.get();
		(void)fDocument->AddLayer(std::move(layer));
		fDocument->SetSelLayer(fLayer, false, false);
		fDocument->SetCurFrame(10);
	}
	void TearDown() override
	{
		if (fPanel != nullptr) {
			if (VD_View* parent = fPanel->Parent())
				parent->RemoveChild(fPanel);
			delete fPanel;
		}
		fDocument.reset();
		PoseBlendDlog::SetBlendMode(PoseBlendDlog::kRelativeMode);
		WidgetFixture::TearDown();
	}
	void Open() { fPanel = Add(new PoseBlendDlog(&fOwner, fDocument.get()), 0, 0); }
	void Send(int32_t code)
	{
		VD_Message message(code);
		fPanel->HandleMessage(&message);
	}
	void Slide(int32_t row, int32_t value)
	{
		fPanel->Slider(row)->SetValue(value, false, false);
		Send(PoseBlendDlog::kSliderMessage);
	}
	void Type(int32_t row, const char* text)
	{
		fPanel->Field(row)->SetValue(text, false, false);
		Send(PoseBlendDlog::kFieldMessage);
	}
	void Activate(bool on)
	{
		VD_Message message(PoseBlendDlog::kWindowActivated);
		message.SetPtr("Window", fWindow);
		message.Set("Activate", on);
		fPanel->HandleMessage(&message);
	}
	void Notify(int32_t code)
	{
		VD_Message message(code);
		message.SetPtr("KovoDoc", fDocument.get());
		fPanel->HandleMessage(&message);
	}
	float Rotation() const { return fLayer->fRotationZ.GetValue(10); }

	PoseBlendTestOwner fOwner;
	std::unique_ptr<KovoDoc> fDocument;
	MeshLayer* fLayer = nullptr;
	PoseBlendDlog* fPanel = nullptr;
};

TEST_F(PoseBlendDlogTest, LongActionsSmartBoneActionsAndTheEditedActionAreNoMorphs)
{
	auto rig = std::make_unique<BoneLayer>();
	BoneLayer* bones = rig.get();
	(void)fDocument->AddLayer(std::move(rig));
	K_Bone* arm = bones->Skeleton()->AddBone(0);
	arm->fName.Set("Arm");
	PoseBlendRecord(*bones, "Walk", 1.0f, 2);
	PoseBlendRecord(*bones, "Arm", 1.0f);
	PoseBlendRecord(*bones, "Edited", 1.0f);
	fDocument->SetSelLayer(bones, false, false);
	bones->ActivateAction("Edited");
	Open();
	ASSERT_EQ(fPanel->RowCount(), 1) << fPanel->RowName(1).Buffer();
	EXPECT_FALSE(fPanel->ApplyButton()->IsEnabled());
	EXPECT_FALSE(fPanel->AbsoluteButton()->IsEnabled());
	bones->ActivateAction(nullptr);
	Notify(PoseBlendDlog::kLayersChanged);
	ASSERT_EQ(fPanel->RowCount(), 2);
	EXPECT_STREQ(fPanel->RowName(1).Buffer(), "Edited");
}

TEST_F(PoseBlendDlogTest, TwelveMorphsGiveThirteenRowsInAScrollingList)
{
	for (int32_t i = 0; i < 12; i++)
		PoseBlendRecord(*fLayer, VD_String("Morph %d", i + 1).Buffer(), float(i));
	Open();
	ASSERT_EQ(fPanel->RowCount(), 13);
	EXPECT_STREQ(fPanel->RowName(0).Buffer(), "");
	EXPECT_STREQ(fPanel->RowName(12).Buffer(), "Morph 12");
	ASSERT_NE(fPanel->Scroller(), nullptr);
	EXPECT_EQ(fPanel->Scroller()->Height(), 11 * (PoseBlendDlog::RowHeight() + 8) + 8);
	EXPECT_EQ(fPanel->Slider(5)->Minimum(), -200);
	EXPECT_EQ(fPanel->Slider(5)->Maximum(), 200);
}

TEST_F(PoseBlendDlogTest, FrameZeroAndALockDisableTheRows)
{
	PoseBlendRecord(*fLayer, "Smile", 10.0f);
	fDocument->SetCurFrame(0);
	Open();
	EXPECT_FALSE(fPanel->Slider(1)->IsEnabled());
	EXPECT_FALSE(fPanel->Field(1)->IsEnabled());
	EXPECT_FALSE(fPanel->ApplyButton()->IsEnabled());
	fDocument->SetCurFrame(1);
	Notify(PoseBlendDlog::kFrameChanged);
	EXPECT_TRUE(fPanel->Slider(1)->IsEnabled());
	EXPECT_TRUE(fPanel->ApplyButton()->IsEnabled());
	// The Default row takes part in absolute mode only.
	EXPECT_FALSE(fPanel->Slider(0)->IsEnabled());
	fLayer->SetLocked(true);
	VD_Message locked(PoseBlendDlog::kLockChanged);
	locked.SetPtr("KovoLayer", fLayer);
	fPanel->HandleMessage(&locked);
	EXPECT_FALSE(fPanel->Slider(1)->IsEnabled());
	EXPECT_FALSE(fPanel->ResetButton()->IsEnabled());
}

TEST_F(PoseBlendDlogTest, TypedValuesAreClampedToTheModesRange)
{
	PoseBlendRecord(*fLayer, "Smile", 10.0f);
	Open();
	struct Case {
		int32_t mode;
		const char* typed;
		int32_t kept;
	};
	for (const Case& c : {Case {PoseBlendDlog::kAbsoluteMode, "150", 100},
	         Case {PoseBlendDlog::kRelativeMode, "-250", -200},
	         Case {PoseBlendDlog::kAbsoluteMode, "-5", 0}}) {
		SCOPED_TRACE(c.typed);
		Send(c.mode == PoseBlendDlog::kAbsoluteMode ? PoseBlendDlog::kAbsoluteMessage
		                                            : PoseBlendDlog::kRelativeMessage);
		Type(1, c.typed);
		EXPECT_EQ(fPanel->Field(1)->IntValue(), c.kept);
		EXPECT_EQ(fPanel->Slider(1)->Value(), c.kept);
	}
}

TEST_F(PoseBlendDlogTest, SwitchingModesZeroesEverythingAndTheModeOutlivesThePanel)
{
	PoseBlendRecord(*fLayer, "Smile", 10.0f);
	PoseBlendRecord(*fLayer, "Frown", 20.0f);
	Open();
	Slide(1, 50);
	Slide(2, -30);
	Send(PoseBlendDlog::kAbsoluteMessage);
	for (int32_t row = 0; row < 3; row++) {
		EXPECT_EQ(fPanel->Slider(row)->Value(), 0) << row;
		EXPECT_STREQ(fPanel->Field(row)->Text().Buffer(), "0") << row;
	}
	EXPECT_EQ(fPanel->Slider(1)->Minimum(), 0);
	EXPECT_EQ(fPanel->Slider(1)->Maximum(), 100);
	EXPECT_TRUE(fPanel->Slider(0)->IsEnabled());
	EXPECT_FLOAT_EQ(Rotation(), 0.0f);
	fPanel->Close();
	fPanel = nullptr;
	EXPECT_EQ(PoseBlendDlog::BlendMode(), PoseBlendDlog::kAbsoluteMode);
	Open();
	EXPECT_TRUE(fPanel->AbsoluteButton()->Value());
}

TEST_F(PoseBlendDlogTest, TheSliderPreviewsAndDeactivationTakesItBack)
{
	PoseBlendRecord(*fLayer, "Smile", 10.0f);
	Open();
	const int32_t depth = fDocument->TempStateDepth();
	Slide(1, 50);
	EXPECT_TRUE(fPanel->PreviewPending());
	EXPECT_EQ(fDocument->TempStateDepth(), depth + 1);
	EXPECT_FLOAT_EQ(Rotation(), 5.0f);
	EXPECT_STREQ(fPanel->Field(1)->Text().Buffer(), "50");
	// Another preview replaces the first one instead of stacking on it.
	Slide(1, 100);
	EXPECT_FLOAT_EQ(Rotation(), 10.0f);
	EXPECT_EQ(fDocument->TempStateDepth(), depth + 1);
	Activate(false);
	EXPECT_FALSE(fPanel->PreviewPending());
	EXPECT_EQ(fDocument->TempStateDepth(), depth);
	EXPECT_FLOAT_EQ(Rotation(), 0.0f);
	EXPECT_FALSE(fLayer->fRotationZ.HasKey(10));
	Activate(true);
	EXPECT_TRUE(fPanel->PreviewPending());
	EXPECT_FLOAT_EQ(Rotation(), 10.0f);
}

TEST_F(PoseBlendDlogTest, ClosingTheFloatingWindowTakesThePreviewBack)
{
	PoseBlendRecord(*fLayer, "Smile", 10.0f);
	Open();
	const int32_t depth = fDocument->TempStateDepth();
	Slide(1, 50);
	ASSERT_TRUE(fPanel->PreviewPending());
	fPanel->FloatingWindowClosed();
	EXPECT_FALSE(fPanel->PreviewPending());
	EXPECT_FALSE(fPanel->IsShown());
	EXPECT_EQ(fDocument->TempStateDepth(), depth);
	EXPECT_FALSE(fLayer->fRotationZ.HasKey(10));
}

TEST_F(PoseBlendDlogTest, ApplyKeepsTheBlendAsOneUndoStepAndZeroesTheSliders)
{
	PoseBlendRecord(*fLayer, "Smile", 10.0f);
	Open();
	const int32_t depth = fDocument->TempStateDepth();
	const int32_t undoBefore = fDocument->UndoPosition();
	Slide(1, 50);
	Send(PoseBlendDlog::kApplyMessage);
	EXPECT_EQ(fPanel->Slider(1)->Value(), 0);
	EXPECT_STREQ(fPanel->Field(1)->Text().Buffer(), "0");
	EXPECT_FALSE(fPanel->PreviewPending());
	EXPECT_EQ(fDocument->TempStateDepth(), depth);
	EXPECT_EQ(fDocument->UndoPosition(), undoBefore + 1);
	ASSERT_TRUE(fLayer->fRotationZ.HasKey(10));
	EXPECT_FLOAT_EQ(Rotation(), 5.0f);
	fDocument->Undo();
	EXPECT_FALSE(fDocument->Layer(0)->fRotationZ.HasKey(10));
}

TEST_F(PoseBlendDlogTest, ResetTakesThePreviewBack)
{
	PoseBlendRecord(*fLayer, "Smile", 10.0f);
	Open();
	const int32_t depth = fDocument->TempStateDepth();
	Slide(1, 80);
	Send(PoseBlendDlog::kResetMessage);
	EXPECT_EQ(fPanel->Slider(1)->Value(), 0);
	EXPECT_FALSE(fPanel->PreviewPending());
	EXPECT_EQ(fDocument->TempStateDepth(), depth);
	EXPECT_FALSE(fLayer->fRotationZ.HasKey(10));
}

// With the snapshot stack full the panel holds no snapshot: it never restores or commits one
// of another caller, and Apply still keys the blend as its own step.
TEST_F(PoseBlendDlogTest, WithTheSnapshotStackFullNeitherResetNorApplyTouchesAnother)
{
	PoseBlendRecord(*fLayer, "Smile", 10.0f);
	for (int32_t i = 0; i < 64; i++) {
		const int32_t before = fDocument->TempStateDepth();
		fDocument->PushTempState(nullptr);
		if (fDocument->TempStateDepth() == before)
			break;
	}
	const int32_t full = fDocument->TempStateDepth();
	Open();
	Slide(1, 50);
	EXPECT_FALSE(fPanel->PreviewPending());
	EXPECT_EQ(fDocument->TempStateDepth(), full);
	EXPECT_FLOAT_EQ(Rotation(), 0.0f);
	Send(PoseBlendDlog::kResetMessage);
	EXPECT_EQ(fDocument->TempStateDepth(), full);
	Slide(1, 50);
	const int32_t undoBefore = fDocument->UndoPosition();
	Send(PoseBlendDlog::kApplyMessage);
	EXPECT_EQ(fDocument->TempStateDepth(), full);
	EXPECT_EQ(fDocument->UndoPosition(), undoBefore + 1);
	EXPECT_FLOAT_EQ(Rotation(), 5.0f);
	EXPECT_EQ(fPanel->Slider(1)->Value(), 0);
}

} // namespace

namespace {

TEST_F(PoseBlendDlogTest, ReturnAppliesAndEscapeOrControlPeriodResets)
{
	PoseBlendRecord(*fLayer, "Smile", 10.0f);
	Open();
	DrawAll();
	struct Case {
		int32_t key;
		int32_t modifiers;
		bool keeps;
	};
	for (const Case& c : {Case {-2, 0, false}, Case {46, 2, false}, Case {-1, 0, true}}) {
		SCOPED_TRACE(c.key);
		Slide(1, 50);
		fPanel->KeyDown(c.key, c.modifiers, 0);
		Pump();
		EXPECT_EQ(fPanel->Slider(1)->Value(), 0);
		EXPECT_FALSE(fPanel->PreviewPending());
		EXPECT_EQ(fLayer->fRotationZ.HasKey(10), c.keeps);
	}
}

} // namespace
