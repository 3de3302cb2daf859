#include "vd_base/foundation/vd_thread.h"

#include <atomic>
#include <chrono>

#include "vd_base/foundation/vd_stopwatch.h"
#include "vd_platform/thread/vdp_beep.h"
#include "vd_platform/thread/vdp_thread.h"

namespace {

std::atomic<uint32_t> sMainThreadId {0};

// Seconds from 1 January 1970 to 1 January 2001.
constexpr double kUnixTo2001 = 978307200.0;

} // namespace

VD_Handle NewMutex()
{
	return VD_Handle(vdp::NewMutex());
}

VD_Handle NewNamedMutex(const char* name, bool* alreadyExists)
{
	return VD_Handle(vdp::NewNamedMutex(name, alreadyExists));
}

bool LockMutex(VD_Handle mutex, int32_t timeoutMs)
{
	if (!mutex)
		return false;
	switch (vdp::LockMutex(mutex.Id(), timeoutMs)) {
	case vdp::LockResult::kTaken:
	// The mutex is ours now; reporting failure would leave it held with nobody to release it.
	case vdp::LockResult::kAbandoned:
		return true;
	case vdp::LockResult::kTimeout:
	case vdp::LockResult::kFailed:
		break;
	}
	return false;
}

bool UnlockMutex(VD_Handle mutex)
{
	return mutex && vdp::UnlockMutex(mutex.Id());
}

void WaitForHandle(VD_Handle handle)
{
	if (handle)
		vdp::WaitHandle(handle.Id());
}

void CloseHandleIfAny(VD_Handle handle)
{
	if (handle)
		vdp::CloseHandle(handle.Id());
}

VD_Handle StartThread(VD_ThreadFunction function, void* data, int32_t priority)
{
	return VD_Handle(vdp::StartThread(function, data, priority));
}

uint32_t RecordMainThread()
{
	const uint32_t id = vdp::CurrentThreadId();
	sMainThreadId.store(id, std::memory_order_release);
	return id;
}

bool IsMainThread()
{
	return vdp::CurrentThreadId() == sMainThreadId.load(std::memory_order_acquire);
}

uint32_t MainThreadId()
{
	return sMainThreadId.load(std::memory_order_acquire);
}

bool IsCurrentThread(VD_Handle thread)
{
	return thread && vdp::IsCurrentThread(thread.Id());
}

int32_t ProcessorCount()
{
	static const int32_t sCount = [] {
		const int32_t count = vdp::SystemProcessorCount();
		return count > 0 ? count : 1;
	}();
	return sCount;
}

int32_t Clock()
{
	return static_cast<int32_t>(vdp::MillisecondsSinceStart());
}

void Snooze(int32_t milliseconds)
{
	vdp::SleepMilliseconds(milliseconds);
}

void Beep(int32_t kind)
{
	vdp::Beep(kind);
}

double SecondsSince2001()
{
	const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
	const double seconds
	    = std::chrono::duration_cast<std::chrono::duration<double>>(sinceEpoch).count();
	return seconds - kUnixTo2001;
}

float TimeCall(void (*callback)(void* data), void* data)
{
	VD_Stopwatch stopwatch;
	stopwatch.Start();
	callback(data);
	return stopwatch.Stop();
}
