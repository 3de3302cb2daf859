#include "vd_platform/fs/vdp_files.h"

#include <chrono>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/child_wait.h"
#include "vd_platform/fs/scratch_folder.h"
#include "vd_platform/fs/vdp_savesinprogress.h"

namespace {

bool Exists(const std::string& path)
{
	struct stat info;
	return lstat(path.c_str(), &info) == 0;
}

mode_t ModeOf(const std::string& path)
{
	struct stat info;
	return lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

// Sets the process umask for one test.
class ScopedUmask {
public:
	explicit ScopedUmask(mode_t mask)
	    : fOld(umask(mask))
	{
	}
	~ScopedUmask() { umask(fOld); }

private:
	mode_t fOld;
};

class FilesTest : public ::testing::Test {
protected:
	std::string P(const std::string& name) const { return fScratch / name; }
	ScratchFolder fScratch;
};

} // namespace

TEST_F(FilesTest, MoveOntoAnExistingFileFailsAndKeepsBoth)
{
	WriteTextFile(P("a"), "first");
	WriteTextFile(P("b"), "second");
	EXPECT_EQ(vdp::MoveNoReplace(P("a").c_str(), P("b").c_str()), vdp::kMoveDestinationExists);
	EXPECT_EQ(ReadTextFile(P("a")), "first");
	EXPECT_EQ(ReadTextFile(P("b")), "second");

	// An existing folder, even an empty one, is not replaced either.
	ASSERT_EQ(mkdir(P("folder").c_str(), 0755), 0);
	ASSERT_EQ(mkdir(P("empty").c_str(), 0755), 0);
	EXPECT_EQ(
	    vdp::MoveNoReplace(P("folder").c_str(), P("empty").c_str()), vdp::kMoveDestinationExists);
	EXPECT_EQ(vdp::MoveNoReplace(P("a").c_str(), P("empty").c_str()), vdp::kMoveDestinationExists);
	EXPECT_EQ(ReadTextFile(P("a")), "first");
}

TEST_F(FilesTest, MoveReportsWhatIsMissing)
{
	WriteTextFile(P("a"), "x");
	EXPECT_EQ(vdp::MoveNoReplace(P("missing").c_str(), P("b").c_str()), vdp::kMoveSourceMissing);
	EXPECT_EQ(vdp::MoveNoReplace(P("a").c_str(), P("nofolder/b").c_str()), vdp::kMoveFolderMissing);
	EXPECT_EQ(vdp::MoveNoReplace(P("a").c_str(), P("a/b").c_str()), vdp::kMoveFolderMissing);
	EXPECT_EQ(vdp::MoveNoReplace(nullptr, P("b").c_str()), vdp::kMoveFailed);
	EXPECT_EQ(ReadTextFile(P("a")), "x");
}

TEST_F(FilesTest, MovesFilesFoldersAndLinks)
{
	WriteTextFile(P("a"), "data");
	ASSERT_EQ(mkdir(P("folder").c_str(), 0755), 0);
	WriteTextFile(P("folder/inner"), "in");
	ASSERT_EQ(symlink(P("folder").c_str(), P("link").c_str()), 0);

	EXPECT_EQ(vdp::MoveNoReplace(P("a").c_str(), P("folder/a2").c_str()), vdp::kMoveDone);
	EXPECT_EQ(ReadTextFile(P("folder/a2")), "data");
	EXPECT_FALSE(Exists(P("a")));

	EXPECT_EQ(vdp::MoveNoReplace(P("folder").c_str(), P("renamed").c_str()), vdp::kMoveDone);
	EXPECT_EQ(ReadTextFile(P("renamed/inner")), "in");

	// The link moves itself; what it pointed at stays where it was.
	EXPECT_EQ(vdp::MoveNoReplace(P("link").c_str(), P("link2").c_str()), vdp::kMoveDone);
	EXPECT_TRUE(S_ISLNK(ModeOf(P("link2"))));
	EXPECT_TRUE(S_ISDIR(ModeOf(P("renamed"))));
}

TEST_F(FilesTest, MovesAFileToAnotherFileSystem)
{
	struct stat here, there;
	ASSERT_EQ(stat(fScratch.Path().c_str(), &here), 0);
	std::string shm = "/dev/shm";
	if (stat(shm.c_str(), &there) != 0 || there.st_dev == here.st_dev
	    || access(shm.c_str(), W_OK) != 0)
		GTEST_SKIP() << "no second writable file system";
	std::string target = shm + "/kovo-move-test-" + std::to_string(getpid());
	WriteTextFile(P("a"), "across");
	chmod(P("a").c_str(), 0640);
	WriteTextFile(target + "-taken", "taken");

	EXPECT_EQ(vdp::MoveNoReplace(P("a").c_str(), (target + "-taken").c_str()),
	    vdp::kMoveDestinationExists);
	EXPECT_EQ(ReadTextFile(P("a")), "across");
	EXPECT_EQ(vdp::MoveNoReplace(P("a").c_str(), target.c_str()), vdp::kMoveDone);
	EXPECT_EQ(ReadTextFile(target), "across");
	EXPECT_EQ(ModeOf(target) & 0777, 0640u);
	EXPECT_FALSE(Exists(P("a")));
	unlink(target.c_str());
	unlink((target + "-taken").c_str());
}

TEST_F(FilesTest, CopyReplacesTheDestinationAndKeepsAttributes)
{
	WriteTextFile(P("a"), "short");
	WriteTextFile(P("b"), "a much longer old content");
	ASSERT_EQ(chmod(P("a").c_str(), 0604), 0);
	struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
	ASSERT_EQ(utimensat(AT_FDCWD, P("a").c_str(), times, 0), 0);

	EXPECT_TRUE(vdp::CopyFileReplacing(P("a").c_str(), P("b").c_str()));
	EXPECT_EQ(ReadTextFile(P("b")), "short");
	EXPECT_EQ(ModeOf(P("b")) & 0777, 0604u);
	struct stat info;
	ASSERT_EQ(stat(P("b").c_str(), &info), 0);
	EXPECT_EQ(info.st_mtim.tv_sec, 1000000000);

	EXPECT_TRUE(vdp::CopyFileReplacing(P("a").c_str(), P("new").c_str()));
	EXPECT_EQ(ReadTextFile(P("new")), "short");
}

TEST_F(FilesTest, CopyOntoTheSameFileUnderAnotherNameIsRefused)
{
	WriteTextFile(P("a"), "precious");
	ASSERT_EQ(mkdir(P("sub").c_str(), 0755), 0);
	ASSERT_EQ(link(P("a").c_str(), P("hard").c_str()), 0);
	ASSERT_EQ(symlink(P("a").c_str(), P("soft").c_str()), 0);

	EXPECT_FALSE(vdp::CopyFileReplacing(P("a").c_str(), P("hard").c_str()));
	EXPECT_FALSE(vdp::CopyFileReplacing(P("a").c_str(), P("soft").c_str()));
	EXPECT_FALSE(vdp::CopyFileReplacing(P("a").c_str(), P("sub/../a").c_str()));
	EXPECT_EQ(ReadTextFile(P("a")), "precious");
}

TEST_F(FilesTest, CopyNeedsARegularSourceAndDestination)
{
	ASSERT_EQ(mkdir(P("folder").c_str(), 0755), 0);
	WriteTextFile(P("a"), "x");
	ASSERT_EQ(mkfifo(P("fifo").c_str(), 0600), 0);
	EXPECT_FALSE(vdp::CopyFileReplacing(P("folder").c_str(), P("b").c_str()));
	EXPECT_FALSE(vdp::CopyFileReplacing(P("missing").c_str(), P("b").c_str()));
	EXPECT_FALSE(vdp::CopyFileReplacing(P("a").c_str(), P("folder").c_str()));
	EXPECT_FALSE(vdp::CopyFileReplacing(P("fifo").c_str(), P("b").c_str()));
	EXPECT_FALSE(vdp::CopyFileReplacing(P("a").c_str(), P("fifo").c_str()));
	EXPECT_FALSE(Exists(P("b")));
}

TEST_F(FilesTest, ExclusiveCreation)
{
	EXPECT_TRUE(vdp::CreateFileExclusive(P("new").c_str()));
	EXPECT_EQ(ModeOf(P("new")) & 0777, 0600u);
	EXPECT_FALSE(vdp::CreateFileExclusive(P("new").c_str()));

	// A planted link is never followed, dangling or not.
	ASSERT_EQ(symlink(P("target").c_str(), P("planted").c_str()), 0);
	EXPECT_FALSE(vdp::CreateFileExclusive(P("planted").c_str()));
	EXPECT_FALSE(Exists(P("target")));
	EXPECT_FALSE(vdp::CreateFileExclusive(""));
}

// Save temporaries: a new file of its own beside the target every time, so two saves of one
// file (two instances) never write into the same temporary.
TEST_F(FilesTest, SaveTemporariesAreNewFilesBesideTheTarget)
{
	ScopedUmask mask(022);
	const std::string target = P("settings.json");
	std::string first;
	std::string second;
	const int a = vdp::CreateSaveTemporary(target.c_str(), first);
	const int b = vdp::CreateSaveTemporary(target.c_str(), second);
	ASSERT_NE(a, -1);
	ASSERT_NE(b, -1);
	EXPECT_NE(first, second);
	for (const std::string& made : {first, second}) {
		EXPECT_EQ(made.rfind(target + ".", 0), 0u) << made;
		EXPECT_EQ(made.substr(made.size() - 5), ".temp");
		EXPECT_EQ(ModeOf(made) & 0777, 0644u);
		// Its name says which file's save it was.
		const std::string name = made.substr(made.rfind('/') + 1);
		EXPECT_EQ(vdp::SaveTemporaryTarget(name), "settings.json") << name;
	}
	// Names of other shapes are no save's.
	for (const char* other : {"settings.json", "settings.json.temp", ".0123456789ab.temp",
	         "settings.json.0123456789a.temp", "settings.json.0123456789abc.temp",
	         "settings.json.0123456789AB.temp", "settings.json.0123456789ab.tmp",
	         "settings.json_0123456789ab.temp"})
		EXPECT_EQ(vdp::SaveTemporaryTarget(other), "") << other;
	// Open for writing and reading back.
	ASSERT_EQ(write(a, "xy", 2), 2);
	char back[2] = {};
	ASSERT_EQ(pread(a, back, 2, 0), 2);
	EXPECT_EQ(back[1], 'y');
	close(a);
	close(b);
	EXPECT_FALSE(Exists(target));

	std::string none = "unchanged";
	EXPECT_EQ(vdp::CreateSaveTemporary(P("missing/settings.json").c_str(), none), -1);
	EXPECT_TRUE(none.empty());
	EXPECT_EQ(vdp::CreateSaveTemporary("", none), -1);
}

// What a save cut short left is removed only when no live save holds it: a save in progress in
// another process keeps its temporary file for as long as it lasts, even after its writer
// closed the descriptor and renamed the file, as the package writer does; outside a save, the
// file is held while its descriptor is open.
TEST_F(FilesTest, OnlyTemporariesNoLiveSaveHoldsAreRemoved)
{
	const std::string target = P("scene.kovo");
	const std::string held = target + ".renamed";
	int toChild[2];
	int fromChild[2];
	ASSERT_EQ(pipe(toChild), 0);
	ASSERT_EQ(pipe(fromChild), 0);
	const pid_t child = fork();
	ASSERT_NE(child, -1);
	if (child == 0) {
		close(toChild[1]);
		close(fromChild[0]);
		int result = 1;
		{
			const vdp::SaveInProgress saving;
			std::string temporary;
			const int fd = vdp::CreateSaveTemporary(target.c_str(), temporary);
			char go = 0;
			if (fd != -1 && close(fd) == 0 && rename(temporary.c_str(), held.c_str()) == 0
			    && write(fromChild[1], "r", 1) == 1 && read(toChild[0], &go, 1) == 1)
				result = 0;
		}
		_exit(result);
	}
	close(toChild[0]);
	close(fromChild[1]);
	// The child's end closes the pipe: the read does not wait for ever.
	char ready = 0;
	ASSERT_EQ(read(fromChild[0], &ready, 1), 1);
	close(fromChild[0]);
	EXPECT_FALSE(vdp::RemoveUnheldSaveTemporary(held.c_str()));
	EXPECT_TRUE(Exists(held));

	std::string own;
	const int fd = vdp::CreateSaveTemporary(target.c_str(), own);
	ASSERT_NE(fd, -1);
	EXPECT_FALSE(vdp::RemoveUnheldSaveTemporary(own.c_str()));
	close(fd);
	EXPECT_TRUE(vdp::RemoveUnheldSaveTemporary(own.c_str()));
	EXPECT_FALSE(Exists(own));

	// The save ends.
	ASSERT_EQ(write(toChild[1], "g", 1), 1);
	close(toChild[1]);
	int status = 0;
	rusage usage {};
	ASSERT_TRUE(WaitForChildUntil(
	    child, std::chrono::steady_clock::now() + std::chrono::minutes(1), status, usage));
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
	EXPECT_TRUE(vdp::RemoveUnheldSaveTemporary(held.c_str()));
	EXPECT_FALSE(Exists(held));

	// Never a folder, a link or what the link names.
	const std::string folder = P("folder.temp");
	ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
	const std::string named = P("named");
	ASSERT_TRUE(vdp::CreateFileExclusive(named.c_str()));
	const std::string link = P("link.temp");
	ASSERT_EQ(symlink(named.c_str(), link.c_str()), 0);
	EXPECT_FALSE(vdp::RemoveUnheldSaveTemporary(folder.c_str()));
	EXPECT_FALSE(vdp::RemoveUnheldSaveTemporary(link.c_str()));
	EXPECT_TRUE(Exists(folder));
	EXPECT_TRUE(Exists(link));
	EXPECT_TRUE(Exists(named));
}

TEST_F(FilesTest, FoldersAreNeverWorldWritable)
{
	ScopedUmask open(0);
	ASSERT_TRUE(vdp::MakeFolder(P("one").c_str()));
	ASSERT_TRUE(vdp::MakeFolderWithParents(P("a/b/c").c_str()));
	for (const char* name : {"one", "a", "a/b", "a/b/c"}) {
		mode_t mode = ModeOf(P(name));
		EXPECT_TRUE(S_ISDIR(mode)) << name;
		EXPECT_EQ(mode & S_IWOTH, 0u) << name;
	}
}

TEST_F(FilesTest, FolderCreation)
{
	EXPECT_FALSE(vdp::MakeFolder(P("x/y").c_str()));
	EXPECT_TRUE(vdp::MakeFolder(P("x").c_str()));
	EXPECT_FALSE(vdp::MakeFolder(P("x").c_str()));

	EXPECT_TRUE(vdp::MakeFolderWithParents(P("x/y/z/").c_str()));
	EXPECT_TRUE(S_ISDIR(ModeOf(P("x/y/z"))));
	EXPECT_TRUE(vdp::MakeFolderWithParents(P("x/y").c_str()));

	WriteTextFile(P("file"), "");
	EXPECT_FALSE(vdp::MakeFolderWithParents(P("file/sub").c_str()));
	EXPECT_FALSE(vdp::MakeFolderWithParents(P("file").c_str()));
	EXPECT_FALSE(vdp::MakeFolder(""));
}

TEST_F(FilesTest, RemoveTreeNeverFollowsLinks)
{
	ScratchFolder outside;
	WriteTextFile(outside / "keep", "keep");
	ASSERT_TRUE(vdp::MakeFolderWithParents(P("tree/a/b").c_str()));
	WriteTextFile(P("tree/a/b/file"), "x");
	WriteTextFile(P("tree/.hidden"), "x");
	ASSERT_EQ(symlink(outside.Path().c_str(), P("tree/a/link").c_str()), 0);

	EXPECT_TRUE(vdp::RemoveTree(P("tree").c_str()));
	EXPECT_FALSE(Exists(P("tree")));
	EXPECT_EQ(ReadTextFile(outside / "keep"), "keep");

	// A link given itself is removed, not what it points to.
	ASSERT_EQ(symlink(outside.Path().c_str(), P("link").c_str()), 0);
	EXPECT_TRUE(vdp::RemoveTree(P("link").c_str()));
	EXPECT_EQ(ReadTextFile(outside / "keep"), "keep");

	WriteTextFile(P("file"), "x");
	EXPECT_TRUE(vdp::RemoveTree(P("file").c_str()));
	EXPECT_FALSE(vdp::RemoveTree(P("missing").c_str()));
	EXPECT_FALSE(vdp::RemoveTree(""));
}
