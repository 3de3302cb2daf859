// File > Open Recent from the "RecentFile" keys, the Scripts menu from the menu scripts and
// their categories, and Reload Scripts.
#include "mainlayer/mainlayer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "mainlayer/toolpath_fixture.h"
#include "mainlayer/menubartable.h"
#include "scripting/menuscript.h"
#include "scripting/scriptmanager.h"
#include "vd_widgets/menus/vd_menu.h"
#include "mainwindow/kovownd_command_fixture.h"

namespace {

// Label and message of each item; a submenu shows as its label and ">".
std::vector<std::string> Listing(const VD_Menu* menu)
{
	std::vector<std::string> lines;
	for (int32_t i = 0; i < menu->CountItems(); i++) {
		std::string line = menu->ItemLabelAt(i).Buffer();
		if (menu->ItemSubmenu(i) != nullptr)
			line += " >";
		else if (menu->ItemMessage(i) != 0)
			line += " " + std::to_string(menu->ItemMessage(i));
		lines.push_back(line);
	}
	return lines;
}

} // namespace

class RecentFilesMenuTest : public KovoWndCommandFixture {
protected:
	VD_Menu* Recent() { return fMain->GetMainLayer()->RecentMenu(); }
};

TEST_F(RecentFilesMenuTest, AMissingOrDeletedFileShowsADisabledDash)
{
	const std::string one = fFolder.File("one.kovo");
	const std::string two = fFolder.File("two.kovo");
	const std::string three = fFolder.File("three.kovo");
	for (const std::string& path : {one, two, three})
		WriteDocument(path, 1);
	Prefs().Set("RecentFile1", one.c_str());
	Prefs().Set("RecentFile2", two.c_str());
	Prefs().Set("RecentFile3", three.c_str());
	// A folder is not a recent file.
	Prefs().Set("RecentFile4", fFolder.Path().c_str());
	ASSERT_EQ(std::remove(two.c_str()), 0);
	fMain->GetMainLayer()->UpdateRecentFilesMenu();

	EXPECT_EQ(Recent()->ItemLabel(3175).Buffer(), std::string("one.kovo"));
	EXPECT_TRUE(Recent()->IsEnabled(3175));
	EXPECT_EQ(Recent()->ItemLabel(3176).Buffer(), std::string("-"));
	EXPECT_FALSE(Recent()->IsEnabled(3176));
	EXPECT_EQ(Recent()->ItemLabel(3177).Buffer(), std::string("three.kovo"));
	EXPECT_TRUE(Recent()->IsEnabled(3177));
	for (int32_t message = 3178; message <= 3199; message++) {
		EXPECT_EQ(Recent()->ItemLabel(message).Buffer(), std::string("-")) << message;
		EXPECT_FALSE(Recent()->IsEnabled(message)) << message;
	}
	EXPECT_TRUE(Recent()->IsEnabled(menubar::kClearRecentMenu));
	// The setting itself is left as it is.
	EXPECT_EQ(std::string(Prefs().GetString("RecentFile2").Buffer()), two);
}

TEST_F(RecentFilesMenuTest, ChoosingAnItemOpensItsFileAndClearMenuEmptiesTheList)
{
	const std::string one = fFolder.File("one.kovo");
	const std::string two = fFolder.File("two.kovo");
	WriteDocument(one, 1);
	WriteDocument(two, 1);
	fMain->AddRecentFile(one.c_str());
	fMain->AddRecentFile(two.c_str());
	// Most recent first, and the menu follows the list at once.
	EXPECT_EQ(Recent()->ItemLabel(3175).Buffer(), std::string("two.kovo"));
	EXPECT_EQ(Recent()->ItemLabel(3176).Buffer(), std::string("one.kovo"));

	Command(3176);
	ASSERT_NE(fMain->CurrentDocument(), nullptr);
	EXPECT_EQ(std::string(fMain->CurrentDocument()->FilePath()), one);
	EXPECT_EQ(Recent()->ItemLabel(3175).Buffer(), std::string("one.kovo"));

	Command(menubar::kClearRecentMenu);
	EXPECT_TRUE(fMain->RecentFiles().empty());
	EXPECT_FALSE(Prefs().HasKey("RecentFile1"));
	for (int32_t message = 3175; message <= 3199; message++)
		EXPECT_FALSE(Recent()->IsEnabled(message)) << message;
	EXPECT_EQ(Recent()->ItemLabel(3175).Buffer(), std::string("-"));
	EXPECT_FALSE(Recent()->IsEnabled(menubar::kClearRecentMenu));
}

// The tool path's bed with menu scripts of the test's own in the user's Scripts folder.
class ScriptsMenuTest : public ToolPathTest {
protected:
	void SetUp() override
	{
		ToolPathTest::SetUp();
		bed->host.userContent = folder.Folder("user");
		MenuFile("Draw/Shapes/star.lua", "Star", "Star");
		MenuFile("Draw/line.lua", "Line", "Line");
		MenuFile("tidy.lua", "Tidy", "Tidy");
		MenuFile("arrange.lua", "Arrange", "Arrange");
		bed->manager->LoadMenuScripts();
		Menu()->RemoveAllItems();
		main->BuildScriptsMenu(Menu());
	}
	void MenuFile(const std::string& relative, const std::string& table, const std::string& label)
	{
		const std::string path = "user/Scripts/Menu/" + relative;
		folder.Folder(path.substr(0, path.rfind('/')));
		folder.Write(path, "ScriptName = \"" + table + "\"\n" + table + " = {}\nfunction " + table
		        + ":UILabel() return \"" + label + "\" end\nfunction " + table
		        + ":Run(si) TP_Ran = \"" + table + "\" end\n");
	}
	VD_Menu* Menu() { return main->MenuAt(menubar::kScriptsMenu); }
	std::string Message(const char* table)
	{
		const auto& scripts = bed->manager->MenuScripts();
		for (size_t i = 0; i < scripts.size(); i++) {
			if (scripts[i]->tableName == table)
				return std::to_string(3400 + i);
		}
		ADD_FAILURE() << "no menu script " << table;
		return "";
	}

	TempFolder folder;
};

TEST_F(ScriptsMenuTest, CategoriesBecomeNestedSubmenusInAlphabeticalOrder)
{
	EXPECT_EQ(Listing(Menu()),
	    (std::vector<std::string> {"Arrange " + Message("Arrange"), "Draw >",
	        "Tidy " + Message("Tidy"), "", "Other Popular Scripts... 3598",
	        "Scripting Documentation... 3599", "Install Script... 3597"}));
	VD_Menu* draw = Menu()->ItemSubmenu(1);
	ASSERT_NE(draw, nullptr);
	EXPECT_EQ(Listing(draw), (std::vector<std::string> {"Line " + Message("Line"), "Shapes >"}));
	ASSERT_NE(draw->ItemSubmenu(1), nullptr);
	EXPECT_EQ(Listing(draw->ItemSubmenu(1)), (std::vector<std::string> {"Star " + Message("Star")}));
	EXPECT_EQ(Menu()->ItemKey(4).Buffer(), std::string("/Menus/Scripts/OtherPopularScripts"));
}

TEST_F(ScriptsMenuTest, AnItemRunsItsScript)
{
	VD_Message choose(std::stoi(Message("Star")));
	main->HandleMessage(&choose);
	EXPECT_EQ(bed->Global("TP_Ran"), "Star");
}

TEST_F(ScriptsMenuTest, ReloadScriptsKeepsTheToolByNameAndTheDrawingQuality)
{
	ToolScript* before = Tool("TP_AddCurve");
	main->SetCurrentTool(before);
	const std::string name = main->CurrentToolName();
	main->SetViewQualityFlags(0xFFE);
	main->ReloadScripts();

	ASSERT_NE(main->CurrentTool(), nullptr);
	EXPECT_EQ(std::string(main->CurrentToolName()), name);
	EXPECT_EQ(main->CurrentTool(), Tool("TP_AddCurve"));
	EXPECT_EQ(main->ViewQualityFlags(), 0xFFEu);
	EXPECT_EQ(KovoModelState::Instance().displayQualityFlags, 0xFFEu);
	EXPECT_TRUE(main->PreviousToolName().IsEmpty());
	// The menu was built again from the reloaded scripts, once.
	EXPECT_EQ(Listing(Menu()).size(), 7u);
}

TEST_F(ScriptsMenuTest, ReloadScriptsWithoutAToolLeavesNoneCurrent)
{
	main->SetCurrentTool(nullptr);
	main->ReloadScripts();
	EXPECT_EQ(main->CurrentTool(), nullptr);
}
