#include "vd_base/foundation/vd_operationqueue.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/foundation/interface_thread.h"
#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_operation.h"
#include "vd_base/foundation/vd_thread.h"

namespace {

class QueuedFunctionOperation : public VD_Operation {
public:
	explicit QueuedFunctionOperation(
	    std::function<void(QueuedFunctionOperation&)> work, std::atomic<int>* deleted = nullptr)
	    : fWork(std::move(work))
	    , fDeleted(deleted)
	{
	}
	~QueuedFunctionOperation() override
	{
		if (fDeleted != nullptr)
			(*fDeleted)++;
	}
	void Run() override { fWork(*this); }

private:
	std::function<void(QueuedFunctionOperation&)> fWork;
	std::atomic<int>* fDeleted;
};

// Counts the empty-queue notifications and where they arrived.
class EmptyQueueWatcher : public VD_Handler {
public:
	EmptyQueueWatcher()
	{
		VD_NotificationCenter::Get()->AddObserver(this, kOperationQueueEmptyCode);
	}
	void HandleMessage(VD_Message* message) override
	{
		if (message->fWhat != kOperationQueueEmptyCode)
			return VD_Handler::HandleMessage(message);
		fCount++;
		fAllOnInterfaceThread = fAllOnInterfaceThread && IsMainThread();
	}

	int fCount = 0;
	bool fAllOnInterfaceThread = true;
};

class OperationQueueTest : public ::testing::Test {
protected:
	void SetUp() override { RecordMainThread(); }

	// Adds all first, then starts all, so the queue empties exactly once.
	void StartAll(VD_OperationQueue& queue, int count, const std::function<void()>& work)
	{
		std::vector<QueuedFunctionOperation*> operations;
		for (int i = 0; i < count; i++) {
			operations.push_back(new QueuedFunctionOperation([work](QueuedFunctionOperation&) { work(); }));
			queue.Add(operations.back());
		}
		for (QueuedFunctionOperation* operation : operations)
			ASSERT_EQ(operation->Start(), 1);
	}

	EmptyQueueWatcher fWatcher;
};

TEST_F(OperationQueueTest, WaitingOnTheInterfaceThreadLetsTheLastOperationAnnounceTheEmptyQueue)
{
	ScopedMainWindow window;
	VD_OperationQueue queue;
	std::atomic<int> ran {0};
	StartAll(queue, 4, [&] {
		Snooze(1);
		ran++;
	});
	// The last operation waits until its notification was handled here; a plain wait would
	// never end.
	queue.WaitAll();
	EXPECT_EQ(ran, 4);
	EXPECT_EQ(queue.Count(), 0);
	EXPECT_EQ(fWatcher.fCount, 1);
	EXPECT_TRUE(fWatcher.fAllOnInterfaceThread);
}

TEST_F(OperationQueueTest, WithoutAMainWindowTheAnnouncementReachesNobody)
{
	VD_OperationQueue queue;
	std::atomic<int> ran {0};
	StartAll(queue, 3, [&] { ran++; });
	queue.WaitAll();
	EXPECT_EQ(ran, 3);
	EXPECT_EQ(fWatcher.fCount, 0);
}

TEST_F(OperationQueueTest, TheQueueWaitsForItsOperationsWhenItGoes)
{
	std::atomic<int> ran {0};
	{
		ScopedMainWindow window;
		VD_OperationQueue queue;
		StartAll(queue, 3, [&] {
			Snooze(5);
			ran++;
		});
	}
	EXPECT_EQ(ran, 3);
	EXPECT_EQ(fWatcher.fCount, 1);
}

TEST_F(OperationQueueTest, RunHereLeavesTheQueueAndAnnouncesItOnTheSpot)
{
	VD_OperationQueue queue;
	QueuedFunctionOperation first([](QueuedFunctionOperation&) {}), second([](QueuedFunctionOperation&) {});
	queue.Add(&first);
	queue.Add(&second);
	EXPECT_EQ(first.Queue(), &queue);
	first.RunHere();
	EXPECT_EQ(first.Queue(), nullptr);
	EXPECT_EQ(fWatcher.fCount, 0);
	second.RunHere();
	EXPECT_EQ(fWatcher.fCount, 1);
	second.RunHere(); // already out of the queue: no second announcement
	EXPECT_EQ(fWatcher.fCount, 1);
}

TEST_F(OperationQueueTest, RemovingAnUnstartedOperationEmptiesTheQueue)
{
	VD_OperationQueue queue;
	QueuedFunctionOperation operation([](QueuedFunctionOperation&) {});
	queue.Add(&operation);
	queue.Remove(&operation);
	EXPECT_EQ(queue.Count(), 0);
	EXPECT_EQ(fWatcher.fCount, 1);
	queue.Remove(&operation); // not listed: nothing
	EXPECT_EQ(fWatcher.fCount, 1);
}

TEST_F(OperationQueueTest, AnOperationRemovingItselfIsAnnouncedOnce)
{
	ScopedMainWindow window;
	VD_OperationQueue queue;
	std::atomic<int> deleted {0};
	auto* operation = new QueuedFunctionOperation(
	    [&queue](QueuedFunctionOperation& self) {
		    queue.Remove(&self); // its own thread: no wait for itself
	    },
	    &deleted);
	queue.Add(operation);
	ASSERT_EQ(operation->Start(), 1);
	// The operation may leave the list before WaitAll looks at it: pump until it has gone.
	while (deleted.load() == 0)
		vdp::MessagePump::Shared().PumpOne(true);
	queue.WaitAll();
	EXPECT_EQ(fWatcher.fCount, 1);
}

TEST_F(OperationQueueTest, OperationsNeverStartedAreLetGoWhenTheQueueGoes)
{
	QueuedFunctionOperation operation([](QueuedFunctionOperation&) {});
	{
		VD_OperationQueue queue;
		queue.Add(&operation);
	}
	EXPECT_EQ(operation.Queue(), nullptr);
	operation.RunHere();
	EXPECT_EQ(fWatcher.fCount, 0);
}

} // namespace
