#include "vd_platform/fs/vdp_trash.h"

#include <regex>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "vd_platform/fs/scoped_environment.h"
#include "vd_platform/fs/scratch_folder.h"

namespace {

bool PathExists(const std::string& path)
{
	struct stat info;
	return lstat(path.c_str(), &info) == 0;
}

// A user trash under a scratch XDG data folder, items in another scratch folder of the same
// file system.
class TrashTest : public ::testing::Test {
protected:
	TrashTest()
	    : fData("XDG_DATA_HOME", (fHome / "data").c_str())
	{
	}

	std::string Item(const std::string& name) const { return fItems / name; }
	std::string Trash(const std::string& rest) const { return fHome / ("data/Trash/" + rest); }

	// The record's lines, with the date checked and cut off.
	std::string InfoWithoutDate(const std::string& name) const
	{
		std::string info = ReadTextFile(Trash("info/" + name + ".trashinfo"));
		std::smatch match;
		static const std::regex kDate("DeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n$");
		EXPECT_TRUE(std::regex_search(info, match, kDate)) << info;
		return info.substr(0, info.size() - match.length());
	}

	ScratchFolder fHome;
	ScratchFolder fItems;
	ScopedEnvironment fData;
};

} // namespace

TEST_F(TrashTest, MovesAFileAndRecordsWhereItCameFrom)
{
	WriteTextFile(Item("a.txt"), "content");
	ASSERT_TRUE(vdp::MoveToTrash(Item("a.txt").c_str()));
	EXPECT_FALSE(PathExists(Item("a.txt")));
	EXPECT_EQ(ReadTextFile(Trash("files/a.txt")), "content");
	EXPECT_EQ(InfoWithoutDate("a.txt"), "[Trash Info]\nPath=" + Item("a.txt") + "\n");

	struct stat info;
	ASSERT_EQ(stat(Trash("").c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(TrashTest, SameNamesGetNumbered)
{
	for (int i = 0; i < 3; i++) {
		WriteTextFile(Item("a.txt"), std::to_string(i));
		ASSERT_TRUE(vdp::MoveToTrash(Item("a.txt").c_str())) << i;
	}
	WriteTextFile(Item("plain"), "p");
	ASSERT_TRUE(vdp::MoveToTrash(Item("plain").c_str()));
	WriteTextFile(Item("plain"), "q");
	ASSERT_TRUE(vdp::MoveToTrash(Item("plain").c_str()));

	EXPECT_EQ(ReadTextFile(Trash("files/a.txt")), "0");
	EXPECT_EQ(ReadTextFile(Trash("files/a.2.txt")), "1");
	EXPECT_EQ(ReadTextFile(Trash("files/a.3.txt")), "2");
	EXPECT_EQ(ReadTextFile(Trash("files/plain.2")), "q");
	EXPECT_EQ(InfoWithoutDate("a.3.txt"), "[Trash Info]\nPath=" + Item("a.txt") + "\n");
}

TEST_F(TrashTest, FoldersLinksAndOddNames)
{
	ASSERT_EQ(mkdir(Item("folder").c_str(), 0755), 0);
	WriteTextFile(Item("folder/inner"), "in");
	ASSERT_TRUE(vdp::MoveToTrash(Item("folder").c_str()));
	EXPECT_EQ(ReadTextFile(Trash("files/folder/inner")), "in");

	WriteTextFile(Item("target"), "stays");
	ASSERT_EQ(symlink(Item("target").c_str(), Item("link").c_str()), 0);
	ASSERT_TRUE(vdp::MoveToTrash(Item("link").c_str()));
	EXPECT_EQ(ReadTextFile(Item("target")), "stays");
	struct stat info;
	ASSERT_EQ(lstat(Trash("files/link").c_str(), &info), 0);
	EXPECT_TRUE(S_ISLNK(info.st_mode));

	WriteTextFile(Item("100% sure #1.txt"), "x");
	ASSERT_TRUE(vdp::MoveToTrash(Item("100% sure #1.txt").c_str()));
	EXPECT_EQ(InfoWithoutDate("100% sure #1.txt"),
	    "[Trash Info]\nPath=" + fItems.Path() + "/100%25%20sure%20%231.txt\n");
}

TEST_F(TrashTest, RelativePathsAreRecordedAbsolute)
{
	WriteTextFile(Item("rel.txt"), "r");
	char old[4096];
	ASSERT_NE(getcwd(old, sizeof(old)), nullptr);
	ASSERT_EQ(chdir(fItems.Path().c_str()), 0);
	bool trashed = vdp::MoveToTrash("./sub/../rel.txt");
	ASSERT_EQ(chdir(old), 0);
	ASSERT_TRUE(trashed);
	EXPECT_EQ(InfoWithoutDate("rel.txt"), "[Trash Info]\nPath=" + Item("rel.txt") + "\n");
}

TEST_F(TrashTest, MissingItemsAreRefused)
{
	EXPECT_FALSE(vdp::MoveToTrash(Item("missing").c_str()));
	EXPECT_FALSE(vdp::MoveToTrash(""));
	EXPECT_FALSE(vdp::MoveToTrash(nullptr));
	EXPECT_FALSE(vdp::MoveToTrash("/"));
	EXPECT_FALSE(PathExists(Trash("info/missing.trashinfo")));
}

TEST_F(TrashTest, AnotherFileSystemUsesItsOwnTrash)
{
	std::string top = "/dev/shm";
	struct stat here, there;
	ASSERT_EQ(stat(fHome.Path().c_str(), &here), 0);
	if (stat(top.c_str(), &there) != 0 || there.st_dev == here.st_dev
	    || access(top.c_str(), W_OK) != 0)
		GTEST_SKIP() << "no second writable file system";
	std::string trash = top + "/.Trash-" + std::to_string(getuid());
	bool trashExisted = PathExists(trash);
	std::string name = "kovo-trash-test-" + std::to_string(getpid());
	WriteTextFile(top + "/" + name, "elsewhere");

	bool trashed = vdp::MoveToTrash((top + "/" + name).c_str());
	std::string moved = ReadTextFile(trash + "/files/" + name);
	std::string record = ReadTextFile(trash + "/info/" + name + ".trashinfo");
	unlink((trash + "/files/" + name).c_str());
	unlink((trash + "/info/" + name + ".trashinfo").c_str());
	unlink((top + "/" + name).c_str());
	if (!trashExisted)
		(void)vdp::RemoveTree(trash.c_str());

	ASSERT_TRUE(trashed);
	EXPECT_EQ(moved, "elsewhere");
	EXPECT_EQ(record.rfind("[Trash Info]\nPath=" + top + "/" + name + "\n", 0), 0u) << record;
	EXPECT_FALSE(PathExists(Trash("")));
}
