#include "vd_platform/thread/vdp_thread.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "vd_platform/fs/scoped_environment.h"
#include "vd_platform/fs/scratch_folder.h"
#include "vd_platform/thread/vdp_beep.h"

extern char** environ;

namespace {

int CurrentNice()
{
	return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
}

// #pragma mark - Handles

TEST(VdpHandles, ClosedHandlesAreGoneAndNumbersAreNotReused)
{
	const vdp::HandleId first = vdp::NewMutex();
	ASSERT_NE(first, 0u);
	EXPECT_TRUE(vdp::CloseHandle(first));
	EXPECT_FALSE(vdp::CloseHandle(first));
	EXPECT_EQ(vdp::LockMutex(first, 0), vdp::LockResult::kFailed);
	EXPECT_FALSE(vdp::UnlockMutex(first));
	vdp::WaitHandle(first); // nothing to wait for
	const vdp::HandleId second = vdp::NewMutex();
	EXPECT_GT(second, first);
	EXPECT_FALSE(vdp::CloseHandle(0));
	vdp::CloseHandle(second);
}

TEST(VdpHandles, AThreadHandleIsNotAMutex)
{
	std::promise<void> release;
	std::shared_future<void> released = release.get_future().share();
	auto* wait = new std::shared_future<void>(released);
	const vdp::HandleId thread = vdp::StartThread(
	    [](void* data) {
		    auto* future = static_cast<std::shared_future<void>*>(data);
		    future->wait();
		    delete future;
	    },
	    wait, vdp::kPriorityNormal);
	ASSERT_NE(thread, 0u);
	EXPECT_EQ(vdp::LockMutex(thread, 0), vdp::LockResult::kFailed);
	EXPECT_FALSE(vdp::UnlockMutex(thread));
	EXPECT_FALSE(vdp::IsCurrentThread(thread));
	release.set_value();
	vdp::WaitHandle(thread);
}

// #pragma mark - Mutexes

TEST(VdpMutex, AbandonedMutexIsHandedOverOnce)
{
	const vdp::HandleId mutex = vdp::NewMutex();
	std::thread([mutex] {
		EXPECT_EQ(vdp::LockMutex(mutex, -1), vdp::LockResult::kTaken);
		EXPECT_EQ(vdp::LockMutex(mutex, -1), vdp::LockResult::kTaken);
		// Ends holding it twice.
	}).join();
	EXPECT_EQ(vdp::LockMutex(mutex, 0), vdp::LockResult::kAbandoned);
	// Held once now, not twice: one release frees it.
	EXPECT_TRUE(vdp::UnlockMutex(mutex));
	EXPECT_FALSE(vdp::UnlockMutex(mutex));
	EXPECT_EQ(vdp::LockMutex(mutex, 0), vdp::LockResult::kTaken);
	EXPECT_TRUE(vdp::UnlockMutex(mutex));
	vdp::CloseHandle(mutex);
}

TEST(VdpMutex, WaiterBlockedOnOwnerGetsItWhenOwnerEnds)
{
	const vdp::HandleId mutex = vdp::NewMutex();
	std::promise<void> taken;
	std::promise<void> finish;
	std::thread owner([&] {
		EXPECT_EQ(vdp::LockMutex(mutex, -1), vdp::LockResult::kTaken);
		taken.set_value();
		finish.get_future().wait();
	});
	taken.get_future().wait();
	std::thread waiter([&] {
		EXPECT_EQ(vdp::LockMutex(mutex, -1), vdp::LockResult::kAbandoned);
		EXPECT_TRUE(vdp::UnlockMutex(mutex));
	});
	finish.set_value();
	owner.join();
	waiter.join();
	vdp::CloseHandle(mutex);
}

TEST(VdpMutex, ClosingTheLastHandleOfAHeldMutexKeepsItUntilRelease)
{
	// The holding thread still owns it; when it ends nothing is left behind.
	std::thread([] {
		const vdp::HandleId mutex = vdp::NewMutex();
		EXPECT_EQ(vdp::LockMutex(mutex, -1), vdp::LockResult::kTaken);
		EXPECT_TRUE(vdp::CloseHandle(mutex));
	}).join();
}

// #pragma mark - Named mutexes

std::string UniqueName(const char* what)
{
	static std::atomic<int> counter {0};
	return std::string("kovo test/") + what + " " + std::to_string(getpid()) + "_"
	    + std::to_string(counter++);
}

TEST(VdpNamedMutex, NamesAreSharedInsideTheProcess)
{
	ScratchFolder runtime;
	ScopedEnvironment environment("XDG_RUNTIME_DIR", runtime.Path().c_str());
	const std::string name = UniqueName("shared");
	bool existed = true;
	const vdp::HandleId first = vdp::NewNamedMutex(name.c_str(), &existed);
	EXPECT_FALSE(existed);
	const vdp::HandleId second = vdp::NewNamedMutex(name.c_str(), &existed);
	EXPECT_TRUE(existed);
	EXPECT_NE(first, second);

	ASSERT_EQ(vdp::LockMutex(first, -1), vdp::LockResult::kTaken);
	std::thread([second] {
		EXPECT_EQ(vdp::LockMutex(second, 0), vdp::LockResult::kTimeout);
	}).join();
	EXPECT_TRUE(vdp::UnlockMutex(second)); // the same mutex, held by this thread

	vdp::CloseHandle(first);
	vdp::CloseHandle(second);
	const vdp::HandleId third = vdp::NewNamedMutex(name.c_str(), &existed);
	EXPECT_FALSE(existed);
	vdp::CloseHandle(third);
	// Without a name it is a plain mutex.
	const vdp::HandleId unnamed = vdp::NewNamedMutex("", &existed);
	EXPECT_FALSE(existed);
	vdp::CloseHandle(unnamed);
}

// Run in a child process by the test below, never in the suite itself (a test that skipped there
// would be named among the skipped ones every run): holds the named mutex until its input closes.
TEST(VdpNamedMutexHelper, DISABLED_HoldName)
{
	const char* name = std::getenv("KOVO_TEST_HOLD_MUTEX");
	ASSERT_NE(name, nullptr) << "runs as the other process of VdpNamedMutex.SeenFromAnotherProcess";
	const vdp::HandleId mutex = vdp::NewNamedMutex(name, nullptr);
	ASSERT_NE(mutex, 0u);
	ASSERT_EQ(write(STDOUT_FILENO, "held\n", 5), 5);
	char byte;
	while (read(STDIN_FILENO, &byte, 1) > 0) { }
	vdp::CloseHandle(mutex);
}

TEST(VdpNamedMutex, SeenFromAnotherProcess)
{
	ScratchFolder runtime;
	ScopedEnvironment environment("XDG_RUNTIME_DIR", runtime.Path().c_str());
	const std::string name = UniqueName("other process");
	ScopedEnvironment hold("KOVO_TEST_HOLD_MUTEX", name.c_str());

	int toChild[2];
	int fromChild[2];
	ASSERT_EQ(pipe2(toChild, O_CLOEXEC), 0);
	ASSERT_EQ(pipe2(fromChild, O_CLOEXEC), 0);
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
	posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
	std::string self(4096, '\0');
	const ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
	ASSERT_GT(length, 0);
	self.resize(static_cast<size_t>(length));
	std::string filter = "--gtest_filter=VdpNamedMutexHelper.DISABLED_HoldName";
	std::string disabled = "--gtest_also_run_disabled_tests";
	char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
	pid_t child = 0;
	const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv, environ);
	posix_spawn_file_actions_destroy(&actions);
	close(toChild[0]);
	close(fromChild[1]);
	ASSERT_EQ(spawned, 0);

	// Wait for the child to hold the name (gtest's own output comes first).
	std::string output;
	char buffer[256];
	while (output.find("held\n") == std::string::npos) {
		struct pollfd ready = {fromChild[0], POLLIN, 0};
		ASSERT_GT(poll(&ready, 1, 30000), 0) << "child did not answer";
		const ssize_t got = read(fromChild[0], buffer, sizeof(buffer));
		ASSERT_GT(got, 0) << output;
		output.append(buffer, static_cast<size_t>(got));
	}

	bool existed = false;
	const vdp::HandleId seen = vdp::NewNamedMutex(name.c_str(), &existed);
	EXPECT_TRUE(existed);
	vdp::CloseHandle(seen);

	close(toChild[1]);
	int status = 0;
	ASSERT_EQ(waitpid(child, &status, 0), child);
	close(fromChild[0]);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;

	const vdp::HandleId after = vdp::NewNamedMutex(name.c_str(), &existed);
	EXPECT_FALSE(existed);
	vdp::CloseHandle(after);
}

// #pragma mark - Threads

struct PriorityProbe {
	int priority;
	int nice;
};

int NiceOfThreadAt(int priority)
{
	PriorityProbe probe {priority, 0};
	const vdp::HandleId thread = vdp::StartThread(
	    [](void* data) {
		    auto* probe = static_cast<PriorityProbe*>(data);
		    probe->nice = CurrentNice();
	    },
	    &probe, priority);
	EXPECT_NE(thread, 0u);
	vdp::WaitHandle(thread);
	return probe.nice;
}

TEST(VdpThread, LowerPrioritiesAreNiceValues)
{
	const int base = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
	EXPECT_EQ(NiceOfThreadAt(vdp::kPriorityNormal), base);
	EXPECT_EQ(NiceOfThreadAt(vdp::kPriorityBelowNormal), std::min(base + 10, 19));
	EXPECT_EQ(NiceOfThreadAt(vdp::kPriorityLowest), std::min(base + 15, 19));
	// Out of range runs at normal; raised priorities never end below normal.
	EXPECT_EQ(NiceOfThreadAt(17), base);
	EXPECT_LE(NiceOfThreadAt(vdp::kPriorityHighest), base);
	// The priority belongs to the thread alone.
	EXPECT_EQ(CurrentNice(), base);
}

TEST(VdpThread, TickSourceCanBeReplaced)
{
	vdp::SetTickSource([]() -> uint32_t { return 123456u; });
	EXPECT_EQ(vdp::TickCount(), 123456u);
	vdp::SetTickSource(nullptr);
	EXPECT_NE(vdp::TickCount(), 123456u);
	EXPECT_GE(vdp::MillisecondsSinceStart(), 0);
	EXPECT_GE(vdp::SystemProcessorCount(), 0);
	EXPECT_NE(vdp::CurrentThreadId(), 0u);
}

TEST(VdpBeep, RequestsAreRecorded)
{
	const uint32_t before = vdp::BeepCount();
	vdp::Beep(1);
	EXPECT_EQ(vdp::LastBeepKind(), 1);
	vdp::Beep(0);
	EXPECT_EQ(vdp::LastBeepKind(), 0);
	EXPECT_EQ(vdp::BeepCount(), before + 2);
}

} // namespace
