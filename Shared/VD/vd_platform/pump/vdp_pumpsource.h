#pragma once

#include <cstdint>

// Work the pump drains before its own cross-thread queue: a window system's event queue, a timer
// table. Sources are called on the pump's thread only.
namespace vdp {

class PumpSource {
public:
	PumpSource() = default;
	PumpSource(const PumpSource&) = delete;
	PumpSource& operator=(const PumpSource&) = delete;
	virtual ~PumpSource() = default;

	// Handles everything pending now; true when anything was handled.
	virtual bool DispatchPending() = 0;
	// Milliseconds until the source next has work without being woken (a timer falls due), 0
	// when it has some now, -1 when it has none ahead.
	virtual int32_t MillisecondsUntilDue() const { return -1; }
};

} // namespace vdp
