#pragma once

#include <atomic>
#include <cstdint>

namespace basic {

// An auto-reset event: a signal not yet consumed stays pending, and one wait
// consumes it.
class event {
public:
	void signal() noexcept;
	void reset() noexcept;
	void wait() noexcept;

private:
	// 0 clear, 1 signalled, 2 clear with a waiter asleep.
	std::atomic<uint32_t> fState {0};
};

} // namespace basic
