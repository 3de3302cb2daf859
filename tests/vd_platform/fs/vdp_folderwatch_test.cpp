#include "vd_platform/fs/vdp_folderwatch.h"

#include <sys/stat.h>

#include <cstdio>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "vd_platform/fs/scratch_folder.h"

namespace {

struct Change {
	void* context;
	std::string name;
	std::thread::id thread;
};

class FolderWatchTest : public ::testing::Test {
protected:
	FolderWatchTest()
	    : watch([this](void* context, const char* name) {
		    std::lock_guard lock(changesLock);
		    changes.push_back({context, name, std::this_thread::get_id()});
	    })
	{
	}

	void SetUp() override { ASSERT_TRUE(watch.Start()); }

	// Runs AddFolder on the watch thread and answers its handle.
	int32_t Add(const std::string& path, void* context)
	{
		std::promise<int32_t> handle;
		EXPECT_TRUE(watch.Queue([&] { handle.set_value(watch.AddFolder(path.c_str(), context)); }));
		return handle.get_future().get();
	}

	void Remove(int32_t handle, void* context)
	{
		std::promise<void> done;
		EXPECT_TRUE(watch.Queue([&] {
			watch.RemoveFolder(handle, context);
			done.set_value();
		}));
		done.get_future().wait();
	}

	std::vector<Change> Changes()
	{
		watch.Flush();
		std::lock_guard lock(changesLock);
		return std::exchange(changes, {});
	}

	ScratchFolder folder;
	std::mutex changesLock;
	std::vector<Change> changes;
	vdp::FolderWatch watch;
	int first = 1;
	int second = 2;
};

TEST_F(FolderWatchTest, WritesRenamesAndTouchesAreReportedOnTheWatchThread)
{
	ASSERT_GE(Add(folder.Path(), &first), 0);
	WriteTextFile(folder / "a.txt", "one");
	std::vector<Change> seen = Changes();
	ASSERT_FALSE(seen.empty());
	EXPECT_EQ(seen.back().context, &first);
	EXPECT_EQ(seen.back().name, "a.txt");
	EXPECT_NE(seen.back().thread, std::this_thread::get_id());

	WriteTextFile(folder / "b.tmp", "two");
	(void)Changes();
	ASSERT_EQ(std::rename((folder / "b.tmp").c_str(), (folder / "a.txt").c_str()), 0);
	seen = Changes();
	ASSERT_EQ(seen.size(), 1u);
	EXPECT_EQ(seen[0].name, "a.txt");

	ASSERT_EQ(chmod((folder / "a.txt").c_str(), 0600), 0);
	EXPECT_EQ(Changes().size(), 1u);
}

TEST_F(FolderWatchTest, SubFoldersAreNotWatched)
{
	ASSERT_EQ(mkdir((folder / "sub").c_str(), 0700), 0);
	ASSERT_GE(Add(folder.Path(), &first), 0);
	WriteTextFile(folder / "sub/inner.txt", "x");
	EXPECT_TRUE(Changes().empty());
}

TEST_F(FolderWatchTest, SeveralContextsAndRemoval)
{
	const int32_t a = Add(folder.Path(), &first);
	const int32_t b = Add(folder.Path(), &second);
	ASSERT_GE(a, 0);
	ASSERT_EQ(a, b);
	WriteTextFile(folder / "f", "x");
	std::vector<Change> seen = Changes();
	ASSERT_EQ(seen.size(), 2u);
	EXPECT_EQ(seen[0].context, &first);
	EXPECT_EQ(seen[1].context, &second);

	Remove(a, &first);
	WriteTextFile(folder / "f", "y");
	seen = Changes();
	ASSERT_EQ(seen.size(), 1u);
	EXPECT_EQ(seen[0].context, &second);

	Remove(b, &second);
	WriteTextFile(folder / "f", "z");
	EXPECT_TRUE(Changes().empty());
}

TEST_F(FolderWatchTest, MissingFoldersAndFilesCannotBeWatched)
{
	EXPECT_EQ(Add(folder / "missing", &first), -1);
	WriteTextFile(folder / "file", "x");
	EXPECT_EQ(Add(folder / "file", &first), -1);
}

TEST_F(FolderWatchTest, StopRunsEarlierRequestsThenRefusesNewOnes)
{
	bool ran = false;
	ASSERT_TRUE(watch.Queue([&] { ran = true; }));
	watch.Stop();
	EXPECT_TRUE(ran);
	EXPECT_FALSE(watch.IsRunning());
	EXPECT_FALSE(watch.Queue([] {}));
	watch.Flush();
	// It starts again.
	ASSERT_TRUE(watch.Start());
	ASSERT_GE(Add(folder.Path(), &first), 0);
	WriteTextFile(folder / "again", "x");
	EXPECT_EQ(Changes().size(), 1u);
}

} // namespace
