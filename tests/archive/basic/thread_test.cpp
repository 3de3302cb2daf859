#include "archive/basic/thread.h"

#include <functional>
#include <new>
#include <stdexcept>

#include <gtest/gtest.h>

#include "archive/basic/exception.h"
#include "archive/basic/runnable.h"

namespace {

class lambda_runnable : public basic::runnable {
public:
	explicit lambda_runnable(std::function<void()> body)
	    : fBody(std::move(body))
	{
	}
	void run() override { fBody(); }

private:
	std::function<void()> fBody;
};

// Runs the body on a worker, waits, and raises what the worker recorded.
void RunAndRethrow(std::function<void()> body)
{
	lambda_runnable work(std::move(body));
	basic::thread worker;
	worker.start(&work);
	worker.wait();
	worker.rethrow();
}

TEST(ThreadTest, CancelledWorkerLeavesNoRecord)
{
	EXPECT_NO_THROW(RunAndRethrow([] { throw basic::cancel_exception("cancelled reader"); }));
}

TEST(ThreadTest, EngineFailureCrossesWithItsClass)
{
	try {
		RunAndRethrow([] { throw basic::format_exception("bad zip header"); });
		FAIL();
	} catch (const basic::format_exception& e) {
		EXPECT_STREQ(e.message(), "bad zip header");
	}
}

TEST(ThreadTest, StandardFailuresCrossAsTheirClass)
{
	EXPECT_THROW(RunAndRethrow([] { throw std::bad_alloc(); }), std::bad_alloc);
	EXPECT_THROW(RunAndRethrow([] { throw std::out_of_range("o"); }), std::out_of_range);
	try {
		RunAndRethrow([] { throw std::runtime_error("disk on fire"); });
		FAIL();
	} catch (const basic::std_exception& e) {
		EXPECT_EQ(e.code(), 0);
		EXPECT_STREQ(e.message(), "disk on fire");
	}
}

TEST(ThreadTest, UnknownFailureBecomesThreadException)
{
	try {
		RunAndRethrow([] { throw 42; });
		FAIL();
	} catch (const basic::thread_exception& e) {
		EXPECT_STREQ(e.message(), "unknown thread error");
	}
}

TEST(ThreadTest, RethrowRaisesTheRecordAgain)
{
	lambda_runnable work([] { throw basic::digest_exception("digest mismatch, data is invalid"); });
	basic::thread worker;
	worker.start(&work);
	worker.wait();
	EXPECT_THROW(worker.rethrow(), basic::digest_exception);
	EXPECT_THROW(worker.rethrow(), basic::digest_exception);
}

TEST(ThreadTest, StartWhileRunningFails)
{
	std::atomic<bool> release {false};
	lambda_runnable work([&] {
		while (!release)
			std::this_thread::yield();
	});
	basic::thread worker;
	worker.start(&work);
	try {
		worker.start(&work);
		FAIL();
	} catch (const basic::exception& e) {
		EXPECT_STREQ(e.message(), "the thread is already running");
	}
	release = true;
	worker.wait();
	// Once waited for, the record starts again.
	EXPECT_NO_THROW(worker.start(&work));
	worker.wait();
}

TEST(ThreadTest, SequenceNumbersIncrease)
{
	basic::thread a;
	basic::thread b;
	EXPECT_LT(a.sequence(), b.sequence());
}

} // namespace
