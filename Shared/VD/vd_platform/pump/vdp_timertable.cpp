#include "vd_platform/pump/vdp_timertable.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "vd_platform/thread/vdp_thread.h"

namespace vdp {

namespace {

// Ticks wrap at 2^32; a signed difference orders any two within 24 days of each other.
int32_t TicksUntil(uint32_t due, uint32_t now)
{
	return int32_t(due - now);
}

} // namespace

TimerTable::~TimerTable() = default;

bool TimerTable::Set(PumpTarget owner, uint32_t id, uint32_t periodMs, std::function<void()> tick,
    PumpTarget concerns, std::function<void()> dropped)
{
	if (owner == nullptr || !tick)
		return false;
	periodMs = std::max(periodMs, kMinimumPeriodMs);
	const uint32_t due = TickCount() + periodMs;
	auto shared = std::make_shared<const std::function<void()>>(std::move(tick));
	std::shared_ptr<const std::function<void()>> oldTick;
	std::function<void()> oldDropped;
	{
		std::lock_guard lock(fLock);
		// As in Kill, a dropped timer not yet swept is replaced without its drop call.
		auto found = std::find_if(fTimers.begin(), fTimers.end(),
		    [&](const Timer& t) { return t.owner == owner && t.id == id; });
		Timer timer {owner, id, periodMs, due, concerns, fNextSerial++, false, std::move(shared),
		    std::move(dropped)};
		if (found != fTimers.end()) {
			// The old calls are destroyed outside the lock: they may own anything.
			oldTick = std::move(found->tick);
			oldDropped = std::move(found->onDropped);
			*found = std::move(timer);
		} else {
			fTimers.push_back(std::move(timer));
		}
	}
	return true;
}

bool TimerTable::Kill(PumpTarget owner, uint32_t id)
{
	Timer killed;
	{
		std::lock_guard lock(fLock);
		// One dropped whose drop call has not run yet goes too, and is never called back: its
		// owner stops it because it is going, or takes the id over again.
		auto found = std::find_if(fTimers.begin(), fTimers.end(),
		    [&](const Timer& t) { return t.owner == owner && t.id == id; });
		if (found == fTimers.end())
			return false;
		killed = std::move(*found);
		fTimers.erase(found);
	}
	return true;
}

int32_t TimerTable::Drop(PumpTarget object, bool onPumpThread)
{
	if (object == nullptr)
		return 0;
	int32_t count = 0;
	{
		std::lock_guard lock(fLock);
		for (Timer& timer : fTimers) {
			if (!timer.dropped && (timer.owner == object || timer.concerns == object)) {
				timer.dropped = true;
				count++;
			}
		}
	}
	if (count > 0 && onPumpThread)
		(void)_SweepDropped();
	return count;
}

bool TimerTable::IsRunning(PumpTarget owner, uint32_t id) const
{
	std::lock_guard lock(fLock);
	return std::any_of(fTimers.begin(), fTimers.end(),
	    [&](const Timer& t) { return t.owner == owner && t.id == id && !t.dropped; });
}

int32_t TimerTable::Count() const
{
	std::lock_guard lock(fLock);
	return int32_t(
	    std::count_if(fTimers.begin(), fTimers.end(), [](const Timer& t) { return !t.dropped; }));
}

bool TimerTable::DispatchPending()
{
	bool handled = _SweepDropped();
	const uint32_t now = TickCount();
	// The timers due now, by serial: a tick may kill, restart or drop any timer, the one ticking
	// included, so the next is looked up afresh after each tick (a restarted timer has a new
	// serial and is not due). Nothing is allocated: most passes tick one timer or none.
	uint64_t after = 0;
	for (;;) {
		std::shared_ptr<const std::function<void()>> tick;
		{
			std::lock_guard lock(fLock);
			Timer* next = nullptr;
			for (Timer& timer : fTimers) {
				if (!timer.dropped && timer.serial > after && TicksUntil(timer.due, now) <= 0
				    && (next == nullptr || timer.serial < next->serial))
					next = &timer;
			}
			if (next == nullptr)
				break;
			after = next->serial;
			next->due = now + next->periodMs;
			tick = next->tick;
		}
		(*tick)();
		handled = true;
	}
	return handled;
}

int32_t TimerTable::MillisecondsUntilDue() const
{
	const uint32_t now = TickCount();
	std::lock_guard lock(fLock);
	int32_t soonest = -1;
	for (const Timer& timer : fTimers) {
		const int32_t wait = timer.dropped ? 0 : std::max(TicksUntil(timer.due, now), 0);
		if (soonest < 0 || wait < soonest)
			soonest = wait;
	}
	return soonest;
}

bool TimerTable::_SweepDropped()
{
	std::vector<Timer> dropped;
	{
		std::lock_guard lock(fLock);
		auto keep = std::stable_partition(
		    fTimers.begin(), fTimers.end(), [](const Timer& t) { return !t.dropped; });
		std::move(keep, fTimers.end(), std::back_inserter(dropped));
		fTimers.erase(keep, fTimers.end());
	}
	for (Timer& timer : dropped) {
		if (timer.onDropped)
			timer.onDropped();
	}
	return !dropped.empty();
}

} // namespace vdp
