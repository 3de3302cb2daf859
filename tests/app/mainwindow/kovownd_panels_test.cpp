// The Window menu's panel commands with small test palettes standing in for the panels: where
// they open, what the "_Docked" preferences remember, and the toggle of every panel.
#include "mainwindow/mainpanel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audiorecording/audiorecordingwnd.h"
#include "kovownd_command_fixture.h"
#include "mainlayer/mainlayer.h"
#include "mainlayer/menubartable.h"
#include "mainwindow/documenttabwnd.h"
#include "panels/smallpanels/poseblenddlog.h"
#include "panels/smallpanels/switchwnd.h"
#include "panels/timeline/timelinewnd.h"
#include "vd_guibase/views/vd_dockingview.h"
#include "vd_platform/window/vdp_windowmessages.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_menubar.h"
#include "vd_widgets/tabs/vd_tabbar.h"

namespace {

// A palette that keeps the codes it receives; the Layers and Timeline palettes can hold a
// panel of their own.
class TestPalette : public VD_DockingView, public MainPanel {
public:
	TestPalette(KovoWnd& window, const char* name)
	    : VD_DockingView(name, VD_Rect(40, 50, 239, 149), true, 6, &window, name)
	{
		Live().push_back(this);
	}
	~TestPalette() override { std::erase(Live(), this); }
	void HandleMessage(VD_Message* message) override
	{
		Received().push_back(message->fWhat);
		// The Layers panel's 5003 and 5005 open its Layer Comps panel; the Timeline's 7019
		// and 7020 its Keyframe panel.
		if (message->fWhat == 5003 || message->fWhat == 7019)
			fHolds = true;
	}
	void FloatingWindowClosed() override
	{
		if (auto* window = dynamic_cast<KovoWnd*>(Owner()))
			window->ForgetWindow(this);
	}
	VD_DockingView* HeldPanel() const override
	{
		return fHolds ? const_cast<TestPalette*>(this) : nullptr;
	}
	static std::vector<TestPalette*>& Live()
	{
		static std::vector<TestPalette*> live;
		return live;
	}
	static std::vector<int32_t>& Received()
	{
		static std::vector<int32_t> codes;
		return codes;
	}
	bool fHolds = false;
};

template <int32_t Kind>
VD_DockingView* MakeTestPalette(KovoWnd& window, KovoDoc*)
{
	return new TestPalette(window, mainpanel::ClassNameOf(Kind));
}

// A palette that, like the Library panel, passes the codes it does not handle to its owner, the
// main window. It stops passing after a few rounds so that a loop fails the test, not the stack.
class KovoWndPanelsPassingPalette : public VD_DockingView {
public:
	explicit KovoWndPanelsPassingPalette(KovoWnd& window)
	    : VD_DockingView("Passing", VD_Rect(40, 50, 239, 149), true, 6, &window,
	        mainpanel::ClassNameOf(mainpanel::kLibrary))
	{
	}
	void HandleMessage(VD_Message* message) override
	{
		if (message->fWhat == KovoWnd::kPanelsUpdate && ++Updates() > 4)
			return;
		VD_DockingView::HandleMessage(message);
	}
	static int32_t& Updates()
	{
		static int32_t updates = 0;
		return updates;
	}
};

VD_DockingView* KovoWndPanelsMakePassingPalette(KovoWnd& window, KovoDoc*)
{
	return new KovoWndPanelsPassingPalette(window);
}

class PanelCommandsTest : public KovoWndCommandFixture {
protected:
	void SetUp() override
	{
		KovoWndCommandFixture::SetUp();
		mainpanel::SetMaker(mainpanel::kTools, &MakeTestPalette<mainpanel::kTools>);
		mainpanel::SetMaker(mainpanel::kLayers, &MakeTestPalette<mainpanel::kLayers>);
		mainpanel::SetMaker(mainpanel::kTimeline, &MakeTestPalette<mainpanel::kTimeline>);
		mainpanel::SetMaker(mainpanel::kStyle, &MakeTestPalette<mainpanel::kStyle>);
		mainpanel::SetMaker(mainpanel::kActions, &MakeTestPalette<mainpanel::kActions>);
		mainpanel::SetMaker(mainpanel::kLibrary, &MakeTestPalette<mainpanel::kLibrary>);
		TestPalette::Received().clear();
	}
	void TearDown() override
	{
		for (int32_t kind = 0; kind < mainpanel::kKindCount; kind++)
			mainpanel::SetMaker(kind, nullptr);
		KovoWndCommandFixture::TearDown();
	}
	VD_DockingView* Panel(int32_t kind) { return fMain->Panel(kind); }
	std::string Pref(const char* key) { return Prefs().GetString(key).Buffer(); }
};

TEST_F(PanelCommandsTest, ShowTwiceRestoresTheDockingStateItHad)
{
	Command(3684);
	ASSERT_NE(Panel(mainpanel::kTools), nullptr);
	EXPECT_TRUE(Panel(mainpanel::kTools)->IsDocked());
	Command(3670);
	EXPECT_TRUE(Panel(mainpanel::kTools)->IsFloating());
	EXPECT_EQ(Pref("ToolWnd_Docked"), "FALSE");

	Command(3684);
	EXPECT_EQ(Panel(mainpanel::kTools), nullptr);
	EXPECT_EQ(Pref("ToolWnd_Docked"), "FALSE");
	Command(3684);
	ASSERT_NE(Panel(mainpanel::kTools), nullptr);
	EXPECT_TRUE(Panel(mainpanel::kTools)->IsFloating());

	Command(3670);
	Command(3684);
	EXPECT_EQ(Pref("ToolWnd_Docked"), "TRUE");
	Command(3684);
	EXPECT_TRUE(Panel(mainpanel::kTools)->IsDocked());
}

TEST_F(PanelCommandsTest, FirstRunDefaultsAndTheDockingCommandOnAClosedPanel)
{
	// No preference: Actions opens floating from the Window command and, toggled from its
	// default, from the Docking command as well; Style opens docked.
	Command(3692);
	ASSERT_NE(Panel(mainpanel::kActions), nullptr);
	EXPECT_TRUE(Panel(mainpanel::kActions)->IsFloating());
	Command(3692);
	Prefs().Remove("ActionWnd_Docked");
	Command(3674);
	ASSERT_NE(Panel(mainpanel::kActions), nullptr);
	EXPECT_TRUE(Panel(mainpanel::kActions)->IsFloating());
	EXPECT_EQ(Pref("ActionWnd_Docked"), "FALSE");
	Command(3687);
	ASSERT_NE(Panel(mainpanel::kStyle), nullptr);
	EXPECT_TRUE(Panel(mainpanel::kStyle)->IsDocked());

	// A closed Timeline remembered as docked opens floating from the Docking command.
	Prefs().Set("TimelineWnd_Docked", "TRUE");
	Command(3672);
	ASSERT_NE(Panel(mainpanel::kTimeline), nullptr);
	EXPECT_TRUE(Panel(mainpanel::kTimeline)->IsFloating());

	// The Library always opens floating; its button only focuses a floating one.
	Prefs().Set("LibraryDockingView_Docked", "TRUE");
	Command(3675);
	ASSERT_NE(Panel(mainpanel::kLibrary), nullptr);
	EXPECT_TRUE(Panel(mainpanel::kLibrary)->IsFloating());
	Command(3870);
	EXPECT_NE(Panel(mainpanel::kLibrary), nullptr);
	Command(3675);
	EXPECT_EQ(Panel(mainpanel::kLibrary), nullptr);
	EXPECT_EQ(Pref("LibraryDockingView_Docked"), "FALSE");
}

TEST_F(PanelCommandsTest, APanelThatPassesThePanelsUpdateToTheWindowGetsItOnce)
{
	// The window's update reaches the panel, which hands it back to the window: that must not
	// start another round of updates.
	mainpanel::SetMaker(mainpanel::kLibrary, &KovoWndPanelsMakePassingPalette);
	Command(3675);
	ASSERT_NE(Panel(mainpanel::kLibrary), nullptr);
	KovoWndPanelsPassingPalette::Updates() = 0;
	fMain->SendMessage(KovoWnd::kPanelsUpdate);
	EXPECT_EQ(KovoWndPanelsPassingPalette::Updates(), 1);
}

TEST_F(PanelCommandsTest, HeldPanelsFollowTheirOwners)
{
	// Layer Comps without a Layers panel opens it first, then asks it for its comps.
	Command(3691);
	ASSERT_NE(Panel(mainpanel::kLayers), nullptr);
	EXPECT_EQ(TestPalette::Received(), (std::vector<int32_t> {5003}));
	Command(3691);
	Command(3679);
	EXPECT_EQ(TestPalette::Received(), (std::vector<int32_t> {5003, 5005, 5000}));
	// Keyframe on an open Timeline: 7020; hiding the Timeline closes its Keyframe panel first.
	TestPalette::Received().clear();
	Command(3686);
	Command(3689);
	EXPECT_EQ(TestPalette::Received(), (std::vector<int32_t> {7020}));
	Command(3686);
	EXPECT_EQ(Panel(mainpanel::kTimeline), nullptr);
}

TEST_F(PanelCommandsTest, TheWindowMenuChecksTheOpenPanelsAndWhereTheyAre)
{
	Command(3684);
	Command(3692);
	Command(3691);
	MainLayer* main = fMain->GetMainLayer();
	ASSERT_NE(main, nullptr);
	main->UpdateMenuStates();
	VD_Menu* window = main->MenuAt(menubar::kWindowMenu);
	ASSERT_NE(window, nullptr);
	for (int32_t id : {3684, 3685, 3691, 3692})
		EXPECT_TRUE(window->IsChecked(id)) << id;
	for (int32_t id : {3686, 3687, 3689, 3675, 3676, 3679, 3680})
		EXPECT_FALSE(window->IsChecked(id)) << id;
	// Docked Tools, floating Actions; a closed Style follows its preference.
	Prefs().Set("StyleWnd_Docked", "TRUE");
	main->UpdateMenuStates();
	EXPECT_TRUE(window->IsChecked(3670));
	EXPECT_FALSE(window->IsChecked(3674));
	EXPECT_TRUE(window->IsChecked(3673));
	Command(3670);
	main->UpdateMenuStates();
	EXPECT_FALSE(window->IsChecked(3670));
	Command(3684);
	main->UpdateMenuStates();
	EXPECT_FALSE(window->IsChecked(3684));
}

// The Window menu as the person opens it, with a click on its title: Audio Recording and Blend
// Morphs are checked while their windows are open, and no longer once their close boxes closed
// them.
TEST_F(PanelCommandsTest, TheOpenedWindowMenuChecksTheRecordingWindowAndBlendMorphsWhileOpen)
{
	Command(3110);
	MainLayer* main = fMain->GetMainLayer();
	ASSERT_NE(main, nullptr);
	VD_MenuBar* bar = main->MenuBar();
	ASSERT_NE(bar, nullptr);
	vdp::NativeWindow* native = fMain->GetHWND();
	// The menu the click on the Window title opens; Escape closes it again.
	const auto checkedInOpenedMenu = [&](int32_t item) {
		const VD_Rect title = bar->TitleRect(menubar::kWindowMenu);
		const VD_Rect frame = bar->GetLayerFrame();
		const VD_Point at = fMain->ToPixels(main->LayerToWindow(VD_Point(
		    frame.left + (title.left + title.right) / 2, frame.top + (title.top + title.bottom) / 2)));
		fFake->InjectMouseDown(native, 1, at.x, at.y);
		fFake->InjectMouseUp(native, 1, at.x, at.y);
		Pump();
		auto* menu = dynamic_cast<VD_Menu*>(fMain->OpenMenu());
		EXPECT_NE(menu, nullptr);
		const bool checked = menu != nullptr && menu->ContainsMessage(item) && menu->IsChecked(item);
		fFake->InjectKeyDown(native, vdp::kVkEscape);
		fFake->InjectKeyUp(native, vdp::kVkEscape);
		Pump();
		EXPECT_EQ(fMain->OpenMenu(), nullptr);
		return checked;
	};
	const auto closeBox = [&](VD_Wnd* window) {
		ASSERT_NE(window, nullptr);
		fFake->InjectClose(window->GetHWND());
		Pump();
	};

	EXPECT_FALSE(checkedInOpenedMenu(3676));
	Command(3676);
	ASSERT_NE(fMain->RecordingWindow(), nullptr);
	EXPECT_TRUE(checkedInOpenedMenu(3676));
	closeBox(fMain->RecordingWindow());
	ASSERT_EQ(fMain->RecordingWindow(), nullptr);
	EXPECT_FALSE(checkedInOpenedMenu(3676));

	EXPECT_FALSE(checkedInOpenedMenu(3680));
	Command(3680);
	ASSERT_NE(PoseBlendDlog::Instance(), nullptr);
	ASSERT_TRUE(PoseBlendDlog::Instance()->IsShown());
	EXPECT_TRUE(checkedInOpenedMenu(3680));
	closeBox(PoseBlendDlog::Instance()->GetWnd());
	ASSERT_TRUE(PoseBlendDlog::Instance() == nullptr || !PoseBlendDlog::Instance()->IsShown());
	EXPECT_FALSE(checkedInOpenedMenu(3680));
}

TEST_F(PanelCommandsTest, ToggleHidesEveryPanelAndBringsBackTheSame)
{
	Command(3684);
	Command(3670);
	Command(3687);
	Command(3686);
	ASSERT_NE(fMain->TabBar(), nullptr);

	Command(3683);
	for (int32_t kind : {mainpanel::kTools, mainpanel::kStyle, mainpanel::kTimeline})
		EXPECT_EQ(Panel(kind), nullptr) << kind;
	EXPECT_EQ(fMain->TabBar(), nullptr);

	Command(3683);
	ASSERT_NE(Panel(mainpanel::kTools), nullptr);
	EXPECT_TRUE(Panel(mainpanel::kTools)->IsFloating());
	ASSERT_NE(Panel(mainpanel::kStyle), nullptr);
	EXPECT_TRUE(Panel(mainpanel::kStyle)->IsDocked());
	EXPECT_NE(Panel(mainpanel::kTimeline), nullptr);
	EXPECT_EQ(Panel(mainpanel::kLayers), nullptr);
	EXPECT_EQ(Panel(mainpanel::kActions), nullptr);
	EXPECT_NE(fMain->TabBar(), nullptr);

	// Panels closed by hand leave only the tab bar: the toggle restores those panels and
	// leaves the tab bar as it is.
	for (int32_t code : {3684, 3687, 3686})
		Command(code);
	for (int32_t kind = 0; kind < mainpanel::kKindCount; kind++)
		EXPECT_EQ(Panel(kind), nullptr) << kind;
	Command(3683);
	EXPECT_NE(fMain->TabBar(), nullptr);
	EXPECT_NE(Panel(mainpanel::kTools), nullptr);
	EXPECT_NE(Panel(mainpanel::kStyle), nullptr);
	EXPECT_NE(Panel(mainpanel::kTimeline), nullptr);
}

// The Audio Recording window and the Blend Morphs panel go and come back with the others.
TEST_F(PanelCommandsTest, ToggleAlsoHidesAndBringsBackTheRecordingWindowAndBlendMorphs)
{
	Command(3110);
	Command(3676);
	Command(3680);
	ASSERT_NE(fMain->RecordingWindow(), nullptr);
	ASSERT_NE(PoseBlendDlog::Instance(), nullptr);
	ASSERT_TRUE(PoseBlendDlog::Instance()->IsShown());

	Command(3683);
	EXPECT_EQ(fMain->RecordingWindow(), nullptr);
	EXPECT_TRUE(PoseBlendDlog::Instance() == nullptr || !PoseBlendDlog::Instance()->IsShown());

	Command(3683);
	EXPECT_NE(fMain->RecordingWindow(), nullptr);
	ASSERT_NE(PoseBlendDlog::Instance(), nullptr);
	EXPECT_TRUE(PoseBlendDlog::Instance()->IsShown());
}

TEST_F(PanelCommandsTest, TheTabBarListsEveryDocumentWithTheCurrentOneSelected)
{
	Command(3110);
	Command(3110);
	Command(3110);
	fMain->SetCurrentDocument(1, true);
	Command(3681);
	EXPECT_EQ(fMain->TabBar(), nullptr);
	EXPECT_EQ(Pref("ShowDocumentTabs"), "FALSE");
	Command(3681);
	ASSERT_NE(fMain->TabBar(), nullptr);
	EXPECT_EQ(Pref("ShowDocumentTabs"), "TRUE");
	EXPECT_TRUE(fMain->TabBar()->IsDocked());
	EXPECT_EQ(fMain->DocumentIndexAtTab(fMain->TabBar()->TabBar()->ActiveTab()), 1);
}

} // namespace

TEST_F(PanelCommandsTest, TheCloseTestWritesWhetherTheSwitchAndLayerCompsPanelsAreOpen)
{
	GroupLayerSelectionWindow::RegisterMaker();
	const char* const others[]
	    = {"KeyframeDlog_Open", "StyleWnd_Open", "LibraryDockingView_Open", "PoseBlendDlog_Open",
	        "ActionWnd_Open"};
	// Neither open: both written as closed.
	ASSERT_TRUE(fMain->CanClose());
	EXPECT_EQ(Pref("SwitchWnd_Open"), "FALSE");
	EXPECT_EQ(Pref("LayerCompsView_Open"), "FALSE");

	Command(3688);
	VD_DockingView* switchPanel = Panel(mainpanel::kSwitchSelection);
	ASSERT_NE(switchPanel, nullptr);
	EXPECT_TRUE(switchPanel->IsKindOf("GroupLayerSelectionWindow"));
	// The Switch Selection panel always floats.
	EXPECT_TRUE(switchPanel->IsFloating());
	Command(3691);
	ASSERT_TRUE(fMain->CanClose());
	EXPECT_EQ(Pref("SwitchWnd_Open"), "TRUE");
	EXPECT_EQ(Pref("LayerCompsView_Open"), "TRUE");
	for (const char* key : others)
		EXPECT_EQ(Pref(key), "FALSE") << key;

	Command(3688);
	EXPECT_EQ(Panel(mainpanel::kSwitchSelection), nullptr);
	ASSERT_TRUE(fMain->CanClose());
	EXPECT_EQ(Pref("SwitchWnd_Open"), "FALSE");
}

TEST_F(PanelCommandsTest, TheCloseTestWritesWhetherTheActionsPanelIsOpen)
{
	ASSERT_TRUE(fMain->CanClose());
	EXPECT_EQ(Pref("ActionWnd_Open"), "FALSE");
	Command(3692);
	ASSERT_NE(Panel(mainpanel::kActions), nullptr);
	ASSERT_TRUE(fMain->CanClose());
	EXPECT_EQ(Pref("ActionWnd_Open"), "TRUE");
	// The window's teardown closed it.
	EXPECT_EQ(Panel(mainpanel::kActions), nullptr);
	ASSERT_TRUE(fMain->CanClose());
	EXPECT_EQ(Pref("ActionWnd_Open"), "FALSE");
}

TEST_F(PanelCommandsTest, TheCloseTestWritesWhetherTheTimelineShowsItsKeyframePanel)
{
	mainpanel::SetMaker(mainpanel::kTimeline, &TimelineWnd::Make);
	ASSERT_TRUE(fMain->CanClose());
	EXPECT_EQ(Pref("KeyframeDlog_Open"), "FALSE");

	// Keyframe without a Timeline opens the Timeline and its Keyframe panel; Keyframe again
	// closes it.
	Command(3689);
	auto* timeline = dynamic_cast<TimelineWnd*>(Panel(mainpanel::kTimeline));
	ASSERT_NE(timeline, nullptr);
	VD_DockingView* keyframes = timeline->HeldPanel();
	ASSERT_NE(keyframes, nullptr);
	EXPECT_STREQ(keyframes->ClassName(), "KeyframeDlog");
	Command(3689);
	EXPECT_EQ(timeline->HeldPanel(), nullptr);
	ASSERT_TRUE(fMain->CanClose());
	EXPECT_EQ(Pref("KeyframeDlog_Open"), "FALSE");

	// Open at the close: written open, and the teardown closes the Timeline with it.
	Command(3689);
	ASSERT_NE(Panel(mainpanel::kTimeline), nullptr);
	ASSERT_NE(dynamic_cast<MainPanel*>(Panel(mainpanel::kTimeline))->HeldPanel(), nullptr);
	ASSERT_TRUE(fMain->CanClose());
	EXPECT_EQ(Pref("KeyframeDlog_Open"), "TRUE");
	EXPECT_EQ(Panel(mainpanel::kTimeline), nullptr);
}

TEST_F(PanelCommandsTest, KeyframeDockingMovesTheKeyframePanelOfADockedTimeline)
{
	mainpanel::SetMaker(mainpanel::kTimeline, &TimelineWnd::Make);
	Prefs().Set("TimelineWnd_Docked", "TRUE");
	Command(3686);
	auto* timeline = dynamic_cast<TimelineWnd*>(Panel(mainpanel::kTimeline));
	ASSERT_NE(timeline, nullptr);
	ASSERT_TRUE(timeline->IsDocked());
	Command(3689);
	VD_DockingView* keyframes = timeline->HeldPanel();
	ASSERT_NE(keyframes, nullptr);
	EXPECT_TRUE(keyframes->IsFloating());

	// The docking command docks it into the main layer and remembers that; again floats it.
	Command(3682);
	EXPECT_EQ(timeline->HeldPanel(), keyframes);
	EXPECT_TRUE(keyframes->IsDocked());
	EXPECT_EQ(Pref("KeyframeDlog_Docked"), "TRUE");
	Command(3682);
	EXPECT_TRUE(keyframes->IsFloating());
	EXPECT_EQ(Pref("KeyframeDlog_Docked"), "FALSE");

	// Closed while docked, it is remembered docked and opens docked again.
	Command(3682);
	Command(3689);
	EXPECT_EQ(timeline->HeldPanel(), nullptr);
	EXPECT_EQ(Pref("KeyframeDlog_Docked"), "TRUE");
	Command(3689);
	ASSERT_NE(timeline->HeldPanel(), nullptr);
	EXPECT_TRUE(timeline->HeldPanel()->IsDocked());
}
