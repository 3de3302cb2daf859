#include "archive/basic/thread.h"

#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>
#include <typeinfo>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "archive/basic/exception.h"
#include "archive/basic/runnable.h"

namespace basic {

namespace {

std::mutex& SequenceLock()
{
	static std::mutex sLock;
	return sLock;
}

// One lock for every record, held while a failure is raised again.
std::mutex& RethrowLock()
{
	static std::mutex sLock;
	return sLock;
}

int32_t sNextSequence = 1;

constexpr int kPriorityPending = 0;
constexpr int kPriorityApplied = 1;
constexpr int kPriorityRefused = 2;

} // namespace

thread::thread()
{
	std::lock_guard<std::mutex> guard(SequenceLock());
	fSequence = sNextSequence++;
}

thread::~thread()
{
	if (fHandle.joinable())
		fHandle.detach();
}

void thread::start(runnable* work)
{
	if (fHandle.joinable())
		throw exception("the thread is already running");
	fRunnable = work;
	std::atomic<int> priority {kPriorityPending};
	const bool setPriority = fPriority != kNormalPriority;
	try {
		fHandle = std::thread(&thread::_Body, this, setPriority ? &priority : nullptr);
	} catch (const std::system_error&) {
		throw exception("cannot create a thread");
	}
	if (!setPriority)
		return;
	priority.wait(kPriorityPending);
	if (priority.load() == kPriorityRefused) {
		wait();
		throw exception("cannot set thread priority");
	}
}

void thread::wait()
{
	if (fHandle.joinable())
		fHandle.join();
}

void thread::rethrow()
{
	std::lock_guard<std::mutex> guard(RethrowLock());
	if (fFailure)
		fFailure->raise();
	if (fFailedOutOfMemory)
		throw std::bad_alloc();
}

template <class E, class... Args> void thread::_Record(Args&&... args) noexcept
{
	try {
		fFailure = std::make_unique<E>(std::forward<Args>(args)...);
		fFailedOutOfMemory = false;
	} catch (...) {
		fFailure.reset();
		fFailedOutOfMemory = true;
	}
}

void thread::_Body(std::atomic<int>* priorityResult)
{
	if (priorityResult) {
		const pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
		const bool applied = setpriority(PRIO_PROCESS, static_cast<id_t>(tid), fPriority) == 0;
		priorityResult->store(applied ? kPriorityApplied : kPriorityRefused);
		priorityResult->notify_one();
		if (!applied)
			return;
	}
	try {
		fRunnable->run();
	} catch (const cancel_exception&) {
		// Cancellation is no failure.
	} catch (const cloneable_exception& e) {
		try {
			fFailure = e.clone();
			fFailedOutOfMemory = false;
		} catch (...) {
			fFailure.reset();
			fFailedOutOfMemory = true;
		}
	} catch (const std::bad_alloc& e) {
		_Record<std_exception>(std_exception::kBadAlloc, e.what());
	} catch (const std::bad_exception& e) {
		_Record<std_exception>(std_exception::kBadException, e.what());
	} catch (const std::bad_cast& e) {
		_Record<std_exception>(std_exception::kBadCast, e.what());
	} catch (const std::bad_typeid& e) {
		_Record<std_exception>(std_exception::kBadTypeid, e.what());
	} catch (const std::length_error& e) {
		_Record<std_exception>(std_exception::kLengthError, e.what());
	} catch (const std::domain_error& e) {
		_Record<std_exception>(std_exception::kDomainError, e.what());
	} catch (const std::out_of_range& e) {
		_Record<std_exception>(std_exception::kOutOfRange, e.what());
	} catch (const std::invalid_argument& e) {
		_Record<std_exception>(std_exception::kInvalidArgument, e.what());
	} catch (const std::range_error& e) {
		_Record<std_exception>(std_exception::kRangeError, e.what());
	} catch (const std::overflow_error& e) {
		_Record<std_exception>(std_exception::kOverflowError, e.what());
	} catch (const std::underflow_error& e) {
		_Record<std_exception>(std_exception::kUnderflowError, e.what());
	} catch (const std::exception& e) {
		_Record<std_exception>(std_exception::kOther, e.what());
	} catch (...) {
		_Record<thread_exception>("unknown thread error");
	}
}

} // namespace basic
