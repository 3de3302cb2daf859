#pragma once

#include <cstdint>

// Keep-awake requests while long work runs. Here they are recorded and have no effect on the
// system; a request belongs to the thread that made it and ends with that thread, as the
// system's execution state does.
namespace vdp {

constexpr uint32_t kExecutionContinuous = 0x80000000u;
constexpr uint32_t kExecutionSystemRequired = 0x00000001u;

// Sets the calling thread's execution state to the flags; answers the thread's previous state.
uint32_t SetThreadExecutionState(uint32_t flags);
// Whether any running thread asks to keep the system awake.
bool SystemKeptAwake();

} // namespace vdp
