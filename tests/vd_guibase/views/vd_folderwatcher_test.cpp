#include "vd_guibase/views/vd_folderwatcher.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_platform/fs/scratch_folder.h"
#include "vd_platform/pump/vdp_messagepump.h"

namespace {

struct Report {
	int32_t code;
	std::string userData;
	std::string handler;
	std::string path;
	std::thread::id thread;
};

class WatchRecordingHandler : public VD_Handler {
public:
	void HandleMessage(VD_Message* message) override
	{
		reports.push_back({message->fWhat, message->GetString("UserData").Buffer(),
		    message->GetString("handler").Buffer(), message->GetString("path").Buffer(),
		    std::this_thread::get_id()});
	}

	std::vector<Report> reports;
};

// The file's times, set explicitly as touch does (both of them): modification times count in
// whole seconds.
void SetModified(const std::string& path, time_t when)
{
	const timespec times[2] = {{when, 0}, {when, 0}};
	ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Another thread writes the file, as another program would.
void RewriteFromThread(const std::string& path, const std::string& text)
{
	std::thread([&] {
		std::ofstream out(path, std::ios::binary | std::ios::trunc);
		out << text;
	}).join();
}

class FolderWatcherTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		SetMessageTargetWindow(&window);
		past = time(nullptr) - 100;
		file = folder / "b.txt";
		WriteTextFile(file, "start");
		SetModified(file, past);
	}

	void TearDown() override
	{
		watcher.RemoveAll();
		SetMessageTargetWindow(nullptr);
	}

	// Pumps the interface thread until the handler holds count reports, or gives up after long
	// enough for any loaded machine.
	bool PumpUntil(const WatchRecordingHandler& handler, size_t count)
	{
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
		vdp::MessagePump& pump = vdp::MessagePump::Shared();
		while (handler.reports.size() < count) {
			if (std::chrono::steady_clock::now() > deadline)
				return false;
			if (!pump.PumpOne(false))
				std::this_thread::yield();
		}
		return true;
	}

	// Every change seen so far was looked at; whatever it posted is delivered now.
	void Settle()
	{
		watcher.Flush();
		while (vdp::MessagePump::Shared().PumpOne(false)) { }
	}

	ScratchFolder folder;
	std::string file;
	time_t past = 0;
	VD_Handler window;
	WatchRecordingHandler handler;
	WatchRecordingHandler other;
	VD_FolderWatcher watcher;
};

TEST_F(FolderWatcherTest, RewrittenFileReachesItsHandlerOnTheInterfaceThread)
{
	watcher.AddWatch(&handler, 42, 7, file.c_str());
	watcher.Flush();
	RewriteFromThread(file, "changed");
	ASSERT_TRUE(PumpUntil(handler, 1));
	const Report& report = handler.reports[0];
	EXPECT_EQ(report.code, 42);
	EXPECT_EQ(report.userData, "7");
	EXPECT_EQ(report.handler, VD_String("%lld", (long long)(intptr_t)&handler).Buffer());
	EXPECT_EQ(report.path, file);
	EXPECT_EQ(report.thread, std::this_thread::get_id());
	Settle();
	EXPECT_EQ(handler.reports.size(), 1u) << "one report per change of time";
}

TEST_F(FolderWatcherTest, SaveByRenameIsReported)
{
	watcher.AddWatch(&handler, 1, 0, file.c_str());
	watcher.Flush();
	const std::string temp = folder / "b.txt.new";
	std::thread([&] {
		std::ofstream(temp, std::ios::binary) << "renamed";
		std::rename(temp.c_str(), file.c_str());
	}).join();
	ASSERT_TRUE(PumpUntil(handler, 1));
	EXPECT_EQ(handler.reports[0].path, file);
}

// Registered and changed at once, before the watcher's thread has opened the folder: the
// change made no event of its own, the file's time tells it. A file beside it registered while
// the folder was not yet open starts at its time too.
TEST_F(FolderWatcherTest, AChangeBeforeTheFolderIsOpenIsReported)
{
	constexpr int32_t kFolders = 200;
	std::vector<std::string> changed;
	std::vector<std::string> kept;
	for (int32_t i = 0; i < kFolders; i++) {
		const std::string sub = folder / ("f" + std::to_string(i));
		ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
		changed.push_back(sub + "/changed.txt");
		kept.push_back(sub + "/kept.txt");
		for (const std::string* path : {&changed.back(), &kept.back()}) {
			WriteTextFile(*path, "start");
			SetModified(*path, past);
		}
	}
	for (int32_t i = 0; i < kFolders; i++) {
		watcher.AddWatch(&handler, 1, i, changed[size_t(i)].c_str());
		SetModified(changed[size_t(i)], past + 50);
		watcher.AddWatch(&handler, 1, i, kept[size_t(i)].c_str());
	}
	ASSERT_TRUE(PumpUntil(handler, kFolders)) << handler.reports.size() << " reported";
	Settle();
	EXPECT_EQ(handler.reports.size(), size_t(kFolders));
	for (const Report& report : handler.reports)
		EXPECT_EQ(report.path, changed[size_t(std::stoi(report.userData))]);
}

TEST_F(FolderWatcherTest, OnlyTheRegisteredNameIsReported)
{
	watcher.AddWatch(&handler, 1, 0, file.c_str());
	watcher.Flush();
	RewriteFromThread(folder / "c.txt", "other");
	Settle();
	EXPECT_TRUE(handler.reports.empty());
	RewriteFromThread(file, "mine");
	EXPECT_TRUE(PumpUntil(handler, 1));
}

TEST_F(FolderWatcherTest, EachHandlerGetsItsOwnReport)
{
	watcher.AddWatch(&handler, 1, 10, file.c_str());
	watcher.AddWatch(&other, 2, 20, file.c_str());
	watcher.Flush();
	RewriteFromThread(file, "both");
	ASSERT_TRUE(PumpUntil(handler, 1));
	ASSERT_TRUE(PumpUntil(other, 1));
	EXPECT_EQ(other.reports[0].code, 2);
	EXPECT_EQ(other.reports[0].userData, "20");
	EXPECT_EQ(watcher.CountFolders(), 1);
}

TEST_F(FolderWatcherTest, IgnoredWritesAreNeverReported)
{
	watcher.AddWatch(&handler, 1, 0, file.c_str());
	watcher.Flush();
	watcher.IgnorePath(file.c_str());
	watcher.IgnorePath(file.c_str());
	EXPECT_TRUE(watcher.IsIgnored(file.c_str()));
	RewriteFromThread(file, "own write");
	Settle();
	watcher.StopIgnoringPath(file.c_str());
	EXPECT_TRUE(watcher.IsIgnored(file.c_str())) << "ignored twice, released once";
	watcher.StopIgnoringPath(file.c_str());
	EXPECT_FALSE(watcher.IsIgnored(file.c_str()));
	Settle();
	EXPECT_TRUE(handler.reports.empty());

	// A later change still is.
	SetModified(file, time(nullptr) + 5);
	EXPECT_TRUE(PumpUntil(handler, 1));
}

TEST_F(FolderWatcherTest, StopIgnoringCoversTheCallersWriteReportedLate)
{
	watcher.AddWatch(&handler, 1, 0, file.c_str());
	watcher.Flush();
	watcher.IgnorePath(file.c_str());
	RewriteFromThread(file, "own write");
	// The write's report may be looked at before or after the ignore ends: neither posts.
	watcher.StopIgnoringPath(file.c_str());
	Settle();
	EXPECT_TRUE(handler.reports.empty());
}

TEST_F(FolderWatcherTest, RegistrationsCountUpAndDown)
{
	watcher.AddWatch(&handler, 1, 0, file.c_str());
	watcher.AddWatch(&handler, 1, 0, file.c_str());
	watcher.Flush();
	watcher.RemoveWatch(&handler, 1, 0, file.c_str(), false);
	EXPECT_EQ(watcher.CountFolders(), 1);
	RewriteFromThread(file, "still watched");
	ASSERT_TRUE(PumpUntil(handler, 1));
	watcher.RemoveWatch(&handler, 1, 0, file.c_str(), false);
	EXPECT_EQ(watcher.CountFolders(), 0);
	SetModified(file, time(nullptr) + 5);
	Settle();
	EXPECT_EQ(handler.reports.size(), 1u);
}

TEST_F(FolderWatcherTest, OnlyNewFoldersStartAtTheCurrentTime)
{
	// A change of rights reports the file without moving its time.
	const std::string second = folder / "d.txt";
	WriteTextFile(second, "d");
	SetModified(second, past);
	watcher.AddWatch(&handler, 1, 0, file.c_str());
	watcher.Flush();
	ASSERT_EQ(chmod(file.c_str(), 0600), 0);
	Settle();
	EXPECT_TRUE(handler.reports.empty()) << "the new folder's entry starts at the file's time";

	watcher.AddWatch(&handler, 2, 0, second.c_str());
	ASSERT_EQ(chmod(second.c_str(), 0600), 0);
	ASSERT_TRUE(PumpUntil(handler, 1)) << "an entry added to a watched folder starts at 0";
	EXPECT_EQ(handler.reports[0].code, 2);
}

TEST_F(FolderWatcherTest, NothingIsReportedWhileSuspendedOrWithoutTarget)
{
	watcher.AddWatch(&handler, 1, 0, file.c_str());
	watcher.Flush();
	watcher.Suspend();
	watcher.Suspend();
	watcher.Resume();
	EXPECT_FALSE(watcher.IsEnabled());
	RewriteFromThread(file, "while suspended");
	watcher.Flush();
	watcher.Resume();
	EXPECT_TRUE(watcher.IsEnabled());
	Settle();
	EXPECT_TRUE(handler.reports.empty());

	SetMessageTargetWindow(nullptr);
	SetModified(file, time(nullptr) + 5);
	watcher.Flush();
	SetMessageTargetWindow(&window);
	Settle();
	EXPECT_TRUE(handler.reports.empty());

	SetModified(file, time(nullptr) + 10);
	EXPECT_TRUE(PumpUntil(handler, 1));
}

TEST_F(FolderWatcherTest, RemovingByHandlerAndByValues)
{
	ASSERT_EQ(mkdir((folder / "x").c_str(), 0700), 0);
	const std::string inner = folder / "x/e.txt";
	WriteTextFile(inner, "e");
	watcher.AddWatch(&handler, 1, 5, file.c_str());
	watcher.AddWatch(&handler, 1, 5, inner.c_str());
	watcher.AddWatch(&handler, 2, 5, inner.c_str());
	watcher.AddWatch(&other, 1, 5, inner.c_str());
	EXPECT_EQ(watcher.CountFolders(), 2);
	watcher.RemoveWatch(&handler, 1, 5, nullptr, false);
	EXPECT_EQ(watcher.CountFolders(), 1);
	watcher.RemoveHandler(&handler);
	EXPECT_EQ(watcher.CountFolders(), 1);
	watcher.Flush();
	RewriteFromThread(inner, "changed");
	ASSERT_TRUE(PumpUntil(other, 1));
	Settle();
	EXPECT_TRUE(handler.reports.empty());
	watcher.RemoveHandler(&other);
	EXPECT_EQ(watcher.CountFolders(), 0);
}

TEST_F(FolderWatcherTest, RemovingWithSubFolders)
{
	const std::string sub = folder / "x";
	ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
	watcher.AddWatch(&handler, 1, 0, sub.c_str());
	watcher.AddWatch(&handler, 1, 0, (sub + "/f.txt").c_str());
	EXPECT_EQ(watcher.CountFolders(), 2);
	watcher.RemoveWatch(&handler, 1, 0, folder.Path().c_str(), true);
	EXPECT_EQ(watcher.CountFolders(), 1) << "the entry for x in the top folder went";
	watcher.RemoveWatch(&handler, 1, 0, (sub + "/f.txt").c_str(), false);
	EXPECT_EQ(watcher.CountFolders(), 0);
}

TEST_F(FolderWatcherTest, UnwatchableFolderDropsItsRegistrations)
{
	watcher.AddWatch(&handler, 1, 0, (folder / "missing/f.txt").c_str());
	watcher.Flush();
	EXPECT_EQ(watcher.CountFolders(), 0);
}

TEST(FolderWatcher, GoesAwayWithWatchesInPlace)
{
	ScratchFolder folder;
	WatchRecordingHandler handler;
	auto watcher = std::make_unique<VD_FolderWatcher>();
	watcher->AddWatch(&handler, 1, 0, (folder / "a").c_str());
	watcher->AddWatch(&handler, 1, 0, (folder / "missing/a").c_str());
	watcher.reset();
	EXPECT_EQ(VD_FolderWatcher::Instance(), VD_FolderWatcher::Instance());
}

TEST_F(FolderWatcherTest, AFolderWatchHearsOfEntriesMadeDeletedAndTheFolderGoing)
{
	const std::string watched = folder / "w";
	ASSERT_EQ(mkdir(watched.c_str(), 0700), 0);
	watcher.AddFolderWatch(&handler, 9, 0, watched.c_str());
	watcher.AddWatch(&other, 8, 0, file.c_str());
	watcher.Flush();
	ASSERT_EQ(mkdir((watched + "/new").c_str(), 0700), 0);
	ASSERT_TRUE(PumpUntil(handler, 1)) << "a folder made inside";
	EXPECT_EQ(handler.reports[0].path, watched) << "the report names the watched folder";
	EXPECT_EQ(handler.reports[0].code, 9);
	Settle();
	handler.reports.clear();
	WriteTextFile(watched + "/f.txt", "f");
	ASSERT_TRUE(PumpUntil(handler, 1)) << "a file written inside";
	Settle();
	handler.reports.clear();
	ASSERT_EQ(unlink((watched + "/f.txt").c_str()), 0);
	ASSERT_TRUE(PumpUntil(handler, 1)) << "a file deleted";
	Settle();
	handler.reports.clear();
	ASSERT_EQ(rmdir((watched + "/new").c_str()), 0);
	ASSERT_EQ(rmdir(watched.c_str()), 0);
	ASSERT_TRUE(PumpUntil(handler, 2)) << "the folder going";
	Settle();
	for (const Report& report : handler.reports)
		EXPECT_EQ(report.path, watched);
	EXPECT_TRUE(other.reports.empty()) << "a file's watch hears only of its own writes";

	watcher.RemoveFolderWatch(&handler, 9, 0, watched.c_str(), false);
	watcher.RemoveHandler(&other);
	EXPECT_EQ(watcher.CountFolders(), 0);
}

TEST_F(FolderWatcherTest, FolderWatchesInsideGoWithTheirParent)
{
	const std::string sub = folder / "s";
	ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
	watcher.AddFolderWatch(&handler, 1, 0, folder.Path().c_str());
	watcher.AddFolderWatch(&handler, 1, 0, sub.c_str());
	EXPECT_EQ(watcher.CountFolders(), 2);
	watcher.RemoveFolderWatch(&handler, 1, 0, folder.Path().c_str(), true);
	EXPECT_EQ(watcher.CountFolders(), 0);
}

} // namespace
