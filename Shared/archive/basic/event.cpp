#include "archive/basic/event.h"

#include <climits>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

// The event is one word: waiters sleep on it with a futex, and a signal makes
// a system call only when someone sleeps. Worker hand-overs happen once per
// archive element, so they should cost no more than the thread switch.

namespace basic {

namespace {

constexpr uint32_t kClear = 0;
constexpr uint32_t kSignalled = 1;
constexpr uint32_t kSleeping = 2;

void Sleep(std::atomic<uint32_t>& word, uint32_t expected)
{
	syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected, nullptr,
	    nullptr, 0);
}

// Every sleeper wakes; one takes the signal and the others sleep again.
void WakeAll(std::atomic<uint32_t>& word)
{
	syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr,
	    nullptr, 0);
}

} // namespace

void event::signal() noexcept
{
	if (fState.exchange(kSignalled) == kSleeping)
		WakeAll(fState);
}

void event::reset() noexcept
{
	uint32_t expected = kSignalled;
	fState.compare_exchange_strong(expected, kClear);
}

void event::wait() noexcept
{
	for (;;) {
		uint32_t state = fState.load();
		if (state == kSignalled) {
			if (fState.compare_exchange_weak(state, kClear))
				return;
			continue;
		}
		if (state == kClear && !fState.compare_exchange_weak(state, kSleeping))
			continue;
		Sleep(fState, kSleeping);
	}
}

} // namespace basic
