#include "vd_platform/pump/vdp_messagepump.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "vd_platform/pump/vdp_pumpsource.h"
#include "vd_platform/pump/vdp_pumpwaiter.h"

namespace {

// What happened to the test messages, in order, as the pump's thread saw it.
struct Journal {
	std::vector<std::string> events;
	std::atomic<int> destroyed {0};
};

class NoteMessage : public vdp::PumpMessage {
public:
	NoteMessage(Journal& journal, std::string text, const void* concerns = nullptr)
	    : fJournal(journal)
	    , fText(std::move(text))
	    , fConcerns(concerns)
	{
	}
	~NoteMessage() override { fJournal.destroyed++; }

	void Deliver(vdp::PumpTarget target) override
	{
		fJournal.events.push_back(fText + "@" + static_cast<const char*>(target));
	}
	bool Concerns(vdp::PumpTarget object) const override
	{
		return fConcerns != nullptr && object == fConcerns;
	}

private:
	Journal& fJournal;
	std::string fText;
	const void* fConcerns;
};

// Targets are compared by address only; text makes the journal readable.
const char kWindow[] = "window";
const char kOther[] = "other";

class MessagePumpTest : public ::testing::Test {
protected:
	void SetUp() override { fPump.BindToCurrentThread(); }

	std::unique_ptr<vdp::PumpMessage> Note(std::string text, const void* concerns = nullptr)
	{
		return std::make_unique<NoteMessage>(fJournal, std::move(text), concerns);
	}

	// Drains the pump on this (its) thread until the worker has finished.
	void PumpUntilDone(std::thread& worker, std::atomic<bool>& done)
	{
		while (!done.load())
			fPump.PumpOne(true);
		worker.join();
	}

	Journal fJournal;
	vdp::MessagePump fPump;
};

TEST_F(MessagePumpTest, PostedMessagesAreDeliveredInOrderOnThePumpThreadAndDeleted)
{
	std::thread worker([this] {
		fPump.Post(kWindow, Note("a"));
		fPump.Post(kOther, Note("b"));
	});
	worker.join();
	EXPECT_EQ(fPump.PendingCount(), 2);
	EXPECT_TRUE(fJournal.events.empty());

	EXPECT_TRUE(fPump.PumpOne(false));
	EXPECT_EQ(fJournal.events, (std::vector<std::string> {"a@window", "b@other"}));
	EXPECT_EQ(fJournal.destroyed, 2);
	EXPECT_FALSE(fPump.PumpOne(false));
}

// Work a worker posts runs on the pump's thread, in order with the messages, and goes unrun
// with its target.
TEST_F(MessagePumpTest, PostedWorkRunsOnThePumpThreadOrGoesWithItsTarget)
{
	const std::thread::id pumpThread = std::this_thread::get_id();
	auto work = [this, pumpThread](std::string name) {
		return [this, pumpThread, name] {
			const bool here = std::this_thread::get_id() == pumpThread;
			fJournal.events.push_back(name + (here ? "" : " elsewhere"));
		};
	};
	std::thread worker([&] {
		fPump.PostCall(kWindow, work("first"));
		fPump.Post(kWindow, Note("note"));
		fPump.PostCall(kOther, work("gone"));
		fPump.PostCall(kWindow, work("last"));
	});
	worker.join();
	EXPECT_TRUE(fJournal.events.empty());
	EXPECT_EQ(fPump.Purge(kOther), 1);
	EXPECT_TRUE(fPump.PumpOne(false));
	EXPECT_EQ(fJournal.events, (std::vector<std::string> {"first", "note@window", "last"}));
}

TEST_F(MessagePumpTest, SendFromAWorkerReturnsOnlyAfterDelivery)
{
	std::atomic<bool> done {false};
	bool delivered = false;
	size_t seenBySender = 0;
	std::thread worker([&] {
		delivered = fPump.Send(kWindow, Note("sync"));
		// The pump's thread wrote the journal before the send returned.
		seenBySender = fJournal.events.size();
		done = true;
		fPump.Wake();
	});
	PumpUntilDone(worker, done);
	EXPECT_TRUE(delivered);
	EXPECT_EQ(seenBySender, 1u);
	EXPECT_EQ(fJournal.destroyed, 1);
}

TEST_F(MessagePumpTest, SendOnThePumpThreadCallsDirectly)
{
	EXPECT_TRUE(fPump.Send(kWindow, Note("direct")));
	EXPECT_EQ(fJournal.events, std::vector<std::string> {"direct@window"});
	EXPECT_EQ(fPump.PendingCount(), 0);
}

TEST_F(MessagePumpTest, WaitingOnTheOwnThreadDrainsThePump)
{
	fPump.Post(kOther, Note("earlier"));
	vdp::MessagePump::PendingSend pending = fPump.Queue(kWindow, Note("mine"));
	EXPECT_TRUE(pending.Wait());
	EXPECT_EQ(fJournal.events, (std::vector<std::string> {"earlier@other", "mine@window"}));
}

TEST_F(MessagePumpTest, PurgingATargetWakesItsSenderWithAFailure)
{
	std::atomic<int> result {-1};
	std::thread worker([&] { result = fPump.Send(kWindow, Note("late")) ? 1 : 0; });
	while (fPump.PendingCount() == 0)
		std::this_thread::yield();
	fPump.Post(kOther, Note("kept"));

	EXPECT_EQ(fPump.Purge(kWindow), 1);
	worker.join();
	EXPECT_EQ(result, 0);
	EXPECT_EQ(fJournal.destroyed, 1);

	fPump.PumpOne(false);
	EXPECT_EQ(fJournal.events, std::vector<std::string> {"kept@other"});
}

TEST_F(MessagePumpTest, PurgeAlsoTakesMessagesThatConcernTheObject)
{
	static const char kHandler[] = "handler";
	fPump.Post(kWindow, Note("for handler", kHandler));
	fPump.Post(kWindow, Note("for window"));
	EXPECT_EQ(fPump.Purge(kHandler), 1);
	fPump.PumpOne(false);
	EXPECT_EQ(fJournal.events, std::vector<std::string> {"for window@window"});
	EXPECT_EQ(fPump.Purge(kHandler), 0);
}

TEST_F(MessagePumpTest, DestroyingThePumpReleasesWaitingSenders)
{
	auto pump = std::make_unique<vdp::MessagePump>();
	std::atomic<int> result {-1};
	std::thread worker([&] { result = pump->Send(kWindow, Note("never")) ? 1 : 0; });
	while (pump->PendingCount() == 0)
		std::this_thread::yield();
	pump.reset();
	worker.join();
	EXPECT_EQ(result, 0);
	EXPECT_TRUE(fJournal.events.empty());
	EXPECT_EQ(fJournal.destroyed, 1);
}

TEST_F(MessagePumpTest, ManySendersEachGetEveryMessageDeliveredOnceInTheirOrder)
{
	constexpr int kSenders = 4;
	constexpr int kEach = 200;
	std::atomic<int> finished {0};
	std::atomic<bool> done {false};
	std::vector<std::thread> senders;
	for (int s = 0; s < kSenders; s++) {
		senders.emplace_back([&, s] {
			for (int i = 0; i < kEach; i++)
				EXPECT_TRUE(fPump.Send(kWindow, Note(std::to_string(s) + ":" + std::to_string(i))));
			if (++finished == kSenders) {
				done = true;
				fPump.Wake();
			}
		});
	}
	while (!done.load())
		fPump.PumpOne(true);
	for (std::thread& sender : senders)
		sender.join();

	ASSERT_EQ(fJournal.events.size(), size_t(kSenders * kEach));
	std::vector<int> next(kSenders, 0);
	for (const std::string& event : fJournal.events) {
		const int s = std::stoi(event.substr(0, event.find(':')));
		const int i = std::stoi(event.substr(event.find(':') + 1));
		EXPECT_EQ(i, next[size_t(s)]++) << event;
	}
}

TEST_F(MessagePumpTest, WakeEndsASleepWithNothingToDo)
{
	std::thread waker([this] { fPump.Wake(); });
	// Whether the wake comes before or during the sleep, it ends it.
	EXPECT_FALSE(fPump.PumpOne(true));
	waker.join();
}

class FakeSource : public vdp::PumpSource {
public:
	FakeSource(Journal& journal, int32_t due)
	    : fJournal(journal)
	    , fDue(due)
	{
	}
	bool DispatchPending() override
	{
		fAsked++;
		if (fPending == 0)
			return false;
		fPending--;
		fJournal.events.push_back("event");
		return true;
	}
	int32_t MillisecondsUntilDue() const override { return fDue; }

	int fPending = 0;
	int fAsked = 0;

private:
	Journal& fJournal;
	int32_t fDue;
};

class RecordingWaiter : public vdp::PumpWaiter {
public:
	bool Wait(int32_t timeoutMs) override
	{
		fTimeouts.push_back(timeoutMs);
		return fAnswer;
	}
	void Wake() override { fWakes++; }

	std::vector<int32_t> fTimeouts;
	std::atomic<int> fWakes {0};
	// What each wait tells: true when something may have arrived.
	bool fAnswer = true;
};

// After a sleep the sources are asked again only when the waiter may have seen something
// arrive or a source's own timer fell due: a wait that ran out leaves them as they were, and
// each ask can cost a window system its calls to the display at every timer tick.
TEST_F(MessagePumpTest, AWaitThatRanOutAsksTheSourcesAgainOnlyWhenWokenOrDue)
{
	const struct {
		const char* name;
		bool woken;
		int32_t due;
		int asked;
	} cases[] = {
	    {"ran out", false, 25, 1},
	    {"ran out, nothing ahead", false, -1, 1},
	    {"woken", true, 25, 2},
	    {"the source fell due", false, 0, 2},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		FakeSource source(fJournal, c.due);
		RecordingWaiter waiter;
		waiter.fAnswer = c.woken;
		fPump.AddSource(&source);
		fPump.SetWaiter(&waiter);
		EXPECT_FALSE(fPump.PumpOne(true));
		EXPECT_EQ(waiter.fTimeouts.size(), 1u);
		EXPECT_EQ(source.fAsked, c.asked);
		fPump.SetWaiter(nullptr);
		fPump.RemoveSource(&source);
	}
}

TEST_F(MessagePumpTest, SourcesComeBeforeTheQueueAndTheirTimersBoundTheSleep)
{
	FakeSource idle(fJournal, 40);
	FakeSource busy(fJournal, 15);
	RecordingWaiter waiter;
	fPump.AddSource(&idle);
	fPump.AddSource(&busy);
	fPump.SetWaiter(&waiter);

	busy.fPending = 1;
	fPump.Post(kWindow, Note("queued"));
	EXPECT_EQ(waiter.fWakes, 1);
	EXPECT_TRUE(fPump.PumpOne(true));
	EXPECT_EQ(fJournal.events, (std::vector<std::string> {"event", "queued@window"}));
	EXPECT_TRUE(waiter.fTimeouts.empty());

	// Nothing to do: the pump sleeps until the nearer timer.
	EXPECT_FALSE(fPump.PumpOne(true));
	EXPECT_EQ(waiter.fTimeouts, std::vector<int32_t> {15});

	fPump.RemoveSource(&busy);
	fPump.RemoveSource(&idle);
	EXPECT_FALSE(fPump.PumpOne(true));
	EXPECT_EQ(waiter.fTimeouts, (std::vector<int32_t> {15, -1}));
	fPump.SetWaiter(nullptr);
}

TEST_F(MessagePumpTest, WaitingForWorkHandlesNothing)
{
	FakeSource source(fJournal, -1);
	RecordingWaiter waiter;
	fPump.AddSource(&source);
	fPump.SetWaiter(&waiter);

	EXPECT_FALSE(fPump.HasWork());
	fPump.WaitForWork();
	EXPECT_EQ(waiter.fTimeouts, std::vector<int32_t> {-1});

	fPump.Post(kWindow, Note("queued"));
	EXPECT_TRUE(fPump.HasWork());
	// With work there is no sleep, and the message is still queued afterwards.
	fPump.WaitForWork();
	EXPECT_EQ(waiter.fTimeouts.size(), 1u);
	EXPECT_TRUE(fJournal.events.empty());
	EXPECT_EQ(fPump.PendingCount(), 1);
	EXPECT_TRUE(fPump.PumpOne(false));
	EXPECT_FALSE(fPump.HasWork());

	// A source due now counts as work.
	FakeSource due(fJournal, 0);
	fPump.AddSource(&due);
	EXPECT_TRUE(fPump.HasWork());
	fPump.RemoveSource(&due);
	fPump.RemoveSource(&source);
	fPump.SetWaiter(nullptr);
}

TEST(MessagePump, OnlyTheBoundThreadIsThePumpThread)
{
	vdp::MessagePump pump;
	EXPECT_FALSE(pump.IsPumpThread());
	pump.BindToCurrentThread();
	EXPECT_TRUE(pump.IsPumpThread());
	bool onWorker = true;
	std::thread([&] { onWorker = pump.IsPumpThread(); }).join();
	EXPECT_FALSE(onWorker);
}

TEST(MessagePump, AnUnqueuedPendingSendAnswersFalse)
{
	vdp::MessagePump::PendingSend nothing;
	EXPECT_FALSE(nothing.Wait());
}

} // namespace
