#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_handle.h"

// Mutex handles, threads, the interface thread and the process clocks.
//
// Mutexes are recursive: the owning thread may take one again and must release it as often. A
// mutex whose owner ended while holding it is handed to the next thread that waits for it, which
// then holds it like any other taken mutex.

// A new unnamed, unowned mutex; null when it could not be made.
[[nodiscard]] VD_Handle NewMutex();
// A named, unowned mutex; alreadyExists (when given) is set when the name was in use before.
[[nodiscard]] VD_Handle NewNamedMutex(const char* name, bool* alreadyExists = nullptr);
// Waits for the mutex: a negative timeout without limit, 0 tests and returns at once. False for a
// null handle and on time-out.
[[nodiscard]] bool LockMutex(VD_Handle mutex, int32_t timeoutMs);
// False for a null handle or when the calling thread does not hold the mutex.
bool UnlockMutex(VD_Handle mutex);
// Waits without limit: a mutex is taken, a thread is waited for until its function returned.
// Nothing for null.
void WaitForHandle(VD_Handle handle);
void CloseHandleIfAny(VD_Handle handle);

// Thread priorities.
constexpr int32_t kThreadPriorityLowest = 0;
constexpr int32_t kThreadPriorityBelowNormal = 1;
constexpr int32_t kThreadPriorityNormal = 2;
constexpr int32_t kThreadPriorityAboveNormal = 3;
constexpr int32_t kThreadPriorityHighest = 4;

using VD_ThreadFunction = void (*)(void* data);

// Starts a thread calling function(data) at a priority from 0 (lowest) to 4 (highest); other
// values give normal. The handle belongs to the thread, which closes it when the function
// returns; waiting on it afterwards returns at once. Null when no thread could be made.
VD_Handle StartThread(VD_ThreadFunction function, void* data, int32_t priority);
// Records the calling thread as the interface thread; called once at start-up. Returns its id.
uint32_t RecordMainThread();
bool IsMainThread();
uint32_t MainThreadId();
bool IsCurrentThread(VD_Handle thread);
// Logical processors, at least 1; computed once.
int32_t ProcessorCount();
// Milliseconds since the process started.
int32_t Clock();
void Snooze(int32_t milliseconds);
// Kind 1 the warning sound, any other kind the default sound.
void Beep(int32_t kind);
// The current UTC time in seconds since 1 January 2001 00:00:00.
double SecondsSince2001();
// Runs the callback and returns the seconds it took.
float TimeCall(void (*callback)(void* data), void* data);
