#include "vd_base/foundation/vd_thread.h"

#include <atomic>
#include <cmath>
#include <ctime>
#include <future>
#include <string>
#include <thread>

#include <unistd.h>

#include <gtest/gtest.h>

#include "vd_platform/fs/scoped_environment.h"
#include "vd_platform/fs/scratch_folder.h"
#include "vd_platform/thread/vdp_beep.h"
#include "vd_platform/thread/vdp_thread.h"

namespace {

// Tries the mutex from another thread and reports whether that thread got it (and releases it).
bool OtherThreadTakes(VD_Handle mutex, int32_t timeoutMs)
{
	bool taken = false;
	std::thread([&] {
		taken = LockMutex(mutex, timeoutMs);
		if (taken) {
			EXPECT_TRUE(UnlockMutex(mutex));
		}
	}).join();
	return taken;
}

class MutexTest : public testing::Test {
protected:
	void SetUp() override { ASSERT_TRUE(fMutex); }
	void TearDown() override { CloseHandleIfAny(fMutex); }

	VD_Handle fMutex = NewMutex();
};

TEST_F(MutexTest, NullHandles)
{
	EXPECT_FALSE(LockMutex(nullptr, 0));
	EXPECT_FALSE(LockMutex(VD_Handle(), -1));
	EXPECT_FALSE(UnlockMutex(nullptr));
	WaitForHandle(nullptr);
	CloseHandleIfAny(nullptr);
	EXPECT_FALSE(IsCurrentThread(nullptr));
}

TEST_F(MutexTest, ZeroTimeoutTestsAtOnce)
{
	EXPECT_TRUE(OtherThreadTakes(fMutex, 0));
	ASSERT_TRUE(LockMutex(fMutex, 0));
	EXPECT_FALSE(OtherThreadTakes(fMutex, 0));
	EXPECT_FALSE(OtherThreadTakes(fMutex, 5));
	EXPECT_TRUE(UnlockMutex(fMutex));
	EXPECT_TRUE(OtherThreadTakes(fMutex, -1));
}

TEST_F(MutexTest, NegativeTimeoutWaitsForTheRelease)
{
	ASSERT_TRUE(LockMutex(fMutex, -1));
	std::promise<bool> result;
	std::thread waiter([&] {
		const bool taken = LockMutex(fMutex, -1);
		if (taken)
			UnlockMutex(fMutex);
		result.set_value(taken);
	});
	auto future = result.get_future();
	EXPECT_TRUE(UnlockMutex(fMutex));
	EXPECT_TRUE(future.get());
	waiter.join();
}

TEST_F(MutexTest, RecursiveLockNeedsAsManyReleases)
{
	ASSERT_TRUE(LockMutex(fMutex, -1));
	ASSERT_TRUE(LockMutex(fMutex, 0));
	EXPECT_TRUE(UnlockMutex(fMutex));
	EXPECT_FALSE(OtherThreadTakes(fMutex, 0));
	EXPECT_TRUE(UnlockMutex(fMutex));
	EXPECT_TRUE(OtherThreadTakes(fMutex, 0));
	// Not held any more.
	EXPECT_FALSE(UnlockMutex(fMutex));
}

TEST_F(MutexTest, OnlyTheOwnerReleases)
{
	ASSERT_TRUE(LockMutex(fMutex, -1));
	bool released = true;
	std::thread([&] { released = UnlockMutex(fMutex); }).join();
	EXPECT_FALSE(released);
	EXPECT_TRUE(UnlockMutex(fMutex));
}

TEST_F(MutexTest, AbandonedMutexCountsAsTaken)
{
	std::thread([this] { ASSERT_TRUE(LockMutex(fMutex, -1)); }).join();
	// Its owner ended holding it: the next waiter holds it and must release it.
	EXPECT_TRUE(LockMutex(fMutex, 0));
	EXPECT_FALSE(OtherThreadTakes(fMutex, 0));
	EXPECT_TRUE(UnlockMutex(fMutex));
	EXPECT_TRUE(OtherThreadTakes(fMutex, 0));
}

TEST_F(MutexTest, WaitForHandleTakesAMutex)
{
	WaitForHandle(fMutex);
	EXPECT_FALSE(OtherThreadTakes(fMutex, 0));
	EXPECT_TRUE(UnlockMutex(fMutex));
}

TEST(VD_NamedMutex, SecondCallReportsThatItExisted)
{
	ScratchFolder runtime;
	ScopedEnvironment environment("XDG_RUNTIME_DIR", runtime.Path().c_str());
	const std::string name = "VD_NamedMutex test " + std::to_string(getpid());
	bool existed = true;
	const VD_Handle first = NewNamedMutex(name.c_str(), &existed);
	ASSERT_TRUE(first);
	EXPECT_FALSE(existed);
	const VD_Handle second = NewNamedMutex(name.c_str(), &existed);
	EXPECT_TRUE(existed);
	const VD_Handle third = NewNamedMutex(name.c_str());
	EXPECT_TRUE(third);
	CloseHandleIfAny(first);
	CloseHandleIfAny(second);
	CloseHandleIfAny(third);
}

struct ThreadProbe {
	std::promise<VD_Handle> handle;
	std::atomic<bool> ran {false};
	bool sawItself = false;
	bool wasMain = true;
	int data = 0;
};

TEST(VD_Thread, StartThreadRunsTheFunctionAndWaitingEndsWithIt)
{
	RecordMainThread();
	ThreadProbe probe;
	probe.data = 41;
	auto handleKnown = probe.handle.get_future().share();
	struct Context {
		ThreadProbe* probe;
		std::shared_future<VD_Handle> handle;
	} context {&probe, handleKnown};

	const VD_Handle thread = StartThread(
	    [](void* data) {
		    auto* context = static_cast<Context*>(data);
		    context->probe->sawItself = IsCurrentThread(context->handle.get());
		    context->probe->wasMain = IsMainThread();
		    context->probe->data++;
		    context->probe->ran = true;
	    },
	    &context, kThreadPriorityNormal);
	ASSERT_TRUE(thread);
	EXPECT_FALSE(IsCurrentThread(thread));
	probe.handle.set_value(thread);
	WaitForHandle(thread);
	EXPECT_TRUE(probe.ran);
	EXPECT_TRUE(probe.sawItself);
	EXPECT_FALSE(probe.wasMain);
	EXPECT_EQ(probe.data, 42);
	// The thread closed its handle when it ended: waiting again returns at once.
	WaitForHandle(thread);
	EXPECT_FALSE(IsCurrentThread(thread));
	EXPECT_FALSE(StartThread(nullptr, nullptr, kThreadPriorityNormal));
}

TEST(VD_Thread, MainThreadIdentity)
{
	const uint32_t id = RecordMainThread();
	EXPECT_NE(id, 0u);
	EXPECT_EQ(MainThreadId(), id);
	EXPECT_TRUE(IsMainThread());
	bool otherIsMain = true;
	std::thread([&] { otherIsMain = IsMainThread(); }).join();
	EXPECT_FALSE(otherIsMain);
}

TEST(VD_Thread, ProcessAndClocks)
{
	EXPECT_GE(ProcessorCount(), 1);
	EXPECT_EQ(ProcessorCount(), ProcessorCount());
	const int32_t first = Clock();
	EXPECT_GE(first, 0);
	Snooze(0);
	EXPECT_GE(Clock(), first);
	// The 2001 epoch is 978307200 seconds after 1970; the reading lies between two of the
	// system's clock, whole seconds apart.
	const double before = static_cast<double>(time(nullptr)) - 978307200.0;
	const double seconds = SecondsSince2001();
	const double after = static_cast<double>(time(nullptr)) - 978307200.0;
	// time() may read the kernel's coarse clock, a tick behind the fine one at a second's turn.
	EXPECT_GE(seconds, before);
	EXPECT_LT(seconds, after + 1.05);
}

TEST(VD_Thread, BeepIsRecorded)
{
	const uint32_t before = vdp::BeepCount();
	Beep(1);
	EXPECT_EQ(vdp::LastBeepKind(), 1);
	EXPECT_EQ(vdp::BeepCount(), before + 1);
}

uint32_t sFakeTicks = 0;

TEST(VD_Thread, TimeCallMeasuresTheCallback)
{
	sFakeTicks = 5000;
	vdp::SetTickSource([] { return sFakeTicks; });
	const float seconds = TimeCall([](void*) { sFakeTicks += 1250; }, nullptr);
	vdp::SetTickSource(nullptr);
	EXPECT_FLOAT_EQ(seconds, 1.25f);
}

} // namespace
