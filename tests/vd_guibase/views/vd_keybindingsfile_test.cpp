#include "vd_guibase/views/vd_keybindingsfile.h"

#include <sys/stat.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_guibase/views/keybindings_sample_p.h"
#include "vd_guibase/views/vd_keybindingnode.h"
#include "vd_guibase/views/vd_keybindings.h"
#include "vd_platform/fs/scoped_file_size_limit.h"
#include "vd_platform/fs/scratch_folder.h"

namespace {

std::string Text(VD_String* text)
{
	std::unique_ptr<VD_String> holder(text);
	return holder->Buffer();
}

std::string Entries(const VD_StringList* list)
{
	return list != nullptr ? list->Join().Buffer() : "-";
}

// Compares every stored field of two trees; reports the first difference.
void ExpectEqualTrees(const VD_KeyBindingNode& a, const VD_KeyBindingNode& b, const std::string& at)
{
	SCOPED_TRACE(at);
	ASSERT_EQ(a.nodeTypeBranch, b.nodeTypeBranch);
	EXPECT_EQ(a.platformTags, b.platformTags);
	EXPECT_EQ(a.appliesHere, b.appliesHere);
	EXPECT_STREQ(a.actionDescriptionKey.Buffer(), b.actionDescriptionKey.Buffer());
	EXPECT_STREQ(a.groupNameKey.Buffer(), b.groupNameKey.Buffer());
	EXPECT_EQ(a.keyCode, b.keyCode);
	EXPECT_EQ(a.modifiers, b.modifiers);
	EXPECT_EQ(a.readonly, b.readonly);
	EXPECT_EQ(a.customised, b.customised);
	EXPECT_EQ(Entries(a.keyEntries.get()), Entries(b.keyEntries.get()));
	EXPECT_EQ(Entries(a.modifierEntries.get()), Entries(b.modifierEntries.get()));
	ASSERT_EQ(a.CountChildren(), b.CountChildren());
	for (int32_t i = 0; i < a.CountChildren(); i++)
		ExpectEqualTrees(*a.ChildAt(i), *b.ChildAt(i), at + "/" + std::to_string(i));
}

class KeyBindingsFileTest : public ::testing::Test {
protected:
	std::unique_ptr<VD_KeyBindingNode> ReadText(
	    const std::string& text, int32_t& version, const char* language = "EN")
	{
		const std::string path = folder / "read.json";
		WriteTextFile(path, text);
		return ReadKeyBindingsFile(path.c_str(), version, language);
	}

	ScratchFolder folder;
};

TEST_F(KeyBindingsFileTest, ReadsTheTree)
{
	int32_t version = 0;
	auto root = ReadText(kSampleKeyBindings, version);
	ASSERT_NE(root, nullptr);
	EXPECT_EQ(version, 7);
	EXPECT_TRUE(root->nodeTypeBranch);
	EXPECT_EQ(root->groupNameKey, "/Root");
	ASSERT_EQ(root->CountChildren(), 4);
	VD_KeyBindingNode* main = root->ChildAt(0);
	EXPECT_EQ(main->platformTags, 12u);
	ASSERT_EQ(main->CountChildren(), 5);
	VD_KeyBindingNode* saveAs = main->ChildAt(1);
	EXPECT_EQ(saveAs->keyCode, 's');
	EXPECT_EQ(saveAs->modifiers, 3u);
	EXPECT_TRUE(saveAs->readonly);
	EXPECT_TRUE(saveAs->appliesHere);
	EXPECT_EQ(saveAs->description, "/Windows/Main/SaveAs");
	VD_KeyBindingNode* quote = main->ChildAt(4);
	EXPECT_EQ(quote->keyCode, '"');
	EXPECT_EQ(quote->modifiers, 4u);
	EXPECT_EQ(Entries(quote->keyEntries.get()), "EN \"|DE q");
	EXPECT_FALSE(root->ChildAt(3)->appliesHere);
	EXPECT_EQ(root->ChildAt(2)->groupTitle, "Draw");
	EXPECT_TRUE(root->ChildAt(2)->ChildAt(0)->description.IsEmpty());
}

TEST_F(KeyBindingsFileTest, ResolvesForTheLanguage)
{
	int32_t version = 0;
	auto root = ReadText(kSampleKeyBindings, version, "DE");
	ASSERT_NE(root, nullptr);
	VD_KeyBindingNode* quote = root->FindActionByID("/Windows/Main/Quote");
	EXPECT_EQ(quote->keyCode, 'q');
	EXPECT_EQ(quote->modifiers, 1u);
}

TEST_F(KeyBindingsFileTest, WrittenFileReadsBackToAnEqualTree)
{
	int32_t version = 0;
	auto root = ReadText(kSampleKeyBindings, version);
	ASSERT_NE(root, nullptr);
	root->FindActionByID("/Windows/Main/Save")->SetUserBinding('"', 2);
	root->FindActionByID("/Windows/Main/SaveAs")->SetUserBinding(0, 0);
	// Written and read again so the overrides are resolved in the tree compared against.
	const std::string first = Text(KeyBindingsFileText(root.get(), 7));
	root = ReadText(first, version);
	ASSERT_NE(root, nullptr);

	const std::string path = folder / "KeyBindings.json";
	WriteTextFile(path, Text(KeyBindingsFileText(root.get(), 7)));
	auto again = ReadKeyBindingsFile(path.c_str(), version, "EN");
	ASSERT_NE(again, nullptr);
	EXPECT_EQ(version, 7);
	ExpectEqualTrees(*root, *again, "");
	EXPECT_EQ(Text(KeyBindingsFileText(again.get(), 7)), first);
	EXPECT_EQ(again->FindActionByID("/Windows/Main/Save")->keyCode, '"');
	EXPECT_EQ(again->FindActionByID("/Windows/Main/SaveAs")->keyCode, 0);
	EXPECT_TRUE(again->FindActionByID("/Windows/Main/SaveAs")->customised);
}

TEST_F(KeyBindingsFileTest, WriterLayout)
{
	int32_t version = 0;
	auto root = ReadText(kSampleKeyBindings, version);
	ASSERT_NE(root, nullptr);
	const std::string text = Text(KeyBindingsFileText(root.get(), 12));
	EXPECT_EQ(text.rfind("{\n\t\"Version\": \"12\",\n\t\"group_platform\": \"\",\n", 0), 0u)
	    << text;
	EXPECT_EQ(text.back(), '}');
	EXPECT_NE(text.find("\t\t\t\t\t\"boundKey\": \"\\u0022\",\n"), std::string::npos);
	EXPECT_NE(
	    text.find("\t\t\t\t\t\"readonly\": true,\n\t\t\t\t\t\"nodeTypeBranch\": false\n\t\t\t\t}"),
	    std::string::npos);
	EXPECT_NE(text.find("\"group_platform\": \"win32\""), std::string::npos);

	const std::string action
	    = Text(WriteKeyBindingNode(root->FindActionByID("/Windows/Main/NoKey"), 0));
	EXPECT_EQ(action,
	    "{\n\t\"modifiers\": \"\",\n\t\"actionDescriptionKey\": \"/Windows/Main/NoKey\",\n"
	    "\t\"boundKey\": \"\",\n\t\"platform\": \"\",\n\t\"readonly\": false,\n"
	    "\t\"nodeTypeBranch\": false\n}");

	const std::string path = folder / "probe.json";
	WriteTextFile(path, text);
	EXPECT_EQ(ReadKeyBindingsFileVersion(path.c_str()), 12);
}

TEST_F(KeyBindingsFileTest, VersionProbe)
{
	const std::string path = folder / "probe.json";
	WriteTextFile(
	    path, "{\n\t\"group_platform\": \"\",\n\t\"Version\": \"5\",\n\t\"Bindings\": []\n}");
	EXPECT_EQ(ReadKeyBindingsFileVersion(path.c_str()), 0) << "not the first member";
	int32_t version = 0;
	auto root = ReadKeyBindingsFile(path.c_str(), version, "EN");
	ASSERT_NE(root, nullptr) << "members are looked up by name";
	EXPECT_EQ(version, 5);
	WriteTextFile(path, "{\n\t\"Version\": \"5\"}");
	EXPECT_EQ(ReadKeyBindingsFileVersion(path.c_str()), 0) << "shorter than 30 bytes";
	EXPECT_EQ(ReadKeyBindingsFileVersion(folder.Path().c_str()), 0);
	EXPECT_EQ(ReadKeyBindingsFileVersion((folder / "none").c_str()), 0);
	EXPECT_EQ(ReadKeyBindingsFileVersion(nullptr), 0);
}

TEST_F(KeyBindingsFileTest, EmptyBindingsMakeAnEmptyGroup)
{
	int32_t version = 0;
	auto root = ReadText(R"({"Version": 3, "group_platform": "", "groupNameKey": "/R", "Bindings": [
		{"group_platform": "", "nodeTypeBranch": true, "groupNameKey": "/A", "Bindings": []},
		{"group_platform": "", "nodeTypeBranch": true, "groupNameKey": "/B"},
		{"nodeTypeBranch": false, "actionDescriptionKey": "/C", "boundKey": "c"}]})",
	    version);
	ASSERT_NE(root, nullptr);
	EXPECT_EQ(version, 3);
	ASSERT_EQ(root->CountChildren(), 3);
	EXPECT_EQ(root->ChildAt(0)->CountChildren(), 0);
	EXPECT_EQ(root->ChildAt(1)->groupNameKey, "/B");
	EXPECT_EQ(root->ChildAt(2)->keyCode, 'c');
	EXPECT_FALSE(root->ChildAt(2)->appliesHere) << "no platform member";
}

TEST_F(KeyBindingsFileTest, UserRemovalRoundTrips)
{
	int32_t version = 0;
	auto root
	    = ReadText(R"({"Version": "1", "group_platform": "", "groupNameKey": "/R", "Bindings": [
		{"nodeTypeBranch": false, "actionDescriptionKey": "/C", "boundKey": "c",
		 "boundKey_User": "", "modifiers": "alt", "platform": ""}]})",
	        version);
	ASSERT_NE(root, nullptr);
	VD_KeyBindingNode* action = root->ChildAt(0);
	EXPECT_EQ(action->keyCode, 0);
	EXPECT_TRUE(action->customised);
	const std::string text = Text(WriteKeyBindingNode(action, 0));
	EXPECT_NE(text.find("\t\"boundKey_User\": \"\",\n"), std::string::npos) << text;
	EXPECT_NE(text.find("\t\"boundKey\": \"c\",\n"), std::string::npos) << text;
}

TEST_F(KeyBindingsFileTest, IdentifiersThatNeedEscapesRoundTrip)
{
	int32_t version = 0;
	auto root = ReadText(R"({"Version": "1", "group_platform": "", "groupNameKey": "/R \"x\"",
		"Bindings": [{"nodeTypeBranch": false, "actionDescriptionKey": "/A\\B \"q\"",
		"boundKey": "\\", "platform": ""}]})",
	    version);
	ASSERT_NE(root, nullptr);
	EXPECT_EQ(root->ChildAt(0)->keyCode, '\\');
	auto again = ReadText(Text(KeyBindingsFileText(root.get(), 1)), version);
	ASSERT_NE(again, nullptr);
	ExpectEqualTrees(*root, *again, "");
}

TEST_F(KeyBindingsFileTest, BadFilesReadAsNothing)
{
	const char* cases[] = {
	    "",
	    "{ \"Version\": \"1\", ",
	    R"({"group_platform": "", "Bindings": []})",
	    R"({"Version": "1", "group_platform": "", "Bindings": {}})",
	    R"({"Version": "1", "group_platform": 5, "Bindings": []})",
	    R"({"Version": "1", "group_platform": "", "Bindings": [
		{"nodeTypeBranch": false, "actionDescriptionKey": "/C", "boundKey_User": 3}]})",
	    R"({"Version": "1", "group_platform": "", "Bindings": [7]})",
	    R"({"Version": "1", "nodeTypeBranch": false, "actionDescriptionKey": "/C"})",
	    "[1, 2]",
	};
	for (const char* text : cases) {
		int32_t version = -1;
		EXPECT_EQ(ReadText(text, version), nullptr) << text;
		EXPECT_EQ(version, -1);
	}
	int32_t version = 0;
	EXPECT_EQ(ReadKeyBindingsFile((folder / "missing").c_str(), version), nullptr);
	EXPECT_EQ(ReadKeyBindingsFile(nullptr, version), nullptr);
}

TEST_F(KeyBindingsFileTest, Check)
{
	bool needsUpdate = true;
	EXPECT_EQ(CheckKeyBindingsFile(nullptr, 7, &needsUpdate, false), -3);
	EXPECT_TRUE(needsUpdate);
	EXPECT_EQ(CheckKeyBindingsFile((folder / "none").c_str(), 7, &needsUpdate, false), -6);
	EXPECT_FALSE(needsUpdate);

	const std::string path = folder / "set.json";
	WriteTextFile(path, "{");
	EXPECT_EQ(CheckKeyBindingsFile(path.c_str(), 7, &needsUpdate, false), -10);
	EXPECT_TRUE(needsUpdate);

	WriteTextFile(path, kSampleKeyBindings);
	EXPECT_EQ(CheckKeyBindingsFile(path.c_str(), 7, &needsUpdate, true), 0);
	EXPECT_FALSE(needsUpdate);
	EXPECT_EQ(CheckKeyBindingsFile(path.c_str(), 6, &needsUpdate, false), 0);
	EXPECT_TRUE(needsUpdate);

	// A tool shortcut with Control is refused.
	std::string refused = kSampleKeyBindings;
	const std::string pen
	    = "\"modifiers\": \"\",\n\t\t\t\t\t\"actionDescriptionKey\": \"[TOOL]Pen\"";
	refused.replace(refused.find(pen), 16, "\"modifiers\": \"cmd-ctrl\",");
	WriteTextFile(path, refused);
	EXPECT_EQ(CheckKeyBindingsFile(path.c_str(), 7, &needsUpdate, false), 0);
	EXPECT_TRUE(needsUpdate);

	std::string clash = kSampleKeyBindings;
	clash.replace(clash.find("\"boundKey\": \"o\""), 15, "\"boundKey\": \"s\"");
	WriteTextFile(path, clash);
	EXPECT_EQ(CheckKeyBindingsFile(path.c_str(), 7, &needsUpdate, false), 0);
	EXPECT_FALSE(needsUpdate);
	EXPECT_EQ(CheckKeyBindingsFile(path.c_str(), 7, &needsUpdate, true), 0);
	EXPECT_TRUE(needsUpdate);

	std::string menu = kSampleKeyBindings;
	menu.replace(
	    menu.find("\"modifiers\": \"cmd-ctrl\",\n\t\t\t\t\t\"actionDescriptionKey\": \"/Menus"), 24,
	    "\"modifiers\": \"\",");
	WriteTextFile(path, menu);
	EXPECT_EQ(CheckKeyBindingsFile(path.c_str(), 7, &needsUpdate, false), 0);
	EXPECT_TRUE(needsUpdate);
}

// A defaults file and a user's set of an older version.
class SaveKeyBindingsTest : public ::testing::Test {
protected:
	static std::string Set(int32_t version, const std::string& actions)
	{
		return "{\n\t\"Version\": \"" + std::to_string(version)
		    + "\",\n\t\"group_platform\": \"\",\n\t\"groupNameKey\": \"/Windows/Root\",\n"
		      "\t\"Bindings\": ["
		    + actions + "]\n}";
	}

	static std::string ActionText(const std::string& id, const std::string& key,
	    const std::string& user = "", const std::string& userModifiers = "alt")
	{
		std::string text = "{\"nodeTypeBranch\": false, \"platform\": \"\", \"modifiers\": "
		                   "\"cmd-ctrl\", \"actionDescriptionKey\": \""
		    + id + "\", \"boundKey\": \"" + key + "\"";
		if (!user.empty())
			text += ", \"boundKey_User\": \"" + user + "\", \"modifiers_User\": \"" + userModifiers
			    + "\"";
		return text + "}";
	}

	void SetUp() override
	{
		defaults = folder / "KeyBindings.json";
		user = folder / "Mine.json";
		WriteTextFile(defaults,
		    Set(8,
		        ActionText("/Windows/A", "k") + "," + ActionText("/Windows/B", "j") + ","
		            + ActionText("/Windows/C", "c")));
		userText = Set(7,
		    ActionText("/Windows/A", "k", "m") + ","
		        + ActionText("/Windows/B", "j", "k", "cmd-ctrl") + ","
		        + ActionText("/Windows/Gone", "g", "h"));
		WriteTextFile(user, userText);
	}

	ScratchFolder folder;
	std::string defaults;
	std::string user;
	std::string userText;
};

TEST_F(SaveKeyBindingsTest, CarriesFreeCustomisationsIntoTheDefaults)
{
	ASSERT_TRUE(SaveKeyBindingsFile(user.c_str(), defaults.c_str()));
	EXPECT_EQ(ReadTextFile(user + "_Obsolete.txt"), userText);
	// No temporary is left beside it.
	EXPECT_EQ(FilesIn(folder.Path()),
	    (std::vector<std::string> {"KeyBindings.json", "Mine.json", "Mine.json_Obsolete.txt"}));
	EXPECT_EQ(ReadKeyBindingsFileVersion(user.c_str()), 8);

	int32_t version = 0;
	auto root = ReadKeyBindingsFile(user.c_str(), version, "EN");
	ASSERT_NE(root, nullptr);
	EXPECT_EQ(version, 8);
	VD_KeyBindingNode* a = root->FindActionByID("/Windows/A");
	EXPECT_EQ(a->keyCode, 'm');
	EXPECT_EQ(a->modifiers, 4u);
	EXPECT_TRUE(a->customised);
	VD_KeyBindingNode* b = root->FindActionByID("/Windows/B");
	EXPECT_FALSE(b->customised) << "Ctrl+K is taken in the defaults";
	EXPECT_EQ(b->keyCode, 'j');
	EXPECT_EQ(root->FindActionByID("/Windows/Gone"), nullptr);
	EXPECT_EQ(root->FindActionByID("/Windows/C")->keyCode, 'c');
}

TEST_F(SaveKeyBindingsTest, PreparationSeesTheDefaults)
{
	bool called = false;
	ASSERT_TRUE(SaveKeyBindingsFile(user.c_str(), defaults.c_str(), [&](VD_KeyBindingNode* tree) {
		called = true;
		VD_KeyBindingNode* group = AddBindingGroup("[TOOLGROUP]Draw", 0, tree);
		auto* tool = new VD_KeyBindingNode(false);
		tool->actionDescriptionKey = "/Windows/Gone";
		tool->SetPlatformTags(0, CurrentPlatformTags());
		group->AppendChild(tool);
	}));
	EXPECT_TRUE(called);
	int32_t version = 0;
	auto root = ReadKeyBindingsFile(user.c_str(), version, "EN");
	ASSERT_NE(root, nullptr);
	EXPECT_EQ(root->FindActionByID("/Windows/Gone")->keyCode, 'h');
}

TEST_F(SaveKeyBindingsTest, SameVersionWritesNothing)
{
	WriteTextFile(user, Set(8, ActionText("/Windows/A", "k", "m")));
	const std::string before = ReadTextFile(user);
	ASSERT_TRUE(SaveKeyBindingsFile(user.c_str(), defaults.c_str()));
	EXPECT_EQ(ReadTextFile(user), before);
	EXPECT_FALSE(VD_Path((user + "_Obsolete.txt").c_str()).Exists());
}

TEST_F(SaveKeyBindingsTest, MissingOrUnreadableFilesFail)
{
	EXPECT_FALSE(SaveKeyBindingsFile((folder / "none.json").c_str(), defaults.c_str()));
	EXPECT_FALSE(SaveKeyBindingsFile(user.c_str(), (folder / "none.json").c_str()));
	EXPECT_FALSE(SaveKeyBindingsFile(nullptr, defaults.c_str()));
	WriteTextFile(defaults, "{");
	EXPECT_FALSE(SaveKeyBindingsFile(user.c_str(), defaults.c_str()));
	EXPECT_EQ(ReadTextFile(user), userText);
}

TEST_F(SaveKeyBindingsTest, FailedWriteLosesNothing)
{
	const std::vector<std::string> before = FilesIn(folder.Path());
	// A file size limit makes the write fail, whoever runs the test.
	{
		ScopedFileSizeLimit limit(4);
		EXPECT_FALSE(SaveKeyBindingsFile(user.c_str(), defaults.c_str()));
	}
	EXPECT_EQ(ReadTextFile(user), userText);
	EXPECT_FALSE(VD_Path((user + "_Obsolete.txt").c_str()).Exists());
	EXPECT_EQ(FilesIn(folder.Path()), before);
}

TEST_F(SaveKeyBindingsTest, ObsoleteNamesAreNumberedWhenTaken)
{
	WriteTextFile(user + "_Obsolete.txt", "older");
	ASSERT_TRUE(SaveKeyBindingsFile(user.c_str(), defaults.c_str()));
	EXPECT_EQ(ReadTextFile(user + "_Obsolete.txt"), "older");
	EXPECT_EQ(ReadTextFile(user + "_Obsolete_1.txt"), userText);

	const std::string other = folder / "x.json";
	WriteTextFile(other, "x");
	KeepObsoleteKeyBindingsFile(other.c_str());
	EXPECT_FALSE(VD_Path(other.c_str()).Exists());
	EXPECT_EQ(ReadTextFile(other + "_Obsolete.txt"), "x");
	KeepObsoleteKeyBindingsFile((folder / "none").c_str());
}

} // namespace
