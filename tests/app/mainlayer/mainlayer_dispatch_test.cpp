// The main layer's command dispatch: templates, library files, tools and tool widgets, codes
// passed on to the main window; the View menu's commands and the Display Quality pop-up; a
// menu shortcut of the shipped bindings in the main window.
#include "mainlayer/mainlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app_test_util.h"
#include "application/appprefs.h"
#include "application/kovo.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "mainlayer/ctrlview.h"
#include "mainlayer/displaypopup.h"
#include "vd_platform/window/vdp_windowmessages.h"
#include "vd_widgets/menus/vd_popupdialog.h"
#include "mainlayer/kovoview.h"
#include "mainlayer_fixture.h"
#include "scripting/scriptmanager.h"
#include "scripting/toolscript.h"
#include "scripting/scripting_test_util.h"
#include "vd_guibase/views/vd_keybindings.h"
#include "vd_guibase/views/vd_keybindingsfile.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/menus/vd_menu.h"
#include "mainwindow/kovownd.h"
#include "mainwindow/mainwindow_fixture.h"
#include "vd_platform/window/vdp_windowsystemfake.h"

namespace {

using DispatchTest = MainLayerFixture;

TEST_F(DispatchTest, ATemplateItemWithoutTemplatesReachesOnlyTheWindow)
{
	ASSERT_TRUE(fMain->TemplatePaths().empty());
	Send(21000);
	EXPECT_EQ(fWnd->codes, (std::vector<int32_t> {21000}));
}

TEST_F(DispatchTest, LibraryFilesImportByTheirKind)
{
	TempFolder folder;
	for (const char* name : {"a clip.mp4", "b still.png", "c sound.wav", "d look.kovostyle",
	         "e actor.kovoproj", "f notes.txt"})
		folder.Write(name, "x");
	VD_Menu menu("");
	fMain->BuildLibraryMenu(&menu, VD_Path(folder.Path().c_str()));
	ASSERT_EQ(fMain->LibraryItemPaths().size(), 5u);
	const int32_t expected[] = {3144, 3142, 3149, 3154, 3141};
	for (int32_t i = 0; i < 5; i++) {
		SCOPED_TRACE(i);
		fWnd->Clear();
		Send(MainLayer::kFirstLibraryItem + i);
		ASSERT_EQ(fWnd->codes, (std::vector<int32_t> {expected[i]}));
		EXPECT_STREQ(fWnd->messages[0].GetString("path").Buffer(),
		    fMain->LibraryItemPaths()[size_t(i)].Buffer());
	}
	// An index past the list is ignored.
	fWnd->Clear();
	Send(MainLayer::kFirstLibraryItem + 5);
	EXPECT_TRUE(fWnd->codes.empty());
}

TEST_F(DispatchTest, AToolWidgetMessageWithoutAViewportDoesNothing)
{
	Send(-35000);
	Send(-40000);
	EXPECT_TRUE(fWnd->codes.empty());
}

TEST_F(DispatchTest, CodesTheLayerDoesNotCarryOutGoToTheMainWindow)
{
	// File and Help commands, a Window item, an Edit command whose handler is elsewhere, a code
	// no table names. (Preferences, -1012, is the layer's own: it runs its dialog.)
	const std::vector<int32_t> codes {3110, 3684, -1011, 424242};
	for (int32_t code : codes)
		Send(code);
	EXPECT_EQ(fWnd->codes, codes);
	// A command the layer carries out does not: a layout button without a document is a no-op.
	fWnd->Clear();
	Send(3004);
	EXPECT_TRUE(fWnd->codes.empty());
	Open();
	Send(3004);
	EXPECT_EQ(fMain->ViewportLayout(), 2);
}

// Two tools: one that acts at once (no OnMouseDown), one that is selected to be dragged with.
class ToolDispatchTest : public MainLayerFixture {
protected:
	void SetUp() override
	{
		MainLayerFixture::SetUp();
		fApp = std::make_unique<Kovo>(fStatus);
		fHost.applicationScripts = fFolder.Folder("Scripts");
		fFolder.Folder("Scripts/Tool");
		fFolder.Write("Scripts/Tool/act.lua",
		    "ScriptName = \"T_act\"\nT_act = {}\n"
		    "function T_act:Run(si) ActRuns = (ActRuns or 0) + 1 end\n"
		    "function T_act:ResetPrefs() Resets = (Resets or 0) + 1 end\n");
		fFolder.Write("Scripts/Tool/drag.lua",
		    "ScriptName = \"T_drag\"\nT_drag = {}\n"
		    "function T_drag:OnMouseDown(si, mouseEvent) end\n"
		    "function T_drag:Run(si) DragRuns = (DragRuns or 0) + 1 end\n"
		    "function T_drag:ResetPrefs() Resets = (Resets or 0) + 10 end\n");
		fApp->Scripts().LoadToolScripts();
	}
	void TearDown() override
	{
		MainLayerFixture::TearDown();
		fApp.reset();
	}
	int32_t ToolCode(const char* table)
	{
		const auto& tools = fApp->Scripts().ToolScripts();
		for (size_t i = 0; i < tools.size(); i++) {
			if (tools[i]->tableName.Equals(table))
				return 21400 + int32_t(i);
		}
		ADD_FAILURE() << table << " not loaded";
		return 0;
	}
	std::string Global(const char* name)
	{
		lua_State* L = fApp->Scripts().State();
		lua_getglobal(L, name);
		const std::string value = lua_isnil(L, -1) ? "nil" : lua_tostring(L, -1);
		lua_pop(L, 1);
		return value;
	}

	TempFolder fFolder;
	FakeScriptHost fHost;
	int32_t fStatus = 0;
	std::unique_ptr<Kovo> fApp;
};

TEST_F(ToolDispatchTest, AToolThatActsAtOnceRunsAndAnOrdinaryOneGoesToTheMainWindow)
{
	const int32_t act = ToolCode("T_act");
	const int32_t drag = ToolCode("T_drag");
	// Without a document nothing runs.
	Send(act);
	EXPECT_EQ(Global("ActRuns"), "nil");
	EXPECT_EQ(fWnd->codes, (std::vector<int32_t> {act}));
	Open();
	Send(act);
	EXPECT_EQ(Global("ActRuns"), "1");
	EXPECT_EQ(fWnd->codes, (std::vector<int32_t> {1001, 1006}));
	// The main window makes the other one current.
	fWnd->Clear();
	Send(drag);
	EXPECT_EQ(Global("DragRuns"), "nil");
	EXPECT_EQ(fWnd->codes, (std::vector<int32_t> {drag}));
	fWnd->Clear();
	Send(21599);
	EXPECT_EQ(fWnd->codes, (std::vector<int32_t> {21599}));
}

TEST_F(ToolDispatchTest, ResetAllToolsResetsEveryToolAndResetToolNoneWithoutACurrentOne)
{
	Send(3012);
	EXPECT_EQ(Global("Resets"), "nil");
	Send(3013);
	EXPECT_EQ(Global("Resets"), "11");
	EXPECT_TRUE(fWnd->codes.empty());
}

TEST_F(ToolDispatchTest, ATemplateOpensThroughTheMainWindowWithItsFlag)
{
	KovoModelState::Instance().editableFilesDir.Set(fFolder.Folder("content").c_str());
	fFolder.Folder("content/Templates");
	const std::string walk = fFolder.Write("content/Templates/walk.kovo", "x");
	fWnd->Close();
	Pump();
	fWnd = new RecordingWnd();
	fMain = new MainLayer(VD_Rect(0, 0, 999, 699));
	fWnd->AddLayer(fMain, false, false, false);
	ASSERT_EQ(fMain->TemplatePaths().size(), 1u);
	fWnd->Clear();
	Send(21000);
	ASSERT_EQ(fWnd->codes, (std::vector<int32_t> {3111, 21000}));
	EXPECT_STREQ(fWnd->messages[0].GetString("path").Buffer(), walk.c_str());
	EXPECT_TRUE(fWnd->messages[0].GetBool("template"));
	// Template items past the list are ignored.
	fWnd->Clear();
	Send(21001);
	EXPECT_EQ(fWnd->codes, (std::vector<int32_t> {21001}));
}

TEST_F(ToolDispatchTest, TemplatesPastTheTwoHundredthAreListedButNotOpened)
{
	KovoModelState::Instance().editableFilesDir.Set(fFolder.Folder("content").c_str());
	fFolder.Folder("content/Templates");
	for (int32_t i = 0; i < 201; i++)
		fFolder.Write("content/Templates/t" + std::to_string(1000 + i) + ".png", "x");
	fWnd->Close();
	Pump();
	fWnd = new RecordingWnd();
	fMain = new MainLayer(VD_Rect(0, 0, 999, 699));
	fWnd->AddLayer(fMain, false, false, false);
	VD_Menu* templates = fMain->MenuAt(0)->ItemSubmenu(2);
	ASSERT_EQ(templates->CountItems(), 201);
	EXPECT_EQ(templates->ItemMessage(200), 21200);
	fWnd->Clear();
	Send(21199);
	EXPECT_EQ(fWnd->codes, (std::vector<int32_t> {3111, 21199}));
	fWnd->Clear();
	Send(21200);
	EXPECT_EQ(fWnd->codes, (std::vector<int32_t> {21200}));
}

// #pragma mark - View commands

using ViewCommandTest = MainLayerFixture;

TEST_F(ViewCommandTest, ZoomAndRotationStepAndComeBack)
{
	Open();
	KovoView* view = fMain->CurrentView();
	ASSERT_NE(view, nullptr);
	const float zoom = view->ViewZoom();
	const float rotation = view->ViewRotation();
	Send(3622);
	Send(3622);
	EXPECT_FLOAT_EQ(view->ViewZoom(), zoom * 4);
	Send(3623);
	EXPECT_FLOAT_EQ(view->ViewZoom(), zoom * 2);
	Send(3017);
	EXPECT_NEAR(view->ViewRotation(), rotation + 0.08726647f, 1e-6);
	Send(3018);
	EXPECT_NEAR(view->ViewRotation(), rotation, 1e-6);
	// Without a viewport the view commands do nothing.
	fMain->ClearDocument();
	fWnd->Clear();
	Send(3622);
	Send(3017);
	EXPECT_TRUE(fWnd->codes.empty());
}

TEST_F(ViewCommandTest, Show3DAxesTwiceRestoresItsLabel)
{
	VD_Menu* view = fMain->ViewMenu();
	const bool shown = MainLayer::AxesShown();
	Send(3650);
	EXPECT_NE(MainLayer::AxesShown(), shown);
	EXPECT_STREQ(view->ItemLabel(3650).Buffer(), shown ? "Show 3D Axes" : "Hide 3D Axes");
	// The redraw goes on to the window; the layer takes the panel update itself.
	EXPECT_EQ(fWnd->codes, (std::vector<int32_t> {1001}));
	Send(3650);
	EXPECT_EQ(MainLayer::AxesShown(), shown);
	EXPECT_STREQ(view->ItemLabel(3650).Buffer(), shown ? "Hide 3D Axes" : "Show 3D Axes");
}

TEST_F(ViewCommandTest, DesignModeLeavesItsFrameForZeroAndComesBack)
{
	Open(0);
	// At frame 0 with no frame to go back to it does nothing.
	Send(3642);
	EXPECT_EQ(fDoc->CurFrame(), 0);
	EXPECT_TRUE(fWnd->codes.empty());
	fDoc->Refresh(25, false, false);
	std::vector<int32_t> frames;
	for (int32_t i = 0; i < 3; i++) {
		Send(3642);
		frames.push_back(fDoc->CurFrame());
	}
	EXPECT_EQ(frames, (std::vector<int32_t> {0, 25, 0}));
	EXPECT_EQ(fMain->DesignModeFrame(), 25);
}

TEST_F(ViewCommandTest, SwitchesFlipAndTheCurvesBoxFollows)
{
	Open();
	KovoModelState& state = KovoModelState::Instance();
	const bool grid = state.gridOn;
	Send(3631);
	EXPECT_NE(bool(state.gridOn), grid);
	const bool curves = (fMain->ViewQualityFlags() & 0x2) != 0;
	Send(3638);
	EXPECT_NE((fMain->ViewQualityFlags() & 0x2) != 0, curves);
	EXPECT_EQ(fMain->ShowCurvesCheck()->Value(), !curves);
	Send(3640);
	EXPECT_NE(fMain->ViewQualityFlags() & 0x1000, 0u);
	const bool safe = fDoc->fShowVideoSafeZones;
	Send(3634);
	EXPECT_NE(fDoc->fShowVideoSafeZones, safe);
	// The bottom bar leaves the layer and comes back; the viewports take its room meanwhile.
	const VD_Rect area = fMain->ViewportArea();
	Send(3648);
	EXPECT_FALSE(state.showPlayControlsAndViewSettings);
	EXPECT_EQ(fMain->PlaybackBar()->FindLayer(), nullptr);
	EXPECT_GT(fMain->ViewportArea().bottom, area.bottom);
	Send(3648);
	EXPECT_EQ(fMain->PlaybackBar()->FindLayer(), fMain);
	EXPECT_EQ(fMain->ViewportArea().bottom, area.bottom);
}

// #pragma mark - Display Quality

TEST_F(ViewCommandTest, EachPresetSetsExactlyItsBits)
{
	Open();
	DisplayPopup* popup = fMain->QualityPopup();
	ASSERT_NE(popup, nullptr);
	const struct {
		int32_t message;
		uint32_t flags;
	} presets[] = {{4001, 0x2}, {4002, 0x16}, {4003, 0x6E}, {4004, 0x6EE}, {4005, 0x6EC}};
	for (const auto& preset : presets) {
		SCOPED_TRACE(preset.message);
		// Labels and antialiasing on before: a preset replaces every bit.
		fMain->SetViewQualityFlags(0x1FFE);
		fWnd->Clear();
		VD_Message message(preset.message);
		popup->HandleMessage(&message);
		EXPECT_EQ(fMain->ViewQualityFlags(), preset.flags);
		EXPECT_EQ(fWnd->codes, (std::vector<int32_t> {1003}));
		for (int32_t i = 0; i < DisplayPopup::kBoxCount; i++) {
			if (DisplayPopup::BoxBit(i) == 0x80)
				continue;
			EXPECT_EQ(popup->Box(i)->Value(), (preset.flags & DisplayPopup::BoxBit(i)) != 0) << i;
		}
	}
}

// A click on the Display Quality button opens the pop-up; Escape typed into the main window
// then closes it, as it closes a menu.
TEST_F(ViewCommandTest, EscapeClosesTheDisplayQualityPopUp)
{
	Open();
	VD_PopupDialog* button = fMain->DisplayQualityButton();
	ASSERT_NE(button, nullptr);
	const VD_Rect frame = button->GetLayerFrame();
	const VD_Point inWindow = fMain->LayerToWindow(
	    VD_Point((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2));
	const VD_Point at = fWnd->ToPixels(inWindow);
	fFake->InjectMouseDown(fWnd->GetHWND(), 1, at.x, at.y);
	fFake->InjectMouseUp(fWnd->GetHWND(), 1, at.x, at.y);
	Pump();
	ASSERT_NE(fMain->QualityPopup()->Window(), nullptr);
	fFake->InjectKeyDown(fWnd->GetHWND(), vdp::kVkEscape);
	fFake->InjectKeyUp(fWnd->GetHWND(), vdp::kVkEscape);
	Pump();
	EXPECT_EQ(fMain->QualityPopup()->Window(), nullptr);
}

TEST_F(ViewCommandTest, TheBoxesBuildTheFlagsAndGPUDrawingOwnsTransparency)
{
	AppPreferences& prefs = AppPrefs();
	const AppPreferences saved = prefs;
	prefs.openGLEnabled = true;
	prefs.disableAllOpenGL = false;
	Open();
	DisplayPopup* popup = fMain->QualityPopup();
	fMain->SetViewQualityFlags(0x2);
	popup->UpdateValues(false);
	VD_CheckBox* transparency = popup->Box(7);
	ASSERT_EQ(DisplayPopup::BoxBit(7), 0x80u);
	EXPECT_TRUE(transparency->Value());
	EXPECT_FALSE(transparency->IsEnabled());
	EXPECT_TRUE(popup->GPUBox()->IsEnabled());
	// Ticking Fills: the flags are the boxes' bits.
	popup->Box(1)->SetValue(true, false, false);
	VD_Message changed(DisplayPopup::kBoxChanged);
	popup->HandleMessage(&changed);
	EXPECT_EQ(fMain->ViewQualityFlags(), 0x2u | 0x4u | 0x80u);
	// GPU drawing off: transparency is the user's again, from the flags.
	popup->GPUBox()->SetValue(false, false, false);
	popup->HandleMessage(&changed);
	EXPECT_FALSE(prefs.openGLEnabled);
	EXPECT_TRUE(transparency->IsEnabled());
	prefs.disableAllOpenGL = true;
	popup->UpdateValues(false);
	EXPECT_FALSE(popup->GPUBox()->IsEnabled());
	prefs = saved;
}

TEST_F(ViewCommandTest, WithoutAViewportThePopupSetsTheSetting)
{
	KovoModelState& state = KovoModelState::Instance();
	state.displayQualityFlags = 0xFFF;
	VD_Message wireframe(4001);
	fMain->QualityPopup()->HandleMessage(&wireframe);
	EXPECT_EQ(state.displayQualityFlags, 0x2u);
}

// #pragma mark - Shortcuts in the main window

using MainWindowMenuTest = MainWindowFixture;

TEST_F(MainWindowMenuTest, ControlNMakesANewDocumentThroughTheShippedBindings)
{
	const std::string file = std::string(KOVO_SHIPPED_RESOURCES) + "/Text/KeyBindings.json";
	MainLayer* layer = fMain->GetMainLayer();
	// The built-in default has no modifier: it neither shows nor fires.
	fMain->KeyDown('N', 2, 0);
	EXPECT_EQ(fMain->CountDocuments(), 0);
	ASSERT_TRUE(VD_KeyBindings::Create(file.c_str(), ReadKeyBindingsFileVersion(file.c_str())));
	layer->UpdateMenuShortcuts();
	fMain->KeyDown('N', 2, 0);
	ASSERT_EQ(fMain->CountDocuments(), 1);
	EXPECT_STREQ(fMain->GetTitle().Buffer(), "Untitled.kovo - Kovo Vantor");
	fMain->KeyDown('N', 2, 0);
	EXPECT_EQ(fMain->CountDocuments(), 2);
	// The View menu's document items make a document current.
	VD_Message first(21300);
	layer->HandleMessage(&first);
	EXPECT_EQ(fMain->CurrentIndex(), 0);
	VD_KeyBindings::Destroy();
}

TEST_F(MainWindowMenuTest, AToolCommandMakesAnOrdinaryToolCurrentThroughTheMainWindow)
{
	TempFolder folder;
	FakeScriptHost host;
	host.applicationScripts = folder.Folder("Scripts");
	folder.Folder("Scripts/Tool");
	folder.Write("Scripts/Tool/drag.lua",
	    "ScriptName = \"T_drag\"\nT_drag = {}\nfunction T_drag:OnMouseDown(si, event) end\n");
	fApp->Scripts().LoadToolScripts();
	ASSERT_EQ(fApp->Scripts().ToolScripts().size(), 1u);
	ToolScript* drag = fApp->Scripts().ToolScripts()[0].get();
	MainLayer* layer = fMain->GetMainLayer();
	fMain->NewDocument();
	VD_Message command(21400);
	layer->HandleMessage(&command);
	EXPECT_EQ(layer->CurrentTool(), drag);
	layer->SetCurrentTool(nullptr);
}

TEST_F(MainWindowMenuTest, ActivatePreviousToolGoesBackToTheToolBefore)
{
	TempFolder folder;
	FakeScriptHost host;
	host.applicationScripts = folder.Folder("Scripts");
	folder.Folder("Scripts/Tool");
	for (const char* name : {"one", "two"})
		folder.Write(std::string("Scripts/Tool/") + name + ".lua",
		    std::string("ScriptName = \"T_") + name + "\"\nT_" + name + " = {}\nfunction T_" + name
		        + ":Name() return \"" + name + "\" end\nfunction T_" + name
		        + ":OnMouseDown(si, event) end\n");
	fApp->Scripts().LoadToolScripts();
	ASSERT_EQ(fApp->Scripts().ToolScripts().size(), 2u);
	ToolScript* one = fApp->Scripts().ToolScripts()[0].get();
	ToolScript* two = fApp->Scripts().ToolScripts()[1].get();
	MainLayer* layer = fMain->GetMainLayer();
	fMain->NewDocument();
	VD_Message previous(3019);
	// With no tool before it does nothing.
	layer->SetCurrentTool(one);
	layer->HandleMessage(&previous);
	EXPECT_EQ(layer->CurrentTool(), one);
	layer->SetCurrentTool(two);
	layer->HandleMessage(&previous);
	EXPECT_EQ(layer->CurrentTool(), one);
	layer->HandleMessage(&previous);
	EXPECT_EQ(layer->CurrentTool(), two);
	layer->SetCurrentTool(nullptr);
}

} // namespace
