#include "library/utility/bthread.h"

#include <cerrno>
#include <ctime>

#include "vd_platform/thread/vdp_thread.h"

namespace {
std::atomic<int32_t> sBThreadAttachCount{0};
}

BThread::~BThread()
{
	fFinished.store(true);
	_ReleaseHandle();
}

void BThread::_ReleaseHandle()
{
	if (fHandle == nullptr)
		return;
	// A joinable thread nobody joined gives its resources back when it ends.
	if (fJoinable)
		::pthread_detach(*fHandle);
	delete fHandle;
	fHandle = nullptr;
	fJoinable = false;
}

void BThread::Start()
{
	_ReleaseHandle();
	pthread_attr_t attributes;
	::pthread_attr_init(&attributes);
	::pthread_attr_setdetachstate(&attributes,
	                              fDetached ? PTHREAD_CREATE_DETACHED : PTHREAD_CREATE_JOINABLE);
	if (fStackSize != 0)
		::pthread_attr_setstacksize(&attributes, size_t(fStackSize));
	// A detached object may be gone as soon as its thread exists: nothing of it is touched after.
	bool joinable = !fDetached;
	pthread_t id;
	if (joinable) {
		if (::pthread_create(&id, &attributes, &BThread::_ThreadMain, this) == 0) {
			fHandle = new pthread_t(id);
			fJoinable = true;
		}
	} else {
		(void)::pthread_create(&id, &attributes, &BThread::_ThreadMain, this);
	}
	::pthread_attr_destroy(&attributes);
}

void* BThread::_ThreadMain(void* object)
{
	auto* thread = static_cast<BThread*>(object);
	if (thread == nullptr)
		return nullptr;
	thread->OnStart();
	for (;;) {
		if (!thread->Run()) {
			thread->fStopRequested.store(true);
			break;
		}
		if (thread->fStopRequested.load())
			break;
	}
	thread->OnExit();
	bool detached = thread->fDetached;
	thread->fFinished.store(true);
	if (detached)
		delete thread;
	return nullptr;
}

bool BThread::Join(std::chrono::milliseconds bound)
{
	if (fDetached)
		return false;
	if (fHandle == nullptr || !fJoinable)
		return true;
	if (::pthread_equal(*fHandle, ::pthread_self()))
		return false;
	timespec until{};
	::clock_gettime(CLOCK_REALTIME, &until);
	auto add = std::chrono::duration_cast<std::chrono::nanoseconds>(bound).count();
	until.tv_sec += time_t(add / 1000000000);
	until.tv_nsec += long(add % 1000000000);
	if (until.tv_nsec >= 1000000000) {
		until.tv_sec += 1;
		until.tv_nsec -= 1000000000;
	}
	if (::pthread_timedjoin_np(*fHandle, nullptr, &until) != 0)
		return false;
	fJoinable = false;
	delete fHandle;
	fHandle = nullptr;
	return true;
}

uint32_t BThread::CurrentThreadId()
{
	return vdp::CurrentThreadId();
}

void BThread::AttachProcess()
{
	sBThreadAttachCount.fetch_add(1);
}

void BThread::DetachProcess()
{
	int32_t count = sBThreadAttachCount.load();
	while (count > 0 && !sBThreadAttachCount.compare_exchange_weak(count, count - 1)) {
	}
}

int32_t BThread::AttachCount()
{
	return sBThreadAttachCount.load();
}
