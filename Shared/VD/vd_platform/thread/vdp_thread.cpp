#include "vd_platform/thread/vdp_thread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "vd_platform/fs/vdp_folders.h"

namespace vdp {
namespace {

const std::chrono::steady_clock::time_point sProcessStart = std::chrono::steady_clock::now();
std::atomic<TickSource> sTickSource {nullptr};

class HandleObject {
public:
	virtual ~HandleObject() = default;
	virtual void Wait() = 0;
};

// Handles live in one table; whoever looks one up keeps it alive while using it, so closing a
// handle never pulls an object from under a waiter.
class HandleTable {
public:
	HandleId Add(std::shared_ptr<HandleObject> object)
	{
		std::unique_lock lock(fLock);
		const HandleId id = fNextId++;
		fObjects.emplace(id, std::move(object));
		return id;
	}

	std::shared_ptr<HandleObject> Find(HandleId id)
	{
		std::shared_lock lock(fLock);
		auto found = fObjects.find(id);
		return found == fObjects.end() ? nullptr : found->second;
	}

	bool Remove(HandleId id)
	{
		std::shared_ptr<HandleObject> removed;
		std::unique_lock lock(fLock);
		auto found = fObjects.find(id);
		if (found == fObjects.end())
			return false;
		// Destroyed after the table's lock is released.
		removed = std::move(found->second);
		fObjects.erase(found);
		lock.unlock();
		return true;
	}

private:
	std::shared_mutex fLock;
	std::unordered_map<HandleId, std::shared_ptr<HandleObject>> fObjects;
	HandleId fNextId = 1;
};

// Never destroyed: detached threads may still close their handles while the process exits.
HandleTable& Handles()
{
	static HandleTable* sTable = new HandleTable;
	return *sTable;
}

uint32_t SystemThreadId()
{
	thread_local const uint32_t sId = static_cast<uint32_t>(gettid());
	return sId;
}

// #pragma mark - Mutexes

class MutexObject;

// The mutexes the calling thread holds; when the thread ends they are handed over as abandoned.
class HeldMutexes {
public:
	~HeldMutexes();
	void Add(std::shared_ptr<MutexObject> mutex) { fHeld.push_back(std::move(mutex)); }
	void Remove(const MutexObject* mutex)
	{
		auto found = std::find_if(fHeld.begin(), fHeld.end(),
		    [mutex](const std::shared_ptr<MutexObject>& held) { return held.get() == mutex; });
		if (found != fHeld.end())
			fHeld.erase(found);
	}

private:
	std::vector<std::shared_ptr<MutexObject>> fHeld;
};

thread_local HeldMutexes sHeldMutexes;

class MutexObject : public HandleObject, public std::enable_shared_from_this<MutexObject> {
public:
	MutexObject(std::string name = std::string(), int lockFile = -1)
	    : fName(std::move(name))
	    , fLockFile(lockFile)
	{
	}

	~MutexObject() override;

	void Wait() override { Lock(-1); }

	LockResult Lock(int32_t timeoutMs)
	{
		const uint32_t self = SystemThreadId();
		std::unique_lock lock(fLock);
		if (fOwner == self) {
			fCount++;
			return LockResult::kTaken;
		}
		if (timeoutMs < 0) {
			fFree.wait(lock, [this] { return fOwner == 0; });
		} else if (!fFree.wait_for(lock, std::chrono::milliseconds(timeoutMs),
		               [this] { return fOwner == 0; })) {
			return LockResult::kTimeout;
		}
		fOwner = self;
		fCount = 1;
		const bool abandoned = fAbandoned;
		fAbandoned = false;
		lock.unlock();
		sHeldMutexes.Add(shared_from_this());
		return abandoned ? LockResult::kAbandoned : LockResult::kTaken;
	}

	bool Unlock()
	{
		std::unique_lock lock(fLock);
		if (fOwner != SystemThreadId())
			return false;
		if (--fCount > 0)
			return true;
		fOwner = 0;
		lock.unlock();
		fFree.notify_one();
		sHeldMutexes.Remove(this);
		return true;
	}

	// Called on the ending owner thread.
	void Abandon()
	{
		{
			std::lock_guard lock(fLock);
			if (fOwner != SystemThreadId())
				return;
			fOwner = 0;
			fCount = 0;
			fAbandoned = true;
		}
		fFree.notify_one();
	}

	const std::string& Name() const { return fName; }

private:
	std::mutex fLock;
	std::condition_variable fFree;
	uint32_t fOwner = 0;
	uint32_t fCount = 0;
	bool fAbandoned = false;
	std::string fName;
	int fLockFile;
};

HeldMutexes::~HeldMutexes()
{
	std::vector<std::shared_ptr<MutexObject>> held;
	held.swap(fHeld);
	for (const auto& mutex : held)
		mutex->Abandon();
}

// Named mutexes alive in the process, by name.
struct NamedMutexes {
	std::mutex lock;
	std::unordered_map<std::string, std::weak_ptr<MutexObject>> byName;
};

NamedMutexes& Named()
{
	static NamedMutexes* sNamed = new NamedMutexes;
	return *sNamed;
}

MutexObject::~MutexObject()
{
	if (!fName.empty()) {
		NamedMutexes& named = Named();
		std::lock_guard lock(named.lock);
		auto found = named.byName.find(fName);
		if (found != named.byName.end() && found->second.expired())
			named.byName.erase(found);
	}
	if (fLockFile >= 0)
		close(fLockFile);
}

// #pragma mark - Lock files of named mutexes

std::string LockFileName(const std::string& name)
{
	return "kovo-mutex-" + EscapedFileName(name, 160) + ".lock";
}

int OpenLockFile(const std::string& path)
{
	return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

int FlockRetrying(int fd, int operation)
{
	int result;
	do {
		result = flock(fd, operation);
	} while (result != 0 && errno == EINTR);
	return result;
}

// Every holder of a name keeps a shared lock on its file; a name is in use elsewhere when an
// exclusive lock cannot be had. A guard file keeps the test and the change to a shared lock
// (which flock does not make atomically) out of another process's test. Returns the held file,
// or -1 when the runtime folder cannot be used (the name is then known to this process only).
int HoldNameAcrossProcesses(const std::string& name, bool& usedElsewhere)
{
	usedElsewhere = false;
	const std::string folder = UserRuntimeFolder();
	if (folder.empty())
		return -1;
	const int guard = OpenLockFile(folder + "/kovo-mutex.guard");
	if (guard < 0)
		return -1;
	int held = -1;
	if (FlockRetrying(guard, LOCK_EX) == 0) {
		held = OpenLockFile(folder + "/" + LockFileName(name));
		if (held >= 0) {
			if (flock(held, LOCK_EX | LOCK_NB) != 0)
				usedElsewhere = (errno == EWOULDBLOCK);
			if (FlockRetrying(held, LOCK_SH) != 0) {
				close(held);
				held = -1;
			}
		}
	}
	close(guard);
	return held;
}

// #pragma mark - Threads

class ThreadObject : public HandleObject {
public:
	void Wait() override
	{
		std::unique_lock lock(fLock);
		fDone.wait(lock, [this] { return fFinished; });
	}

	void Started()
	{
		std::lock_guard lock(fLock);
		fThreadId = SystemThreadId();
	}

	void Finished()
	{
		{
			std::lock_guard lock(fLock);
			fFinished = true;
		}
		fDone.notify_all();
	}

	bool IsCallingThread()
	{
		std::lock_guard lock(fLock);
		return fThreadId == SystemThreadId();
	}

private:
	std::mutex fLock;
	std::condition_variable fDone;
	uint32_t fThreadId = 0;
	bool fFinished = false;
};

struct StartRecord {
	HandleId handle;
	std::shared_ptr<ThreadObject> thread;
	ThreadFunction function;
	void* data;
	int priority;
};

// Every thread of the program starts here.
void ThreadTrampoline(std::unique_ptr<StartRecord> record)
{
	record->thread->Started();
	SetCurrentThreadPriority(record->priority);
	record->function(record->data);
	record->thread->Finished();
	CloseHandle(record->handle);
}

// Nice offsets of the five levels from the process's own value.
constexpr int kNiceOffsets[5] = {15, 10, 0, -5, -10};

} // namespace

HandleId NewMutex()
{
	return Handles().Add(std::make_shared<MutexObject>());
}

HandleId NewNamedMutex(const char* name, bool* alreadyExists)
{
	if (alreadyExists != nullptr)
		*alreadyExists = false;
	if (name == nullptr || name[0] == '\0')
		return NewMutex();
	NamedMutexes& named = Named();
	std::lock_guard lock(named.lock);
	auto found = named.byName.find(name);
	if (found != named.byName.end()) {
		if (std::shared_ptr<MutexObject> existing = found->second.lock()) {
			if (alreadyExists != nullptr)
				*alreadyExists = true;
			return Handles().Add(std::move(existing));
		}
	}
	bool usedElsewhere = false;
	const int lockFile = HoldNameAcrossProcesses(name, usedElsewhere);
	auto mutex = std::make_shared<MutexObject>(name, lockFile);
	named.byName[name] = mutex;
	if (alreadyExists != nullptr)
		*alreadyExists = usedElsewhere;
	return Handles().Add(std::move(mutex));
}

LockResult LockMutex(HandleId mutex, int32_t timeoutMs)
{
	auto mutexObject = std::dynamic_pointer_cast<MutexObject>(Handles().Find(mutex));
	if (mutexObject == nullptr)
		return LockResult::kFailed;
	return mutexObject->Lock(timeoutMs);
}

bool UnlockMutex(HandleId mutex)
{
	auto mutexObject = std::dynamic_pointer_cast<MutexObject>(Handles().Find(mutex));
	return mutexObject != nullptr && mutexObject->Unlock();
}

void WaitHandle(HandleId handle)
{
	if (std::shared_ptr<HandleObject> object = Handles().Find(handle))
		object->Wait();
}

bool CloseHandle(HandleId handle)
{
	return handle != 0 && Handles().Remove(handle);
}

HandleId StartThread(ThreadFunction function, void* data, int priority)
{
	if (function == nullptr)
		return 0;
	auto thread = std::make_shared<ThreadObject>();
	const HandleId handle = Handles().Add(thread);
	auto record
	    = std::make_unique<StartRecord>(StartRecord {handle, thread, function, data, priority});
	try {
		std::thread(ThreadTrampoline, std::move(record)).detach();
	} catch (const std::system_error&) {
		Handles().Remove(handle);
		return 0;
	}
	return handle;
}

bool IsCurrentThread(HandleId thread)
{
	auto threadObject = std::dynamic_pointer_cast<ThreadObject>(Handles().Find(thread));
	return threadObject != nullptr && threadObject->IsCallingThread();
}

uint32_t CurrentThreadId()
{
	return SystemThreadId();
}

bool SetCurrentThreadPriority(int priority)
{
	if (priority < kPriorityLowest || priority > kPriorityHighest)
		priority = kPriorityNormal;
	errno = 0;
	const int processNice = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
	if (processNice == -1 && errno != 0)
		return false;
	const int nice = std::clamp(processNice + kNiceOffsets[priority], -20, 19);
	// On Linux a thread id names one thread here, so this sets the calling thread alone.
	if (setpriority(PRIO_PROCESS, static_cast<id_t>(SystemThreadId()), nice) == 0)
		return true;
	if (nice < processNice)
		setpriority(PRIO_PROCESS, static_cast<id_t>(SystemThreadId()), processNice);
	return false;
}

int32_t SystemProcessorCount()
{
	const long count = sysconf(_SC_NPROCESSORS_ONLN);
	return count > 0 ? static_cast<int32_t>(std::min(count, 1L << 20)) : 0;
}

uint32_t TickCount()
{
	if (TickSource source = sTickSource.load(std::memory_order_acquire))
		return source();
	struct timespec now;
	clock_gettime(CLOCK_BOOTTIME, &now);
	const uint64_t milliseconds
	    = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
	return static_cast<uint32_t>(milliseconds);
}

int64_t MillisecondsSinceStart()
{
	return std::chrono::duration_cast<std::chrono::milliseconds>(
	    std::chrono::steady_clock::now() - sProcessStart)
	    .count();
}

int64_t ThreadProcessorNanoseconds()
{
	timespec now {};
	if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0)
		return 0;
	return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void SetTickSource(TickSource source)
{
	sTickSource.store(source, std::memory_order_release);
}

void SleepMilliseconds(int32_t milliseconds)
{
	if (milliseconds > 0)
		std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
	else
		std::this_thread::yield();
}

} // namespace vdp
