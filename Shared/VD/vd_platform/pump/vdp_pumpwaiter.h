#pragma once

#include <cstdint>

// How the pump's thread sleeps while there is nothing to do. The pump has a waiter of its own;
// a window system that must sleep in its own event wait replaces it (its Wake then posts an
// event that ends that wait).
namespace vdp {

class PumpWaiter {
public:
	PumpWaiter() = default;
	PumpWaiter(const PumpWaiter&) = delete;
	PumpWaiter& operator=(const PumpWaiter&) = delete;
	virtual ~PumpWaiter() = default;

	// Sleeps until woken or until the timeout (negative: no limit) has passed. A wake that came
	// while nobody waited ends the next wait at once. False when the timeout passed and the
	// waiter knows nothing arrived meanwhile.
	virtual bool Wait(int32_t timeoutMs) = 0;
	// Called from any thread.
	virtual void Wake() = 0;
};

} // namespace vdp
