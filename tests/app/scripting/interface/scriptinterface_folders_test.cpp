#include "scripting/interface/scriptinterface.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "lib_kovo/document/kovodoc.h"
#include "scripting/scripting_test_util.h"
#include "vd_base/foundation/vd_pathlist.h"
#include "vd_guibase/shell/vd_app.h"

namespace {

// A host whose support folder is a temporary folder, counting how often it is asked.
class CountingSupportHost : public FakeScriptHost {
public:
	std::unique_ptr<VD_PathList> SupportFolders(const char* subFolder, const char* extra) override
	{
		asked++;
		return VD_App::SupportFoldersIn(VD_Path(support.c_str()), subFolder, extra);
	}
	std::string support;
	int asked = 0;
};

class ScriptFolderMembers : public ::testing::Test {
protected:
	ScriptFolderMembers() { ScriptInterface::ForgetAppDirs(); }
	~ScriptFolderMembers() override { ScriptInterface::ForgetAppDirs(); }

	// Runs the text with the interface as the global si; the script's error or "".
	std::string RunWithInterface(ScriptInterface& si, const char* text)
	{
		{
			VD_ScriptLock lock;
			bed.manager->PushObject(&si, "ScriptInterface");
			lua_setglobal(bed.manager->State(), "si");
		}
		return bed.Run(text);
	}

	TempFolder folder;
	ScriptingTestBed bed;
};

TEST_F(ScriptFolderMembers, AppDirAsksOnceAndASecondFolderOnlyWhenItExists)
{
	CountingSupportHost host;
	host.support = folder.Folder("Support");
	folder.Folder("Support/Common");
	EXPECT_EQ(std::string(ScriptInterface::AppDir()), folder.File("Support/Common"));
	EXPECT_EQ(std::string(ScriptInterface::AppDir()), folder.File("Support/Common"));
	EXPECT_EQ(host.asked, 1);
	// Without "Vantor" the second folder is empty and asked for again next time.
	EXPECT_STREQ(ScriptInterface::AppDir(true), "");
	EXPECT_STREQ(ScriptInterface::AppDir(true), "");
	EXPECT_EQ(host.asked, 3);
	folder.Folder("Support/Vantor");
	EXPECT_EQ(std::string(ScriptInterface::AppDir(true)), folder.File("Support/Vantor"));
	EXPECT_EQ(host.asked, 4);
}

TEST_F(ScriptFolderMembers, WithoutACommonFolderAppDirIsEmpty)
{
	CountingSupportHost host;
	host.support = folder.Folder("Support");
	EXPECT_STREQ(ScriptInterface::AppDir(), "");
	EXPECT_STREQ(ScriptInterface::AppDir(), "");
	EXPECT_EQ(host.asked, 2);
}

TEST_F(ScriptFolderMembers, TheUserContentMembersAgree)
{
	KovoModelState::Instance().editableFilesDir = folder.Path().c_str();
	bed.host.userContent = folder.Path();
	EXPECT_EQ(std::string(ScriptInterface::UserAppDir()), folder.Path());
	EXPECT_EQ(std::string(ScriptInterface::UserContentDir()), folder.Path());
	KovoModelState::Instance().editableFilesDir = VD_Path();
	EXPECT_STREQ(ScriptInterface::UserContentDir(), "");
	EXPECT_FALSE(std::string(ScriptInterface::ExporterPath()).empty());
}

TEST_F(ScriptFolderMembers, AListingGivesEveryNameThenNilAndSkipsHiddenOnRequest)
{
	folder.Write("a.lua", "");
	folder.Write("b.lua", "");
	folder.Write(".config", "");
	folder.Write(".hidden", "");
	std::unique_ptr<KovoDoc> document = std::make_unique<KovoDoc>();
	ScriptInterface si(document.get(), nullptr);
	const std::string listFolder = "local function list(hidden)\n"
	                               "  local names = {}\n"
	                               "  if hidden == nil then si:BeginFileListing('"
	    + folder.Path()
	    + "') else si:BeginFileListing('" + folder.Path()
	    + "', hidden) end\n"
	      "  local name = si:GetNextFile()\n"
	      "  while name do names[#names + 1] = name; name = si:GetNextFile() end\n"
	      "  table.sort(names)\n"
	      "  return table.concat(names, ',')\n"
	      "end\n"
	      "before = tostring(si:GetNextFile())\n"
	      "visible = list(false)\n"
	      "after = tostring(si:GetNextFile())\n"
	      "all = list()\n"
	      "si:BeginFileListing('/nonexistent-folder-of-kovo')\n"
	      "si:BeginFileListing('"
	    + folder.Path() + "', false)\n"
	                      "replaced = si:GetNextFile() ~= nil\n";
	ASSERT_EQ(RunWithInterface(si, listFolder.c_str()), "");
	EXPECT_EQ(bed.Global("before"), "nil");
	EXPECT_EQ(bed.Global("visible"), "a.lua,b.lua");
	EXPECT_EQ(bed.Global("after"), "nil");
	EXPECT_EQ(bed.Global("all"), ".config,.hidden,a.lua,b.lua");
	EXPECT_EQ(bed.Global("replaced"), "true");
	EXPECT_NE(si.fileListing, nullptr);
}

TEST_F(ScriptFolderMembers, TheFolderMembersAnswerScriptsAsText)
{
	CountingSupportHost host;
	host.support = folder.Folder("Support");
	folder.Folder("Support/Common");
	std::unique_ptr<KovoDoc> document = std::make_unique<KovoDoc>();
	ScriptInterface si(document.get(), nullptr);
	ASSERT_EQ(RunWithInterface(si,
	              "dir = si:AppDir()\nsecond = si:AppDir(true)\nexe = type(si:ExporterPath())\n"
	              "prefs = type(si:UserPrefsDir())\nfile = type(si:UserPrefsFile())\n"
	              "user = type(si:UserAppDir()) .. type(si:UserContentDir())\n"),
	    "");
	EXPECT_EQ(bed.Global("dir"), folder.File("Support/Common"));
	EXPECT_EQ(bed.Global("second"), "");
	EXPECT_EQ(bed.Global("exe"), "string");
	EXPECT_EQ(bed.Global("prefs"), "string");
	EXPECT_EQ(bed.Global("file"), "string");
	EXPECT_EQ(bed.Global("user"), "stringstring");
}

} // namespace
