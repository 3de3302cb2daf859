#pragma once

#include <cstddef>
#include <cstdint>

// The low-memory resource notification, from MemAvailable of /proc/meminfo. The kernel offers no
// wake-up for it, so a waiting notification looks again every kPollMilliseconds; replacing the
// source (tests do) makes every waiter look at once.
namespace vdp {

struct MemoryStatus {
	int64_t availableBytes = 0;
	int64_t totalBytes = 0;
};

// MemAvailable and MemTotal from the text of /proc/meminfo (kB values); false when either is
// missing or malformed.
[[nodiscard]] bool ParseMemInfo(const char* text, MemoryStatus& status);
// The status from the current source; false when it cannot be read.
[[nodiscard]] bool ReadMemoryStatus(MemoryStatus& status);

using MemoryStatusSource = bool (*)(MemoryStatus& status);
// Replaces where the status comes from (null restores /proc/meminfo) and wakes every waiting
// notification to look again.
void SetMemoryStatusSource(MemoryStatusSource source);

// Low as the Windows notification counts it: less available than 32 MiB per 4 GiB of total
// memory, and at most 64 MiB.
[[nodiscard]] bool IsMemoryLow(const MemoryStatus& status);

// This process's memory: resident and peak resident bytes (VmRSS and VmHWM of
// /proc/self/status) and the bytes the heap has handed out and not taken back, -1 where the
// allocator does not tell (a sanitizer's answers that nothing is in use).
struct ProcessMemory {
	int64_t residentBytes = 0;
	int64_t peakResidentBytes = 0;
	int64_t heapBytes = 0;
};

// VmRSS and VmHWM from the text of /proc/self/status (kB values) into the two resident fields;
// false, with the status untouched, when either is missing or malformed.
[[nodiscard]] bool ParseProcessStatus(const char* text, ProcessMemory& memory);
// The calling process's memory now; false when /proc/self/status cannot be read.
[[nodiscard]] bool ReadProcessMemory(ProcessMemory& memory);

// Gives the heap's free pages back to the system, so that memory freed in one place counts no
// more in the resident figures when other threads allocate elsewhere.
void ReleaseFreeHeap();

// The bytes of the whole pages among these that are resident; 0 when that cannot be told.
[[nodiscard]] int64_t ResidentBytes(const void* data, size_t bytes);
// Sets the bytes to zero, writing only the whole pages that are resident and hold a byte that is
// not zero, and the bytes outside whole pages: a page never written stays without memory. The
// pages written stay, so that writing them again costs no fault.
void ZeroWrittenPages(void* data, size_t bytes);
// Anonymous private memory of at least bytes, all zeros and without pages until written, in
// small pages; its maker unmaps it (SharedBlock::ReleaseMapping). Null when none could be mapped.
[[nodiscard]] void* MapZeroPages(size_t bytes);

// The manual-reset event that ends a watcher's waits; set from any thread, never cleared.
class WatchStopEvent {
public:
	WatchStopEvent() = default;
	WatchStopEvent(const WatchStopEvent&) = delete;
	WatchStopEvent& operator=(const WatchStopEvent&) = delete;

	void Set();
	[[nodiscard]] bool IsSet() const;

private:
	friend class LowMemoryNotification;
	friend bool SleepUnlessStopped(const WatchStopEvent& stop, int32_t milliseconds);

	// Guarded by the process-wide lock of the waits.
	bool fSet = false;
};

// Sleeps for the time unless stop is set first; false when stopped.
[[nodiscard]] bool SleepUnlessStopped(const WatchStopEvent& stop, int32_t milliseconds);

// One watcher's low-memory notification, signalled while memory is low.
class LowMemoryNotification {
public:
	static constexpr int32_t kPollMilliseconds = 1000;

	LowMemoryNotification();
	~LowMemoryNotification();
	LowMemoryNotification(const LowMemoryNotification&) = delete;
	LowMemoryNotification& operator=(const LowMemoryNotification&) = delete;

	// False when the memory status could not be read at creation: nothing can be watched.
	[[nodiscard]] bool IsValid() const { return fValid; }
	// Blocks until memory is low (true) or stop is set (false).
	[[nodiscard]] bool WaitForLowMemory(const WatchStopEvent& stop) const;
	// Notifications in existence in the process.
	[[nodiscard]] static int32_t OpenCount();

private:
	bool fValid;
};

} // namespace vdp
