#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "vd_platform/pump/vdp_pumpmessage.h"
#include "vd_platform/pump/vdp_pumpsource.h"

// The pump's timers: periodic ticks keyed by an owner (a window) and an id, run on the pump's
// thread on the clock of TickCount (which tests replace). A timer has at most one tick pending:
// one that falls due several periods late ticks once, and its next tick is a period after that.
// A timer may name an object it concerns besides its owner (the handler its ticks go to); when
// either is purged from the pump, the timer goes with it and its drop callback says so.
namespace vdp {

class TimerTable : public PumpSource {
public:
	// The shortest period a timer runs at, as the system's timers clamp theirs, so a zero
	// period cannot turn the pump into a busy loop.
	static constexpr uint32_t kMinimumPeriodMs = 10;

	TimerTable() = default;
	~TimerTable() override;

	// Starts the timer, or restarts it with the new period and calls when one with this owner
	// and id runs. tick runs on the pump's thread; dropped too, when the timer is dropped for
	// its owner or the concerned object (never on Kill). False for a null owner or an empty tick.
	[[nodiscard]] bool Set(PumpTarget owner, uint32_t id, uint32_t periodMs,
	    std::function<void()> tick, PumpTarget concerns = nullptr,
	    std::function<void()> dropped = {});
	// Stops the timer, also one dropped whose drop call has not run yet (it then never runs);
	// false when no such timer runs.
	bool Kill(PumpTarget owner, uint32_t id);
	// Drops every timer owned by the object or concerning it; from any thread. The drop
	// callbacks run at once with onPumpThread set (the caller is on the pump's thread), else on
	// the pump's next pass. Returns how many went.
	int32_t Drop(PumpTarget object, bool onPumpThread);
	bool IsRunning(PumpTarget owner, uint32_t id) const;
	int32_t Count() const;

	// Ticks every timer that is due; true when any ticked or was dropped.
	bool DispatchPending() override;
	int32_t MillisecondsUntilDue() const override;

private:
	struct Timer {
		PumpTarget owner;
		uint32_t id;
		uint32_t periodMs;
		uint32_t due;
		PumpTarget concerns;
		uint64_t serial;
		bool dropped;
		// Shared, so a tick takes its call along without copying it: the call may kill or
		// replace its own timer.
		std::shared_ptr<const std::function<void()>> tick;
		std::function<void()> onDropped;
	};

	bool _SweepDropped();

	mutable std::mutex fLock;
	std::vector<Timer> fTimers;
	uint64_t fNextSerial = 1;
};

} // namespace vdp
