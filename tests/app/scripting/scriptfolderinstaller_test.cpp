// The script installer on temporary folders: what it collects, where it puts it, conflicts and the
// dated folders of replaced items, links and hidden files, and the questions it asks through the
// main window's Install Script command.
#include "scripting/scriptfolderinstaller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app_test_util.h"
#include "application/kovo.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "mainwindow/alert_answers.h"
#include "mainwindow/mainwindow_fixture.h"
#include "scripting/menuscript.h"
#include "scripting/scriptfolders.h"
#include "scripting/scriptmanager.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_guibase/shell/vd_shellservices.h"

namespace {

namespace fs = std::filesystem;

// Every path below the folder (links as links), relative, sorted, with "/" after folders.
std::vector<std::string> InstallerTestTree(const std::string& folder)
{
	std::vector<std::string> paths;
	std::error_code error;
	for (auto it = fs::recursive_directory_iterator(folder, error);
	     it != fs::recursive_directory_iterator(); it.increment(error)) {
		std::string path = fs::relative(it->path(), folder).string();
		if (it->is_directory() && !it->is_symlink())
			path += "/";
		paths.push_back(path);
	}
	std::sort(paths.begin(), paths.end());
	return paths;
}

// A script folder with every kind of item, a hidden file and links that lead out of it.
void InstallerTestSource(TempFolder& source, const std::string& outside)
{
	source.Folder("tool");
	source.Write("tool/MyTool.lua", "-- tool v2\n");
	source.Folder("tool/MyToolFolder");
	source.Write("tool/MyToolFolder/a.lua", "-- a v2\n");
	source.Write("tool/MyToolFolder/.hidden", "secret\n");
	source.Write("tool/.hidden.lua", "-- hidden\n");
	fs::create_symlink(outside + "/secret.txt", source.File("tool/evil.lua"));
	source.Folder("utility");
	source.Write("utility/helper.lua", "-- helper\n");
	source.Folder("ScriptResources");
	source.Write("ScriptResources/picture.png", "png");
	source.Folder("menu");
	source.Folder("menu/Animation");
	source.Write("menu/Animation/MyScript.lua", "-- menu v2\n");
	source.Folder("menu/.git");
	source.Write("menu/.git/config", "x");
	fs::create_symlink(outside, source.File("menu/Linked"));
	source.Folder("docs");
	source.Write("docs/readme.txt", "read me");
}

std::string InstallerTestUninstallName(int32_t number)
{
	VD_String name("Uninstalled Items ");
	name.Append(FormatDateTime(kDateShort, 0));
	if (number > 0)
		name.Append(VD_String(" %d", number));
	name.SafeFileName();
	return name.Buffer();
}

TEST(ScriptFolderInstaller, CollectsTheFourFoldersWithoutHiddenFilesOrLinks)
{
	TempFolder outside;
	outside.Write("secret.txt", "secret");
	TempFolder source;
	InstallerTestSource(source, outside.Path());
	const std::vector<std::string> expected = {"tool/MyTool.lua", "tool/MyToolFolder",
	    "utility/helper.lua", "ScriptResources/picture.png", "menu/Animation/MyScript.lua"};
	EXPECT_EQ(CollectScriptInstallItems(VD_Path(source.Path().c_str())), expected);

	VD_StringList files;
	CollectFilesRecursively(VD_Path(source.File("tool").c_str()), files);
	std::vector<std::string> listed;
	for (int32_t i = 0; i < files.Count(); i++)
		listed.emplace_back(files.StringAt(i));
	std::sort(listed.begin(), listed.end());
	EXPECT_EQ(listed, (std::vector<std::string> {
	                      source.File("tool/MyTool.lua"), source.File("tool/MyToolFolder/a.lua")}));
}

TEST(ScriptFolderInstaller, NothingToInstallChangesNothing)
{
	TempFolder content;
	const std::string root = content.File("Scripts");
	for (const char* layout : {"empty", "other folders", "empty script folders", "only links"}) {
		SCOPED_TRACE(layout);
		TempFolder source;
		const std::string what = layout;
		if (what == "other folders") {
			source.Folder("docs");
			source.Write("docs/a.lua", "x");
			source.Write("tool.lua", "x");
		} else if (what == "empty script folders") {
			for (const char* name : {"tool", "utility", "menu", "ScriptResources"})
				source.Folder(name);
			source.Write("tool/.DS_Store", "x");
		} else if (what == "only links") {
			fs::create_symlink(content.Path(), source.File("tool"));
		}
		EXPECT_EQ(InstallScriptFolder(VD_Path(source.Path().c_str()), VD_Path(root.c_str()), false),
		    kScriptInstallNothing);
		EXPECT_FALSE(fs::exists(root));
	}
}

TEST(ScriptFolderInstaller, InstallsEachItemAndMergesMenusButReplacesToolFolders)
{
	TempFolder outside;
	outside.Write("secret.txt", "secret");
	TempFolder source;
	InstallerTestSource(source, outside.Path());
	TempFolder content;
	const VD_Path root(content.File("Scripts").c_str());
	const VD_Path from(source.Path().c_str());

	// Already installed: another menu script in the same category, an older tool folder.
	content.Folder("Scripts");
	content.Folder("Scripts/Menu");
	content.Folder("Scripts/Menu/Animation");
	content.Write("Scripts/Menu/Animation/Other.lua", "-- other\n");
	ASSERT_EQ(InstallScriptFolder(from, root, false), kScriptInstallDone);
	EXPECT_EQ(InstallerTestTree(content.File("Scripts")),
	    (std::vector<std::string> {"Menu/", "Menu/Animation/", "Menu/Animation/MyScript.lua",
	        "Menu/Animation/Other.lua", "ScriptResources/", "ScriptResources/picture.png",
	        "Tool/", "Tool/MyTool.lua", "Tool/MyToolFolder/", "Tool/MyToolFolder/a.lua",
	        "Utility/", "Utility/helper.lua"}));
	EXPECT_EQ(FileText(content.File("Scripts/Tool/MyTool.lua")), "-- tool v2\n");
	EXPECT_EQ(FileText(outside.File("secret.txt")), "secret");

	// The same folder again: a conflict, found before anything changes.
	content.Write("Scripts/Tool/MyToolFolder/old.lua", "-- old\n");
	const std::vector<std::string> before = InstallerTestTree(content.File("Scripts"));
	EXPECT_EQ(InstallScriptFolder(from, root, false), kScriptInstallConflict);
	EXPECT_EQ(InstallerTestTree(content.File("Scripts")), before);

	// Overwriting moves each installed item aside into today's folder, then copies.
	ASSERT_EQ(InstallScriptFolder(from, root, true), kScriptInstallDone);
	const std::string aside = InstallerTestUninstallName(0);
	EXPECT_TRUE(fs::is_regular_file(content.File("Scripts/" + aside + "/Tool/MyToolFolder/old.lua")));
	EXPECT_TRUE(fs::is_regular_file(content.File("Scripts/" + aside + "/Tool/MyTool.lua")));
	EXPECT_TRUE(
	    fs::is_regular_file(content.File("Scripts/" + aside + "/Menu/Animation/MyScript.lua")));
	EXPECT_FALSE(fs::exists(content.File("Scripts/" + aside + "/Menu/Animation/Other.lua")));
	EXPECT_FALSE(fs::exists(content.File("Scripts/Tool/MyToolFolder/old.lua")));
	EXPECT_TRUE(fs::is_regular_file(content.File("Scripts/Tool/MyToolFolder/a.lua")));
	EXPECT_EQ(FileText(content.File("Scripts/Menu/Animation/Other.lua")), "-- other\n");

	// A third time on the same day: the next free name.
	ASSERT_EQ(InstallScriptFolder(from, root, true), kScriptInstallDone);
	const std::string second = InstallerTestUninstallName(1);
	EXPECT_TRUE(fs::is_regular_file(content.File("Scripts/" + second + "/Tool/MyTool.lua")));
	EXPECT_EQ(std::string(UninstallFolderPath(root).FileName().Buffer()), InstallerTestUninstallName(2));
	for (const std::string& name : {aside, second}) {
		SCOPED_TRACE(name);
		EXPECT_EQ(name.find_first_of("<>:\"/\\|?*^"), std::string::npos);
	}
}

TEST(ScriptFolderInstaller, ExistingFoldersAreFoundWithoutRegardToCase)
{
	TempFolder source;
	source.Folder("TOOL");
	source.Write("TOOL/Mine.lua", "-- mine\n");
	source.Folder("Menu");
	source.Folder("Menu/animation");
	source.Write("Menu/animation/New.lua", "-- new\n");
	TempFolder content;
	content.Folder("scripts");
	content.Folder("scripts/tool");
	content.Folder("scripts/menu");
	content.Folder("scripts/menu/Animation");
	const VD_Path root = ScriptFolderPath(VD_Path(content.Path().c_str()), ScriptFolder::kScripts);
	EXPECT_EQ(std::string(root.Buffer()), content.File("scripts"));
	ASSERT_EQ(InstallScriptFolder(VD_Path(source.Path().c_str()), root, false), kScriptInstallDone);
	EXPECT_EQ(InstallerTestTree(content.File("scripts")),
	    (std::vector<std::string> {"menu/", "menu/Animation/", "menu/Animation/New.lua", "tool/",
	        "tool/Mine.lua"}));
	// The script manager reads the same folders.
	EXPECT_EQ(std::string(ScriptFolderPath(root, ScriptFolder::kTool).Buffer()),
	    content.File("scripts/tool"));
	EXPECT_EQ(std::string(ScriptFolderPath(root, ScriptFolder::kUtility).Buffer()),
	    content.File("scripts/Utility"));
	// Installing "mine.lua" over "Mine.lua" is a conflict, as on a case-blind file system.
	TempFolder again;
	again.Folder("tool");
	again.Write("tool/mine.lua", "-- again\n");
	EXPECT_EQ(InstallScriptFolder(VD_Path(again.Path().c_str()), root, false),
	    kScriptInstallConflict);
}

TEST(ScriptFolderInstaller, NothingIsWrittenThroughALinkInTheScriptsFolder)
{
	TempFolder outside;
	TempFolder source;
	source.Folder("tool");
	source.Write("tool/MyTool.lua", "-- tool\n");
	source.Folder("menu");
	source.Folder("menu/Animation");
	source.Write("menu/Animation/MyScript.lua", "-- menu\n");
	const struct {
		const char* name;
		const char* link;
	} cases[] = {
	    {"the tool folder", "Scripts/Tool"},
	    {"a menu category", "Scripts/Menu/Animation"},
	    {"the scripts folder", "Scripts"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		TempFolder content;
		content.Folder("Scripts");
		content.Folder("Scripts/Menu");
		fs::remove_all(content.File(c.link));
		fs::create_symlink(outside.Path(), content.File(c.link));
		for (const bool overwrite : {false, true}) {
			EXPECT_EQ(InstallScriptFolder(VD_Path(source.Path().c_str()),
			              VD_Path(content.File("Scripts").c_str()), overwrite),
			    kScriptInstallFailed);
		}
		EXPECT_TRUE(fs::is_empty(outside.Path()));
	}
}

class ScriptInstallerDialogueTest : public MainWindowFixture {
protected:
	void SetUp() override
	{
		MainWindowFixture::SetUp();
		KovoModelState::Instance().editableFilesDir = fContent.Path().c_str();
		fSource.Folder("tool");
		fSource.Write("tool/MyTool.lua", "ScriptName = \"MyTool\"\n");
		fSource.Folder("menu");
		fSource.Folder("menu/Tidy");
		fSource.Write("menu/Tidy/tidy.lua",
		    "ScriptName = \"TidyUp\"\nTidyUp = {}\nfunction TidyUp:UILabel() return \"Tidy\" end\n");
	}
	bool HasMenuScript(const char* table)
	{
		for (const std::unique_ptr<MenuScript>& script : fApp->Scripts().MenuScripts()) {
			if (std::string(script->tableName.Buffer()) == table)
				return true;
		}
		return false;
	}
	void Install()
	{
		VD_Message reply(KovoWnd::kInstallScriptCommand);
		reply.Set("path", fSource.Path().c_str());
		fMain->InstallScript(&reply);
	}

	TempFolder fContent;
	TempFolder fSource;
};

TEST_F(ScriptInstallerDialogueTest, TheItemsAreConfirmedThenInstalledAndTheScriptsReload)
{
	// Cancel at the list: nothing is copied.
	{
		AlertAnswers answers(fFake);
		answers.Press(1);
		Install();
		ASSERT_EQ(answers.Seen().size(), 1u);
		EXPECT_EQ(answers.Seen()[0].message, "Install these items?");
		EXPECT_EQ(answers.Seen()[0].informative,
		    "Scripts run with your rights and can change your files: install only scripts from "
		    "people you trust.\n\ntool/MyTool.lua\nmenu/Tidy/tidy.lua");
		EXPECT_EQ(answers.Seen()[0].buttons, (std::vector<std::string> {"Install", "Cancel"}));
		EXPECT_FALSE(fs::exists(fContent.File("Scripts")));
		EXPECT_FALSE(HasMenuScript("TidyUp"));
	}
	// Install: completed, and the Scripts menu has the new script.
	{
		AlertAnswers answers(fFake);
		answers.Press(0);
		answers.Press(0);
		Install();
		ASSERT_EQ(answers.Seen().size(), 2u);
		EXPECT_EQ(answers.Seen()[1].message, "Installation Complete!");
		EXPECT_TRUE(fs::is_regular_file(fContent.File("Scripts/Menu/Tidy/tidy.lua")));
		EXPECT_TRUE(HasMenuScript("TidyUp"));
	}
	// Again: the conflict question; No leaves everything as it was.
	const std::vector<std::string> installed = InstallerTestTree(fContent.File("Scripts"));
	{
		AlertAnswers answers(fFake);
		answers.Press(0);
		answers.Press(1);
		Install();
		ASSERT_EQ(answers.Seen().size(), 2u);
		EXPECT_EQ(answers.Seen()[1].message,
		    "There is a conflict with one or more existing items already installed!");
		EXPECT_EQ(answers.Seen()[1].informative,
		    "Do you want to overwrite the existing files and install anyway?");
		EXPECT_EQ(answers.Seen()[1].buttons, (std::vector<std::string> {"Yes", "No"}));
		EXPECT_EQ(InstallerTestTree(fContent.File("Scripts")), installed);
	}
	// Yes: the installed items go aside into today's folder.
	{
		AlertAnswers answers(fFake);
		answers.Press(0);
		answers.Press(0);
		answers.Press(0);
		Install();
		ASSERT_EQ(answers.Seen().size(), 3u);
		EXPECT_EQ(answers.Seen()[2].message, "Installation Complete!");
		EXPECT_TRUE(fs::is_regular_file(
		    fContent.File("Scripts/" + InstallerTestUninstallName(0) + "/Menu/Tidy/tidy.lua")));
	}
}

TEST_F(ScriptInstallerDialogueTest, AFolderWithoutScriptsIsReportedWithoutAQuestion)
{
	TempFolder empty;
	empty.Folder("docs");
	AlertAnswers answers(fFake);
	answers.Press(0);
	VD_Message reply(KovoWnd::kInstallScriptCommand);
	reply.Set("path", empty.Path().c_str());
	fMain->InstallScript(&reply);
	ASSERT_EQ(answers.Seen().size(), 1u);
	EXPECT_EQ(answers.Seen()[0].message, "No files were found to install!");
	EXPECT_EQ(answers.Seen()[0].informative,
	    "The folder you selected is missing the files to install or does not have the required "
	    "structure for identifying the files to install.");
	EXPECT_FALSE(fs::exists(fContent.File("Scripts")));
}

TEST_F(ScriptInstallerDialogueTest, AFailureIsReportedAndNothingReloads)
{
	fContent.Folder("Scripts");
	fs::create_symlink(fContent.Path(), fContent.File("Scripts/Menu"));
	AlertAnswers answers(fFake);
	answers.Press(0);
	answers.Press(0);
	Install();
	ASSERT_EQ(answers.Seen().size(), 2u);
	EXPECT_EQ(answers.Seen()[1].message, "Installation failed!");
	EXPECT_EQ(answers.Seen()[1].informative,
	    "An error occurred copying files to their destination.");
	EXPECT_FALSE(HasMenuScript("TidyUp"));
}

} // namespace
