#include "scripting/scriptmanager.h"

#include <gtest/gtest.h>

#include <string>

#include "charactergen/charactergenerator.h"
#include "scripting/menuscript.h"
#include "scripting/toolscript.h"
#include "scripting/interface/scriptinterface.h"
#include "scripting_test_util.h"
#include "lib_kovo/document/kovodoc.h"

namespace {

// Temporary application and user Scripts trees with the manager looking at them.
class ScriptManagerTrees : public ::testing::Test {
protected:
	ScriptManagerTrees()
	{
		bed.host.applicationScripts = folder.Folder("app/Scripts");
		bed.host.userContent = folder.Folder("user");
	}
	std::string AppFile(const std::string& name, const std::string& text)
	{
		folder.Folder("app/Scripts/" + name.substr(0, name.find('/')));
		return folder.Write("app/Scripts/" + name, text);
	}
	std::string UserFile(const std::string& name, const std::string& text)
	{
		folder.Folder("user/Scripts/" + name.substr(0, name.find('/')));
		return folder.Write("user/Scripts/" + name, text);
	}
	static std::string Tool(const std::string& table, const std::string& body)
	{
		return "ScriptName = \"" + table + "\"\n" + table + " = {}\n" + body;
	}
	ScriptManager& Manager() { return *bed.manager; }

	TempFolder folder;
	ScriptingTestBed bed;
};

TEST_F(ScriptManagerTrees, AUserFileTakesThePlaceOfTheApplicationFileOfTheSameName)
{
	AppFile("Tool/draw.lua", Tool("AppDraw", "function AppDraw:Name() return 'app' end"));
	UserFile("Tool/draw.lua", Tool("UserDraw", "function UserDraw:Name() return 'user' end"));
	AppFile("Tool/erase.lua", Tool("AppErase", ""));
	Manager().LoadScripts();
	ASSERT_EQ(Manager().ToolScripts().size(), 2u);
	const ToolScript* draw = Manager().FindToolScript("draw");
	ASSERT_NE(draw, nullptr);
	EXPECT_STREQ(draw->tableName.Buffer(), "UserDraw");
	EXPECT_STREQ(draw->name.Buffer(), "user");
	EXPECT_NE(Manager().FindToolScript("erase"), nullptr);
	EXPECT_EQ(Manager().VisibleTools().size(), 2u);
}

TEST_F(ScriptManagerTrees, AFileWithoutScriptNameGivesOneConsoleLineAndNoScript)
{
	AppFile("Tool/a_good.lua", Tool("GoodTool", ""));
	AppFile("Tool/broken.lua", "local x = 1\n");
	AppFile("Menu/broken.lua", "local y = 2\n");
	Manager().LoadScripts();
	// ScriptName is cleared before each file: the tool before it does not lend its name.
	EXPECT_EQ(Manager().ToolScripts().size(), 1u);
	EXPECT_TRUE(Manager().MenuScripts().empty());
	EXPECT_EQ(bed.ConsoleLinesWith("broken.lua: ScriptName not found"), 2);
}

TEST_F(ScriptManagerTrees, AToolWhoseTopLevelFailsIsReportedOnceAndTheNextFileLoads)
{
	AppFile("Tool/a_fails.lua", "ScriptName = 'Fails'\nerror('top level gave up')\n");
	AppFile("Tool/b_works.lua", Tool("Works", ""));
	Manager().LoadScripts();
	ASSERT_EQ(Manager().ToolScripts().size(), 1u);
	EXPECT_STREQ(Manager().ToolScripts()[0]->tableName.Buffer(), "Works");
	EXPECT_EQ(bed.ConsoleLinesWith("top level gave up"), 1);
	EXPECT_EQ(bed.console.Texts().size(), 1u);
}

TEST_F(ScriptManagerTrees, ASecondLoadAddsTheModuleFoldersOnce)
{
	Manager().LoadScripts();
	Manager().LoadScripts();
	EXPECT_TRUE(Manager().ModulesPathAdded());
	ASSERT_EQ(bed.Run("cpath = package.cpath"), "");
	const std::string cpath = bed.Global("cpath");
	const std::string app = bed.host.applicationScripts + "/Modules/?.so";
	const std::string user = bed.host.userContent + "/Scripts/Modules/?.so";
	ASSERT_NE(cpath.find(app), std::string::npos) << cpath;
	EXPECT_EQ(cpath.find(app), cpath.rfind(app)) << cpath;
	ASSERT_NE(cpath.find(user), std::string::npos) << cpath;
	EXPECT_EQ(cpath.find(user), cpath.rfind(user)) << cpath;
	// The application's folder comes first.
	EXPECT_LT(cpath.find(app), cpath.find(user));
	EXPECT_EQ(cpath.find(".dll"), std::string::npos);
}

TEST_F(ScriptManagerTrees, WithoutAUserContentFolderOnlyTheApplicationTreeCounts)
{
	UserFile("Tool/mine.lua", Tool("Mine", ""));
	bed.host.userContent.clear();
	AppFile("Tool/theirs.lua", Tool("Theirs", ""));
	Manager().LoadScripts();
	ASSERT_EQ(Manager().ToolScripts().size(), 1u);
	EXPECT_STREQ(Manager().ToolScripts()[0]->tableName.Buffer(), "Theirs");
	ASSERT_EQ(bed.Run("cpath = package.cpath"), "");
	EXPECT_EQ(bed.Global("cpath").find("user"), std::string::npos);
}

TEST_F(ScriptManagerTrees, AQuoteInTheUserFolderStaysText)
{
	bed.host.userContent = folder.Folder("us\"er");
	Manager().AddModulesPath();
	ASSERT_EQ(bed.Run("cpath = package.cpath"), "");
	EXPECT_NE(bed.Global("cpath").find("us\"er/Scripts/Modules/?.so"), std::string::npos);
	EXPECT_TRUE(bed.console.Texts().empty());
}

TEST_F(ScriptManagerTrees, UtilityScriptsRunApplicationFirstAndUserFilesHideTheirNamesakes)
{
	AppFile("Utility/order.lua", "trail = (trail or '') .. 'app-order '");
	AppFile("Utility/shared.lua", "trail = (trail or '') .. 'app-shared '");
	UserFile("Utility/shared.lua", "trail = (trail or '') .. 'user-shared '");
	AppFile("Utility/notes.txt", "trail = (trail or '') .. 'text '");
	AppFile("Utility/LOUD.LUA", "trail = (trail or '') .. 'capitals '");
	// A user folder of the same name hides the application's file all the same.
	AppFile("Utility/hidden.lua", "trail = (trail or '') .. 'hidden '");
	(void)folder.Folder("user/Scripts/Utility/hidden.lua");
	Manager().LoadScripts();
	EXPECT_EQ(bed.Global("trail"), "capitals app-order user-shared ");
}

TEST_F(ScriptManagerTrees, ScriptsSaveTheirPreferencesBeforeAReloadAndLoadThemAfter)
{
	const char* body
	    = "function %s:SavePrefs(p) saved = (saved or '') .. '%s ' ; p:SetInt('%s', 7) end\n"
	      "function %s:LoadPrefs(p) loaded = (loaded or '') .. '%s' .. p:GetInt('%s', 0) .. ' ' "
	      "end\n";
	for (const char* table : {"MenuA", "MenuB"}) {
		char text[512];
		std::snprintf(text, sizeof(text), body, table, table, table, table, table, table);
		AppFile(std::string("Menu/") + table + ".lua", Tool(table, text));
	}
	for (const char* table : {"ToolA", "ToolB"}) {
		char text[512];
		std::snprintf(text, sizeof(text), body, table, table, table, table, table, table);
		AppFile(std::string("Tool/") + table + ".lua", Tool(table, text));
	}
	Manager().LoadScripts();
	EXPECT_EQ(bed.Global("loaded"), "MenuA0 MenuB0 ToolA0 ToolB0 ");
	Manager().LoadScripts();
	EXPECT_EQ(bed.Global("saved"), "MenuB MenuA ToolB ToolA ");
	EXPECT_EQ(bed.Global("loaded"), "MenuA0 MenuB0 ToolA0 ToolB0 MenuA7 MenuB7 ToolA7 ToolB7 ");
	EXPECT_STREQ(bed.host.prefs.GetString("ToolA").Buffer(), "7");
}

TEST_F(ScriptManagerTrees, FindToolScriptComparesTheFileNameExactly)
{
	AppFile("Tool/select_points.lua", Tool("SelectPoints", ""));
	AppFile("Tool/Move_Points.lua", Tool("MovePoints", ""));
	Manager().LoadScripts();
	EXPECT_EQ(Manager().FindToolScript(nullptr), nullptr);
	ASSERT_NE(Manager().FindToolScript("select_points"), nullptr);
	EXPECT_EQ(Manager().FindToolScript("move_points"), nullptr);
	EXPECT_STREQ(Manager().ToolScriptName("Move_Points").Buffer(), "MovePoints");
	EXPECT_TRUE(Manager().ToolScriptName("nothing").IsEmpty());
}

TEST_F(ScriptManagerTrees, RunScriptFileRunsTheTopLevelThenKovoScriptWithTheInterface)
{
	const std::string with = folder.Write("with.lua",
	    "runs = (runs or 0) + 1\nfunction KovoScript(si) frameSeen = si.frame; kept = si end\n");
	const std::string without
	    = folder.Write("without.lua", "plain = (plain or 0) + 1\nKovoScript = nil\n");
	KovoDoc document;
	document.SetCurFrame(4);
	{
		ScriptInterface si(&document, nullptr);
		Manager().RunScriptFile(with.c_str(), si);
		Manager().RunScriptFile(without.c_str(), si);
	}
	EXPECT_EQ(bed.Global("runs"), "1");
	EXPECT_EQ(bed.Global("frameSeen"), "4");
	EXPECT_EQ(bed.Global("plain"), "1");
	// The interface the script kept is invalid once the call returned.
	EXPECT_NE(bed.Run("local f = kept.frame"), "");
}

TEST_F(ScriptManagerTrees, RelevanceDecidesTheVisibleToolsOutsideBeginnerMode)
{
	AppFile("Tool/a.lua", Tool("ToolOne", "function ToolOne:IsRelevant(si) return relevant end"));
	AppFile("Tool/b.lua", Tool("ToolTwo", ""));
	Manager().LoadScripts();
	KovoDoc document;
	ScriptInterface si(&document, nullptr);
	ASSERT_EQ(bed.Run("relevant = true"), "");
	EXPECT_FALSE(Manager().UpdateRelevantTools(si));
	ASSERT_EQ(bed.Run("relevant = false"), "");
	EXPECT_TRUE(Manager().UpdateRelevantTools(si));
	ASSERT_EQ(Manager().VisibleTools().size(), 1u);
	EXPECT_STREQ(Manager().VisibleTools()[0]->tableName.Buffer(), "ToolTwo");
	EXPECT_FALSE(Manager().UpdateRelevantTools(si));
	KovoModelState::Instance().beginnerMode = true;
	EXPECT_FALSE(Manager().UpdateRelevantTools(si));
	EXPECT_EQ(Manager().VisibleTools().size(), 2u);
}

// The line width a script gives KovoGlobals.CharWizLineWidth is the one the next character
// starts with, before any preferences are saved.
TEST(ScriptGlobals, TheNextCharacterTakesTheLineWidthAScriptSet)
{
	ScriptingTestBed bed;
	ASSERT_EQ(bed.Run("KOVO.KovoGlobals.CharWizLineWidth = 2.5"), "");
	CharacterGenerator character;
	EXPECT_FLOAT_EQ(character.LineWidth, 2.5f);
}

} // namespace
