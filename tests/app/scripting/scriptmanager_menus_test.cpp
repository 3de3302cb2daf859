#include "scripting/scriptmanager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "scripting/menuscript.h"
#include "scripting_test_util.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_stringtable.h"

namespace {

// Application and user "Menu" folders with menu scripts in categories.
class MenuCategoryLoading : public ::testing::Test {
protected:
	MenuCategoryLoading()
	{
		bed.host.applicationScripts = folder.Folder("app/Scripts");
		folder.Folder("app/Scripts/Menu");
		bed.host.userContent = folder.Folder("user");
		folder.Folder("user/Scripts");
		folder.Folder("user/Scripts/Menu");
	}
	// A menu script whose table is named after the file and whose label tells its origin.
	void MenuFile(const std::string& side, const std::string& relative, const std::string& table)
	{
		const std::string base = side + "/Scripts/Menu/";
		const size_t slash = relative.rfind('/');
		if (slash != std::string::npos) {
			std::string made;
			for (size_t at = 0; at <= slash;) {
				const size_t next = relative.find('/', at);
				made = relative.substr(0, next);
				folder.Folder(base + made);
				at = next + 1;
			}
		}
		folder.Write(base + relative, "ScriptName = \"" + table + "\"\n" + table + " = {}\nfunction "
		        + table + ":UILabel() return \"" + side + "\" end\n");
	}
	// The loaded scripts as "category:table".
	std::vector<std::string> Loaded() const
	{
		std::vector<std::string> words;
		for (const std::unique_ptr<MenuScript>& script : bed.manager->MenuScripts())
			words.push_back(std::string(script->category.Buffer()) + ":" + script->tableName.Buffer());
		return words;
	}
	ScriptManager& Manager() { return *bed.manager; }

	TempFolder folder;
	ScriptingTestBed bed;
};

TEST_F(MenuCategoryLoading, AUserTopLevelFileReplacesTheApplicationsOfTheSameName)
{
	MenuFile("app", "tidy.lua", "AppTidy");
	MenuFile("user", "tidy.lua", "UserTidy");
	Manager().LoadMenuScripts();
	EXPECT_EQ(Loaded(), std::vector<std::string>({":UserTidy"}));
}

TEST_F(MenuCategoryLoading, AUserDrawFolderMergesWithTheApplicationsAndItsNestedFolderComesFirst)
{
	MenuFile("app", "Draw/circle.lua", "AppCircle");
	MenuFile("app", "Draw/star.lua", "AppStar");
	MenuFile("user", "Draw/star.lua", "UserStar");
	MenuFile("user", "Draw/Special/spiral.lua", "UserSpiral");
	// Application category folders have no nested categories.
	MenuFile("app", "Draw/Deep/lost.lua", "AppLost");
	Manager().LoadMenuScripts();
	EXPECT_EQ(Loaded(), std::vector<std::string>({"Draw\\Special:UserSpiral", "Draw:AppCircle",
	                        "Draw:UserStar"}));
}

TEST_F(MenuCategoryLoading, KnownCategoriesAreTranslatedCaseSensitively)
{
	MenuFile("app", "Layer Effects/glow.lua", "Glow");
	MenuFile("app", "layer effects/blur.lua", "Blur");
	Manager().LoadMenuScripts();
	EXPECT_EQ(Loaded(), std::vector<std::string>({"Layer Effects:Glow", "layer effects:Blur"}));
	EXPECT_STREQ(MenuScriptCategoryName("Layer Effects"), "Layer Effects");
	EXPECT_STREQ(MenuScriptCategoryName("Draw\\Special"), "Draw\\Special");
}

TEST_F(MenuCategoryLoading, ATranslatedCategoryShowsItsTranslationOnlyForTheExactName)
{
	MenuFile("app", "Layer Effects/glow.lua", "Glow");
	MenuFile("app", "layer effects/blur.lua", "Blur");
	VD_StringTable table;
	ASSERT_TRUE(table.LoadFile(
	    folder.Write("strings.txt", "/Scripts/Menu/Categories/LayerEffects=Ebeneneffekte\n").c_str()));
	SetCurrentStringTable(&table);
	Manager().LoadMenuScripts();
	SetCurrentStringTable(nullptr);
	EXPECT_EQ(Loaded(), std::vector<std::string>({"Ebeneneffekte:Glow", "layer effects:Blur"}));
}

TEST_F(MenuCategoryLoading, UserCategoriesLoadBeforeTheApplicationsOwn)
{
	MenuFile("app", "Warp/bend.lua", "Bend");
	MenuFile("app", "Camera/pan.lua", "Pan");
	MenuFile("user", "Mine/own.lua", "Own");
	MenuFile("app", "top.lua", "Top");
	MenuFile("user", "utop.lua", "UserTop");
	Manager().LoadMenuScripts();
	EXPECT_EQ(Loaded(),
	    std::vector<std::string>({":Top", ":UserTop", "Mine:Own", "Camera:Pan", "Warp:Bend"}));
}

TEST_F(MenuCategoryLoading, ALinkLoopInAUserCategoryEndsTheWalk)
{
	MenuFile("user", "Draw/Special/spiral.lua", "Spiral");
	const std::string loop = folder.File("user/Scripts/Menu/Draw/Special/again");
	ASSERT_EQ(symlink(folder.File("user/Scripts/Menu/Draw").c_str(), loop.c_str()), 0);
	Manager().LoadMenuScripts();
	EXPECT_EQ(Loaded(), std::vector<std::string>({"Draw\\Special:Spiral"}));
}

TEST_F(MenuCategoryLoading, APlainFileAmongTheCategoriesGivesAnEmptyCategory)
{
	folder.Write("user/Scripts/Menu/readme.txt", "notes");
	MenuFile("app", "Sound/beep.lua", "Beep");
	Manager().LoadMenuScripts();
	EXPECT_EQ(Loaded(), std::vector<std::string>({"Sound:Beep"}));
}

} // namespace
