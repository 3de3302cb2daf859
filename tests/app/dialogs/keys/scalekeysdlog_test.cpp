// Rescale Keyframes: the rescaling of one channel by its table of cases, then the dialog's
// loading, the entire-document box, validation and its one undo step.
#include "dialogs/keys/scalekeysdlog.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "lib_kovo/channels/animval.h"
#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

using ScaleKeysKeys = std::map<int32_t, float>;

// A channel with a key at 0 (value -1) and the given keys.
void ScaleKeysFill(AnimVal& channel, const ScaleKeysKeys& keys)
{
	channel.SetValue(0, -1.0f);
	for (const auto& [frame, value] : keys)
		channel.SetValue(frame, value);
}

ScaleKeysKeys ScaleKeysRead(const AnimVal& channel)
{
	ScaleKeysKeys keys;
	for (int32_t id = 0; id < channel.CountKeys(); id++) {
		const int32_t frame = channel.GetKeyWhen(id);
		keys[frame] = channel.GetValue(frame);
	}
	return keys;
}

ScaleKeysDlog::Span ScaleKeysSpan(
    int32_t oldStart, int32_t oldEnd, int32_t newStart, int32_t newEnd)
{
	ScaleKeysDlog::Span span;
	span.oldStart = oldStart;
	span.oldEnd = oldEnd;
	span.newStart = newStart;
	span.newEnd = newEnd;
	return span;
}

TEST(ScaleKeysRescale, MovesTheKeysOfTheSpanAndAfterIt)
{
	struct Case {
		const char* name;
		ScaleKeysDlog::Span span;
		int32_t offset;
		ScaleKeysKeys before;
		ScaleKeysKeys after;
	};
	const Case cases[] = {
	    {"stretched twice", ScaleKeysSpan(1, 10, 1, 20), 0, {{1, 1}, {5, 5}, {10, 10}, {15, 15}},
	        {{0, -1}, {2, 1}, {10, 5}, {20, 10}, {25, 15}}},
	    {"halved, the later keys win", ScaleKeysSpan(1, 20, 1, 10), 0,
	        {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {30, 30}}, {{0, -1}, {1, 2}, {2, 4}, {20, 30}}},
	    {"layer offset 5", ScaleKeysSpan(1, 10, 1, 20), 5,
	        {{3, 3}, {6, 6}, {10, 10}, {15, 15}, {20, 20}},
	        {{0, -1}, {3, 3}, {7, 6}, {15, 10}, {25, 15}, {30, 20}}},
	    {"moved later unchanged in length", ScaleKeysSpan(1, 10, 11, 20), 0, {{1, 1}, {10, 10}},
	        {{0, -1}, {11, 1}, {20, 10}}},
	    // Squeezed hard: keys that would round to frame 0 stay on the new start, merging.
	    {"squeezed onto the new start", ScaleKeysSpan(1, 20, 1, 2), 0,
	        {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {20, 20}}, {{0, -1}, {1, 4}, {2, 20}}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		AnimVal channel;
		ScaleKeysFill(channel, c.before);
		ScaleKeysDlog::RescaleChannel(&channel, c.span, c.offset);
		EXPECT_EQ(ScaleKeysRead(channel), c.after);
	}
}

TEST(ScaleKeysRescale, AChannelWithItsOnlyKeyAtZeroIsLeftAlone)
{
	AnimVal channel;
	channel.SetValue(0, 7.0f);
	ScaleKeysDlog::RescaleChannel(&channel, ScaleKeysSpan(1, 10, 1, 20), 0);
	EXPECT_EQ(ScaleKeysRead(channel), (ScaleKeysKeys {{0, 7}}));
}

TEST(ScaleKeysRescale, NoKeyIsLostAtFrameZero)
{
	// At ratio 0.2 the first key's place rounds to frame 0: it stays on the new start instead,
	// where the key from frame 2 then replaces it.
	AnimVal channel;
	ScaleKeysFill(channel, {{1, 1}, {2, 2}, {10, 10}});
	ScaleKeysDlog::RescaleChannel(&channel, ScaleKeysSpan(1, 10, 1, 2), 0);
	EXPECT_EQ(ScaleKeysRead(channel), (ScaleKeysKeys {{0, -1}, {1, 2}, {2, 10}}));
}

TEST(ScaleKeysRescale, CycleKeysCountingBackScaleTheirLength)
{
	struct Case {
		float val2;
		float ratio;
		float expected;
	};
	for (const Case& c :
	    {Case {-1.0f, 2.0f, 6.0f}, Case {0.0f, 2.0f, 3.0f}, Case {-1.0f, 0.1f, 1.0f}}) {
		SCOPED_TRACE(c.val2);
		AnimVal channel;
		ScaleKeysFill(channel, {{10, 1}});
		channel.SetKeyInterp(10, INTERP_CYCLE, 3.0f, c.val2);
		ScaleKeysDlog::RescaleChannel(&channel, ScaleKeysSpan(1, 10, 1, int32_t(10 * c.ratio)), 0);
		const int32_t target = int32_t(10 * c.ratio);
		ASSERT_TRUE(channel.HasKey(target));
		InterpSetting interp;
		channel.GetKeyInterp(target, interp);
		EXPECT_EQ(interp.interpMode, INTERP_CYCLE);
		EXPECT_EQ(interp.val1, c.expected);
	}
}

class ScaleKeysDlogTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		fDocument = std::make_unique<KovoDoc>();
		auto layer = std::make_unique<MeshLayer>();
		layer->SetDocument(fDocument.get());
		fLayer = layer.get();
		(void)fDocument->AddLayer(std::move(layer));
		fDocument->SetCurrentLayer(fLayer);
	}
	void TearDown() override
	{
		fDialog.reset();
		fDocument.reset();
		WidgetFixture::TearDown();
	}
	ScaleKeysDlog& Open()
	{
		fDialog = std::make_unique<ScaleKeysDlog>(fDocument.get(), fWindow);
		fDialog->UpdateValues(false);
		return *fDialog;
	}
	void TickEntireDocument(bool on)
	{
		fDialog->EntireDocumentCheck()->SetValue(on, false, false);
		VD_Message message(ScaleKeysDlog::kEntireDocumentMessage);
		fDialog->HandleMessage(&message);
	}
	void Type(int32_t start, int32_t end, int32_t newStart, int32_t newEnd)
	{
		fDialog->StartField()->SetValue(start, false, false);
		fDialog->EndField()->SetValue(end, false, false);
		fDialog->NewStartField()->SetValue(newStart, false, false);
		fDialog->NewEndField()->SetValue(newEnd, false, false);
	}
	bool PressOK()
	{
		if (!fDialog->OnValidate())
			return false;
		fDialog->UpdateValues(true);
		fDialog->Ended(VD_Dialog::MSG_OK);
		return true;
	}

	std::unique_ptr<KovoDoc> fDocument;
	MeshLayer* fLayer = nullptr;
	std::unique_ptr<ScaleKeysDlog> fDialog;
};

TEST_F(ScaleKeysDlogTest, LoadsTheSpanOfTheLayer)
{
	fLayer->fTranslation.SetValue(0, VD_Vector3());
	fLayer->fTranslation.SetValue(36, VD_Vector3(1.0f, 0.0f, 0.0f));
	Open();
	EXPECT_EQ(fDialog->StartField()->IntValue(), 1);
	EXPECT_EQ(fDialog->NewStartField()->IntValue(), 1);
	EXPECT_EQ(fDialog->EndField()->IntValue(), 36);
	EXPECT_EQ(fDialog->NewEndField()->IntValue(), 36);
	ASSERT_NE(fDialog->ChannelCheck(0), nullptr);
	EXPECT_FALSE(fDialog->ChannelCheck(0)->Value());
}

TEST_F(ScaleKeysDlogTest, EntireDocumentDisablesTheBoxesAndTakesTheDocumentsLength)
{
	fLayer->fTranslation.SetValue(24, VD_Vector3(1.0f, 0.0f, 0.0f));
	fDocument->fCameraZoom.SetValue(48, 2.0f);
	Open();
	EXPECT_EQ(fDialog->EndField()->IntValue(), 24);
	TickEntireDocument(true);
	EXPECT_EQ(fDialog->EndField()->IntValue(), std::max(fDocument->AnimDuration(), 2));
	EXPECT_EQ(fDialog->EndField()->IntValue(), 48);
	EXPECT_EQ(fDialog->NewEndField()->IntValue(), 48);
	for (int32_t i = 0; fDialog->ChannelCheck(i) != nullptr; i++)
		EXPECT_FALSE(fDialog->ChannelCheck(i)->IsEnabled()) << i;
	TickEntireDocument(false);
	EXPECT_TRUE(fDialog->ChannelCheck(0)->IsEnabled());
	EXPECT_EQ(fDialog->EndField()->IntValue(), 24);
}

TEST_F(ScaleKeysDlogTest, AnEmptyDocumentsEndIsAtLeastTwo)
{
	Open();
	TickEntireDocument(true);
	EXPECT_EQ(fDialog->EndField()->IntValue(), 2);
}

TEST_F(ScaleKeysDlogTest, ALayerWithoutKeysStillValidates)
{
	Open();
	EXPECT_TRUE(fDialog->OnValidate());
	EXPECT_EQ(fDialog->StartField()->IntValue(), 1);
}

TEST_F(ScaleKeysDlogTest, ValidationCorrectsEachFieldAndRefusesANewStartOfZero)
{
	fLayer->fTranslation.SetValue(10, VD_Vector3(1.0f, 0.0f, 0.0f));
	struct Case {
		int32_t start, end, newStart, newEnd;
		int32_t fixedStart, fixedEnd, fixedNewStart, fixedNewEnd;
	};
	for (const Case& c : {Case {0, 10, 1, 20, 1, 10, 1, 20}, Case {20, 30, 1, 20, 10, 30, 1, 20},
	         Case {5, 5, 1, 20, 5, 6, 1, 20}, Case {1, 10, 0, 20, 1, 10, 1, 20},
	         Case {1, 10, 8, 8, 1, 10, 8, 9}}) {
		Open();
		Type(c.start, c.end, c.newStart, c.newEnd);
		EXPECT_FALSE(fDialog->OnValidate());
		EXPECT_EQ(fDialog->StartField()->IntValue(), c.fixedStart);
		EXPECT_EQ(fDialog->EndField()->IntValue(), c.fixedEnd);
		EXPECT_EQ(fDialog->NewStartField()->IntValue(), c.fixedNewStart);
		EXPECT_EQ(fDialog->NewEndField()->IntValue(), c.fixedNewEnd);
		EXPECT_TRUE(fDialog->OnValidate());
	}
}

TEST_F(ScaleKeysDlogTest, OkRescalesTheTickedChannelsAsOneUndoStep)
{
	fLayer->fTranslation.SetValue(0, VD_Vector3());
	fLayer->fTranslation.SetValue(10, VD_Vector3(1.0f, 0.0f, 0.0f));
	Open();
	int32_t ticked = -1;
	for (int32_t i = 0; fDialog->ChannelCheck(i) != nullptr; i++) {
		if (fLayer->Channel(i, 0, fDocument.get(), false) == &fLayer->fTranslation) {
			ticked = i;
			break;
		}
	}
	ASSERT_GE(ticked, 0);
	fDialog->ChannelCheck(ticked)->SetValue(true, false, false);
	Type(1, 10, 1, 20);
	const int32_t undo = fDocument->UndoPosition();
	ASSERT_TRUE(PressOK());
	EXPECT_EQ(fDocument->UndoPosition(), undo + 1);
	EXPECT_TRUE(fDocument->IsModified());
	EXPECT_TRUE(fLayer->fTranslation.HasKey(20));
	EXPECT_FALSE(fLayer->fTranslation.HasKey(10));
	fDocument->Undo();
	EXPECT_TRUE(fLayer->fTranslation.HasKey(10));
}

TEST_F(ScaleKeysDlogTest, OkWithNoBoxTickedStillMakesTheUndoStep)
{
	fLayer->fTranslation.SetValue(10, VD_Vector3(1.0f, 0.0f, 0.0f));
	Open();
	Type(1, 10, 1, 20);
	const int32_t undo = fDocument->UndoPosition();
	ASSERT_TRUE(PressOK());
	EXPECT_EQ(fDocument->UndoPosition(), undo + 1);
	EXPECT_TRUE(fLayer->fTranslation.HasKey(10));
}

TEST_F(ScaleKeysDlogTest, EntireDocumentRescalesEveryLayerAndTheCamera)
{
	fLayer->fTranslation.SetValue(10, VD_Vector3(1.0f, 0.0f, 0.0f));
	fDocument->fCameraZoom.SetValue(10, 2.0f);
	Open();
	TickEntireDocument(true);
	Type(1, 10, 1, 20);
	ASSERT_TRUE(PressOK());
	EXPECT_TRUE(fLayer->fTranslation.HasKey(20));
	EXPECT_TRUE(fDocument->fCameraZoom.HasKey(20));
	EXPECT_FALSE(fDocument->fCameraZoom.HasKey(10));
}

TEST_F(ScaleKeysDlogTest, CancelChangesNothing)
{
	fLayer->fTranslation.SetValue(10, VD_Vector3(1.0f, 0.0f, 0.0f));
	Open();
	fDialog->ChannelCheck(0)->SetValue(true, false, false);
	Type(1, 10, 1, 20);
	const int32_t undo = fDocument->UndoPosition();
	fDialog->Ended(VD_Dialog::MSG_CANCEL);
	EXPECT_EQ(fDocument->UndoPosition(), undo);
	EXPECT_FALSE(fDocument->IsModified());
	EXPECT_TRUE(fLayer->fTranslation.HasKey(10));
}

TEST_F(ScaleKeysDlogTest, TheMakerIsRegistered)
{
	ScaleKeysDlog::RegisterMaker();
	EXPECT_NE(mainlayerdialog::MakerOf(mainlayerdialog::kRescaleKeyframes), nullptr);
	mainlayerdialog::SetMaker(mainlayerdialog::kRescaleKeyframes, nullptr);
}

} // namespace
