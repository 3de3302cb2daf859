#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

namespace basic {

class cloneable_exception;
class runnable;

// The record of one worker: starts it, waits for it and raises the failure the
// worker recorded again in the waiting thread. A cancellation is no failure.
class thread {
public:
	static constexpr int32_t kNormalPriority = 0;

	thread();
	thread(const thread&) = delete;
	thread& operator=(const thread&) = delete;
	// Does not wait: owners wait first.
	~thread();

	void start(runnable* work);
	void wait();
	// Raises the recorded failure, if any; it stays recorded.
	void rethrow();

	bool running() const noexcept { return fHandle.joinable(); }
	int32_t sequence() const noexcept { return fSequence; }
	// A nice value for the worker; applied when it starts.
	void set_priority(int32_t priority) noexcept { fPriority = priority; }
	const cloneable_exception* failure() const noexcept { return fFailure.get(); }

private:
	void _Body(std::atomic<int>* priorityResult);
	template <class E, class... Args> void _Record(Args&&... args) noexcept;

	int32_t fSequence;
	runnable* fRunnable = nullptr;
	std::thread fHandle;
	int32_t fPriority = kNormalPriority;
	std::unique_ptr<cloneable_exception> fFailure;
	// Set when the worker failed but its record could not be allocated.
	bool fFailedOutOfMemory = false;
};

} // namespace basic
