#include "scripting/toolscript.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/vector/meshlayer.h"
#include "scripting/inputdeviceevent.h"
#include "scripting/interface/scriptinterface.h"
#include "scripting/keyevent.h"
#include "scripting/mouseevent.h"
#include "scripting/scriptprefs.h"
#include "scripting_test_util.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_guibase/shell/vd_cursor.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

// What the script function "choose" makes the current layer.
struct ScriptTestChoice {
	KovoDoc* document = nullptr;
	KovoLayer* layer = nullptr;
} sScriptTestChoice;

int ScriptTestChoose(lua_State*)
{
	sScriptTestChoice.document->SetCurrentLayer(sScriptTestChoice.layer);
	return 0;
}

// One tool file in an application Scripts tree, loaded, over a document with one layer.
class ScriptCallbacks : public ::testing::Test {
protected:
	ScriptCallbacks()
	{
		bed.host.applicationScripts = folder.Folder("Scripts");
		folder.Folder("Scripts/Tool");
		auto owned = std::make_unique<MeshLayer>();
		layer = owned.get();
		(void)document.AddLayer(std::move(owned));
		document.SetCurrentLayer(layer);
	}
	ToolScript& Load(const std::string& table, const std::string& body)
	{
		const std::string path = folder.Write("Scripts/Tool/" + table + ".lua",
		    "ScriptName = '" + table + "'\n" + table + " = {}\n" + body);
		tool = bed.manager->LoadToolScript(VD_String(path.c_str()));
		EXPECT_NE(tool, nullptr);
		return *tool;
	}

	TempFolder folder;
	ScriptingTestBed bed;
	KovoDoc document;
	MeshLayer* layer = nullptr;
	std::unique_ptr<ToolScript> tool;
};

TEST_F(ScriptCallbacks, MissingFunctionsGiveTheirDefaults)
{
	ToolScript& script = Load("Bare", "");
	ScriptInterface si(&document, nullptr);
	EXPECT_TRUE(script.IsEnabled(si));
	EXPECT_TRUE(script.IsRelevant(si));
	EXPECT_TRUE(script.SupportsGPUMode(si));
	EXPECT_FALSE(script.HideConstructionCurves(si));
	EXPECT_FALSE(script.IsBeginnerScript());
	MouseEvent mouse;
	InputDeviceEvent device;
	EXPECT_FALSE(script.OnInputDeviceEvent(si, device));
	script.OnMouseDown(si, mouse);
	script.Run(si);
	EXPECT_STREQ(script.name.Buffer(), "???");
	EXPECT_STREQ(script.version.Buffer(), "???");
	EXPECT_STREQ(script.label.Buffer(), "<No Label>");
	EXPECT_STREQ(script.beginnerDescription.Buffer(), "???");
	EXPECT_FALSE(script.nonDragMouseMove);
	EXPECT_TRUE(script.noMouseHandler);
	EXPECT_TRUE(bed.console.Texts().empty());
}

TEST_F(ScriptCallbacks, OnlyRealBooleansCount)
{
	struct Row {
		const char* body;
		bool wanted;
		int reports;
	};
	const Row table[] = {
	    {"function T:IsEnabled() return 1 end", true, 0},
	    {"function T:IsEnabled() return false end", false, 0},
	    {"function T:IsEnabled() return nil end", true, 0},
	    {"function T:IsEnabled() error('enabled blew up') end", true, 1},
	    {"T.IsEnabled = 5", true, 0},
	};
	for (const Row& row : table) {
		ToolScript& script = Load("T", row.body);
		const size_t before = bed.console.Texts().size();
		ScriptInterface si(&document, nullptr);
		EXPECT_EQ(script.IsEnabled(si), row.wanted) << row.body;
		EXPECT_EQ(bed.console.Texts().size() - before, size_t(row.reports)) << row.body;
	}
}

TEST_F(ScriptCallbacks, InformationFunctionsFillTheTexts)
{
	ToolScript& script = Load("VD_Info",
	    "function VD_Info:Name() return 'Info' end\n"
	    "function VD_Info:Version() return 2 end\n"
	    "function VD_Info:Description() return 'Does things' end\n"
	    "function VD_Info:Creator() return {} end\n"
	    "function VD_Info:UILabel() return 'Label' end\n"
	    "function VD_Info:NonDragMouseMove() return true end\n"
	    "function VD_Info:OnMouseDown() end\n");
	EXPECT_STREQ(script.name.Buffer(), "Info");
	EXPECT_STREQ(script.version.Buffer(), "2");
	EXPECT_STREQ(script.creator.Buffer(), "???");
	EXPECT_STREQ(script.beginnerDescription.Buffer(), "Does things");
	EXPECT_STREQ(script.beginnerDisabledDescription.Buffer(), "Does things");
	EXPECT_STREQ(script.label.Buffer(), "Label");
	EXPECT_TRUE(script.nonDragMouseMove);
	EXPECT_FALSE(script.noMouseHandler);
	// A table name beginning with VD_ tints its icons unless ColorizeIcon says otherwise.
	EXPECT_TRUE(script.colorizeIcon);
	EXPECT_FALSE(Load("Plain", "").colorizeIcon);
	EXPECT_FALSE(Load("VD_Off", "function VD_Off:ColorizeIcon() return false end").colorizeIcon);
}

TEST_F(ScriptCallbacks, AToolWithoutMouseDownRunsAsAButton)
{
	ToolScript& script = Load("Button",
	    "function Button:Run(si) ran = (ran or 0) + 1 end\n"
	    "function Button:OnKeyDown() end\n");
	EXPECT_TRUE(script.noMouseHandler);
	ScriptInterface si(&document, nullptr);
	script.Run(si);
	EXPECT_EQ(bed.Global("ran"), "1");
}

TEST_F(ScriptCallbacks, RunThatSelectsAnotherLayerTellsTheMainWindowOnce)
{
	auto owned = std::make_unique<MeshLayer>();
	MeshLayer* other = owned.get();
	(void)document.AddLayer(std::move(owned));
	ToolScript& script = Load("Chooser", "function Chooser:Run(si) choose() end\n");
	sScriptTestChoice = {&document, other};
	{
		VD_ScriptLock lock;
		lua_register(bed.manager->State(), "choose", &ScriptTestChoose);
	}
	ScriptInterface si(&document, nullptr);
	script.Run(si);
	EXPECT_EQ(bed.host.window.codes, std::vector<int32_t> {1005});
	script.Run(si);
	EXPECT_EQ(bed.host.window.codes.size(), 1u);
}

TEST_F(ScriptCallbacks, ALockedLayerBlocksMouseDownSilentlyAndWarnsOnMouseUp)
{
	ToolScript& script = Load("Locked",
	    "function Locked:OnMouseDown() downs = (downs or 0) + 1 end\n"
	    "function Locked:OnMouseMoved() moves = (moves or 0) + 1 end\n"
	    "function Locked:OnMouseUp() ups = (ups or 0) + 1 end\n"
	    "function Locked:OnInputDeviceEvent() return true end\n");
	layer->SetLocked(true);
	ScriptInterface::ForgetLockedWarning();
	ScriptInterface si(&document, nullptr);
	MouseEvent mouse;
	InputDeviceEvent device;
	script.OnMouseDown(si, mouse);
	script.OnMouseMoved(si, mouse);
	EXPECT_FALSE(script.OnInputDeviceEvent(si, device));
	EXPECT_EQ(bed.host.alerts, 0);
	script.OnMouseUp(si, mouse);
	EXPECT_EQ(bed.host.alerts, 1);
	EXPECT_EQ(bed.host.beeps, 0);
	script.OnMouseUp(si, mouse);
	EXPECT_EQ(bed.host.alerts, 1);
	EXPECT_EQ(bed.host.beeps, 1);
	EXPECT_EQ(bed.Global("downs"), "nil");
	EXPECT_EQ(bed.Global("moves"), "nil");
	EXPECT_EQ(bed.Global("ups"), "nil");

	layer->SetLocked(false);
	script.OnMouseDown(si, mouse);
	script.OnMouseUp(si, mouse);
	EXPECT_TRUE(script.OnInputDeviceEvent(si, device));
	EXPECT_EQ(bed.Global("downs"), "1");
	EXPECT_EQ(bed.Global("ups"), "1");
}

TEST_F(ScriptCallbacks, TheInterfaceAndTheEventAreInvalidOnceTheCallReturns)
{
	ToolScript& script = Load("Keeper",
	    "function Keeper:OnMouseDown(si, e) keptSi = si; keptEvent = e; keptPt = e.pt; "
	    "  frameInside = si.frame end\n");
	ScriptInterface si(&document, nullptr);
	MouseEvent mouse;
	script.OnMouseDown(si, mouse);
	EXPECT_EQ(bed.Global("frameInside"), "0");
	EXPECT_NE(bed.Run("local f = keptSi.frame"), "");
	EXPECT_NE(bed.Run("local s = keptEvent.shiftKey"), "");
	// The same objects handed to the next call are live again there.
	script.OnMouseDown(si, mouse);
	EXPECT_EQ(bed.Global("frameInside"), "0");
}

TEST_F(ScriptCallbacks, UpdateWidgetsAlsoRunsTheModulesUpdateTable)
{
	ToolScript& script = Load("Widgets", "");
	ASSERT_EQ(
	    bed.Run("function KOVO:RunUpdateTable(si) updated = (self == KOVO) and si.frame end"), "");
	document.SetCurFrame(6);
	ScriptInterface si(&document, nullptr);
	script.UpdateWidgets(si);
	EXPECT_EQ(bed.Global("updated"), "6");
}

TEST_F(ScriptCallbacks, PreferencesGoThroughTheStore)
{
	ToolScript& script = Load("Prefs",
	    "function Prefs:SavePrefs(p) p:SetInt('Prefs.size', 12) end\n"
	    "function Prefs:LoadPrefs(p) size = p:GetInt('Prefs.size', 1) end\n"
	    "function Prefs:ResetPrefs() size = 1 end\n");
	VD_Message message;
	ScriptPrefs prefs(&message);
	script.SavePrefs(prefs);
	script.LoadPrefs(prefs);
	EXPECT_EQ(bed.Global("size"), "12");
	script.ResetPrefs();
	EXPECT_EQ(bed.Global("size"), "1");
}

TEST_F(ScriptCallbacks, ToolImagesComeFromTheFilesBesideTheScript)
{
	VD_BaseImage picture;
	ASSERT_EQ(picture.Allocate(20, 16, 32), 0);
	const std::string icon = folder.File("Scripts/Tool/Imaged.png");
	const std::string cursor = folder.File("Scripts/Tool/Imaged_cursor.png");
	ASSERT_EQ(SaveImageFile(icon.c_str(), &picture), 0);
	VD_BaseImage square;
	ASSERT_EQ(square.Allocate(32, 32, 32), 0);
	ASSERT_EQ(SaveImageFile(cursor.c_str(), &square), 0);
	ToolScript& script = Load("Imaged", "");
	ASSERT_TRUE(script.icon.HasPixels());
	EXPECT_EQ(script.icon.Width(), 20);
	ASSERT_TRUE(script.largeIcon.HasPixels());
	EXPECT_EQ(script.largeIcon.Width(), 40);
	EXPECT_EQ(script.largeIcon.Height(), 32);
	ASSERT_NE(script.cursor, nullptr);
	ASSERT_NE(script.cursor->Handle(), nullptr);
	EXPECT_EQ(script.cursor->Handle()->hotX, 1);
	EXPECT_EQ(script.cursor->Handle()->hotY, 1);

	ToolScript& bare = Load("NoImages", "");
	EXPECT_FALSE(bare.icon.HasPixels());
	EXPECT_FALSE(bare.largeIcon.HasPixels());
	EXPECT_EQ(bare.cursor, nullptr);
}

TEST_F(ScriptCallbacks, TheUsersCustomResourcesOverrideAnApplicationToolsImages)
{
	VD_BaseImage picture;
	ASSERT_EQ(picture.Allocate(20, 16, 32), 0);
	ASSERT_EQ(SaveImageFile(folder.File("Scripts/Tool/Custom.png").c_str(), &picture), 0);
	bed.host.userContent = folder.Folder("user");
	const std::string custom = folder.Folder("user/Custom App Resources/Support/Scripts/Tool");
	VD_BaseImage replacement;
	ASSERT_EQ(replacement.Allocate(12, 12, 32), 0);
	ASSERT_EQ(SaveImageFile((custom + "/Custom.png").c_str(), &replacement), 0);
	ToolScript& script = Load("Custom", "");
	EXPECT_EQ(script.icon.Width(), 12);
	EXPECT_EQ(script.largeIcon.Width(), 24);

	// The override gone, a reload of the images finds the application's again.
	std::filesystem::remove(custom + "/Custom.png");
	script.LoadImages(
	    bed.manager->ApplicationScriptsFolder(), bed.manager->CustomResourcesFolder());
	EXPECT_EQ(script.icon.Width(), 20);
}

} // namespace
