#include "lib_kovo/render/kovobandworkers.h"

#include <algorithm>

KovoBandWorkers::KovoBandWorkers(int32_t threads)
{
	for (int32_t i = 1; i < std::max(threads, 1); i++)
		fWorkers.emplace_back([this] { _Work(); });
}

KovoBandWorkers::~KovoBandWorkers()
{
	{
		const std::lock_guard<std::mutex> lock(fMutex);
		fQuit = true;
	}
	fWake.notify_all();
	for (std::thread& worker : fWorkers)
		worker.join();
}

void KovoBandWorkers::Run(int32_t bands, const std::function<void(int32_t band)>& paint)
{
	if (bands <= 0)
		return;
	{
		const std::lock_guard<std::mutex> lock(fMutex);
		fPaint = &paint;
		fBands = bands;
		fNext = 0;
		fFinished = 0;
		fRun++;
	}
	fWake.notify_all();
	_Take();
	std::unique_lock<std::mutex> lock(fMutex);
	fDone.wait(lock, [this] { return fFinished == fBands; });
	fPaint = nullptr;
	fBands = 0;
}

void KovoBandWorkers::_Work()
{
	uint64_t seen = 0;
	for (;;) {
		{
			std::unique_lock<std::mutex> lock(fMutex);
			fWake.wait(lock, [&] { return fQuit || (fRun != seen && fNext < fBands); });
			if (fQuit)
				return;
			seen = fRun;
		}
		_Take();
	}
}

void KovoBandWorkers::_Take()
{
	for (;;) {
		int32_t band = 0;
		const std::function<void(int32_t)>* paint = nullptr;
		{
			const std::lock_guard<std::mutex> lock(fMutex);
			if (fPaint == nullptr || fNext >= fBands)
				return;
			band = fNext++;
			paint = fPaint;
		}
		(*paint)(band);
		bool last = false;
		{
			const std::lock_guard<std::mutex> lock(fMutex);
			last = ++fFinished == fBands;
		}
		if (last)
			fDone.notify_one();
	}
}
