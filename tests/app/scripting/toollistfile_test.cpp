#include "scripting/toollistfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app_test_util.h"
#include "support/fifo_watch.h"

namespace {

std::string ToolListFileText(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

// The entries as "kind:name" words, for comparing whole lists at once.
std::vector<std::string> ToolListWords(const ToolListFile& list)
{
	std::vector<std::string> words;
	for (int32_t i = 0; i < list.CountEntries(); i++) {
		const ToolListEntry* entry = list.EntryAt(i);
		words.push_back(std::to_string(entry->kind) + ":" + entry->name.Buffer());
	}
	return words;
}

// The entries of a list file of that text.
std::vector<std::string> ReadToolListText(const TempFolder& folder, const std::string& text)
{
	ToolListFile list(folder.Write("_tool_list.txt", text).c_str());
	EXPECT_TRUE(list.Read());
	return ToolListWords(list);
}

TEST(ToolListFileRead, TheHeaderGivesTheVersionOnlyInItsExactForm)
{
	struct Case {
		const char* firstLine;
		int32_t version;
	} const cases[] = {
	    {"/* zelto_version 13 */", 13},
	    {"/* zelto_version 13*/", 0},
	    {"/*  zelto_version 13 */", 0},
	    {" /* zelto_version 13 */", 0},
	    {"/* zelto_version thirteen */", 0},
	    {"/* zelto_version 13", 0},
	};
	for (const Case& c : cases) {
		TempFolder folder;
		// The second comment line ends a header comment that was not closed.
		ToolListFile list(folder.Write("_tool_list.txt",
		    std::string(c.firstLine) + "\r\n/* placeholders */\r\ntool\tA\t...\r\n")
		                      .c_str());
		ASSERT_TRUE(list.Read()) << c.firstLine;
		EXPECT_EQ(list.version, c.version) << c.firstLine;
		// The entries are read whatever the header.
		EXPECT_EQ(ToolListWords(list), std::vector<std::string>({"3:A"})) << c.firstLine;
	}
}

TEST(ToolListFileRead, KeywordsInAnyCaseNamesKeepTheirCaseAndExtraWordsAreSkipped)
{
	TempFolder folder;
	EXPECT_EQ(ReadToolListText(folder,
	              "/* zelto_version 2 */\nGROUP Draw\nTool\tPen\t...\ntool Brush ctrl-b\nSPACER\n"
	              "button Fill\n/*tool Hidden\ntool Shown\n"),
	    std::vector<std::string>({"1:Draw", "3:Pen", "3:Brush", "2:spacer", "4:Fill", "3:Shown"}));
}

TEST(ToolListFileRead, CommentsHideWordsAndAnUnendedCommentHidesTheRest)
{
	TempFolder folder;
	EXPECT_EQ(ReadToolListText(folder, "tool A /* tool B */ tool C /* tool D\ntool E\n"),
	    std::vector<std::string>({"3:A", "3:C"}));
}

TEST(ToolListFileRead, ColoursAreClampedAndDroppedUnlessKept)
{
	TempFolder folder;
	const std::string path = folder.Write("_tool_list.txt", "color 300 -5 0 255\ntool A\n");
	ToolListFile dropped(path.c_str());
	ASSERT_TRUE(dropped.Read());
	EXPECT_EQ(ToolListWords(dropped), std::vector<std::string>({"3:A"}));
	ToolListFile kept(path.c_str());
	kept.keepColors = true;
	ASSERT_TRUE(kept.Read());
	EXPECT_EQ(ToolListWords(kept), std::vector<std::string>({"5:255 0 0 255", "3:A"}));
}

TEST(ToolListFileRead, AKeywordWithoutItsNameEndsTheReadingButKeepsTheEntries)
{
	TempFolder folder;
	EXPECT_EQ(ReadToolListText(folder, "tool A\ngroup"), std::vector<std::string>({"3:A"}));
	EXPECT_EQ(ReadToolListText(folder, "tool A\ncolor 1 2\n"), std::vector<std::string>({"3:A"}));
}

TEST(ToolListFileRead, AMissingFileOrAFolderReadsAsNothing)
{
	TempFolder folder;
	ToolListFile missing(folder.File("none.txt").c_str());
	missing.version = 4;
	EXPECT_FALSE(missing.Read());
	EXPECT_EQ(missing.version, 0);
	EXPECT_EQ(missing.CountEntries(), 0);
	ToolListFile aFolder(folder.Path().c_str());
	EXPECT_FALSE(aFolder.Read());
	ToolListFile noPath(nullptr);
	EXPECT_FALSE(noPath.Read());
	EXPECT_FALSE(noPath.Write());
}

TEST(ToolListFileRead, AFifoInTheListsPlaceIsNeverOpened)
{
	TempFolder folder;
	const std::string fifo = folder.File("_tool_list.txt");
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	ToolListFile list(fifo.c_str());
	EXPECT_FALSE(FifoReaderWaits(fifo, [&] { EXPECT_FALSE(list.Read()); }));
	EXPECT_EQ(list.CountEntries(), 0);
}

TEST(ToolListFileWrite, AWrittenListReadsBackAndStopsAtTheDefaultGroup)
{
	TempFolder folder;
	ToolListFile list(folder.File("_tool_list.txt").c_str());
	list.version = 7;
	list.InsertEntry(std::make_unique<ToolListEntry>(ToolListEntry::kGroup, "Draw"), -1);
	list.InsertEntry(std::make_unique<ToolListEntry>(ToolListEntry::kTool, "Pen"), -1);
	list.InsertEntry(std::make_unique<ToolListEntry>(ToolListEntry::kSpacer, ""), -1);
	list.InsertEntry(std::make_unique<ToolListEntry>(ToolListEntry::kButton, "Fill"), -1);
	list.InsertEntry(std::make_unique<ToolListEntry>(ToolListEntry::kColor, "1 2 3 4"), -1);
	list.InsertEntry(std::make_unique<ToolListEntry>(ToolListEntry::kGroup, "Bones"), -1);
	list.InsertEntry(std::make_unique<ToolListEntry>(ToolListEntry::kTool, "Bind"), -1);
	list.InsertEntry(std::make_unique<ToolListEntry>(ToolListEntry::kGroup, "Other"), -1);
	list.InsertEntry(std::make_unique<ToolListEntry>(ToolListEntry::kTool, "Stray"), -1);
	ASSERT_TRUE(list.Write());
	EXPECT_EQ(ToolListFileText(list.path.Buffer()),
	    "/* zelto_version 7 */\r\n/* keyboard shortcuts are now set in the application */\r\n"
	    "/* for format compatibility placeholders are retained below */\r\n"
	    "\r\ngroup Draw\r\ntool\tPen\t...\r\nspacer\r\nbutton\tFill\t...\r\n"
	    "\r\ngroup Bones\r\ntool\tBind\t...\r\n\r\n");
	ToolListFile back(list.path.Buffer());
	ASSERT_TRUE(back.Read());
	EXPECT_EQ(back.version, 7);
	EXPECT_EQ(ToolListWords(back), std::vector<std::string>({"1:Draw", "3:Pen", "2:spacer",
	                                    "4:Fill", "1:Bones", "3:Bind"}));
	// No temporary file is left beside the list.
	EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
	              std::filesystem::directory_iterator()),
	    1);
}

TEST(ToolListFileWrite, AFailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile)
{
	TempFolder folder;
	// A folder in the list's place: the new file cannot be renamed over it.
	const std::string target = folder.Folder("_tool_list.txt");
	folder.Write("_tool_list.txt/keep", "x");
	ToolListFile list(target.c_str());
	list.InsertEntry(std::make_unique<ToolListEntry>(ToolListEntry::kTool, "Pen"), 0);
	EXPECT_FALSE(list.Write());
	EXPECT_TRUE(std::filesystem::is_directory(target));
	EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
	              std::filesystem::directory_iterator()),
	    1);
	// A folder that does not exist.
	EXPECT_FALSE(list.Write(folder.File("missing/_tool_list.txt").c_str()));
}

TEST(ToolListFileWrite, AWriteIntoAReadOnlyFolderKeepsTheOldFile)
{
	if (geteuid() == 0)
		GTEST_SKIP() << "the superuser writes into read-only folders";
	TempFolder folder;
	const std::string tools = folder.Folder("Tool");
	const std::string path = folder.Write("Tool/_tool_list.txt", "/* zelto_version 1 */\ntool A\n");
	ASSERT_EQ(chmod(tools.c_str(), 0555), 0);
	ToolListFile list(path.c_str());
	ASSERT_TRUE(list.Read());
	list.InsertEntry(std::make_unique<ToolListEntry>(ToolListEntry::kTool, "B"), -1);
	EXPECT_FALSE(list.Write());
	(void)chmod(tools.c_str(), 0755);
	EXPECT_EQ(ToolListFileText(path), "/* zelto_version 1 */\ntool A\n");
}

// Holds for the superuser too: a name with no room for the temporary file's suffix.
TEST(ToolListFileWrite, AWriteWithoutItsTemporaryFileKeepsTheOldFile)
{
	TempFolder folder;
	const std::string name(250, 'l');
	const std::string path = folder.Write(name.c_str(), "/* zelto_version 1 */\ntool A\n");
	ToolListFile list(path.c_str());
	ASSERT_TRUE(list.Read());
	list.InsertEntry(std::make_unique<ToolListEntry>(ToolListEntry::kTool, "B"), -1);
	EXPECT_FALSE(list.Write());
	EXPECT_EQ(ToolListFileText(path), "/* zelto_version 1 */\ntool A\n");
	EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
	              std::filesystem::directory_iterator()),
	    1);
}

TEST(ToolListFileEdit, EntriesMoveSwapAndLeaveTheList)
{
	ToolListFile list(nullptr);
	for (const char* name : {"A", "B", "C"})
		list.InsertEntry(std::make_unique<ToolListEntry>(ToolListEntry::kTool, name), -1);
	list.MoveEntry(0, 2);
	EXPECT_EQ(ToolListWords(list), std::vector<std::string>({"3:B", "3:C", "3:A"}));
	list.SwapEntries(0, 1);
	list.SwapEntries(0, 9);
	EXPECT_EQ(ToolListWords(list), std::vector<std::string>({"3:C", "3:B", "3:A"}));
	const ToolListEntry probe(ToolListEntry::kTool, "A");
	EXPECT_EQ(list.FindEntry(&probe), 2);
	const ToolListEntry otherKind(ToolListEntry::kButton, "A");
	EXPECT_EQ(list.FindEntry(&otherKind), -1);
	EXPECT_EQ(list.FindEntry(nullptr), -1);
	std::unique_ptr<ToolListEntry> removed = list.RemoveEntry(1);
	ASSERT_NE(removed, nullptr);
	EXPECT_STREQ(removed->name.Buffer(), "B");
	EXPECT_EQ(list.RemoveEntry(5), nullptr);
	EXPECT_EQ(list.EntryAt(2), nullptr);
	EXPECT_EQ(list.CountEntries(), 2);
}

// A user list and a factory list in one folder.
struct ToolListMergeCase {
	const char* name;
	const char* user;
	const char* factory;
	std::vector<std::string> merged;
	int32_t version;
};

TEST(ToolListFileMerge, FactoryEntriesJoinNextToTheirNeighbours)
{
	const ToolListMergeCase cases[] = {
	    {"same version changes nothing", "/* zelto_version 3 */\ngroup A\ntool x\n",
	        "/* zelto_version 3 */\ngroup A\ntool x\ntool y\n", {"1:A", "3:x"}, 3},
	    {"a missing group goes before the user's next group",
	        "/* zelto_version 1 */\ngroup A\ntool a1\ngroup C\ntool c1\n",
	        "/* zelto_version 2 */\ngroup A\ntool a1\ngroup B\ngroup C\ntool c1\n",
	        {"1:A", "3:a1", "1:B", "1:C", "3:c1"}, 2},
	    {"a new tool follows the tool before it",
	        "/* zelto_version 1 */\ngroup A\ntool a1\ntool a3\n",
	        "/* zelto_version 2 */\ngroup A\ntool a1\ntool a2\ntool a3\n",
	        {"1:A", "3:a1", "3:a2", "3:a3"}, 2},
	    {"a group's first new tool goes right after the heading",
	        "/* zelto_version 1 */\ngroup A\ntool a1\ngroup B\ntool b1\n",
	        "/* zelto_version 2 */\ngroup A\ntool a1\ngroup B\ntool b0\ntool b1\n",
	        {"1:A", "3:a1", "1:B", "3:b0", "3:b1"}, 2},
	    {"withdrawn application tools go, the user's own stay",
	        "/* zelto_version 1 */\ngroup A\ntool vd_old\ntool VD_mine\ntool mine\n",
	        "/* zelto_version 2 */\ngroup A\n", {"1:A", "3:VD_mine", "3:mine"}, 2},
	};
	for (const ToolListMergeCase& c : cases) {
		TempFolder folder;
		const std::string factoryPath = folder.Write("factory.txt", c.factory);
		ToolListFile user(folder.Write("_tool_list.txt", c.user).c_str());
		ASSERT_TRUE(user.Read()) << c.name;
		ASSERT_TRUE(user.MergeFactoryList(factoryPath.c_str())) << c.name;
		EXPECT_EQ(ToolListWords(user), c.merged) << c.name;
		EXPECT_EQ(user.version, c.version) << c.name;
	}
}

TEST(ToolListFileMerge, AnUnreadableFactoryListChangesNothing)
{
	TempFolder folder;
	ToolListFile user(folder.Write("_tool_list.txt", "tool a\n").c_str());
	ASSERT_TRUE(user.Read());
	EXPECT_FALSE(user.MergeFactoryList(folder.File("missing.txt").c_str()));
	EXPECT_EQ(ToolListWords(user), std::vector<std::string>({"3:a"}));
}

} // namespace
