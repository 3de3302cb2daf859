// The Tools panel in the main window on the fake window system, with stub tool scripts: tool
// commands and the check mark, button scripts, the choice of a tool when the checked one cannot
// be used, the beginner's description area and Video button, and the main layer's hooks.
#include "panels/tools/toolwnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mainwindow/kovownd_command_fixture.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "mainlayer/kovoview.h"
#include "mainlayer/mainlayer.h"
#include "mainlayer/statusbar.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "panels/tools/toolwnd_fixture.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_stringtable.h"
#include "vd_guibase/views/vd_dockingwnd.h"
#include "vd_widgets/controls/vd_shortbutton.h"
#include "vd_widgets/controls/vd_toolbar.h"
#include "vd_widgets/scrolling/vd_scrollbar.h"
#include "vd_widgets/tabs/vd_tabview.h"
#include "mainwindow/mainpanel.h"

namespace {

constexpr int32_t kToolWndCmd = ToolWnd::kFirstToolCommand;

std::vector<std::pair<std::string, std::string>>& ToolWndOpenedPages()
{
	static std::vector<std::pair<std::string, std::string>> pages;
	return pages;
}

void ToolWndRecordPage(const char* topic, const char* detail)
{
	ToolWndOpenedPages().emplace_back(topic, detail);
}

class ToolWndTest : public KovoWndCommandFixture {
protected:
	void TearDown() override
	{
		ToolWnd::SetWebPageOpener(nullptr);
		mainpanel::SetMaker(mainpanel::kTools, nullptr);
		KovoWndCommandFixture::TearDown();
	}

	// The main window with the stub tools, a new document when asked, and its Tools panel.
	ToolWnd& Open(
	    const std::vector<StubTool>& tools, bool withDocument = true, bool beginner = false)
	{
		KovoModelState::Instance().beginnerMode = beginner;
		scripts.Load(tools);
		Main()->SetScriptManager(scripts.bed.manager.get());
		RegisterToolsPanel();
		if (withDocument)
			Command(3110);
		Command(3684);
		panel = dynamic_cast<ToolWnd*>(fMain->Panel(mainpanel::kTools));
		EXPECT_NE(panel, nullptr);
		return *panel;
	}
	MainLayer* Main() { return fMain->GetMainLayer(); }
	void Send(int32_t code)
	{
		VD_Message message(code);
		panel->HandleMessage(&message);
		Pump();
	}
	// The messages of the checked radio cells across every group.
	std::vector<int32_t> Checked() const
	{
		std::vector<int32_t> checked;
		for (int32_t g = 0; g < panel->CountGroups(); g++) {
			const VD_ToolBar* bar = panel->ToolBarAt(g);
			for (int32_t i = 0; i < VD_ToolBar::kMaxButtons; i++) {
				if (bar->ButtonMessage(i) != 0 && bar->IsButtonChecked(i))
					checked.push_back(bar->ButtonMessage(i));
			}
		}
		return checked;
	}
	// Whether the cell of that message is enabled (false when there is none).
	bool Enabled(int32_t message) const
	{
		for (int32_t g = 0; g < panel->CountGroups(); g++) {
			const VD_ToolBar* bar = panel->ToolBarAt(g);
			for (int32_t i = 0; i < VD_ToolBar::kMaxButtons; i++) {
				if (bar->ButtonMessage(i) == message)
					return bar->IsButtonEnabled(i);
			}
		}
		return false;
	}
	std::string Current() const
	{
		ToolScript* tool = const_cast<ToolWndTest*>(this)->Main()->CurrentTool();
		return tool != nullptr ? tool->name.Buffer() : "";
	}
	// A press and release in the middle of the current document view.
	void ClickInView()
	{
		KovoView* view = Main()->CurrentView();
		ASSERT_NE(view, nullptr);
		const VD_Point p = view->ViewToWindow(VD_Point(view->Width() / 2, view->Height() / 2));
		fFake->InjectMouseDown(fMain->GetHWND(), 1, p.x, p.y);
		fFake->InjectMouseUp(fMain->GetHWND(), 1, p.x, p.y);
		Pump();
	}
	// A click in the middle of a cell of a group's tool bar, as the user makes it.
	void ClickCell(int32_t group, int32_t cell)
	{
		VD_ToolBar* bar = panel->ToolBarAt(group);
		const VD_Rect r = bar->ButtonRect(cell);
		const VD_Point p
		    = bar->ViewToWindow(VD_Point((r.left + r.right) / 2, (r.top + r.bottom) / 2));
		fFake->InjectMouseDown(fMain->GetHWND(), 1, p.x, p.y);
		fFake->InjectMouseUp(fMain->GetHWND(), 1, p.x, p.y);
		Pump();
	}

	StubToolScripts scripts;
	ToolWnd* panel = nullptr;
};

std::vector<StubTool> ToolWndTwoGroups()
{
	std::vector<StubTool> tools = StubGroup("Alpha", 2);
	std::vector<StubTool> beta = StubGroup("Beta", 2, 2);
	tools.insert(tools.end(), beta.begin(), beta.end());
	return tools;
}

// The label of the docked panel's tab in its group.
std::string ToolWndTabLabel(ToolWnd& tools)
{
	for (VD_View* up = tools.Parent(); up != nullptr; up = up->Parent()) {
		auto* group = dynamic_cast<VD_TabView*>(up);
		for (int32_t i = 0; group != nullptr && i < group->TabCount(); i++) {
			if (group->ViewAt(i) == &tools)
				return group->LabelAt(i);
		}
	}
	return "(no tab)";
}

TEST_F(ToolWndTest, TheWindowsToolsCommandOpensTheRealPanelDocked)
{
	ToolWnd& tools = Open(ToolWndTwoGroups());
	EXPECT_TRUE(tools.IsDocked());
	EXPECT_EQ(Main()->ToolsPanel(), &tools);
	EXPECT_EQ(Main()->DockedPalette("ToolWnd"), &tools);
	EXPECT_EQ(tools.CountGroups(), 2);
	// With nothing checked, the first usable tool was chosen.
	EXPECT_EQ(Checked(), (std::vector<int32_t> {kToolWndCmd}));
	EXPECT_EQ(Current(), "T0");
}

TEST_F(ToolWndTest, AToolCommandLeavesExactlyOneCheckedCellAcrossGroups)
{
	Open(ToolWndTwoGroups());
	for (int32_t index : {1, 2, 3, 0}) {
		SCOPED_TRACE(index);
		Send(kToolWndCmd + index);
		EXPECT_EQ(Checked(), (std::vector<int32_t> {kToolWndCmd + index}));
		EXPECT_EQ(Current(), "T" + std::to_string(index));
	}
	// A click on a cell of the other group does the same.
	ClickCell(1, 1);
	EXPECT_EQ(Checked(), (std::vector<int32_t> {kToolWndCmd + 3}));
	EXPECT_EQ(Current(), "T3");
}

TEST_F(ToolWndTest, AButtonScriptRunsAndMovesNoCheck)
{
	std::vector<StubTool> tools = StubGroup("Alpha", 3);
	tools[1].button = true;
	Open(tools);
	Send(kToolWndCmd + 2);
	ASSERT_EQ(Checked(), (std::vector<int32_t> {kToolWndCmd + 2}));
	EXPECT_EQ(panel->ToolBarAt(0)->ButtonMessage(1), kToolWndCmd + 1);
	Send(kToolWndCmd + 1);
	EXPECT_EQ(scripts.Runs(), "T1");
	EXPECT_EQ(Checked(), (std::vector<int32_t> {kToolWndCmd + 2}));
	EXPECT_EQ(Current(), "T2");
	ClickCell(0, 1);
	EXPECT_EQ(scripts.Runs(), "T1 T1");
	EXPECT_EQ(Checked(), (std::vector<int32_t> {kToolWndCmd + 2}));
	EXPECT_EQ(Current(), "T2");
}

TEST_F(ToolWndTest, ACommandBeyondTheListChecksNothingAndStillReachesTheWindow)
{
	Open(StubGroup("Alpha", 3));
	fRecording->codes.clear();
	Send(kToolWndCmd + 50);
	EXPECT_EQ(Checked(), (std::vector<int32_t> {kToolWndCmd}));
	EXPECT_EQ(Current(), "T0");
	EXPECT_EQ(std::count(fRecording->codes.begin(), fRecording->codes.end(), kToolWndCmd + 50), 1);
}

TEST_F(ToolWndTest, WithoutADocumentEveryButtonIsDisabledAndNothingIsChosen)
{
	Open(ToolWndTwoGroups(), false);
	for (int32_t i = 0; i < 4; i++)
		EXPECT_FALSE(Enabled(kToolWndCmd + i)) << i;
	EXPECT_TRUE(Checked().empty());
	EXPECT_EQ(Current(), "");
	// A new document enables them and a tool is chosen.
	Command(3110);
	for (int32_t i = 0; i < 4; i++)
		EXPECT_TRUE(Enabled(kToolWndCmd + i)) << i;
	EXPECT_EQ(Checked().size(), 1u);
}

TEST_F(ToolWndTest, ANewChoiceWhenTheCheckedToolCannotBeUsed)
{
	std::vector<StubTool> tools = StubGroup("Draw", 5);
	tools[2].button = true;
	StubTool transform;
	transform.name = "VD_TransformLayer";
	transform.group = "Layer";
	tools.push_back(transform);
	Open(tools);
	// T1 is the tool last used in a view.
	Send(kToolWndCmd + 1);
	ClickInView();
	ASSERT_EQ(KovoView::LastMouseDownTool(), scripts.Tool("T1"));

	KovoDoc* document = fMain->CurrentDocument();
	KovoLayer* vectorLayer = document->CurrentLayer();
	auto image = std::make_unique<ImageLayer>();
	ImageLayer* imageLayer = image.get();
	ASSERT_TRUE(document->AddLayer(std::move(image)));

	struct Case {
		const char* name;
		std::vector<std::string> disabled;
		bool onImageLayer;
		const char* chosen;
		int32_t command;
	};
	const Case cases[] = {
	    {"the tool last used in a view", {"T3"}, false, "T1", kToolWndCmd + 1},
	    {"an image layer", {"T1", "T3"}, true, "VD_TransformLayer", kToolWndCmd + 5},
	    {"the first usable radio cell", {"T0", "T1", "T3"}, false, "T4", kToolWndCmd + 4},
	    {"the last used tool on an image layer", {"T3"}, true, "T1", kToolWndCmd + 1},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		for (const char* name : {"T0", "T1", "T3", "T4", "VD_TransformLayer"})
			scripts.SetEnabled(name, true);
		document->SetCurrentLayer(vectorLayer);
		panel->UpdateToolButtons();
		Send(kToolWndCmd + 3);
		ASSERT_EQ(Checked(), (std::vector<int32_t> {kToolWndCmd + 3}));
		for (const std::string& name : c.disabled)
			scripts.SetEnabled(name, false);
		document->SetCurrentLayer(
		    c.onImageLayer ? static_cast<KovoLayer*>(imageLayer) : vectorLayer);
		panel->UpdateToolButtons();
		Pump();
		EXPECT_FALSE(Enabled(kToolWndCmd + 3));
		EXPECT_EQ(Current(), c.chosen);
		EXPECT_EQ(Checked(), (std::vector<int32_t> {c.command}));
	}
	// A checked tool that stays usable keeps its place.
	scripts.SetEnabled("T0", true);
	Send(kToolWndCmd);
	panel->UpdateToolButtons();
	EXPECT_EQ(Current(), "T0");
	document->SetCurrentLayer(vectorLayer);
}

TEST_F(ToolWndTest, ClosingTheFloatingPanelMakesTheWindowForgetIt)
{
	Open(ToolWndTwoGroups());
	Command(3670);
	ASSERT_TRUE(panel->IsFloating());
	// The user's close only hides the window; the main window lets go of the panel.
	EXPECT_FALSE(panel->FloatingWindow()->CanClose());
	Pump();
	EXPECT_EQ(fMain->Panel(mainpanel::kTools), nullptr);
	EXPECT_EQ(Main()->ToolsPanel(), nullptr);
	// Without the panel a tool chosen by name becomes current directly.
	Main()->SelectToolByName("T3");
	EXPECT_EQ(Current(), "T3");
}

// #pragma mark - Beginner's mode

std::vector<StubTool> ToolWndBeginnerSet()
{
	StubTool plain;
	plain.name = "N0";
	plain.group = "Draw";
	StubTool bucket;
	bucket.name = "VD_PaintBucket";
	bucket.group = "Draw";
	bucket.beginner = true;
	StubTool wordy;
	wordy.name = "T2";
	wordy.group = "Draw";
	wordy.beginner = true;
	wordy.description = std::string(60, 'x');
	for (int32_t i = 0; i < 60; i++)
		wordy.description += " many words";
	StubTool transform;
	transform.name = "VD_TransformLayer";
	transform.group = "Layer";
	transform.beginner = true;
	return {plain, bucket, wordy, transform};
}

TEST_F(ToolWndTest, BeginnersModeShowsTheBeginnerToolsUnderTheirCommands)
{
	ToolWnd& tools = Open(ToolWndBeginnerSet(), true, true);
	EXPECT_STREQ(tools.GetTitle(), "Beginner's Mode Tools");
	EXPECT_EQ(tools.Width(), 198);
	ASSERT_EQ(tools.CountGroups(), 2);
	// The first tool was chosen before the panel docked, where it could not measure its text:
	// once shown, the short description needs no scroll bar.
	EXPECT_EQ(Current(), "VD_PaintBucket");
	EXPECT_EQ(tools.DescriptionScrollBar(), nullptr);
	EXPECT_TRUE(tools.VideoButtonShown());
	// The cells carry the tools' commands: their places among all tools.
	EXPECT_EQ(tools.ToolBarAt(0)->ButtonMessage(0), kToolWndCmd + 1);
	EXPECT_EQ(tools.ToolBarAt(0)->ButtonMessage(1), kToolWndCmd + 2);
	EXPECT_EQ(tools.ToolBarAt(1)->ButtonMessage(0), kToolWndCmd + 3);
	EXPECT_EQ(tools.ToBeginnerCommand(kToolWndCmd + 3), kToolWndCmd + 2);
	EXPECT_EQ(tools.FromBeginnerCommand(kToolWndCmd + 2), kToolWndCmd + 3);
	// A tool that is no beginner's converts to nothing else.
	EXPECT_EQ(tools.ToBeginnerCommand(kToolWndCmd), kToolWndCmd);
	Send(kToolWndCmd + 3);
	EXPECT_EQ(Checked(), (std::vector<int32_t> {kToolWndCmd + 3}));
	EXPECT_EQ(Current(), "VD_TransformLayer");
}

TEST_F(ToolWndTest, RolloverShowsAnotherToolAndLeavingTheButtonsBringsBackTheCurrentOne)
{
	ToolWnd& tools = Open(ToolWndBeginnerSet(), true, true);
	Send(kToolWndCmd + 1);
	EXPECT_EQ(tools.ShownDescription(), ToolWnd::kCurrentToolDescription);
	EXPECT_TRUE(tools.VideoButtonShown());
	EXPECT_EQ(tools.VideoButton()->Frame().right, tools.Width() - 5);
	EXPECT_EQ(tools.VideoButton()->Frame().bottom, tools.Height() - 5);

	VD_Message over(ToolWnd::kRollover);
	over.Set("rollover_msg", "21402");
	tools.HandleMessage(&over);
	EXPECT_EQ(tools.ShownDescription(), 2);
	EXPECT_FALSE(tools.VideoButtonShown());
	// The pointer moves on to the description area, off every button.
	const VD_Rect area = tools.DescriptionRect();
	const VD_Point p = tools.ViewToWindow(VD_Point(area.left + 10, area.top + 10));
	fFake->InjectMouseMove(fMain->GetHWND(), p.x, p.y);
	Pump();
	EXPECT_EQ(tools.ShownDescription(), ToolWnd::kCurrentToolDescription);
	EXPECT_TRUE(tools.VideoButtonShown());
	// The pointer over a cell of the tool bar shows that tool.
	VD_ToolBar* bar = tools.ToolBarAt(0);
	const VD_Rect cell = bar->ButtonRect(1);
	const VD_Point q = bar->ViewToWindow(VD_Point(cell.left + 5, cell.top + 5));
	fFake->InjectMouseMove(fMain->GetHWND(), q.x, q.y);
	Pump();
	EXPECT_EQ(tools.ShownDescription(), 2);
	EXPECT_FALSE(tools.VideoButtonShown());
}

TEST_F(ToolWndTest, ALongDescriptionAddsAScrollBarAtTheTop)
{
	ToolWnd& tools = Open(ToolWndBeginnerSet(), true, true);
	Send(kToolWndCmd + 1);
	EXPECT_EQ(tools.DescriptionScrollBar(), nullptr);
	Send(kToolWndCmd + 2);
	VD_ScrollBar* bar = tools.DescriptionScrollBar();
	ASSERT_NE(bar, nullptr);
	EXPECT_EQ(bar->GetValue(), 0);
	int32_t low = -1;
	int32_t high = -1;
	bar->GetRange(low, high);
	EXPECT_EQ(low, 0);
	EXPECT_GT(high, 0);
	EXPECT_EQ(bar->Frame().top, tools.DescriptionRect().top);
	EXPECT_EQ(bar->Frame().right, tools.DescriptionRect().right);
	// Scrolled, then the tool chosen again: back at the top.
	bar->SetValue(high, false, false);
	Send(kToolWndCmd + 2);
	EXPECT_EQ(tools.DescriptionScrollBar(), bar);
	EXPECT_EQ(bar->GetValue(), 0);
	// A description that fits takes it away.
	Send(kToolWndCmd + 1);
	EXPECT_EQ(tools.DescriptionScrollBar(), nullptr);
}

TEST_F(ToolWndTest, VideoOpensTheTutorialOfTheCurrentTool)
{
	ToolWnd::SetWebPageOpener(&ToolWndRecordPage);
	ToolWndOpenedPages().clear();
	ToolWnd& tools = Open(ToolWndBeginnerSet(), true, true);
	Send(kToolWndCmd + 1);
	Send(ToolWnd::kVideo);
	Send(kToolWndCmd + 2);
	Send(ToolWnd::kVideo);
	using Page = std::pair<std::string, std::string>;
	EXPECT_EQ(ToolWndOpenedPages(), (std::vector<Page> {{"video", "PAINT"}, {"video", ""}}));
	// A click on the button itself.
	ASSERT_TRUE(tools.VideoButtonShown());
	const VD_Rect frame = tools.VideoButton()->Frame();
	const VD_Point p = tools.ViewToWindow(
	    VD_Point((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2));
	fFake->InjectMouseDown(fMain->GetHWND(), 1, p.x, p.y);
	fFake->InjectMouseUp(fMain->GetHWND(), 1, p.x, p.y);
	Pump();
	EXPECT_EQ(ToolWndOpenedPages().size(), 3u);
	EXPECT_EQ(ToolWnd::TutorialId("VD_TransformLayer"), std::string("TLAYER"));
}

// Under the Japanese interface the Video button never shows, whatever the description shows.
TEST_F(ToolWndTest, TheJapaneseInterfaceShowsNoVideoButton)
{
	TempFolder folder;
	VD_StringTable japanese;
	ASSERT_TRUE(japanese.LoadFile(folder.Write("Strings.JA.txt", "/Strings/Locale=JA\n").c_str()));
	ASSERT_STREQ(japanese.Localize("/Strings/Locale=EN"), "JA");
	VD_StringTable* saved = CurrentStringTable();
	SetCurrentStringTable(&japanese);
	ToolWnd& tools = Open(ToolWndBeginnerSet(), true, true);
	Send(kToolWndCmd + 1);
	EXPECT_EQ(tools.ShownDescription(), ToolWnd::kCurrentToolDescription);
	EXPECT_FALSE(tools.VideoButtonShown());
	VD_Message over(ToolWnd::kRollover);
	over.Set("rollover_msg", "21402");
	tools.HandleMessage(&over);
	const VD_Point p = tools.ViewToWindow(
	    VD_Point(tools.DescriptionRect().left + 10, tools.DescriptionRect().top + 10));
	fFake->InjectMouseMove(fMain->GetHWND(), p.x, p.y);
	Pump();
	EXPECT_EQ(tools.ShownDescription(), ToolWnd::kCurrentToolDescription);
	EXPECT_FALSE(tools.VideoButtonShown());
	SetCurrentStringTable(saved);
}

// #pragma mark - The main layer's hooks

TEST_F(ToolWndTest, ChoosingByNameAndByKeyMovesTheCheckMark)
{
	Open(ToolWndTwoGroups());
	Main()->SelectToolByName("T2");
	EXPECT_EQ(Checked(), (std::vector<int32_t> {kToolWndCmd + 2}));
	EXPECT_EQ(Current(), "T2");
	scripts.Tool("T1")->keyCode = 'q';
	Main()->KeyDown('q', 0, 0);
	Main()->KeyUp('q', 0, 0);
	Pump();
	EXPECT_EQ(Checked(), (std::vector<int32_t> {kToolWndCmd + 1}));
	EXPECT_EQ(Current(), "T1");
	// Floating, the panel takes the key's command all the same.
	Command(3670);
	ASSERT_TRUE(panel->IsFloating());
	scripts.Tool("T3")->keyCode = 'w';
	Main()->KeyDown('w', 0, 0);
	Main()->KeyUp('w', 0, 0);
	Pump();
	EXPECT_EQ(Checked(), (std::vector<int32_t> {kToolWndCmd + 3}));
	EXPECT_EQ(Current(), "T3");
}

TEST_F(ToolWndTest, TheMainLayersControlUpdateEnablesTheButtons)
{
	Open(ToolWndTwoGroups());
	scripts.SetEnabled("T3", false);
	Main()->UpdateControls();
	EXPECT_FALSE(Enabled(kToolWndCmd + 3));
	EXPECT_TRUE(Enabled(kToolWndCmd + 2));
}

TEST_F(ToolWndTest, ToolsLeavingTheShownListRenumberTheButtonsAndKeepTheCheck)
{
	Open(ToolWndTwoGroups());
	Send(kToolWndCmd + 2);
	scripts.SetRelevant("T0", false);
	Main()->UpdateRelevantTools();
	EXPECT_EQ(panel->ToolBarAt(0)->ButtonMessage(0), kToolWndCmd);
	EXPECT_EQ(panel->ToolBarAt(0)->ButtonMessage(1), 0);
	EXPECT_EQ(panel->ToolBarAt(1)->ButtonMessage(0), kToolWndCmd + 1);
	EXPECT_EQ(Checked(), (std::vector<int32_t> {kToolWndCmd + 1}));
	EXPECT_EQ(Current(), "T2");
	// The window chooses by the same numbers.
	Send(kToolWndCmd);
	EXPECT_EQ(Current(), "T1");
}

TEST_F(ToolWndTest, ACurrentLayerChangeShowsTheToolsThatApplyAndLeavesOneChecked)
{
	Open(ToolWndTwoGroups());
	Send(kToolWndCmd);
	ASSERT_EQ(Current(), "T0");
	// The Layers panel tells the window that another layer is current: the list follows.
	scripts.SetRelevant("T0", false);
	VD_Message changed(MainLayer::kCurrentLayerChanged);
	fMain->HandleMessage(&changed);
	Pump();
	EXPECT_EQ(panel->ToolBarAt(0)->ButtonMessage(1), 0);
	ASSERT_EQ(Checked().size(), 1u);
	EXPECT_NE(Current(), "T0");
}

// A docked panel that grows when more tools apply gets its room: the window grows under it.
TEST_F(ToolWndTest, MoreToolsApplyingGrowTheWindowUnderTheDockedPanel)
{
	std::vector<StubTool> tools;
	for (int32_t g = 0; g < 12; g++) {
		const std::vector<StubTool> group = StubGroup("G" + std::to_string(g), 2, 2 * g);
		tools.insert(tools.end(), group.begin(), group.end());
	}
	ToolWnd& docked = Open(tools);
	ASSERT_TRUE(docked.IsDocked());
	const auto relevant = [&](bool on) {
		for (int32_t i = 2; i < 24; i++)
			scripts.SetRelevant("T" + std::to_string(i), on);
		// The Layers panel tells the window that another layer is current.
		VD_Message changed(MainLayer::kCurrentLayerChanged);
		fMain->HandleMessage(&changed);
		Pump();
	};
	relevant(false);
	const int32_t shortPanel = docked.GetLayerFrame().bottom;
	const int32_t width = fMain->GetClientFrame().Width();
	fMain->SetContentSize(width, shortPanel + 40);
	Pump();
	const int32_t before = fMain->GetClientFrame().Height();
	relevant(true);
	ASSERT_GT(docked.GetLayerFrame().bottom, before) << "the panel no longer fits";
	EXPECT_GT(fMain->GetClientFrame().Height(), docked.GetLayerFrame().bottom);
	EXPECT_EQ(fMain->GetClientFrame().Width(), width);
}

// With the Tools panel closed, a change of the tools that apply chooses the current tool again:
// the status bar says what it does now.
TEST_F(ToolWndTest, WithoutThePanelTheCurrentToolIsChosenAgainWhenTheToolsThatApplyChange)
{
	std::vector<StubTool> tools = ToolWndTwoGroups();
	tools[0].lua = "function T0:Description() return TW_Said or \"first\" end\n";
	Open(tools);
	Send(kToolWndCmd);
	ASSERT_EQ(Current(), "T0");
	ASSERT_STREQ(Main()->GetStatusBar()->Text().Buffer(), "first");
	Command(3684);
	ASSERT_EQ(fMain->Panel(mainpanel::kTools), nullptr);

	ASSERT_EQ(scripts.bed.Run("TW_Said = \"second\""), "");
	scripts.SetRelevant("T3", false);
	VD_Message changed(MainLayer::kCurrentLayerChanged);
	fMain->HandleMessage(&changed);
	Pump();
	EXPECT_EQ(Current(), "T0");
	EXPECT_STREQ(Main()->GetStatusBar()->Text().Buffer(), "second");
}

TEST_F(ToolWndTest, BeginnersModeToggledLaysThePanelOutAgain)
{
	ToolWnd& tools = Open(ToolWndBeginnerSet());
	EXPECT_STREQ(tools.GetTitle(), "Tools");
	EXPECT_EQ(tools.Width(), 102);
	const int32_t row = CurrentRegularFont->Height() + 5;
	EXPECT_EQ(tools.Height(), 2 * row + 2 * 21 + 1);
	VD_Message toggle(3014);
	Main()->HandleMessage(&toggle);
	Pump();
	EXPECT_TRUE(KovoModelState::Instance().beginnerMode);
	EXPECT_STREQ(tools.GetTitle(), "Beginner's Mode Tools");
	EXPECT_EQ(ToolWndTabLabel(tools), "Beginner's Mode Tools");
	EXPECT_EQ(tools.Width(), 198);
	const int32_t titleRow = LargeSecondaryFont->Height() + 5;
	EXPECT_EQ(tools.Height(), 2 * titleRow + 2 * 41 + 1 + ToolWnd::kDescriptionHeight);
	EXPECT_TRUE(tools.IsDocked());
	EXPECT_EQ(Current(), "VD_TransformLayer");
	EXPECT_EQ(Checked(), (std::vector<int32_t> {kToolWndCmd + 3}));
	EXPECT_TRUE(tools.VideoButtonShown());

	Main()->HandleMessage(&toggle);
	Pump();
	EXPECT_FALSE(KovoModelState::Instance().beginnerMode);
	EXPECT_STREQ(tools.GetTitle(), "Tools");
	EXPECT_EQ(ToolWndTabLabel(tools), "Tools");
	EXPECT_EQ(tools.Width(), 102);
	EXPECT_FALSE(tools.VideoButtonShown());
	EXPECT_EQ(tools.DescriptionScrollBar(), nullptr);
	EXPECT_EQ(Current(), "VD_TransformLayer");
	EXPECT_EQ(Checked(), (std::vector<int32_t> {kToolWndCmd + 3}));
}

} // namespace
