#pragma once

#include <cstdint>

// Threads, recursive mutexes and clocks in the shape the framework's thread layer expects of the
// system: numbered handles that can be waited on and closed, mutexes that a thread may take again
// and that are handed over (reported abandoned) when their owner ends while holding them, and
// thread start at five priority levels.
namespace vdp {

// A process-wide handle number; 0 is no handle. Numbers are never reused, so a closed handle
// simply is not found any more.
using HandleId = uint64_t;

enum class LockResult {
	kTaken,
	// Taken from a thread that ended while holding it; the new owner holds it normally.
	kAbandoned,
	kTimeout,
	// Not a mutex handle.
	kFailed,
};

// A new unnamed, unowned recursive mutex.
HandleId NewMutex();
// A named mutex: handles with one name share a mutex inside the process. alreadyExists (when
// given) tells whether the name was in use before, in this process or, through a lock file in
// the user's runtime folder, in another of the user's processes.
HandleId NewNamedMutex(const char* name, bool* alreadyExists);
// Negative timeout waits without limit; 0 tests and returns at once.
LockResult LockMutex(HandleId mutex, int32_t timeoutMs);
// False when the handle is not a mutex or the calling thread does not hold it.
bool UnlockMutex(HandleId mutex);
// A mutex is taken (as LockMutex without limit), a thread is waited for until its function has
// returned; nothing for an unknown handle.
void WaitHandle(HandleId handle);
// False for an unknown handle.
bool CloseHandle(HandleId handle);

using ThreadFunction = void (*)(void* data);

// Thread priorities, lowest to highest.
constexpr int kPriorityLowest = 0;
constexpr int kPriorityBelowNormal = 1;
constexpr int kPriorityNormal = 2;
constexpr int kPriorityAboveNormal = 3;
constexpr int kPriorityHighest = 4;

// Runs function(data) on a new thread at the priority (values outside 0 to 4 run at normal).
// The thread closes its own handle when the function returns. 0 when no thread could be made.
HandleId StartThread(ThreadFunction function, void* data, int priority);
// Whether the handle is a thread handle of the calling thread.
bool IsCurrentThread(HandleId thread);
// The calling thread's system id (never 0).
uint32_t CurrentThreadId();
// Sets the calling thread's priority as a per-thread nice value relative to the process's.
// Raising it needs privileges the program usually lacks: it then stays at normal. False when the
// system refused.
bool SetCurrentThreadPriority(int priority);

// The number of logical processors the system reports (possibly 0).
int32_t SystemProcessorCount();
// Milliseconds since the system started, wrapping at 2^32.
uint32_t TickCount();
// Tests replace the tick count's source to run timers on a clock of their own; null restores the
// system's.
using TickSource = uint32_t (*)();
void SetTickSource(TickSource source);
// Milliseconds of a steady clock since the process started.
int64_t MillisecondsSinceStart();
// Nanoseconds of processor time the calling thread has used (0 when the system cannot tell). Work
// takes as much of it on a busy machine as on an idle one, where its wall time grows with the load.
int64_t ThreadProcessorNanoseconds();
void SleepMilliseconds(int32_t milliseconds);

} // namespace vdp
