#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Threads kept to paint the bands of one picture at once: Run hands out band numbers to the
// workers and to the calling thread and returns when every band is painted. One caller at a
// time; the workers sleep between pictures and end with the object.
class KovoBandWorkers {
public:
	explicit KovoBandWorkers(int32_t threads);
	~KovoBandWorkers();
	KovoBandWorkers(const KovoBandWorkers&) = delete;
	KovoBandWorkers& operator=(const KovoBandWorkers&) = delete;

	// The threads that paint, the caller's included.
	int32_t Threads() const { return int32_t(fWorkers.size()) + 1; }
	void Run(int32_t bands, const std::function<void(int32_t band)>& paint);

private:
	void _Work();
	// Paints bands of the current run until none is left.
	void _Take();

	std::vector<std::thread> fWorkers;
	std::mutex fMutex;
	std::condition_variable fWake;
	std::condition_variable fDone;
	const std::function<void(int32_t)>* fPaint = nullptr;
	int32_t fBands = 0;
	int32_t fNext = 0;
	int32_t fFinished = 0;
	uint64_t fRun = 0;
	bool fQuit = false;
};
