#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <pthread.h>

#include "library/utility/bthread.h"

namespace {

// What the threads of these tests did, in order, shared with the test body.
struct BThreadTestLog {
	std::mutex lock;
	std::condition_variable changed;
	std::vector<std::string> events;
	bool release = false;
	size_t stackSize = 0;

	void Add(const std::string& event)
	{
		std::lock_guard<std::mutex> hold(lock);
		events.push_back(event);
		changed.notify_all();
	}
	bool WaitFor(const std::string& event)
	{
		std::unique_lock<std::mutex> hold(lock);
		return changed.wait_for(hold, std::chrono::seconds(60), [&] {
			for (const std::string& one : events)
				if (one == event)
					return true;
			return false;
		});
	}
};

class BThreadTestThread : public BThread {
public:
	BThreadTestThread(BThreadTestLog* log, int runs, bool holdFirst)
		: fLog(log), fRuns(runs), fHoldFirst(holdFirst)
	{
	}
	~BThreadTestThread() override { fLog->Add(Finished() ? "deleted after finished" : "deleted"); }

	void OnStart() override { fLog->Add("begin"); }
	bool Run() override
	{
		fLog->Add("run");
		pthread_attr_t attributes;
		if (::pthread_getattr_np(::pthread_self(), &attributes) == 0) {
			size_t size = 0;
			::pthread_attr_getstacksize(&attributes, &size);
			::pthread_attr_destroy(&attributes);
			std::lock_guard<std::mutex> hold(fLog->lock);
			fLog->stackSize = size;
		}
		if (fHoldFirst) {
			fHoldFirst = false;
			fLog->Add("holding");
			std::unique_lock<std::mutex> hold(fLog->lock);
			fLog->changed.wait(hold, [&] { return fLog->release; });
		}
		return --fRuns > 0;
	}
	void OnExit() override { fLog->Add("end"); }

private:
	BThreadTestLog* fLog;
	int fRuns;
	bool fHoldFirst;
};

} // namespace

TEST(BThread, ConstructionDefaults)
{
	BThreadTestLog log;
	BThreadTestThread thread(&log, 1, false);
	EXPECT_TRUE(thread.IsDetached());
	EXPECT_EQ(thread.StackSize(), 1048576u);
	EXPECT_FALSE(thread.StopRequested());
	EXPECT_FALSE(thread.Finished());
	EXPECT_NE(BThread::CurrentThreadId(), 0u);
}

TEST(BThread, RunAnsweringFalseAtOnceEndsAndADetachedThreadDeletesItself)
{
	BThreadTestLog log;
	auto* thread = new BThreadTestThread(&log, 1, false);
	thread->Start();
	ASSERT_TRUE(log.WaitFor("deleted after finished"));
	std::lock_guard<std::mutex> hold(log.lock);
	EXPECT_EQ(log.events, (std::vector<std::string>{"begin", "run", "end", "deleted after finished"}));
}

TEST(BThread, AJoinableThreadIsNotDeletedAndIsJoinedWithinItsBound)
{
	BThreadTestLog log;
	{
		BThreadTestThread thread(&log, 3, false);
		thread.SetDetached(false);
		thread.Start();
		ASSERT_TRUE(thread.Join(std::chrono::seconds(60)));
		EXPECT_TRUE(thread.Finished());
		EXPECT_TRUE(thread.StopRequested());
		std::lock_guard<std::mutex> hold(log.lock);
		EXPECT_EQ(log.events, (std::vector<std::string>{"begin", "run", "run", "run", "end"}));
	}
	EXPECT_EQ(log.events.back(), "deleted after finished");
}

TEST(BThread, AStopDuringAnIterationEndsTheThreadAfterIt)
{
	BThreadTestLog log;
	BThreadTestThread thread(&log, 1000, true);
	thread.SetDetached(false);
	thread.Start();
	ASSERT_TRUE(log.WaitFor("holding"));
	// Still inside its first iteration: a short join times out.
	EXPECT_FALSE(thread.Join(std::chrono::milliseconds(1)));
	thread.RequestStop();
	{
		std::lock_guard<std::mutex> hold(log.lock);
		log.release = true;
		log.changed.notify_all();
	}
	ASSERT_TRUE(thread.Join(std::chrono::seconds(60)));
	std::lock_guard<std::mutex> hold(log.lock);
	EXPECT_EQ(log.events, (std::vector<std::string>{"begin", "run", "holding", "end"}));
}

TEST(BThread, StackSizeZeroGivesTheLibraryDefault)
{
	pthread_attr_t defaults;
	ASSERT_EQ(::pthread_getattr_default_np(&defaults), 0);
	size_t defaultSize = 0;
	::pthread_attr_getstacksize(&defaults, &defaultSize);
	::pthread_attr_destroy(&defaults);

	struct Case {
		uint64_t set;
		bool isDefault;
	};
	for (Case one : {Case{0, true}, Case{BThread::kDefaultStackSize, false}}) {
		BThreadTestLog log;
		BThreadTestThread thread(&log, 1, false);
		thread.SetDetached(false);
		thread.SetStackSize(one.set);
		thread.Start();
		ASSERT_TRUE(thread.Join(std::chrono::seconds(60)));
		if (one.isDefault) {
			EXPECT_GE(log.stackSize, defaultSize) << "stack size " << one.set;
		} else {
			EXPECT_GE(log.stackSize, size_t(one.set));
			if (defaultSize > 2 * one.set) {
				EXPECT_LT(log.stackSize, 2 * size_t(one.set));
			}
		}
	}
}

TEST(BThread, AttachIsCounted)
{
	int32_t before = BThread::AttachCount();
	BThread::AttachProcess();
	BThread::AttachProcess();
	BThread::DetachProcess();
	EXPECT_EQ(BThread::AttachCount(), before + 1) << "two attaches and one detach stay attached";
	BThread::DetachProcess();
	EXPECT_EQ(BThread::AttachCount(), before);
}
