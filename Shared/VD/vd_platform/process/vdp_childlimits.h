#pragma once

#include <cstdint>

// The bounds a process puts on itself before it runs work that may never finish (a decoder on a
// hostile file): processor time, address space, and the signals and descriptors it keeps.
namespace vdp::limits {

// Notes the soft limits the process was given: no bound goes past them, and lifting a bound goes
// back to them. Once, before any bound.
void RememberInheritedLimits();

// Sets the soft processor-time limit seconds past what this process has spent; past it the
// kernel sends SIGXCPU.
void AllowCpuSeconds(int32_t seconds);
// Lifts the processor-time bound.
void LiftCpuLimit();

// The process's mapped size in bytes, read without stdio; 0 when it cannot be read.
[[nodiscard]] uint64_t MappedBytes();
// Lets the process map at most extra bytes beyond what it maps now (0: no bound).
void LimitAddressSpace(uint64_t extra);
// Lets the process map bytes more than its bound allowed so far; nothing without a bound.
void AllowMoreAddressSpace(uint64_t bytes);
// Lifts the address-space bound.
void LiftAddressSpaceLimit();

// Every handler the process installed goes back to the default; SIGPIPE is ignored, so a peer
// that is gone cannot end the process mid-write; nothing stays blocked.
void ResetSignals();
// No core file: a crash on a hostile file is expected, and its memory is no one's business.
void NoCoreFiles();

} // namespace vdp::limits
