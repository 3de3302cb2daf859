#include "vd_platform/pump/vdp_messagepump.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <condition_variable>
#include <iterator>
#include <utility>

#include "vd_platform/pump/vdp_pumpsource.h"
#include "vd_platform/pump/vdp_pumpwaiter.h"
#include "vd_platform/pump/vdp_timertable.h"
#include "vd_platform/thread/vdp_thread.h"

namespace vdp {

namespace {

// The pump's own sleep: a condition variable with a sticky wake, so a wake that comes between
// the last pass and the wait is not lost.
class ConditionWaiter : public PumpWaiter {
public:
	bool Wait(int32_t timeoutMs) override
	{
		std::unique_lock lock(fLock);
		if (timeoutMs < 0)
			fCondition.wait(lock, [this] { return fWoken; });
		else
			fCondition.wait_for(
			    lock, std::chrono::milliseconds(timeoutMs), [this] { return fWoken; });
		return std::exchange(fWoken, false);
	}

	void Wake() override
	{
		{
			std::lock_guard lock(fLock);
			fWoken = true;
		}
		fCondition.notify_all();
	}

private:
	std::mutex fLock;
	std::condition_variable fCondition;
	bool fWoken = false;
};

// Work posted by PostCall.
class CallMessage : public PumpMessage {
public:
	explicit CallMessage(std::function<void()> call)
	    : fCall(std::move(call))
	{
	}
	void Deliver(PumpTarget) override { fCall(); }

private:
	std::function<void()> fCall;
};

// Counts a pass for as long as it runs, however it ends.
class PassScope {
public:
	explicit PassScope(int32_t& depth)
	    : fDepth(depth)
	{
		fDepth++;
	}
	~PassScope() { fDepth--; }
	PassScope(const PassScope&) = delete;
	PassScope& operator=(const PassScope&) = delete;

private:
	int32_t& fDepth;
};

} // namespace

struct MessagePump::PendingSend::Completion {
	enum class State { kPending, kDelivered, kDropped };

	void Finish(bool delivered)
	{
		{
			std::lock_guard lock(fLock);
			fState = delivered ? State::kDelivered : State::kDropped;
		}
		fCondition.notify_all();
	}

	bool IsFinished()
	{
		std::lock_guard lock(fLock);
		return fState != State::kPending;
	}

	bool WaitFinished()
	{
		std::unique_lock lock(fLock);
		fCondition.wait(lock, [this] { return fState != State::kPending; });
		return fState == State::kDelivered;
	}

	std::mutex fLock;
	std::condition_variable fCondition;
	State fState = State::kPending;
};

// #pragma mark - PendingSend

MessagePump::PendingSend::PendingSend()
    : fPump(nullptr)
{
}

MessagePump::PendingSend::PendingSend(PendingSend&& other) noexcept
    : fPump(other.fPump)
    , fCompletion(std::move(other.fCompletion))
{
	other.fPump = nullptr;
}

MessagePump::PendingSend& MessagePump::PendingSend::operator=(PendingSend&& other) noexcept
{
	fPump = other.fPump;
	fCompletion = std::move(other.fCompletion);
	other.fPump = nullptr;
	return *this;
}

MessagePump::PendingSend::~PendingSend() = default;

bool MessagePump::PendingSend::Wait()
{
	if (fCompletion == nullptr)
		return false;
	// The pump's own thread would wait for itself: it delivers instead, its own message among
	// the others, until the answer is there.
	if (fPump != nullptr) {
		while (!fCompletion->IsFinished())
			fPump->PumpOne(true);
	}
	return fCompletion->WaitFinished();
}

// #pragma mark - MessagePump

MessagePump::MessagePump()
    : fOwnWaiter(std::make_unique<ConditionWaiter>())
    , fTimers(std::make_unique<TimerTable>())
    , fWaiter(fOwnWaiter.get())
    , fThreadId(0)
{
}

MessagePump::~MessagePump()
{
	std::deque<Entry> left;
	{
		std::lock_guard lock(fLock);
		left.swap(fQueue);
	}
	for (Entry& entry : left)
		_Finish(entry, false);
}

MessagePump& MessagePump::Shared()
{
	static MessagePump* sPump = new MessagePump;
	return *sPump;
}

void MessagePump::BindToCurrentThread()
{
	fThreadId.store(CurrentThreadId(), std::memory_order_release);
}

bool MessagePump::IsPumpThread() const
{
	const uint32_t id = fThreadId.load(std::memory_order_acquire);
	return id != 0 && id == CurrentThreadId();
}

void MessagePump::Post(PumpTarget target, std::unique_ptr<PumpMessage> message)
{
	assert(message != nullptr);
	_Enqueue(Entry {target, std::move(message), nullptr});
}

void MessagePump::PostCall(PumpTarget target, std::function<void()> call)
{
	assert(call);
	Post(target, std::make_unique<CallMessage>(std::move(call)));
}

MessagePump::PendingSend MessagePump::Queue(PumpTarget target, std::unique_ptr<PumpMessage> message)
{
	assert(message != nullptr);
	PendingSend pending;
	// Only a wait on the pump's own thread needs the pump; any other sender must not touch it,
	// as it may be destroyed while the sender waits.
	pending.fPump = IsPumpThread() ? this : nullptr;
	pending.fCompletion = std::make_shared<PendingSend::Completion>();
	_Enqueue(Entry {target, std::move(message), pending.fCompletion});
	return pending;
}

bool MessagePump::Send(PumpTarget target, std::unique_ptr<PumpMessage> message)
{
	assert(message != nullptr);
	if (IsPumpThread()) {
		message->Deliver(target);
		return true;
	}
	return Queue(target, std::move(message)).Wait();
}

bool MessagePump::PumpOne(bool wait)
{
	const PassScope pass(fPassDepth);
	bool handled = _DispatchSources();
	handled = _DeliverQueued() || handled;
	handled = fTimers->DispatchPending() || handled;
	if (handled || !wait)
		return handled;

	PumpWaiter* waiter;
	{
		std::lock_guard lock(fLock);
		waiter = fWaiter;
	}
	// A wait that ran out with nothing arrived finds the sources as the pass left them, unless
	// one's own timer fell due: asking them again would cost a round of their system calls at
	// every timer tick.
	if (waiter->Wait(_SourceTimeout()) || _SourceFellDue())
		handled = _DispatchSources();
	handled = _DeliverQueued() || handled;
	return fTimers->DispatchPending() || handled;
}

bool MessagePump::DeliverQueued()
{
	const PassScope pass(fPassDepth);
	return _DeliverQueued();
}

bool MessagePump::HasWork() const
{
	{
		std::lock_guard lock(fLock);
		if (!fQueue.empty())
			return true;
	}
	return _SourceTimeout() == 0;
}

void MessagePump::WaitForWork()
{
	if (HasWork())
		return;
	PumpWaiter* waiter;
	{
		std::lock_guard lock(fLock);
		waiter = fWaiter;
	}
	(void)waiter->Wait(_SourceTimeout());
}

void MessagePump::Wake()
{
	std::lock_guard lock(fLock);
	fWaiter->Wake();
}

int32_t MessagePump::Purge(PumpTarget target)
{
	std::deque<Entry> purged;
	{
		std::lock_guard lock(fLock);
		auto keep = std::stable_partition(fQueue.begin(), fQueue.end(), [target](const Entry& e) {
			return e.target != target && !e.message->Concerns(target);
		});
		std::move(keep, fQueue.end(), std::back_inserter(purged));
		fQueue.erase(keep, fQueue.end());
	}
	// Messages are deleted outside the lock: a message's destructor may well purge in turn.
	for (Entry& entry : purged)
		_Finish(entry, false);
	(void)fTimers->Drop(target, IsPumpThread());
	if (!purged.empty())
		Wake();
	return static_cast<int32_t>(purged.size());
}

int32_t MessagePump::PendingCount() const
{
	std::lock_guard lock(fLock);
	return static_cast<int32_t>(fQueue.size());
}

void MessagePump::AddSource(PumpSource* source)
{
	assert(source != nullptr);
	std::lock_guard lock(fLock);
	if (std::find(fSources.begin(), fSources.end(), source) == fSources.end())
		fSources.push_back(source);
}

void MessagePump::RemoveSource(PumpSource* source)
{
	std::lock_guard lock(fLock);
	fSources.erase(std::remove(fSources.begin(), fSources.end(), source), fSources.end());
}

void MessagePump::SetWaiter(PumpWaiter* waiter)
{
	std::lock_guard lock(fLock);
	fWaiter = waiter != nullptr ? waiter : fOwnWaiter.get();
}

void MessagePump::_Enqueue(Entry entry)
{
	std::lock_guard lock(fLock);
	fQueue.push_back(std::move(entry));
	fWaiter->Wake();
}

PumpSource* MessagePump::_SourceAt(size_t index) const
{
	std::lock_guard lock(fLock);
	return index < fSources.size() ? fSources[index] : nullptr;
}

bool MessagePump::_DispatchSources()
{
	// Each source is looked up by its place as the pass comes to it: only the pump's thread
	// adds and removes them (a dispatch among them), and a pass copies nothing.
	bool handled = false;
	for (size_t i = 0; PumpSource* source = _SourceAt(i); i++)
		handled = source->DispatchPending() || handled;
	return handled;
}

bool MessagePump::_DeliverQueued()
{
	// Only what was queued before the pass began, so a busy sender cannot keep the pass going
	// and starve the sources.
	size_t count;
	{
		std::lock_guard lock(fLock);
		count = fQueue.size();
	}
	bool handled = false;
	for (; count > 0; count--) {
		Entry entry;
		{
			std::lock_guard lock(fLock);
			if (fQueue.empty())
				break;
			entry = std::move(fQueue.front());
			fQueue.pop_front();
		}
		entry.message->Deliver(entry.target);
		_Finish(entry, true);
		handled = true;
	}
	return handled;
}

bool MessagePump::_SourceFellDue() const
{
	for (size_t i = 0; const PumpSource* source = _SourceAt(i); i++) {
		if (source->MillisecondsUntilDue() == 0)
			return true;
	}
	return false;
}

int32_t MessagePump::_SourceTimeout() const
{
	int32_t timeout = fTimers->MillisecondsUntilDue();
	for (size_t i = 0; const PumpSource* source = _SourceAt(i); i++) {
		const int32_t due = source->MillisecondsUntilDue();
		if (due >= 0 && (timeout < 0 || due < timeout))
			timeout = due;
	}
	return timeout;
}

void MessagePump::_Finish(Entry& entry, bool delivered)
{
	// The message goes before the sender is released: a sender learns of the delivery only once
	// nothing of its message is left in use.
	entry.message.reset();
	if (entry.completion != nullptr)
		entry.completion->Finish(delivered);
}

} // namespace vdp
