#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "vd_platform/pump/vdp_pumpmessage.h"

// The interface thread's message pump: one mutex-guarded queue of (target, owned message,
// optional completion) that any thread fills and the pump's thread drains, beside the sources
// (window events, timers) that the window system plugs in. A synchronous send from another thread
// blocks until its message was delivered; when the target goes first, the message is purged and
// the sender is woken with a failure, so nothing is delivered to an object that has gone and
// nobody waits forever.
namespace vdp {

class PumpSource;
class PumpWaiter;
class TimerTable;

class MessagePump {
public:
	// A queued send that the sender may wait for.
	class PendingSend {
	public:
		PendingSend();
		PendingSend(PendingSend&& other) noexcept;
		PendingSend& operator=(PendingSend&& other) noexcept;
		~PendingSend();

		// Blocks until the message was delivered (true) or purged (false). A send queued on the
		// pump's own thread is waited for there, draining the pump meanwhile. A send that was
		// never queued answers false.
		[[nodiscard]] bool Wait();

	private:
		friend class MessagePump;
		struct Completion;

		// Set when queued on the pump's thread, which then drains the pump while it waits.
		MessagePump* fPump;
		std::shared_ptr<Completion> fCompletion;
	};

	MessagePump();
	// Purges every queued message; waiting senders are told it was not delivered.
	~MessagePump();
	MessagePump(const MessagePump&) = delete;
	MessagePump& operator=(const MessagePump&) = delete;

	// The process's pump, made on first use and never destroyed (workers may still send while
	// the process ends).
	static MessagePump& Shared();

	// Makes the calling thread the pump's thread: the one that drains it and to which sends
	// are delivered directly.
	void BindToCurrentThread();
	bool IsPumpThread() const;

	// Queues the message for the target and returns at once.
	void Post(PumpTarget target, std::unique_ptr<PumpMessage> message);
	// Queues work to run on the pump's thread, for the target (dropped unrun when the target's
	// messages are purged), and returns at once: how a worker hands the interface thread what
	// only it may do.
	void PostCall(PumpTarget target, std::function<void()> call);
	// Queues the message; the sender waits on the answer when it is ready to.
	[[nodiscard]] PendingSend Queue(PumpTarget target, std::unique_ptr<PumpMessage> message);
	// Delivers and waits: on the pump's thread at once, by a direct call; from any other thread
	// through the queue. False when the message was purged before it could be delivered.
	[[nodiscard]] bool Send(PumpTarget target, std::unique_ptr<PumpMessage> message);

	// One pass on the pump's thread: the sources' pending work, then the messages queued so
	// far, then the timers that are due. With wait set and nothing done, sleeps until woken, a
	// message arrives or a source's timer falls due, and makes one more pass. True when anything
	// was handled.
	bool PumpOne(bool wait);
	// Delivers the messages queued by other threads so far and nothing else (no window events,
	// no timers): what a wait on the pump's thread runs so that a worker's synchronous send to
	// it can never deadlock. True when anything was delivered.
	bool DeliverQueued();
	// How many passes (PumpOne, DeliverQueued) are running on the pump's thread: 0 between the
	// outermost loop's turns, above 0 inside a message handler's nested loop.
	int32_t PassDepth() const { return fPassDepth; }
	// Whether a pass would find work now: a queued message, a source with pending work, a
	// timer due. Sources that cannot tell (the SDL queue) count as idle.
	bool HasWork() const;
	// Sleeps as PumpOne would when idle, handling nothing: until woken, a message arrives or a
	// source's timer falls due. Returns at once when there is work.
	void WaitForWork();
	// Ends the current or next sleep of PumpOne; from any thread.
	void Wake();

	// Removes the queued messages for the target or concerning it; they are deleted undelivered
	// and their senders told so. The timers owned by the target or concerning it go too.
	// Returns how many messages went.
	int32_t Purge(PumpTarget target);
	int32_t PendingCount() const;

	// Sources are drained in the order added; both calls belong to the pump's thread.
	void AddSource(PumpSource* source);
	void RemoveSource(PumpSource* source);
	// Replaces the waiter (null restores the pump's own); the caller keeps it alive until it
	// is replaced.
	void SetWaiter(PumpWaiter* waiter);

	// The pump's timers, ticked after the queue on every pass.
	TimerTable& Timers() { return *fTimers; }

private:
	struct Entry {
		PumpTarget target;
		std::unique_ptr<PumpMessage> message;
		std::shared_ptr<PendingSend::Completion> completion;
	};

	void _Enqueue(Entry entry);
	// Null past the last source.
	PumpSource* _SourceAt(size_t index) const;
	bool _DispatchSources();
	bool _DeliverQueued();
	int32_t _SourceTimeout() const;
	bool _SourceFellDue() const;
	static void _Finish(Entry& entry, bool delivered);

	mutable std::mutex fLock;
	std::deque<Entry> fQueue;
	std::vector<PumpSource*> fSources;
	std::unique_ptr<PumpWaiter> fOwnWaiter;
	std::unique_ptr<TimerTable> fTimers;
	PumpWaiter* fWaiter;
	std::atomic<uint32_t> fThreadId;
	// Only the pump's thread reads and writes it.
	int32_t fPassDepth = 0;
};

} // namespace vdp
