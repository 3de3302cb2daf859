// The Timeline panel's options toolbar: the view-mode switch, the default interpolation and
// interval of new keys, the motion graph's scale, onion skins, the program-wide switches, and the
// two forms the toolbar is shown in.
#include "panels/timeline/timelinetoolbarview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "application/appprefs.h"
#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/switch/switchlayer.h"
#include "panels/timeline/timelinewnd_fixture.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupdialog.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/tabs/vd_tabbar.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

class ToolbarViewTestApp : public VD_App {
public:
	ToolbarViewTestApp()
	    : VD_App("Kovo Timeline Toolbar Test")
	{
	}
};

class TimelineToolbarTest : public TimelineWndFixture {
protected:
	void SetUp() override
	{
		TimelineWndFixture::SetUp();
		fApp = std::make_unique<ToolbarViewTestApp>();
		fSavedInterp = InterpSetting::DefaultInterp();
		fSavedInterval = InterpSetting::DefaultKeyInterval();
		fSavedFbf = AppPrefs().fbfInterval;
		KovoModelState& model = KovoModelState::Instance();
		fSavedEditMultiple = model.editMultipleKeys;
		fSavedAutoFreeze = model.autoFreezeKeys;
		InterpSetting::SetDefaultInterp(INTERP_SMOOTH);
		InterpSetting::SetDefaultKeyInterval(1);
	}
	void TearDown() override
	{
		TimelineWndFixture::TearDown();
		fApp.reset();
		InterpSetting::SetDefaultInterp(fSavedInterp);
		InterpSetting::SetDefaultKeyInterval(fSavedInterval);
		AppPrefs().fbfInterval = fSavedFbf;
		KovoModelState& model = KovoModelState::Instance();
		model.editMultipleKeys = fSavedEditMultiple;
		model.autoFreezeKeys = fSavedAutoFreeze;
	}
	TimeLineToolbarView* Toolbar() const { return fPanel->Toolbar(); }
	// A menu item, a button or a field's message, as the control hands it to the toolbar.
	void SendToToolbar(int32_t code)
	{
		VD_Message message(code);
		Toolbar()->HandleMessage(&message);
	}
	void SendToPanel(int32_t code)
	{
		VD_Message message(code);
		fPanel->HandleMessage(&message);
	}
	void TypeScale(const char* text)
	{
		Toolbar()->ScaleField()->SetValue(text, false, false);
		SendToToolbar(TimeLineToolbarView::kScale);
	}
	static bool HasChild(VD_View* parent, VD_View* child)
	{
		return child != nullptr && child->Parent() == parent;
	}
	// The group stands in the strip, or in the pop-up behind the strip's group button.
	static bool ShowsGroup(TimeLineToolbarView* toolbar, VD_View* group)
	{
		if (HasChild(toolbar, group))
			return true;
		auto* popup = static_cast<TimeLineGroupPopup*>(toolbar->GroupPopupButton()->Dialog());
		return HasChild(toolbar, toolbar->GroupPopupButton()) && popup->Group() == group;
	}
	std::string StoredCondensed() const
	{
		const char* text = nullptr;
		return fApp->GetPrefs().FindString("CondenseTimelineToolbar", text) && text != nullptr
		    ? std::string(text)
		    : std::string();
	}

	std::unique_ptr<ToolbarViewTestApp> fApp;
	int32_t fSavedInterp = INTERP_SMOOTH;
	int32_t fSavedInterval = 1;
	int32_t fSavedFbf = 1;
	bool fSavedEditMultiple = false;
	bool fSavedAutoFreeze = false;
};

} // namespace

TEST_F(TimelineToolbarTest, CopyPreviousKeyDisablesTheIntervalPopupAndAnyOtherChoiceEnablesIt)
{
	OpenPanel();
	VD_PopupMenu* interval = Toolbar()->IntervalMenu();
	EXPECT_TRUE(interval->IsEnabled());
	EXPECT_TRUE(Toolbar()->InterpolationMenu()->Menu()->IsChecked(7060));

	SendToToolbar(TimeLineToolbarView::kCopyPreviousKey);
	EXPECT_EQ(InterpSetting::DefaultInterp(), -1);
	EXPECT_FALSE(interval->IsEnabled());

	struct Choice {
		int32_t message;
		int32_t mode;
	};
	for (const Choice& choice :
	    {Choice {7061, INTERP_LINEAR}, Choice {7062, INTERP_EASE}, Choice {7063, INTERP_EASE_IN},
	        Choice {7064, INTERP_EASE_OUT}, Choice {7065, INTERP_BEZIER},
	        Choice {7066, INTERP_STEP}, Choice {7067, INTERP_NOISY}, Choice {7068, INTERP_BOUNCE},
	        Choice {7069, INTERP_ELASTIC}, Choice {7060, INTERP_SMOOTH}}) {
		SendToToolbar(TimeLineToolbarView::kCopyPreviousKey);
		ASSERT_FALSE(interval->IsEnabled());
		SendToToolbar(choice.message);
		EXPECT_EQ(InterpSetting::DefaultInterp(), choice.mode) << choice.message;
		EXPECT_TRUE(interval->IsEnabled()) << choice.message;
	}
	// An interval item sets the interval of new keys.
	SendToToolbar(7073);
	EXPECT_EQ(InterpSetting::DefaultKeyInterval(), 3);
}

TEST_F(TimelineToolbarTest, AStoredCopyPreviousKeyStartsWithTheIntervalPopupDisabled)
{
	InterpSetting::SetDefaultInterp(-1);
	OpenPanel();
	EXPECT_FALSE(Toolbar()->IntervalMenu()->IsEnabled());
	EXPECT_TRUE(Toolbar()->InterpolationMenu()->Menu()->IsChecked(7070));
}

TEST_F(TimelineToolbarTest, AStoredCycleOrPoseChecksSmoothAndKeepsItsValue)
{
	for (int32_t mode : {INTERP_CYCLE, INTERP_POSE}) {
		InterpSetting::SetDefaultInterp(mode);
		OpenPanel();
		VD_Menu* menu = Toolbar()->InterpolationMenu()->Menu();
		EXPECT_EQ(menu->FirstCheckedMsg(), 7060) << mode;
		EXPECT_EQ(InterpSetting::DefaultInterp(), mode);
		EXPECT_TRUE(Toolbar()->IntervalMenu()->IsEnabled());
		ClosePanel();
	}
}

TEST_F(TimelineToolbarTest, TheScaleFieldIsClampedAndOnlyAClampedValueIsWrittenBack)
{
	OpenPanel();
	TypeScale("0");
	EXPECT_FLOAT_EQ(fPanel->GraphRange(), 0.001f);
	EXPECT_STREQ(Toolbar()->ScaleField()->Value(), "0.001");

	TypeScale("20000");
	EXPECT_FLOAT_EQ(fPanel->GraphRange(), 10000.0f);
	EXPECT_STREQ(Toolbar()->ScaleField()->Value(), "10000");

	TypeScale("5.0");
	EXPECT_FLOAT_EQ(fPanel->GraphRange(), 5.0f);
	EXPECT_STREQ(Toolbar()->ScaleField()->Value(), "5.0");

	// The centre field holds the negated centre term.
	Toolbar()->CentreField()->SetValue("1.5", false, false);
	SendToToolbar(TimeLineToolbarView::kCentre);
	EXPECT_FLOAT_EQ(fPanel->GraphCentre(), -1.5f);
}

TEST_F(TimelineToolbarTest, TheModeSwitchSetsTheViewModeAndShowsThatModesGroup)
{
	OpenPanel();
	TimeLineToolbarView* toolbar = Toolbar();
	EXPECT_EQ(fPanel->ViewMode(), TimelineWnd::kChannelsMode);
	EXPECT_FALSE(ShowsGroup(toolbar, toolbar->AudioGroup()));
	EXPECT_FALSE(ShowsGroup(toolbar, toolbar->GraphGroup()));

	// A tab: the mode menu follows.
	toolbar->ModeTabs()->SetActiveTab(2);
	SendToToolbar(TimeLineToolbarView::kModeTabs);
	EXPECT_EQ(fPanel->ViewMode(), TimelineWnd::kMotionGraphMode);
	EXPECT_TRUE(ShowsGroup(toolbar, toolbar->GraphGroup()));
	EXPECT_FALSE(ShowsGroup(toolbar, toolbar->AudioGroup()));
	EXPECT_EQ(
	    toolbar->ModeMenu()->Menu()->FirstCheckedMsg(), TimeLineToolbarView::kMotionGraphItem);
	EXPECT_STREQ(toolbar->ScaleField()->Value(), "6");
	EXPECT_STREQ(toolbar->CentreField()->Value(), "0");

	// A menu item: the tabs follow.
	toolbar->ModeMenu()->Menu()->UncheckAll();
	toolbar->ModeMenu()->Menu()->SetChecked(TimeLineToolbarView::kSequencerItem, true);
	SendToToolbar(TimeLineToolbarView::kSequencerItem);
	EXPECT_EQ(fPanel->ViewMode(), TimelineWnd::kSequencerMode);
	EXPECT_EQ(toolbar->ModeTabs()->ActiveTab(), 1);
	EXPECT_TRUE(ShowsGroup(toolbar, toolbar->AudioGroup()));
	EXPECT_FALSE(ShowsGroup(toolbar, toolbar->GraphGroup()));

	toolbar->ModeTabs()->SetActiveTab(0);
	SendToToolbar(TimeLineToolbarView::kModeTabs);
	EXPECT_EQ(fPanel->ViewMode(), TimelineWnd::kChannelsMode);
	EXPECT_FALSE(ShowsGroup(toolbar, toolbar->AudioGroup()));
	EXPECT_FALSE(ShowsGroup(toolbar, toolbar->GraphGroup()));
	EXPECT_EQ(toolbar->ModeMenu()->Menu()->FirstCheckedMsg(), TimeLineToolbarView::kChannelsItem);
}

TEST_F(TimelineToolbarTest, OnionSkinsTurnedOnWithNoFrameSetMakeOneAFrameBack)
{
	fDoc->Refresh(10, false, false);
	OpenPanel();
	TimeLineToolbarView* toolbar = Toolbar();
	EXPECT_FALSE(toolbar->OnionPopupButton()->IsEnabled());

	SendToPanel(TimeLineToolbarView::kOnion);
	EXPECT_TRUE(fDoc->fOnionsEnabled);
	EXPECT_TRUE(toolbar->OnionButton()->Value());
	EXPECT_TRUE(toolbar->OnionPopupButton()->IsEnabled());
	EXPECT_EQ(fDoc->fOnionFrames[0], 9);
	for (size_t i = 1; i < fDoc->fOnionFrames.size(); i++)
		EXPECT_EQ(fDoc->fOnionFrames[i], KovoDoc::kEmptyOnionFrame);

	// Off leaves the frames; on again with a frame set adds none.
	SendToPanel(TimeLineToolbarView::kOnion);
	EXPECT_FALSE(fDoc->fOnionsEnabled);
	EXPECT_FALSE(toolbar->OnionButton()->Value());
	EXPECT_FALSE(toolbar->OnionPopupButton()->IsEnabled());
	EXPECT_EQ(fDoc->fOnionFrames[0], 9);
	// The frames move with the current frame.
	fDoc->Refresh(20, false, false);
	SendToPanel(TimeLineToolbarView::kOnion);
	EXPECT_EQ(fDoc->fOnionFrames[0], 19);
	EXPECT_EQ(fDoc->fOnionFrames[1], KovoDoc::kEmptyOnionFrame);
}

TEST_F(TimelineToolbarTest, OnAFrameByFrameSwitchTheOnionFrameIsTheFrameByFrameIntervalBack)
{
	auto layer = std::make_unique<SwitchLayer>();
	layer->SetFBFLayer(true);
	SwitchLayer* fbf = layer.get();
	fDoc->AddLayer(std::move(layer));
	fDoc->SetCurrentLayer(fbf);
	fDoc->Refresh(10, false, false);
	AppPrefs().fbfInterval = 2;
	OpenPanel();
	SendToPanel(TimeLineToolbarView::kOnion);
	EXPECT_EQ(fDoc->fOnionFrames[0], 8);
}

TEST_F(TimelineToolbarTest, WithoutADocumentTheOnionButtonShowsOff)
{
	OpenPanel(nullptr);
	SendToPanel(TimeLineToolbarView::kOnion);
	EXPECT_FALSE(Toolbar()->OnionButton()->Value());
	EXPECT_FALSE(Toolbar()->OnionPopupButton()->IsEnabled());
}

TEST_F(TimelineToolbarTest, RelativeKeyframingAndAutoFreezeSetTheProgramWideSwitches)
{
	KovoModelState& model = KovoModelState::Instance();
	model.editMultipleKeys = false;
	model.autoFreezeKeys = false;
	OpenPanel();
	Toolbar()->RelativeKeysCheck()->SetValue(true, false, false);
	SendToToolbar(TimeLineToolbarView::kRelativeKeys);
	EXPECT_TRUE(model.editMultipleKeys);

	// Auto-freeze flips, also when the code comes from the timeline's menus.
	SendToPanel(TimeLineToolbarView::kAutoFreeze);
	EXPECT_TRUE(model.autoFreezeKeys);
	EXPECT_TRUE(Toolbar()->AutoFreezeCheck()->Value());
	SendToToolbar(TimeLineToolbarView::kAutoFreeze);
	EXPECT_FALSE(model.autoFreezeKeys);
	EXPECT_FALSE(Toolbar()->AutoFreezeCheck()->Value());
}

TEST_F(TimelineToolbarTest, CondenseThenExpandWritesThePreferenceEachTimeAndKeepsTheControls)
{
	OpenPanel();
	// Wide enough for the strip to show every control at its full size.
	fPanel->SetSize(2000, fPanel->Height());
	TimeLineToolbarView* toolbar = Toolbar();
	VD_PopupMenu* interval = toolbar->IntervalMenu();
	VD_CheckBox* freeze = toolbar->AutoFreezeCheck();
	const int32_t stripHeight = fPanel->ToolbarHeight();
	ASSERT_GT(stripHeight, 0);
	EXPECT_TRUE(fPanel->OptionsShown());
	EXPECT_TRUE(HasChild(fPanel, toolbar));
	EXPECT_TRUE(HasChild(toolbar, toolbar->ModeTabs()));
	const int32_t barTop = fPanel->RowScrollBar()->Frame().top;
	const int32_t barHeight = fPanel->RowScrollBar()->Height();

	SendToPanel(TimelineWnd::kShowTimelineOptions);
	EXPECT_TRUE(fPanel->ToolbarCondensed());
	EXPECT_FALSE(fPanel->OptionsShown());
	EXPECT_EQ(StoredCondensed(), "TRUE");
	EXPECT_EQ(fPanel->ToolbarHeight(), 0);
	EXPECT_FALSE(HasChild(fPanel, toolbar));
	EXPECT_TRUE(toolbar->IsPanelForm());
	EXPECT_FALSE(HasChild(toolbar, toolbar->ModeTabs()));
	EXPECT_TRUE(HasChild(toolbar, toolbar->ModeMenu()));
	EXPECT_TRUE(HasChild(toolbar, toolbar->ShowToolbarCheck()));
	EXPECT_FALSE(toolbar->ShowToolbarCheck()->Value());
	EXPECT_EQ(fPanel->RowScrollBar()->Frame().top, 0);
	EXPECT_EQ(fPanel->RowScrollBar()->Height(), barHeight + stripHeight);

	// The expander button pops the panel form up, at the view's size.
	SendToPanel(TimelineWnd::kExpander);
	TimeLineToolbarDlog* popup = fPanel->ToolbarPopup();
	ASSERT_NE(popup, nullptr);
	EXPECT_EQ(popup->View(), toolbar);
	EXPECT_EQ(toolbar->Parent(), nullptr);
	EXPECT_EQ(popup->Bounds().Width(), toolbar->Width());
	EXPECT_EQ(popup->Bounds().Height(), toolbar->Height());
	EXPECT_GT(toolbar->Height(), toolbar->ModeMenu()->Height() * 5);

	// A value changed in the panel form shows in the row form.
	SendToToolbar(TimeLineToolbarView::kCopyPreviousKey);
	SendToToolbar(TimeLineToolbarView::kAutoFreeze);
	const bool frozen = freeze->Value();

	SendToPanel(TimelineWnd::kShowTimelineOptions);
	EXPECT_FALSE(fPanel->ToolbarCondensed());
	EXPECT_EQ(StoredCondensed(), "FALSE");
	EXPECT_EQ(fPanel->ToolbarHeight(), stripHeight);
	EXPECT_EQ(fPanel->Toolbar(), toolbar);
	EXPECT_EQ(toolbar->IntervalMenu(), interval);
	EXPECT_EQ(toolbar->AutoFreezeCheck(), freeze);
	EXPECT_TRUE(HasChild(fPanel, toolbar));
	EXPECT_TRUE(HasChild(toolbar, toolbar->ModeTabs()));
	EXPECT_FALSE(HasChild(toolbar, toolbar->ModeMenu()));
	EXPECT_FALSE(interval->IsEnabled());
	EXPECT_EQ(freeze->Value(), frozen);
	EXPECT_EQ(fPanel->RowScrollBar()->Frame().top, barTop);
	EXPECT_EQ(fPanel->RowScrollBar()->Height(), barHeight);
	EXPECT_EQ(fPanel->ToolbarPopup(), nullptr);

	// With the strip shown the expander offers to hide it; its check box condenses.
	SendToPanel(TimelineWnd::kExpander);
	ExpandToolbarDlog* expand = fPanel->ExpandToolbarPopup();
	ASSERT_NE(expand, nullptr);
	EXPECT_FALSE(expand->HideCheck()->Value());
	VD_Message hide(ExpandToolbarDlog::kHideToolbar);
	expand->HandleMessage(&hide);
	EXPECT_TRUE(fPanel->ToolbarCondensed());
	EXPECT_EQ(fPanel->ExpandToolbarPopup(), nullptr);
	SendToPanel(TimelineWnd::kExpandToolbar);
	EXPECT_FALSE(fPanel->ToolbarCondensed());

	// Expanding an expanded toolbar changes nothing.
	fApp->GetPrefs().Remove("CondenseTimelineToolbar");
	SendToPanel(TimelineWnd::kExpandToolbar);
	EXPECT_EQ(StoredCondensed(), "");
}

TEST_F(TimelineToolbarTest, AStoredCondensedToolbarStartsInItsPanelForm)
{
	fApp->GetPrefs().Set("CondenseTimelineToolbar", true);
	OpenPanel();
	EXPECT_TRUE(fPanel->ToolbarCondensed());
	EXPECT_EQ(fPanel->ToolbarHeight(), 0);
	EXPECT_TRUE(Toolbar()->IsPanelForm());
	EXPECT_FALSE(HasChild(fPanel, Toolbar()));
	// The panel goes with its toolbar held by nobody: nothing leaks or is freed twice.
	ClosePanel();
}

// The mode groups as a person sees them: clicked through the tabs on a strip wide enough for
// them, each group's controls stand side by side, a click on Auto Zoom fits the graph, and a
// group taken out leaves no control painted behind.
TEST_F(TimelineToolbarTest, TheModeGroupsStandApartAndLeaveNothingBehind)
{
	constexpr int32_t kWide = 1600;
	fLayer->SetSize(kWide, kHeight);
	fRoot->SetSize(kWide, kHeight);
	fDoc->SetCurrentLayer(fLayers[0]);
	OpenPanel();
	fPanel->SetSize(kWide - 1, kHeight - 1);
	Toolbar()->LayoutAsRow();
	DrawAll();
	TimeLineToolbarView* toolbar = Toolbar();
	const auto clickTab = [&](int32_t index) {
		VD_TabBar* tabs = toolbar->ModeTabs();
		const VD_Point inTabs(tabs->TabLeft(index) + tabs->WidthAt(index) / 2, tabs->Height() / 2);
		Click(tabs->ViewToLayer(inTabs));
		Pump();
	};
	const auto expectSideBySide = [&](VD_LayoutView* group) {
		ASSERT_EQ(group->Parent(), toolbar);
		ASSERT_GE(group->CountChildren(), 3);
		for (int32_t i = 1; i < group->CountChildren(); i++)
			EXPECT_GT(group->ChildAt(i)->Frame().left, group->ChildAt(i - 1)->Frame().right) << i;
		const VD_Rect last = group->ChildAt(group->CountChildren() - 1)->Frame();
		EXPECT_LE(last.right, group->Width());
		EXPECT_LT(group->ViewToLayer(last).right, toolbar->ZoomOutButton()->ViewToLayer(
		                                               toolbar->ZoomOutButton()->LocalBounds())
		                                               .left);
	};

	clickTab(2);
	ASSERT_EQ(fPanel->ViewMode(), TimelineWnd::kMotionGraphMode);
	expectSideBySide(toolbar->GraphGroup());
	// Auto Zoom, clicked where it is drawn, fits the graph to a channel without keys.
	fPanel->SetGraphRange(50.0f);
	VD_View* autoZoom = toolbar->GraphGroup()->ChildAt(toolbar->GraphGroup()->CountChildren() - 1);
	const VD_Rect button = autoZoom->ViewToLayer(autoZoom->LocalBounds());
	Click(VD_Point((button.left + button.right) / 2, (button.top + button.bottom) / 2));
	Pump();
	EXPECT_FLOAT_EQ(fPanel->GraphRange(), 6.0f);

	clickTab(1);
	ASSERT_EQ(fPanel->ViewMode(), TimelineWnd::kSequencerMode);
	expectSideBySide(toolbar->AudioGroup());
	const VD_Rect audio
	    = toolbar->AudioGroup()->ViewToLayer(toolbar->AudioGroup()->LocalBounds());
	// Drawn across the group, enabled or not (nothing here has sound: they are disabled).
	const rgb_color paper = PixelAt(audio.left, audio.top);
	int32_t drawnLeft = audio.right + 1;
	int32_t drawnRight = audio.left - 1;
	for (int32_t x = audio.left; x <= audio.right; x++) {
		for (int32_t y = audio.top; y <= audio.bottom; y++) {
			if (NearColor(PixelAt(x, y), paper, 2))
				continue;
			drawnLeft = std::min(drawnLeft, x);
			drawnRight = std::max(drawnRight, x);
		}
	}
	EXPECT_GT(drawnRight - drawnLeft, audio.Width() / 2);

	clickTab(0);
	ASSERT_EQ(fPanel->ViewMode(), TimelineWnd::kChannelsMode);
	EXPECT_FALSE(HasChild(toolbar, toolbar->AudioGroup()));
	// Where the buttons were, the strip shows its plain background.
	const rgb_color background = PixelAt(audio.left, audio.top);
	for (int32_t x = audio.left; x <= audio.right; x += 3) {
		for (int32_t y = audio.top; y <= audio.bottom; y += 2)
			ASSERT_TRUE(NearColor(PixelAt(x, y), background, 2)) << x << "," << y;
	}
}

// A strip too narrow for the motion graph's controls shows a button in their place: a click on it
// opens them in a pop-up, where Auto Zoom fits the graph as it does in the strip; wide again,
// the strip takes them back and the button goes.
TEST_F(TimelineToolbarTest, TheGroupButtonOfANarrowStripOpensTheModesControls)
{
	// A Timeline as wide as a 1000 wide window's.
	constexpr int32_t kNarrow = 745;
	fLayer->SetSize(kNarrow, kHeight);
	fRoot->SetSize(kNarrow, kHeight);
	fDoc->SetCurrentLayer(fLayers[0]);
	OpenPanel();
	fPanel->SetSize(kNarrow - 1, kHeight - 1);
	TimeLineToolbarView* toolbar = Toolbar();
	toolbar->ModeTabs()->SetActiveTab(2);
	SendToToolbar(TimeLineToolbarView::kModeTabs);
	ASSERT_EQ(toolbar->RowCompactness(), TimeLineToolbarView::kRowWithGroupPopup);
	VD_PopupDialog* button = toolbar->GroupPopupButton();
	ASSERT_TRUE(HasChild(toolbar, button));
	EXPECT_FALSE(HasChild(toolbar, toolbar->GraphGroup()));
	EXPECT_LT(button->Frame().right, toolbar->ZoomOutButton()->Frame().left);
	EXPECT_NE(std::string(button->ToolTipText().Buffer()).find("Auto Zoom"), std::string::npos);
	DrawAll();

	const VD_Rect frame = button->ViewToLayer(button->LocalBounds());
	Click(VD_Point((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2));
	Pump();
	auto* popup = static_cast<TimeLineGroupPopup*>(button->Dialog());
	ASSERT_NE(popup->Window(), nullptr) << "the pop-up did not open";
	EXPECT_EQ(popup->Group(), toolbar->GraphGroup());
	fPanel->SetGraphRange(50.0f);
	VD_LayoutView* group = toolbar->GraphGroup();
	group->ChildAt(group->CountChildren() - 1)->SendMessage(TimeLineToolbarView::kAutoZoom);
	Pump();
	EXPECT_FLOAT_EQ(fPanel->GraphRange(), 6.0f);

	fPanel->SetSize(2000, fPanel->Height());
	EXPECT_EQ(popup->Window(), nullptr) << "the pop-up stayed open without its group";
	EXPECT_EQ(popup->Group(), nullptr);
	EXPECT_TRUE(HasChild(toolbar, toolbar->GraphGroup()));
	EXPECT_FALSE(HasChild(toolbar, button));
}

// The strip at every width from wide to narrow, in each view mode: it first closes its gaps,
// then shows the check boxes without their labels, then the view modes as a pop-up; every
// control stays whole, apart from the others and left of the zoom buttons while there is room
// for them. Wide again, it is whole again.
TEST_F(TimelineToolbarTest, ANarrowStripGivesWayStepByStepAndKeepsEveryControlWhole)
{
	OpenPanel();
	TimeLineToolbarView* toolbar = Toolbar();
	fPanel->SetSize(2000, fPanel->Height());
	const std::string relative = toolbar->RelativeKeysCheck()->Label().Buffer();
	ASSERT_FALSE(relative.empty());
	for (const int32_t mode : {0, 1, 2}) {
		SCOPED_TRACE(::testing::Message() << "mode " << mode);
		fPanel->SetSize(2000, fPanel->Height());
		toolbar->ModeTabs()->SetActiveTab(mode);
		SendToToolbar(TimeLineToolbarView::kModeTabs);
		EXPECT_EQ(toolbar->RowCompactness(), TimeLineToolbarView::kRowFull);
		int32_t compactness = TimeLineToolbarView::kRowFull;
		for (int32_t width = 2000; width >= 500; width -= 50) {
			SCOPED_TRACE(::testing::Message() << "width " << width);
			fPanel->SetSize(width, fPanel->Height());
			EXPECT_GE(toolbar->RowCompactness(), compactness);
			compactness = toolbar->RowCompactness();
			const bool tabs = compactness < TimeLineToolbarView::kRowWithModeMenu;
			EXPECT_EQ(HasChild(toolbar, toolbar->ModeTabs()), tabs);
			EXPECT_EQ(HasChild(toolbar, toolbar->ModeMenu()), !tabs);
			EXPECT_EQ(toolbar->RelativeKeysCheck()->Label().IsEmpty(),
			    compactness >= TimeLineToolbarView::kRowWithoutLabels);
			std::vector<VD_View*> controls = {tabs ? static_cast<VD_View*>(toolbar->ModeTabs())
			                                       : static_cast<VD_View*>(toolbar->ModeMenu()),
			    toolbar->InterpolationMenu(), toolbar->IntervalMenu(), toolbar->OnionButton(),
			    toolbar->OnionPopupButton(), toolbar->RelativeKeysCheck(),
			    toolbar->AddMarkerButton(), toolbar->AutoFreezeCheck()};
			// The mode's group stands in the strip until the strip is at its most compact;
			// then its button does, and the group waits in the button's pop-up.
			VD_LayoutView* group = toolbar->ModeGroup();
			EXPECT_EQ(group,
			    mode == 1       ? toolbar->AudioGroup()
			        : mode == 2 ? toolbar->GraphGroup()
			                    : nullptr);
			const bool inPopup = compactness == TimeLineToolbarView::kRowWithGroupPopup;
			EXPECT_EQ(HasChild(toolbar, toolbar->GroupPopupButton()), inPopup);
			if (group != nullptr) {
				EXPECT_TRUE(ShowsGroup(toolbar, group));
				controls.push_back(
				    inPopup ? static_cast<VD_View*>(toolbar->GroupPopupButton()) : group);
			}
			EXPECT_FALSE(
			    HasChild(toolbar, toolbar->AudioGroup()) && group != toolbar->AudioGroup());
			EXPECT_FALSE(
			    HasChild(toolbar, toolbar->GraphGroup()) && group != toolbar->GraphGroup());
			// Only the most compact strip may be too narrow for its controls; in every view
			// mode it holds them from a Timeline 700 wide (a 1000 wide window's is 745).
			const int32_t zoom = toolbar->ZoomOutButton()->Frame().left;
			const int32_t mostCompact = mode == 0 ? TimeLineToolbarView::kRowWithModeMenu
			                                      : TimeLineToolbarView::kRowWithGroupPopup;
			if (compactness == mostCompact && controls.back()->Frame().right >= zoom) {
				EXPECT_LT(width, 700);
				continue;
			}
			for (size_t i = 0; i < controls.size(); i++) {
				const VD_Rect frame = controls[i]->Frame();
				EXPECT_GE(frame.left, 0) << i;
				EXPECT_LT(frame.right, zoom) << i;
				if (i > 0) {
					EXPECT_GT(frame.left, controls[i - 1]->Frame().right) << i;
				}
			}
		}
		EXPECT_EQ(compactness,
		    mode == 0 ? TimeLineToolbarView::kRowWithModeMenu
		              : TimeLineToolbarView::kRowWithGroupPopup);
		fPanel->SetSize(2000, fPanel->Height());
		EXPECT_EQ(toolbar->RowCompactness(), TimeLineToolbarView::kRowFull);
		EXPECT_FALSE(HasChild(toolbar, toolbar->GroupPopupButton()));
		EXPECT_TRUE(HasChild(toolbar, toolbar->ModeTabs()));
		EXPECT_EQ(toolbar->RelativeKeysCheck()->Label().Buffer(), relative);
	}
}
