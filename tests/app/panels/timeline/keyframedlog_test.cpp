// The Keyframe panel: what it shows for the selected keys, the values it writes through the
// timeline's setters, the typing it commits before a click, and how the timeline opens, closes
// and docks it; with the toolbar's shortcuts that open it on a field.
#include "panels/timeline/keyframedlog.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "lib_kovo/channels/interpsetting.h"
#include "panels/timeline/timelinetoolbarview.h"
#include "panels/timeline/timelinewnd_fixture.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_dynamictext.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr int32_t kKeyframeDlogTestTranslation = 10000;

class KeyframeDlogTestApp : public VD_App {
public:
	KeyframeDlogTestApp()
	    : VD_App("Kovo Keyframe Panel Test")
	{
	}
};

class KeyframeDlogTest : public TimelineWndFixture {
protected:
	void SetUp() override
	{
		TimelineWndFixture::SetUp();
		fApp = std::make_unique<KeyframeDlogTestApp>();
		fSavedInterp = InterpSetting::DefaultInterp();
		InterpSetting::SetDefaultInterp(INTERP_SMOOTH);
	}
	void TearDown() override
	{
		if (fKeys != nullptr) {
			fRoot->RemoveChild(fKeys);
			delete fKeys;
			fKeys = nullptr;
		}
		TimelineWndFixture::TearDown();
		fApp.reset();
		InterpSetting::SetDefaultInterp(fSavedInterp);
	}
	// Translation keys on the first layer at the frames, each with its mode and values, shown
	// in the timeline; the keys at the selected frames are selected.
	struct Key {
		int32_t frame;
		int32_t mode;
		float first;
		float second;
	};
	void MakeKeys(std::initializer_list<Key> keys, std::initializer_list<int32_t> selected)
	{
		KovoLayer* layer = fLayers[0];
		for (const Key& key : keys) {
			layer->fTranslation.SetValue(key.frame, VD_Vector3(float(key.frame), 0.0f, 0.0f));
			layer->fTranslation.SetKeyInterp(key.frame, key.mode, key.first, key.second);
		}
		if (fPanel == nullptr)
			OpenPanel();
		fPanel->RebuildRows(true);
		const std::vector<int32_t> rows = RowsWithID(layer, kKeyframeDlogTestTranslation);
		ASSERT_FALSE(rows.empty());
		fRow = rows[0];
		for (int32_t frame : selected)
			fPanel->SetRowKeySelected(fRow, frame, true, true);
	}
	// The panel in the fixture's window over the timeline, so that typing reaches it.
	KeyframeDlog* OpenKeys()
	{
		if (fPanel == nullptr)
			OpenPanel();
		// The timeline, first in the window, would take the clicks meant for the panel.
		fPanel->MoveTo(kWidth, 0);
		fKeys = Add(new KeyframeDlog(*fPanel, fDoc.get()), 0, 0);
		Pump();
		DrawAll();
		fKeys->Refresh();
		return fKeys;
	}
	void Send(int32_t code)
	{
		VD_Message message(code);
		fKeys->HandleMessage(&message);
	}
	void SendToTimeline(int32_t code)
	{
		VD_Message message(code);
		fPanel->HandleMessage(&message);
	}
	// A value typed into a field and not yet sent.
	void Type(VD_TextControl* field, const char* text)
	{
		DrawAll();
		const VD_Rect box = field->ViewToWindow(field->LocalBounds());
		Click(VD_Point((box.left + box.right) / 2, (box.top + box.bottom) / 2));
		field->SelectAllAndFocus();
		TypeText(text);
	}
	// A value typed and entered: the field sends its message.
	void Enter(VD_TextControl* field, const char* text)
	{
		field->SetValue(text, false, false);
		Send(field->MessageCode());
	}
	InterpSetting Record(int32_t frame) const
	{
		InterpSetting setting;
		fLayers[0]->fTranslation.GetKeyInterp(frame, setting);
		return setting;
	}
	int32_t CheckedInterpolation() const
	{
		return fKeys->InterpolationPopup()->Menu()->FirstCheckedMsg();
	}

	std::unique_ptr<KeyframeDlogTestApp> fApp;
	KeyframeDlog* fKeys = nullptr;
	int32_t fRow = -1;
	int32_t fSavedInterp = INTERP_SMOOTH;
};

} // namespace

TEST_F(KeyframeDlogTest, WithNoKeySelectedItShowsADashWithTheControlsDisabled)
{
	MakeKeys({{12, INTERP_SMOOTH, -1.0f, -1.0f}}, {});
	OpenKeys();
	EXPECT_STREQ(fKeys->KeyText()->Value().Buffer(), "-");
	for (VD_View* control :
	    std::initializer_list<VD_View*> {fKeys->InterpolationPopup(), fKeys->IntervalPopup(),
	        fKeys->LabelPopup(), fKeys->CustomIntervalField(), fKeys->HoldField(),
	        fKeys->StaggerCheck(), fKeys->NextButton(), fKeys->PreviousButton()})
		EXPECT_FALSE(control->IsEnabled()) << control->ClassName();
	EXPECT_EQ(fKeys->ShownGroup(), 0);
	EXPECT_EQ(fKeys->GroupView(0)->Frame().left, 0);
	for (int32_t group = 1; group < 5; group++)
		EXPECT_EQ(fKeys->GroupView(group)->Frame().left, 10000) << group;
}

TEST_F(KeyframeDlogTest, ThreeKeysFromFrameTwelveShowTwelvePlus)
{
	MakeKeys({{12, INTERP_SMOOTH, -1.0f, -1.0f}, {20, INTERP_SMOOTH, -1.0f, -1.0f},
	             {30, INTERP_SMOOTH, -1.0f, -1.0f}},
	    {12, 20, 30});
	OpenKeys();
	EXPECT_STREQ(fKeys->KeyText()->Value().Buffer(), "12+");
	EXPECT_TRUE(fKeys->HoldField()->IsEnabled());
	EXPECT_EQ(CheckedInterpolation(), 20918);

	fPanel->DeselectAllKeys();
	fPanel->SetRowKeySelected(fRow, 20, true, true);
	fKeys->Refresh();
	EXPECT_STREQ(fKeys->KeyText()->Value().Buffer(), "20");
}

TEST_F(KeyframeDlogTest, MixedModesCheckTheDashAndChoosingBounceGivesThreeAndAHalf)
{
	MakeKeys({{10, INTERP_LINEAR, -1.0f, -1.0f}, {20, INTERP_STEP, -1.0f, -1.0f}}, {10, 20});
	OpenKeys();
	EXPECT_EQ(fKeys->ShownMode(), -1);
	EXPECT_EQ(CheckedInterpolation(), KeyframeDlog::kMixedItem);
	EXPECT_EQ(fKeys->ShownGroup(), 0);

	Send(20927);
	for (int32_t frame : {10, 20}) {
		const InterpSetting record = Record(frame);
		EXPECT_EQ(record.interpMode, INTERP_BOUNCE) << frame;
		EXPECT_FLOAT_EQ(record.val1, 3.0f) << frame;
		EXPECT_FLOAT_EQ(record.val2, 0.5f) << frame;
	}
	EXPECT_EQ(fKeys->ShownMode(), INTERP_BOUNCE);
	EXPECT_EQ(fKeys->ShownGroup(), 3);
	EXPECT_EQ(fKeys->GroupView(3)->Frame().left, 0);
	EXPECT_EQ(fKeys->BounceCountField()->IntValue(), 3);
	EXPECT_FLOAT_EQ(fKeys->BounceScaleField()->FloatValue(), 0.5f);
}

TEST_F(KeyframeDlogTest, ChoosingTheModeTheKeysShareKeepsTheirValues)
{
	MakeKeys({{10, INTERP_NOISY, 0.3f, 0.25f}}, {10});
	OpenKeys();
	EXPECT_EQ(fKeys->ShownGroup(), 1);
	Send(20922);
	const InterpSetting record = Record(10);
	EXPECT_EQ(record.interpMode, INTERP_NOISY);
	EXPECT_FLOAT_EQ(record.val1, 0.3f);
	EXPECT_FLOAT_EQ(record.val2, 0.25f);
}

TEST_F(KeyframeDlogTest, NoisyScaleHalfStoresTwoAndReloadsHalf)
{
	MakeKeys({{10, INTERP_NOISY, 0.1f, 1.0f}}, {10});
	OpenKeys();
	Enter(fKeys->NoisyScaleField(), "0.5");
	EXPECT_FLOAT_EQ(Record(10).val2, 2.0f);
	fKeys->NoisyScaleField()->SetValue("9", false, false);
	fKeys->Refresh();
	EXPECT_FLOAT_EQ(fKeys->NoisyScaleField()->FloatValue(), 0.5f);
}

TEST_F(KeyframeDlogTest, ACycleKeyAtThirtyWithExactFrameTwentyFourShowsSixFramesBack)
{
	MakeKeys({{30, INTERP_CYCLE, -1.0f, 2.0f}}, {30});
	OpenKeys();
	EXPECT_EQ(fKeys->ShownGroup(), 2);
	EXPECT_EQ(CheckedInterpolation(), 20923);
	EXPECT_EQ(fKeys->CycleExactFrameField()->IntValue(), 2);
	EXPECT_EQ(fKeys->CycleFramesBackField()->IntValue(), 28);

	Enter(fKeys->CycleExactFrameField(), "24");
	EXPECT_EQ(fKeys->CycleFramesBackField()->IntValue(), 6);
	InterpSetting record = Record(30);
	EXPECT_EQ(record.interpMode, INTERP_CYCLE);
	EXPECT_FLOAT_EQ(record.val1, -1.0f);
	EXPECT_FLOAT_EQ(record.val2, 24.0f);

	// Below the lower bound: 1.
	Enter(fKeys->CycleExactFrameField(), "0");
	EXPECT_EQ(fKeys->CycleExactFrameField()->IntValue(), 1);
	EXPECT_EQ(fKeys->CycleFramesBackField()->IntValue(), 29);

	// A relative cycle, additive.
	fKeys->AdditiveCycleCheck()->SetValue(true, false, false);
	Enter(fKeys->CycleFramesBackField(), "5");
	record = Record(30);
	EXPECT_FLOAT_EQ(record.val1, 5.0f);
	EXPECT_FLOAT_EQ(record.val2, -1000000.0f);
	EXPECT_EQ(fKeys->CycleExactFrameField()->IntValue(), 25);
	fKeys->Refresh();
	EXPECT_TRUE(fKeys->AdditiveCycleCheck()->Value());
	EXPECT_EQ(fKeys->CycleFramesBackField()->IntValue(), 5);
}

TEST_F(KeyframeDlogTest, ElasticCountsAreClampedAndBackwardsAddsTenThousand)
{
	MakeKeys({{10, INTERP_ELASTIC, 4.0f, 0.5f}}, {10});
	OpenKeys();
	EXPECT_EQ(fKeys->ShownGroup(), 4);
	Enter(fKeys->ElasticCountField(), "0");
	EXPECT_EQ(fKeys->ElasticCountField()->IntValue(), 1);
	EXPECT_FLOAT_EQ(Record(10).val1, 1.0f);
	Enter(fKeys->ElasticCountField(), "5000");
	EXPECT_EQ(fKeys->ElasticCountField()->IntValue(), 1000);
	EXPECT_FLOAT_EQ(Record(10).val1, 1000.0f);

	fKeys->ElasticCountField()->SetValue("4", false, false);
	fKeys->BackwardsCheck()->SetValue(true, false, false);
	Send(KeyframeDlog::kBackwards);
	EXPECT_FLOAT_EQ(Record(10).val1, 10004.0f);
	fKeys->Refresh();
	EXPECT_TRUE(fKeys->BackwardsCheck()->Value());
	EXPECT_EQ(fKeys->ElasticCountField()->IntValue(), 4);
}

TEST_F(KeyframeDlogTest, AnIntervalOfNineChecksCustomAndShowsNine)
{
	MakeKeys({{10, INTERP_SMOOTH, -1.0f, -1.0f}}, {10});
	fPanel->SetSelectedKeysInterval(9);
	OpenKeys();
	EXPECT_EQ(fKeys->IntervalPopup()->Menu()->FirstCheckedMsg(), KeyframeDlog::kCustomIntervalItem);
	EXPECT_EQ(fKeys->CustomIntervalField()->IntValue(), 9);

	Send(20943);
	EXPECT_EQ(Record(10).interval, 3);
	EXPECT_EQ(fKeys->IntervalPopup()->Menu()->FirstCheckedMsg(), 20943);
	EXPECT_EQ(fKeys->CustomIntervalField()->IntValue(), 3);
}

TEST_F(KeyframeDlogTest, AHoldTypedBeforeAStaggerClickIsAppliedFirst)
{
	MakeKeys({{10, INTERP_SMOOTH, -1.0f, -1.0f}, {40, INTERP_SMOOTH, -1.0f, -1.0f}}, {10});
	OpenKeys();
	Type(fKeys->HoldField(), "7");
	ASSERT_TRUE(fKeys->HoldField()->HasFocus());
	ASSERT_STREQ(fKeys->HoldField()->Value(), "7");
	EXPECT_EQ(Record(10).hold, 0);
	Send(KeyframeDlog::kStagger);
	const InterpSetting record = Record(10);
	EXPECT_EQ(record.hold, 7);
	EXPECT_TRUE(record.stagger);
}

TEST_F(KeyframeDlogTest, TheTimelineOpensOneFloatingPanelAndForgetsItWhenItCloses)
{
	MakeKeys({{10, INTERP_SMOOTH, -1.0f, -1.0f}}, {10});
	EXPECT_EQ(fPanel->HeldPanel(), nullptr);
	SendToTimeline(TimelineWnd::kShowKeyframePanel);
	KeyframeDlog* panel = fPanel->KeyframePanel();
	ASSERT_NE(panel, nullptr);
	EXPECT_EQ(fPanel->HeldPanel(), panel);
	EXPECT_STREQ(panel->ClassName(), "KeyframeDlog");
	EXPECT_STREQ(panel->Name(), "KeyframeWindow");
	EXPECT_STREQ(panel->GetTitle(), "Keyframe");
	EXPECT_TRUE(panel->IsFloating());
	SendToTimeline(TimelineWnd::kShowKeyframePanel);
	EXPECT_EQ(fPanel->KeyframePanel(), panel);

	// The window's Keyframe command closes it and remembers it floated.
	SendToTimeline(TimelineWnd::kToggleKeyframePanel);
	EXPECT_EQ(fPanel->HeldPanel(), nullptr);
	EXPECT_EQ(std::string(fApp->GetPrefs().GetString("KeyframeDlog_Docked").Buffer()), "FALSE");
	Pump();
	SendToTimeline(TimelineWnd::kToggleKeyframePanel);
	ASSERT_NE(fPanel->KeyframePanel(), nullptr);
	// Without a main layer to dock into the docking command leaves it floating.
	SendToTimeline(TimelineWnd::kDockKeyframePanel);
	EXPECT_TRUE(fPanel->KeyframePanel()->IsFloating());
	EXPECT_EQ(std::string(fApp->GetPrefs().GetString("KeyframeDlog_Docked").Buffer()), "FALSE");
}

TEST_F(KeyframeDlogTest, NoisyShortcutWithMixedModesMakesEveryKeyNoisy)
{
	MakeKeys({{10, INTERP_LINEAR, -1.0f, -1.0f}, {20, INTERP_BOUNCE, 3.0f, 0.5f}}, {10, 20});
	SendToTimeline(TimeLineToolbarView::kNoisy);
	ASSERT_NE(fPanel->KeyframePanel(), nullptr);
	for (int32_t frame : {10, 20}) {
		const InterpSetting record = Record(frame);
		EXPECT_EQ(record.interpMode, INTERP_NOISY) << frame;
		EXPECT_FLOAT_EQ(record.val1, 0.1f) << frame;
		EXPECT_FLOAT_EQ(record.val2, 2.0f) << frame;
	}
	EXPECT_EQ(fPanel->KeyframePanel()->ShownMode(), INTERP_NOISY);
}

TEST_F(KeyframeDlogTest, NoisyShortcutKeepsKeysThatAreNoisyAndDoesNothingWithoutKeys)
{
	MakeKeys({{10, INTERP_NOISY, 0.4f, 0.25f}}, {});
	SendToTimeline(TimeLineToolbarView::kNoisy);
	EXPECT_EQ(fPanel->KeyframePanel(), nullptr);

	fPanel->SetRowKeySelected(fRow, 10, true, true);
	SendToTimeline(TimeLineToolbarView::kNoisy);
	ASSERT_NE(fPanel->KeyframePanel(), nullptr);
	const InterpSetting record = Record(10);
	EXPECT_FLOAT_EQ(record.val1, 0.4f);
	EXPECT_FLOAT_EQ(record.val2, 0.25f);
}

TEST_F(KeyframeDlogTest, CycleShortcutSetsAnAbsoluteCycleBackToFrameTwo)
{
	MakeKeys({{30, INTERP_SMOOTH, -1.0f, -1.0f}}, {30});
	SendToTimeline(TimeLineToolbarView::kCycle);
	const InterpSetting record = Record(30);
	EXPECT_EQ(record.interpMode, INTERP_CYCLE);
	EXPECT_FLOAT_EQ(record.val1, -1.0f);
	EXPECT_FLOAT_EQ(record.val2, 2.0f);
	KeyframeDlog* panel = fPanel->KeyframePanel();
	ASSERT_NE(panel, nullptr);
	EXPECT_EQ(panel->InterpolationPopup()->Menu()->FirstCheckedMsg(), 20923);
	EXPECT_EQ(panel->CycleExactFrameField()->IntValue(), 2);
	EXPECT_EQ(panel->CycleFramesBackField()->IntValue(), 28);
}
