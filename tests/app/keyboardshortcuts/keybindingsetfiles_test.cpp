#include "keyboardshortcuts/keybindingsetfiles.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_string.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_guibase/views/vd_folderwatcher.h"
#include "vd_guibase/views/vd_keybindingnode.h"
#include "vd_guibase/views/vd_keybindings.h"

namespace {

namespace fs = std::filesystem;

class KeyBindingSetFilesTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		fRoot = fs::temp_directory_path() /
		    ("kbsetfiles_" + std::to_string(::getpid()) + "_" +
		        ::testing::UnitTest::GetInstance()->current_test_info()->name());
		fs::remove_all(fRoot);
		fs::create_directories(fRoot / "sets");
		fs::create_directories(fRoot / "Bindings");
		fDefaults = (fRoot / "KeyBindings.json").string();
		KeyBindingSetFilesWrite(fDefaults, "{\"Version\": 7}\n");
	}
	void TearDown() override { fs::remove_all(fRoot); }

	static void KeyBindingSetFilesWrite(const fs::path& path, const std::string& text)
	{
		std::ofstream out(path, std::ios::binary);
		out << text;
	}
	static std::string KeyBindingSetFilesRead(const fs::path& path)
	{
		std::ifstream in(path, std::ios::binary);
		std::ostringstream text;
		text << in.rdbuf();
		return text.str();
	}
	std::string Sets() const { return (fRoot / "sets").string(); }
	std::string Bindings() const { return (fRoot / "Bindings").string(); }

	fs::path fRoot;
	std::string fDefaults;
};

TEST_F(KeyBindingSetFilesTest, ListsJsonFilesOfBothFoldersSortedByLabelEachOnItsOwnFile)
{
	for (const char* name : {"Mine.JSON", "Mine.json", "a.b.json", "beta.json", "Gamma.json",
	         "notes.txt", ".json.bak"})
		KeyBindingSetFilesWrite(fRoot / "sets" / name, "{}");
	KeyBindingSetFilesWrite(fRoot / "Bindings" / "Mine.json", "{}");

	const std::vector<KeyBindingSetItem> sets = ListKeyBindingSets(Sets(), Bindings());
	std::vector<std::string> labels;
	for (const KeyBindingSetItem& set : sets)
		labels.push_back(set.label);
	EXPECT_EQ(labels, (std::vector<std::string>{"Gamma", "Mine", "Mine", "a.b", "beta"}));
	ASSERT_EQ(sets.size(), 5u);
	// The sets folder's file first, then the bindings folder's, each item on its own path.
	EXPECT_EQ(sets[1].path, (fRoot / "sets" / "Mine.json").string());
	EXPECT_EQ(sets[2].path, (fRoot / "Bindings" / "Mine.json").string());
}

TEST_F(KeyBindingSetFilesTest, MissingOrUnsetFoldersAddNothing)
{
	KeyBindingSetFilesWrite(fRoot / "Bindings" / "Only.json", "{}");
	const auto sets = ListKeyBindingSets("", (fRoot / "nowhere").string());
	EXPECT_TRUE(sets.empty());
	const auto only = ListKeyBindingSets((fRoot / "nowhere").string(), Bindings());
	ASSERT_EQ(only.size(), 1u);
	EXPECT_EQ(only[0].label, "Only");
}

TEST_F(KeyBindingSetFilesTest, PreferredFileNameChoosesItsItemElseDefault)
{
	const std::vector<KeyBindingSetItem> sets = {{"Gamma", "g"}, {"Mine", "m1"}, {"Mine", "m2"}};
	EXPECT_EQ(KeyBindingSetIndex(sets, "Mine.json"), 2);
	EXPECT_EQ(KeyBindingSetIndex(sets, "Gamma.json"), 1);
	EXPECT_EQ(KeyBindingSetIndex(sets, "Other.json"), 0);
	EXPECT_EQ(KeyBindingSetIndex(sets, ""), 0);
	EXPECT_EQ(KeyBindingSetIndex(sets, "Mine"), 0);
}

TEST_F(KeyBindingSetFilesTest, NewSetFileNames)
{
	const struct {
		const char* entered;
		const char* file;
	} cases[] = {
	    {" a/b ", " a_b .json"},
	    {"Mine", "Mine.json"},
	    {"Mine.json", "Mine.json"},
	    {".json", ".json"},
	    {"x.JSON", "x.JSON.json"},
	    {"a<b>c:d\"e|f?g*h^i\\j", "a_b_c_d_e_f_g_h_i_j.json"},
	};
	for (const auto& c : cases)
		EXPECT_EQ(KeyBindingSetFileName(c.entered), c.file) << c.entered;
}

TEST_F(KeyBindingSetFilesTest, NewSetCopiesDefaultsAndTakesTheNextFreeName)
{
	const KeyBindingNewSet first = CreateKeyBindingSet(Sets(), Bindings(), "Mine", fDefaults);
	ASSERT_EQ(first.status, KeyBindingNewSetStatus::kCreated);
	EXPECT_EQ(first.label, "Mine");
	EXPECT_EQ(KeyBindingSetFilesRead(first.path), KeyBindingSetFilesRead(fDefaults));

	const KeyBindingNewSet second = CreateKeyBindingSet(Sets(), Bindings(), "Mine", fDefaults);
	ASSERT_EQ(second.status, KeyBindingNewSetStatus::kCreated);
	EXPECT_EQ(second.label, "Mine_1");
	EXPECT_EQ(second.path, (fRoot / "sets" / "Mine_1.json").string());

	const KeyBindingNewSet blanks = CreateKeyBindingSet(Sets(), Bindings(), " a/b ", fDefaults);
	ASSERT_EQ(blanks.status, KeyBindingNewSetStatus::kCreated);
	EXPECT_EQ(blanks.label, " a_b ");
	EXPECT_TRUE(fs::is_regular_file(fRoot / "sets" / " a_b .json"));

	const KeyBindingNewSet empty = CreateKeyBindingSet(Sets(), Bindings(), ".json", fDefaults);
	ASSERT_EQ(empty.status, KeyBindingNewSetStatus::kCreated);
	EXPECT_EQ(empty.label, "");
}

TEST_F(KeyBindingSetFilesTest, NewSetMakesTheMissingSetsFolder)
{
	const std::string missing = (fRoot / "Keyboard Shortcuts").string();
	const KeyBindingNewSet made = CreateKeyBindingSet(missing, Bindings(), "Mine", fDefaults);
	ASSERT_EQ(made.status, KeyBindingNewSetStatus::kCreated);
	EXPECT_EQ(made.path, missing + "/Mine.json");
}

TEST_F(KeyBindingSetFilesTest, UnusableSetsFolderFallsBackToBindingsElseFails)
{
	// A file where the sets folder should be cannot be used as a folder.
	KeyBindingSetFilesWrite(fRoot / "blocked", "x");
	const std::string blocked = (fRoot / "blocked").string();
	const KeyBindingNewSet fallback = CreateKeyBindingSet(blocked, Bindings(), "Mine", fDefaults);
	ASSERT_EQ(fallback.status, KeyBindingNewSetStatus::kCreated);
	EXPECT_EQ(fallback.path, Bindings() + "/Mine.json");

	const KeyBindingNewSet unset = CreateKeyBindingSet("", Bindings(), "Other", fDefaults);
	ASSERT_EQ(unset.status, KeyBindingNewSetStatus::kCreated);
	EXPECT_EQ(unset.path, Bindings() + "/Other.json");

	const KeyBindingNewSet none = CreateKeyBindingSet(blocked, blocked + "/sub", "Mine", fDefaults);
	EXPECT_EQ(none.status, KeyBindingNewSetStatus::kFailed);
}

TEST_F(KeyBindingSetFilesTest, EveryNumberedNameTakenFailsAndOverwritesNothing)
{
	KeyBindingSetFilesWrite(fRoot / "sets" / "Mine.json", "own");
	for (int n = 1; n <= 10000; ++n)
		KeyBindingSetFilesWrite(fRoot / "sets" / ("Mine_" + std::to_string(n) + ".json"), "own");
	const KeyBindingNewSet full = CreateKeyBindingSet(Sets(), Bindings(), "Mine", fDefaults);
	EXPECT_EQ(full.status, KeyBindingNewSetStatus::kFailed);
	EXPECT_EQ(KeyBindingSetFilesRead(fRoot / "sets" / "Mine.json"), "own");
	EXPECT_EQ(KeyBindingSetFilesRead(fRoot / "sets" / "Mine_10000.json"), "own");
}

TEST_F(KeyBindingSetFilesTest, NewSetNameLengthDecidesTheFailureText)
{
	// 251 bytes and ".json" make 256: too long for the file system.
	const KeyBindingNewSet longName =
	    CreateKeyBindingSet(Sets(), Bindings(), std::string(251, 'n'), fDefaults);
	EXPECT_EQ(longName.status, KeyBindingNewSetStatus::kNameTooLong);
	// 250 and ".json" make 255, which can be made.
	const KeyBindingNewSet fits =
	    CreateKeyBindingSet(Sets(), Bindings(), std::string(250, 'n'), fDefaults);
	EXPECT_EQ(fits.status, KeyBindingNewSetStatus::kCreated);
	// With a missing defaults file the copy fails with the general text.
	const KeyBindingNewSet noDefaults =
	    CreateKeyBindingSet(Sets(), Bindings(), "Other", (fRoot / "gone.json").string());
	EXPECT_EQ(noDefaults.status, KeyBindingNewSetStatus::kFailed);
	EXPECT_FALSE(fs::exists(fRoot / "sets" / "Other.json"));
}

TEST_F(KeyBindingSetFilesTest, SaveReplacesTheSetAndLeavesNoTemporaryFile)
{
	const fs::path set = fRoot / "sets" / "Mine.json";
	KeyBindingSetFilesWrite(set, "old");
	ASSERT_TRUE(SaveKeyBindingSetText(set.string(), "new text", nullptr));
	EXPECT_EQ(KeyBindingSetFilesRead(set), "new text");
	EXPECT_FALSE(fs::exists(fRoot / "sets" / "Mine.json.temp"));
	// A stale temporary file from an earlier run is replaced, not appended to.
	KeyBindingSetFilesWrite(fRoot / "sets" / "Mine.json.temp", "stale stale stale");
	ASSERT_TRUE(SaveKeyBindingSetText(set.string(), "again", nullptr));
	EXPECT_EQ(KeyBindingSetFilesRead(set), "again");
	EXPECT_FALSE(fs::exists(fRoot / "sets" / "Mine.json.temp"));
}

TEST_F(KeyBindingSetFilesTest, FailedSaveKeepsTheOldSetWholeAndNoTemporaryFile)
{
	// The rename cannot replace a folder standing at the set's path.
	const fs::path set = fRoot / "sets" / "Blocked.json";
	fs::create_directories(set / "inside");
	EXPECT_FALSE(SaveKeyBindingSetText(set.string(), "new", nullptr));
	EXPECT_TRUE(fs::is_directory(set / "inside"));
	EXPECT_FALSE(fs::exists(fRoot / "sets" / "Blocked.json.temp"));
	// A folder that does not exist cannot take the temporary file.
	const fs::path nowhere = fRoot / "gone" / "Mine.json";
	EXPECT_FALSE(SaveKeyBindingSetText(nowhere.string(), "new", nullptr));
	EXPECT_FALSE(fs::exists(fRoot / "gone"));
}

TEST_F(KeyBindingSetFilesTest, SaveClosesItsIgnoreBracketWhetherItWorkedOrNot)
{
	VD_FolderWatcher watcher;
	const fs::path set = fRoot / "sets" / "Mine.json";
	KeyBindingSetFilesWrite(set, "old");
	ASSERT_TRUE(SaveKeyBindingSetText(set.string(), "new", &watcher));
	EXPECT_FALSE(watcher.IsIgnored(set.string().c_str()));
	const fs::path blocked = fRoot / "sets" / "Blocked.json";
	fs::create_directories(blocked / "inside");
	EXPECT_FALSE(SaveKeyBindingSetText(blocked.string(), "new", &watcher));
	EXPECT_FALSE(watcher.IsIgnored(blocked.string().c_str()));
	watcher.StopThread();
}

TEST_F(KeyBindingSetFilesTest, ShortcutTexts)
{
	const struct {
		int32_t key;
		uint32_t modifiers;
		const char* text;
	} cases[] = {
	    {'s', 2, "Control S"},
	    {'k', 7, "Alt Shift Control K"},
	    {-24, 0, "F5"},
	    {-20, 1, "Shift F1"},
	    {-39, 0, "F20"},
	    {'.', 2, "Control ."},
	    {0, 2, ""},
	};
	for (const auto& c : cases)
		EXPECT_EQ(ShortcutDisplayText(c.key, c.modifiers), c.text) << c.key << " " << c.modifiers;
	EXPECT_EQ(ShowModifierNames(""), "");
	EXPECT_EQ(ShowModifierNames("alt shift cmd-ctrl"), "Alt Shift Control");
}

TEST_F(KeyBindingSetFilesTest, CaptureDecisions)
{
	constexpr int32_t kMenu = VD_KeyBindingNode::kMenuAction;
	constexpr int32_t kTool = VD_KeyBindingNode::kToolAction;
	constexpr int32_t kOther = VD_KeyBindingNode::kOtherAction;
	const struct {
		int32_t key;
		uint32_t modifiers;
		int32_t kind;
		int32_t currentKey;
		uint32_t currentModifiers;
		KeyBindingCapture expected;
		const char* reasonPart;
	} cases[] = {
	    {'.', 2, kMenu, 0, 0, KeyBindingCapture::kRefused, "Control period"},
	    {'k', 0, kMenu, 0, 0, KeyBindingCapture::kRefused, "Menu commands"},
	    {'k', 2, kTool, 0, 0, KeyBindingCapture::kRefused, "Tool shortcuts"},
	    {'K', 1, kTool, 0, 0, KeyBindingCapture::kAccepted, ""},
	    {' ', 0, kOther, 0, 0, KeyBindingCapture::kRefused, "reserved for general"},
	    {-24, 0, kOther, 0, 0, KeyBindingCapture::kIgnored, ""},
	    {-8, 0, kOther, 0, 0, KeyBindingCapture::kIgnored, ""},
	    {-1, 0, kOther, 0, 0, KeyBindingCapture::kIgnored, ""},
	    {-5, 0, kMenu, 'o', 2, KeyBindingCapture::kCleared, ""},
	    {-4, 0, kMenu, 'o', 2, KeyBindingCapture::kCleared, ""},
	    {'o', 2, kMenu, 'o', 2, KeyBindingCapture::kUnchanged, ""},
	    {'K', 1, kTool, 'k', 1, KeyBindingCapture::kUnchanged, ""},
	    {'o', 2, kMenu, 0, 0, KeyBindingCapture::kAccepted, ""},
	};
	for (const auto& c : cases) {
		VD_String reason;
		int32_t lower = 0;
		EXPECT_EQ(DecideKeyBindingCapture(c.key, c.modifiers, c.kind, c.currentKey,
		              c.currentModifiers, &lower, &reason),
		    c.expected)
		    << c.key << " " << c.modifiers;
		const std::string text = reason.Buffer() ? reason.Buffer() : "";
		EXPECT_NE(text.find(c.reasonPart), std::string::npos) << text;
		if (c.expected == KeyBindingCapture::kAccepted) {
			EXPECT_EQ(lower, std::tolower(c.key));
		}
	}
}

// Actions owned by a root group, as the manager's tree holds them.
class KeyBindingSetFilesConflictTest : public ::testing::Test {
protected:
	KeyBindingSetFilesConflictTest() : fRoot(std::make_unique<VD_KeyBindingNode>(true)) {}

	VD_KeyBindingNode* Action(const char* description, int32_t key, uint32_t modifiers)
	{
		auto* action = new VD_KeyBindingNode(false);
		action->description = description;
		action->keyCode = key;
		action->modifiers = modifiers;
		fRoot->AppendChild(action);
		return action;
	}

	std::unique_ptr<VD_KeyBindingNode> fRoot;
};

TEST_F(KeyBindingSetFilesConflictTest, StatusNamesTheFirstOtherActionAndCountsTheRest)
{
	VD_KeyBindingNode* open = Action("Open", 'o', 2);
	VD_KeyBindingNode* edited = Action("Edited", 0, 0);
	VD_ArrayList found;
	found.Append(open);
	EXPECT_EQ(KeyBindingConflictText("Control O", found, edited),
	    "The shortcut Control O is already in use by the action: Open");
	found.Append(Action("Close", 'o', 2));
	found.Append(Action("Quit", 'o', 2));
	EXPECT_EQ(KeyBindingConflictText("Control O", found, edited),
	    "The shortcut Control O is already in use by 3 action(s), including: Open");
	// The action itself among those found is passed over.
	VD_ArrayList onlySelf;
	onlySelf.Append(edited);
	EXPECT_EQ(KeyBindingConflictText("Control O", onlySelf, edited), "");
}

TEST_F(KeyBindingSetFilesConflictTest, RowCountsShowTheSharersAndNameTheOthers)
{
	VD_KeyBindingNode* open = Action("Open", 'o', 2);
	VD_KeyBindingNode* edited = Action("Edited", 'o', 2);
	VD_ArrayList found;
	found.Append(open);
	found.Append(edited);
	const KeyBindingRowConflict forOpen = KeyBindingRowConflictFor(found, open);
	EXPECT_EQ(forOpen.count, "2");
	EXPECT_EQ(forOpen.toolTip, "This shortcut is also used by: Edited");
	found.Append(Action("Quit", 'o', 2));
	EXPECT_EQ(KeyBindingRowConflictFor(found, edited).toolTip,
	    "This shortcut is also used by: Open, Quit");
	VD_ArrayList alone;
	alone.Append(open);
	const KeyBindingRowConflict single = KeyBindingRowConflictFor(alone, open);
	EXPECT_EQ(single.count, "");
	EXPECT_EQ(single.toolTip, "");
}

TEST(KeyBindingSetFilesSuggestions, AtMostTenAndNoneInUse)
{
	VD_KeyBindings manager;
	manager.root = std::make_unique<VD_KeyBindingNode>(true);
	manager.root->SetPlatformTags(0, manager.platformMask);
	auto* used = new VD_KeyBindingNode(false);
	used->SetPlatformTags(0, manager.platformMask);
	used->keyCode = 'm';
	used->modifiers = 2;
	manager.root->AppendChild(used);
	const std::vector<VD_Shortcut> menu =
	    KeyBindingDialogSuggestions(manager, VD_KeyBindingNode::kMenuAction);
	ASSERT_EQ(menu.size(), 10u);
	for (const VD_Shortcut& s : menu) {
		EXPECT_FALSE(s.keyCode == 'm' && s.modifiers == 2u);
		EXPECT_TRUE(s.modifiers == 2u || s.modifiers == 3u);
	}
	// The last ten of the twenty found: Control with "k" to "u", "m" being taken.
	EXPECT_EQ(menu.front().keyCode, 'k');
	EXPECT_EQ(menu.back().keyCode, 'u');
	VD_KeyBindings empty;
	EXPECT_TRUE(KeyBindingDialogSuggestions(empty, VD_KeyBindingNode::kMenuAction).empty());
}

// Keys without a translation show as words, never as the key's path.
TEST(KeyBindingSetFilesText, AKeyWithoutATranslationShowsItsLastPartInWords)
{
	const struct {
		const char* text;
		const char* shown;
	} cases[] = {
	    {"/Menus/Edit/SelectNone", "Select None"},
	    {"/Windows/MainLayer", "Main Layer"},
	    {"/Menus/File/File", "File"},
	    {"/Windows/Main/SaveAs", "Save As"},
	    {"/Menus/File/HTMLExport", "HTML Export"},
	    {"/Menus/View/ZoomToLayer", "Zoom To Layer"},
	    {"Save As", "Save As"},
	    {"Draw", "Draw"},
	    {"", ""},
	};
	for (const auto& c : cases)
		EXPECT_EQ(KeyBindingReadableText(VD_String(c.text)), c.shown) << c.text;
}

}  // namespace
