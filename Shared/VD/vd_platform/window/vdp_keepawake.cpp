#include "vd_platform/window/vdp_keepawake.h"

#include <atomic>

namespace vdp {

namespace {

std::atomic<int32_t> sThreadsKeepingAwake {0};

// One thread's standing state; a thread that ends withdraws its request.
struct ThreadState {
	uint32_t flags = kExecutionContinuous;
	bool keepsAwake = false;

	~ThreadState()
	{
		if (keepsAwake)
			sThreadsKeepingAwake.fetch_sub(1, std::memory_order_relaxed);
	}
};

thread_local ThreadState tState;

} // namespace

uint32_t SetThreadExecutionState(uint32_t flags)
{
	uint32_t previous = tState.flags;
	// Without the continuous flag the request is a one-off reset of the idle timer.
	if ((flags & kExecutionContinuous) == 0)
		return previous;
	bool keepAwake = (flags & kExecutionSystemRequired) != 0;
	if (keepAwake != tState.keepsAwake) {
		sThreadsKeepingAwake.fetch_add(keepAwake ? 1 : -1, std::memory_order_relaxed);
		tState.keepsAwake = keepAwake;
	}
	tState.flags = flags;
	return previous;
}

bool SystemKeptAwake()
{
	return sThreadsKeepingAwake.load(std::memory_order_relaxed) > 0;
}

} // namespace vdp
