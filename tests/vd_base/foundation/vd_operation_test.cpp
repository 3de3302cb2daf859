#include "vd_base/foundation/vd_operation.h"

#include <atomic>
#include <functional>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_thread.h"

namespace {

// Runs a function as its work and tells when it is deleted.
class FunctionOperation : public VD_Operation {
public:
	FunctionOperation(std::function<void(FunctionOperation&)> work, std::atomic<int>* deleted)
	    : fWork(std::move(work))
	    , fDeleted(deleted)
	{
	}
	~FunctionOperation() override
	{
		if (fDeleted != nullptr)
			(*fDeleted)++;
	}
	void Run() override { fWork(*this); }

private:
	std::function<void(FunctionOperation&)> fWork;
	std::atomic<int>* fDeleted;
};

TEST(VD_Operation, StartRunsTheWorkOnItsOwnThreadAndTheOperationDeletesItself)
{
	RecordMainThread();
	std::promise<bool> ranOnMain;
	std::atomic<int> deleted {0};
	std::promise<void> release;
	std::shared_future<void> released = release.get_future().share();

	auto* operation = new FunctionOperation(
	    [&](FunctionOperation&) {
		    ranOnMain.set_value(IsMainThread());
		    released.wait();
	    },
	    &deleted);
	EXPECT_STREQ(operation->ClassName(), "VD_Operation");
	EXPECT_TRUE(operation->IsKindOf("VD_Object"));
	ASSERT_EQ(operation->Start(), 1);
	EXPECT_FALSE(ranOnMain.get_future().get());
	EXPECT_EQ(deleted, 0);
	release.set_value();
	while (deleted.load() == 0)
		std::this_thread::yield();
}

TEST(VD_Operation, WorkThatEndsAtOnceNeverRacesTheStart)
{
	// The thread may finish and delete the operation before Start returns; under the
	// sanitizers a late write to it would show here.
	std::atomic<int> deleted {0};
	constexpr int kOperations = 64;
	for (int i = 0; i < kOperations; i++)
		ASSERT_EQ((new FunctionOperation([](FunctionOperation&) {}, &deleted))->Start(), 1);
	while (deleted.load() < kOperations)
		std::this_thread::yield();
}

TEST(VD_Operation, RunHereWorksOnTheCallingThreadAndKeepsTheOperation)
{
	std::atomic<int> deleted {0};
	std::thread::id ranOn;
	FunctionOperation operation(
	    [&](FunctionOperation&) { ranOn = std::this_thread::get_id(); }, &deleted);
	operation.RunHere();
	EXPECT_EQ(ranOn, std::this_thread::get_id());
	EXPECT_EQ(deleted, 0);
	operation.Wait(); // no thread: returns at once
}

TEST(VD_Operation, WaitingFromInsideTheWorkReturnsAtOnce)
{
	std::atomic<int> deleted {0};
	auto* operation = new FunctionOperation([](FunctionOperation& self) { self.Wait(); }, &deleted);
	ASSERT_EQ(operation->Start(), 1);
	while (deleted.load() == 0)
		std::this_thread::yield();
}

} // namespace
