#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include <pthread.h>

// The utility set's thread: a derived class supplies its work as iterations of Run, called on
// the new thread until it answers false or a stop is requested. Detached by default: a started
// detached object deletes itself when its thread ends.
class BThread {
public:
	static constexpr uint64_t kDefaultStackSize = 1048576;

	BThread() = default;
	// Sets finished and releases the handle; it neither waits for nor cancels the thread.
	virtual ~BThread();
	BThread(const BThread&) = delete;
	BThread& operator=(const BThread&) = delete;

	virtual void OnStart() {}
	virtual bool Run() { return false; }
	virtual void OnExit() {}

	void Start();
	void RequestStop() { fStopRequested.store(true); }
	bool StopRequested() const { return fStopRequested.load(); }
	bool Finished() const { return fFinished.load(); }

	// Before Start.
	void SetDetached(bool detached) { fDetached = detached; }
	bool IsDetached() const { return fDetached; }
	void SetStackSize(uint64_t bytes) { fStackSize = bytes; }
	uint64_t StackSize() const { return fStackSize; }

	// A joinable thread only: waits at most bound for the thread to end. True when it ended and
	// was joined (or was never started); false on time-out, for a detached thread, or when
	// called from the thread itself.
	[[nodiscard]] bool Join(std::chrono::milliseconds bound);

	static uint32_t CurrentThreadId();
	// Counted process set-up of the thread library; POSIX threads need none, so both only count.
	static void AttachProcess();
	static void DetachProcess();
	static int32_t AttachCount();

private:
	static void* _ThreadMain(void* object);
	void _ReleaseHandle();

	pthread_t* fHandle = nullptr;
	bool fJoinable = false;
	std::atomic<bool> fStopRequested{false};
	std::atomic<bool> fFinished{false};
	bool fDetached = true;
	uint64_t fStackSize = kDefaultStackSize;
};
