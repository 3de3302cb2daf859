// VD_Path's queries and changes on the disk, each in a scratch folder.
#include "vd_base/foundation/vd_path.h"

#include <ctime>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_pathlist.h"
#include "vd_platform/fs/scoped_environment.h"
#include "vd_platform/fs/scratch_folder.h"

namespace {

class PathFilesTest : public ::testing::Test {
protected:
	VD_Path P(const std::string& name) const { return VD_Path((fScratch / name).c_str()); }
	std::string S(const std::string& name) const { return fScratch / name; }
	void MakeFolder(const std::string& name) const { ASSERT_EQ(mkdir(S(name).c_str(), 0755), 0); }
	void SetModified(const std::string& name, time_t seconds) const
	{
		struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
		ASSERT_EQ(utimensat(AT_FDCWD, S(name).c_str(), times, 0), 0);
	}
	bool Exists(const std::string& name) const
	{
		struct stat info;
		return lstat(S(name).c_str(), &info) == 0;
	}
	std::vector<std::string> List(VD_PathList* list) const
	{
		std::unique_ptr<VD_PathList> owned(list);
		std::vector<std::string> names;
		for (int32_t i = 0; i < owned->Count(); i++)
			names.push_back(VD_Path(owned->StringAt(i)).FileName().Buffer());
		return names;
	}

	ScratchFolder fScratch;
};

using Names = std::vector<std::string>;

} // namespace

TEST_F(PathFilesTest, ExistenceAndKind)
{
	WriteTextFile(S("file"), "x");
	MakeFolder("folder");
	ASSERT_EQ(symlink(S("nowhere").c_str(), S("dangling").c_str()), 0);
	ASSERT_EQ(symlink(S("folder").c_str(), S("folderlink").c_str()), 0);

	bool isFolder = true;
	EXPECT_TRUE(P("file").Exists(&isFolder));
	EXPECT_FALSE(isFolder);
	EXPECT_TRUE(P("folder").Exists(&isFolder));
	EXPECT_TRUE(isFolder);
	EXPECT_TRUE(P("file").IsFile());
	EXPECT_FALSE(P("file").IsFolder());
	EXPECT_TRUE(P("folder").IsFolder());
	EXPECT_FALSE(P("folder").IsFile());
	EXPECT_TRUE(P("folderlink").IsFolder());

	// A dangling link still takes the name.
	EXPECT_TRUE(P("dangling").Exists());
	EXPECT_FALSE(P("dangling").IsFolder());

	isFolder = true;
	EXPECT_FALSE(P("missing").Exists(&isFolder));
	EXPECT_TRUE(isFolder);
	EXPECT_FALSE(VD_Path("").Exists());
}

TEST_F(PathFilesTest, SizesAndTimes)
{
	WriteTextFile(S("file"), "12345");
	MakeFolder("folder");
	ASSERT_EQ(mkfifo(S("fifo").c_str(), 0600), 0);
	EXPECT_EQ(P("file").FileSize(), 5);
	EXPECT_EQ(P("folder").FileSize(), 0);
	EXPECT_EQ(P("missing").FileSize(), 0);
	EXPECT_EQ(P("fifo").FileSize(), 0);

	SetModified("file", 1000000000);
	EXPECT_EQ(P("file").ModificationTime(), 1000000000u);
	EXPECT_NE(P("file").CreationTime(), 0u);
	EXPECT_EQ(P("missing").ModificationTime(), 0u);
	EXPECT_EQ(P("missing").CreationTime(), 0u);

	EXPECT_GE(P("file").SecondsSinceModified(), int64_t(time(nullptr)) - 1000000000 - 1);
	EXPECT_EQ(P("missing").SecondsSinceModified(), 0);
	EXPECT_EQ(P("folder").SecondsSinceModified(), 0);
	SetModified("file", 0);
	EXPECT_EQ(P("file").SecondsSinceModified(), 100000000);
}

TEST_F(PathFilesTest, WaitUntilUnchangedReturnsAtOnceForSettledFiles)
{
	WriteTextFile(S("old"), "x");
	SetModified("old", 1000000000);
	WriteTextFile(S("future"), "x");
	SetModified("future", time(nullptr) + 3600);

	EXPECT_EQ(P("old").WaitUntilUnchanged(), 1000000000u);
	EXPECT_EQ(P("future").WaitUntilUnchanged(), uint32_t(P("future").ModificationTime()));
	EXPECT_EQ(P("missing").WaitUntilUnchanged(), 0u);
}

// A clock that stands at one time, counting the seconds the wait would sleep.
uint32_t sSettleNow = 0;
int32_t sSettlePauses = 0;
const VD_Path::SettleClock kStillClock = {[] { return sSettleNow; }, [] { sSettlePauses++; }};

TEST_F(PathFilesTest, WaitUntilUnchangedSinceWaitsOnlyForAChangedFile)
{
	WriteTextFile(S("fresh"), "x");
	SetModified("fresh", 1000000000);
	sSettleNow = 1000000000;
	const struct {
		uint32_t known;
		int32_t pauses;
	} cases[] = {
		// Just written but as last seen: nothing to settle from.
		{1000000000u, 0},
		// Changed since, and the clock never moves on: every pass of the wait.
		{999999999u, 10},
		{0u, 10},
	};
	for (const auto& each : cases) {
		SCOPED_TRACE(each.known);
		sSettlePauses = 0;
		EXPECT_EQ(P("fresh").WaitUntilUnchangedSince(each.known, kStillClock), 1000000000u);
		EXPECT_EQ(sSettlePauses, each.pauses);
	}
	sSettlePauses = 0;
	EXPECT_EQ(P("missing").WaitUntilUnchangedSince(0, kStillClock), 0u);
	EXPECT_EQ(P("missing").WaitUntilUnchangedSince(1000000000u, kStillClock), 0u);
	EXPECT_EQ(sSettlePauses, 0);
}

TEST_F(PathFilesTest, Readable)
{
	WriteTextFile(S("file"), "x");
	MakeFolder("folder");
	EXPECT_TRUE(P("file").IsReadable());
	EXPECT_FALSE(P("folder").IsReadable());
	EXPECT_FALSE(P("missing").IsReadable());
	EXPECT_FALSE(VD_Path("/a").IsReadable());
	EXPECT_FALSE(VD_Path("relative/file").IsReadable());
}

TEST_F(PathFilesTest, Writable)
{
	WriteTextFile(S("file"), "keep");
	MakeFolder("folder");

	EXPECT_TRUE(P("new").IsWritable());
	EXPECT_FALSE(Exists("new"));
	EXPECT_TRUE(P("file").IsWritable());
	EXPECT_EQ(ReadTextFile(S("file")), "keep");
	EXPECT_TRUE(P("folder").IsWritable());
	EXPECT_EQ(rmdir(S("folder").c_str()), 0) << "the probe file was left behind";

	EXPECT_FALSE(P("nofolder/new").IsWritable());
	EXPECT_FALSE(VD_Path("ab").IsWritable());
	EXPECT_FALSE(VD_Path("relative/x").IsWritable());

	// Never inside the program's own folder, whatever the disk allows.
	VD_Path own = GetApplicationFolder();
	ASSERT_FALSE(own.IsEmpty());
	EXPECT_FALSE(own.IsWritable());
	own.Append("kovo-write-test");
	EXPECT_FALSE(own.IsWritable());
}

TEST_F(PathFilesTest, CanCreateNeverEmptiesAFile)
{
	WriteTextFile(S("file"), "precious");
	MakeFolder("folder");
	EXPECT_TRUE(P("file").CanCreate());
	EXPECT_EQ(ReadTextFile(S("file")), "precious");

	EXPECT_TRUE(P("new").CanCreate());
	EXPECT_TRUE(Exists("new"));
	EXPECT_FALSE(P("folder").CanCreate());
	EXPECT_FALSE(P("nofolder/new").CanCreate());
}

TEST_F(PathFilesTest, FileIndex)
{
	WriteTextFile(S("file"), "x");
	ASSERT_EQ(link(S("file").c_str(), S("hard").c_str()), 0);
	struct stat info;
	ASSERT_EQ(stat(S("file").c_str(), &info), 0);
	EXPECT_EQ(P("file").FileIndex(), uint32_t(info.st_ino));
	EXPECT_EQ(P("hard").FileIndex(), P("file").FileIndex());
	EXPECT_EQ(P("missing").FileIndex(), 0u);
}

TEST_F(PathFilesTest, CreateFolder)
{
	MakeFolder("existing");
	ASSERT_EQ(chmod(S("existing").c_str(), 0700), 0);
	EXPECT_TRUE(P("existing").CreateFolder(true, false));
	struct stat info;
	ASSERT_EQ(stat(S("existing").c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 0777, 0700u) << "the rights of an existing folder change";

	EXPECT_TRUE(P("one").CreateFolder(false, false));
	EXPECT_FALSE(P("a/b/c").CreateFolder(false, false));
	EXPECT_TRUE(P("a/b/c").CreateFolder(false, true));
	EXPECT_TRUE(P("a/b/c").IsFolder());

	WriteTextFile(S("file"), "");
	EXPECT_FALSE(P("file").CreateFolder(false, false));
	EXPECT_FALSE(P("file/sub").CreateFolder(false, true));
	EXPECT_FALSE(VD_Path("").CreateFolder(false, true));
}

TEST_F(PathFilesTest, FoldersOpenToEveryUserAreNotWorldWritable)
{
	mode_t old = umask(0);
	bool made = P("shared/Vardel/Kovo").CreateFolder(true, true);
	bool single = P("single").CreateFolder(true, false);
	umask(old);
	ASSERT_TRUE(made);
	ASSERT_TRUE(single);
	for (const char* name : {"shared", "shared/Vardel", "shared/Vardel/Kovo", "single"}) {
		struct stat info;
		ASSERT_EQ(stat(S(name).c_str(), &info), 0);
		EXPECT_EQ(info.st_mode & S_IWOTH, 0u) << name;
	}
}

TEST_F(PathFilesTest, CopyTo)
{
	WriteTextFile(S("a"), "new");
	WriteTextFile(S("b"), "older and longer");
	EXPECT_TRUE(P("a").CopyTo(P("a")));
	EXPECT_TRUE(P("a").CopyTo(P("b")));
	EXPECT_EQ(ReadTextFile(S("b")), "new");
	EXPECT_TRUE(P("a").CopyTo(P("c")));
	EXPECT_EQ(ReadTextFile(S("c")), "new");

	MakeFolder("folder");
	EXPECT_FALSE(P("missing").CopyTo(P("d")));
	EXPECT_FALSE(P("folder").CopyTo(P("d")));
	EXPECT_FALSE(P("a").CopyTo(P("nofolder/d")));
	EXPECT_FALSE(Exists("d"));
}

TEST_F(PathFilesTest, MoveToNeverReplaces)
{
	WriteTextFile(S("a"), "first");
	WriteTextFile(S("b"), "second");
	VD_Path a = P("a");
	EXPECT_TRUE(a.MoveTo(a));
	EXPECT_FALSE(a.MoveTo(P("b")));
	EXPECT_EQ(ReadTextFile(S("a")), "first");
	EXPECT_EQ(ReadTextFile(S("b")), "second");

	MakeFolder("folder");
	EXPECT_TRUE(a.MoveTo(P("folder/a")));
	EXPECT_STREQ(a.Buffer(), S("a").c_str());
	EXPECT_EQ(ReadTextFile(S("folder/a")), "first");
	EXPECT_TRUE(P("folder").MoveTo(P("moved")));
	EXPECT_EQ(ReadTextFile(S("moved/a")), "first");
	EXPECT_FALSE(P("missing").MoveTo(P("c")));
}

TEST_F(PathFilesTest, RenameOntoAnExistingFileFailsAndKeepsBoth)
{
	WriteTextFile(S("a.txt"), "first");
	WriteTextFile(S("b.txt"), "second");
	VD_Path path = P("a.txt");
	EXPECT_FALSE(path.Rename("b.txt"));
	EXPECT_STREQ(path.Buffer(), S("a.txt").c_str());
	EXPECT_EQ(ReadTextFile(S("a.txt")), "first");
	EXPECT_EQ(ReadTextFile(S("b.txt")), "second");

	EXPECT_TRUE(path.Rename("c.txt"));
	EXPECT_STREQ(path.Buffer(), S("c.txt").c_str());
	EXPECT_EQ(ReadTextFile(S("c.txt")), "first");
	EXPECT_FALSE(Exists("a.txt"));

	EXPECT_FALSE(path.Rename(nullptr));
	// The same name succeeds without touching the disk, even for a missing item.
	VD_Path missing = P("missing");
	EXPECT_TRUE(missing.Rename("missing"));
	EXPECT_FALSE(missing.Rename("other"));
	EXPECT_STREQ(missing.Buffer(), S("missing").c_str());
}

TEST_F(PathFilesTest, Delete)
{
	WriteTextFile(S("file"), "x");
	MakeFolder("folder");
	EXPECT_TRUE(P("file").Delete());
	EXPECT_FALSE(Exists("file"));
	EXPECT_TRUE(P("file").Delete());
	EXPECT_FALSE(P("nofolder/file").Delete());
	EXPECT_FALSE(P("folder").Delete());
	EXPECT_TRUE(Exists("folder"));
	EXPECT_FALSE(VD_Path("").Delete());
}

TEST_F(PathFilesTest, DeleteFolder)
{
	ASSERT_TRUE(P("tree/sub").CreateFolder(false, true));
	WriteTextFile(S("tree/sub/file"), "x");
	MakeFolder("empty");

	EXPECT_FALSE(P("tree").DeleteFolder(true));
	EXPECT_TRUE(Exists("tree/sub/file"));
	EXPECT_TRUE(P("empty").DeleteFolder(true));
	EXPECT_FALSE(Exists("empty"));
	EXPECT_TRUE(P("tree").DeleteFolder(false));
	EXPECT_FALSE(Exists("tree"));
	EXPECT_FALSE(VD_Path("").DeleteFolder(false));
	EXPECT_FALSE(P("missing").DeleteFolder(false));
}

TEST_F(PathFilesTest, MoveToRecycleBin)
{
	ScopedEnvironment data("XDG_DATA_HOME", S("data").c_str());
	WriteTextFile(S("doc.kovo"), "doc");
	MakeFolder("folder");
	EXPECT_TRUE(P("doc.kovo").MoveToRecycleBin());
	EXPECT_TRUE(P("folder").MoveToRecycleBin());
	EXPECT_FALSE(Exists("doc.kovo"));
	EXPECT_EQ(ReadTextFile(S("data/Trash/files/doc.kovo")), "doc");
	EXPECT_TRUE(Exists("data/Trash/files/folder"));
	EXPECT_TRUE(Exists("data/Trash/info/doc.kovo.trashinfo"));
	EXPECT_FALSE(P("missing").MoveToRecycleBin());
	EXPECT_FALSE(VD_Path("").MoveToRecycleBin());
}

TEST_F(PathFilesTest, MakeUnique)
{
	EXPECT_STREQ(P("a.png").MakeUnique("_").Buffer(), S("a.png").c_str());
	WriteTextFile(S("a.png"), "");
	WriteTextFile(S("a_1.png"), "");
	EXPECT_STREQ(P("a.png").MakeUnique("_").Buffer(), S("a_2.png").c_str());
	EXPECT_STREQ(P("a.png").MakeUnique(" ").Buffer(), S("a 1.png").c_str());
	MakeFolder("f");
	EXPECT_STREQ(P("f").MakeUnique("_").Buffer(), S("f_1").c_str());
}

TEST_F(PathFilesTest, FindSequenceFiles)
{
	for (const char* name : {"shot_0098.png", "shot_0099.png", "shot_0100.png", "shot_0102.png",
	         "img_99.png", "img_100.png", "single_7.png", "frame1", "frame2"})
		WriteTextFile(S(name), "");
	EXPECT_EQ(List(P("shot_0098.png").FindSequenceFiles()),
	    (Names {"shot_0098.png", "shot_0099.png", "shot_0100.png"}));
	EXPECT_EQ(List(P("img_99.png").FindSequenceFiles()), (Names {"img_99.png", "img_100.png"}));
	EXPECT_EQ(List(P("single_7.png").FindSequenceFiles()), (Names {"single_7.png"}));
	EXPECT_EQ(List(P("frame1").FindSequenceFiles()), (Names {"frame1", "frame2"}));
	EXPECT_TRUE(List(P("nodigits.png").FindSequenceFiles()).empty());
	EXPECT_TRUE(List(P("missing_1.png").FindSequenceFiles()).empty());

	// A folder in the sequence ends it.
	WriteTextFile(S("seq_1.png"), "");
	MakeFolder("seq_2.png");
	EXPECT_EQ(List(P("seq_1.png").FindSequenceFiles()), (Names {"seq_1.png"}));
}

TEST_F(PathFilesTest, FindSequenceFilesKeepsTheExtensionAsWritten)
{
	for (const char* name : {"Shot_01.PNG", "Shot_02.PNG", "Shot_03.png"})
		WriteTextFile(S(name), "");
	EXPECT_EQ(List(P("Shot_01.PNG").FindSequenceFiles()), (Names {"Shot_01.PNG", "Shot_02.PNG"}));
	EXPECT_EQ(List(P("Shot_03.png").FindSequenceFiles()), (Names {"Shot_03.png"}));
}

TEST(TempFiles, PrivateFolderAndConsecutiveNames)
{
	VD_Path first = MakeTempFilePath();
	VD_Path second = MakeTempFilePath();
	ASSERT_FALSE(first.IsEmpty());
	ASSERT_FALSE(second.IsEmpty());
	VD_Path folder = first.ParentFolder();
	EXPECT_TRUE(folder.Equals(second.ParentFolder()));

	// Consecutive numbers of one process-wide counter.
	std::string a = first.FileName().Buffer();
	std::string b = second.FileName().Buffer();
	ASSERT_EQ(a.rfind("vd_temp_", 0), 0u);
	ASSERT_EQ(b.rfind("vd_temp_", 0), 0u);
	EXPECT_EQ(std::stoul(b.substr(8)), std::stoul(a.substr(8)) + 1);

	// The folder is the user's alone; the names exist as empty files of the user's.
	struct stat info;
	ASSERT_EQ(lstat(folder.Buffer(), &info), 0);
	EXPECT_TRUE(S_ISDIR(info.st_mode));
	EXPECT_EQ(info.st_mode & 0777, 0700u);
	ASSERT_EQ(lstat(first.Buffer(), &info), 0);
	EXPECT_TRUE(S_ISREG(info.st_mode));
	EXPECT_EQ(info.st_size, 0);
	EXPECT_EQ(info.st_mode & 0077, 0u);

	EXPECT_TRUE(GetTempFolder().Equals(folder));
	first.Delete();
	second.Delete();
}

TEST(TempFiles, APlantedNameIsSkippedNotFollowed)
{
	ScratchFolder outside;
	VD_Path before = MakeTempFilePath();
	ASSERT_FALSE(before.IsEmpty());
	unsigned number = unsigned(std::stoul(before.FileName().Buffer() + 8));
	VD_Path planted = before.ParentFolder();
	planted.Append(VD_String("vd_temp_%u", number + 1));
	ASSERT_EQ(symlink((outside / "target").c_str(), planted.Buffer()), 0);

	VD_Path next = MakeTempFilePath();
	EXPECT_FALSE(next.Equals(planted));
	EXPECT_NE(access((outside / "target").c_str(), F_OK), 0);
	before.Delete();
	next.Delete();
	planted.Delete();
}

TEST(TempFiles, ThreadsNeverShareAName)
{
	constexpr int kThreads = 8;
	constexpr int kNames = 40;
	std::mutex lock;
	std::set<std::string> names;
	std::vector<std::thread> threads;
	for (int t = 0; t < kThreads; t++) {
		threads.emplace_back([&] {
			for (int i = 0; i < kNames; i++) {
				VD_Path path = MakeTempFilePath();
				std::lock_guard<std::mutex> guard(lock);
				names.insert(path.Buffer());
			}
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	EXPECT_EQ(names.size(), size_t(kThreads * kNames));
	for (const std::string& name : names)
		unlink(name.c_str());
}

TEST(ProgramFolders, ApplicationAndDesktop)
{
	VD_Path program = GetApplicationPath();
	EXPECT_FALSE(program.IsRelative());
	EXPECT_TRUE(program.IsFile());
	EXPECT_STREQ(program.FileName().Buffer(), "vd_base_foundation_tests");
	EXPECT_TRUE(GetApplicationFolder().Equals(program.ParentFolder()));

	ScratchFolder home;
	ScopedEnvironment homeVariable("HOME", home.Path().c_str());
	ScopedEnvironment config("XDG_CONFIG_HOME", (home / "config").c_str());
	EXPECT_STREQ(GetDesktopFolder().Buffer(), home.Path().c_str());
}
