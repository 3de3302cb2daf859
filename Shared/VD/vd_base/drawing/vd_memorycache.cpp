#include "vd_base/drawing/vd_memorycache.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "vd_base/foundation/vd_handle.h"
#include "vd_base/foundation/vd_mutexlock.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_platform/memory/vdp_memory.h"

namespace {

const VD_MemoryCacheEntry* EntryOf(const void* item)
{
	return static_cast<const VD_MemoryCacheEntry*>(*static_cast<VD_Object* const*>(item));
}

// Byte-wise unsigned, as the C string comparison orders.
int CompareNames(const void* first, const void* second)
{
	return std::strcmp(EntryOf(first)->Buffer(), EntryOf(second)->Buffer());
}

int CompareNewestFirst(const void* first, const void* second)
{
	const int64_t a = EntryOf(first)->LastAccess();
	const int64_t b = EntryOf(second)->LastAccess();
	return a > b ? -1 : (a < b ? 1 : 0);
}

bool IsName(const char* name)
{
	return name != nullptr && name[0] != '\0';
}

} // namespace

// Owned by the cache and outliving the thread, which the destructor stops and joins.
struct VD_MemoryCache::Watcher {
	VD_MemoryCache* cache = nullptr;
	vdp::WatchStopEvent stop;
	VD_Handle thread;
};

VD_MemoryCache::VD_MemoryCache()
    : fBudget(0)
    , fBytesInUse(0)
{
	fEntries.SetCapacity(4);
	SetBudget(0);
	_StartWatcher();
}

VD_MemoryCache::~VD_MemoryCache()
{
	if (fWatcher != nullptr) {
		fWatcher->stop.Set();
		WaitForHandle(fWatcher->thread);
		fWatcher.reset();
	}
	VD_MutexLock lock(fLock.Mutex());
	while (fEntries.Count() > 0) {
		auto* entry = static_cast<VD_MemoryCacheEntry*>(fEntries.RemoveAt(fEntries.Count() - 1));
		delete entry;
	}
	fBytesInUse = 0;
}

uint64_t VD_MemoryCache::SetBudget(uint64_t bytes)
{
	if (bytes > Budget()) {
		VD_MutexLock lock(fLock.Mutex());
		fBudget = bytes;
		return bytes;
	}
	PurgeUnused();
	VD_MutexLock lock(fLock.Mutex());
	fBudget = bytes != 0 ? bytes : kDefaultBudget;
	return fBudget;
}

uint64_t VD_MemoryCache::Budget() const
{
	VD_MutexLock lock(fLock.Mutex());
	return fBudget;
}

uint64_t VD_MemoryCache::BytesInUse() const
{
	VD_MutexLock lock(fLock.Mutex());
	return fBytesInUse;
}

void VD_MemoryCache::SetLoader(VD_MemoryCacheLoadFunc loader)
{
	VD_MutexLock lock(fLock.Mutex());
	fLoader = std::move(loader);
}

void VD_MemoryCache::SetReleaseFunction(VD_MemoryCacheReleaseFunc release)
{
	VD_MutexLock lock(fLock.Mutex());
	fRelease = std::move(release);
}

bool VD_MemoryCache::Add(const char* name, void* block, uint64_t size)
{
	if (!IsName(name))
		return false;
	VD_MutexLock lock(fLock.Mutex());
	const int32_t index = IndexOf(name);
	if (index < 0) {
		auto* entry = new VD_MemoryCacheEntry(name, block, size, fRelease);
		// The first entry whose name sorts after the new one.
		int32_t low = 0;
		int32_t high = fEntries.Count();
		while (low < high) {
			const int32_t middle = (low + high) / 2;
			if (std::strcmp(EntryAt(middle)->Buffer(), name) < 0)
				low = middle + 1;
			else
				high = middle;
		}
		fEntries.Insert(entry, low);
		_MakeRoom(entry->Size(), entry);
		fBytesInUse += entry->Size();
		return true;
	}
	VD_MemoryCacheEntry* entry = EntryAt(index);
	if (block == nullptr) {
		entry->Touch();
		return true;
	}
	if (entry->UseCount() > 0)
		return false;
	if (entry->Block() == block) {
		// The same block again: only its size may have changed.
		fBytesInUse -= std::min(fBytesInUse, entry->Size());
		entry->SetBlock(nullptr, 0);
	} else {
		_ReleaseBlock(entry);
	}
	_MakeRoom(size, entry);
	entry->SetBlock(block, size);
	entry->SetUseCount(0);
	entry->Touch();
	fBytesInUse += entry->Size();
	return true;
}

bool VD_MemoryCache::Acquire(const char* name, void** block, uint64_t* size)
{
	if (block != nullptr)
		*block = nullptr;
	if (size != nullptr)
		*size = 0;
	if (!IsName(name))
		return false;
	VD_MutexLock lock(fLock.Mutex());
	VD_MemoryCacheEntry* entry = Find(name);
	if (entry == nullptr)
		return false;
	entry->Touch();
	if (entry->Block() == nullptr && fLoader) {
		void* loaded = nullptr;
		uint64_t loadedSize = 0;
		if (fLoader(entry->Buffer(), &loaded, &loadedSize) && loaded != nullptr) {
			_MakeRoom(loadedSize, entry);
			entry->SetBlock(loaded, loadedSize);
			fBytesInUse += entry->Size();
		}
	}
	// Counting a use without handing out a block would pin the entry for a caller that, seeing
	// false, never releases it.
	if (entry->Block() == nullptr)
		return false;
	entry->SetUseCount(entry->UseCount() + 1);
	entry->Touch();
	if (block != nullptr)
		*block = entry->Block();
	if (size != nullptr)
		*size = entry->Size();
	return true;
}

void VD_MemoryCache::Release(const char* name)
{
	if (!IsName(name))
		return;
	VD_MutexLock lock(fLock.Mutex());
	if (VD_MemoryCacheEntry* entry = Find(name); entry != nullptr && entry->UseCount() > 0)
		entry->SetUseCount(entry->UseCount() - 1);
}

void VD_MemoryCache::ResetUse(const char* name)
{
	if (!IsName(name))
		return;
	VD_MutexLock lock(fLock.Mutex());
	if (VD_MemoryCacheEntry* entry = Find(name); entry != nullptr)
		entry->SetUseCount(0);
}

bool VD_MemoryCache::Unload(const char* name)
{
	if (!IsName(name))
		return false;
	VD_MutexLock lock(fLock.Mutex());
	VD_MemoryCacheEntry* entry = Find(name);
	if (entry == nullptr || entry->UseCount() != 0)
		return false;
	_ReleaseBlock(entry);
	return true;
}

void VD_MemoryCache::Remove(const char* name)
{
	if (!IsName(name))
		return;
	VD_MutexLock lock(fLock.Mutex());
	const int32_t index = IndexOf(name);
	if (index < 0)
		return;
	auto* entry = static_cast<VD_MemoryCacheEntry*>(fEntries.RemoveAt(index));
	fBytesInUse -= std::min(fBytesInUse, entry->Size());
	delete entry;
}

void VD_MemoryCache::PurgeUnused()
{
	VD_MutexLock lock(fLock.Mutex());
	for (int32_t i = 0; i < fEntries.Count(); i++) {
		VD_MemoryCacheEntry* entry = EntryAt(i);
		if (entry->UseCount() == 0)
			_ReleaseBlock(entry);
	}
}

bool VD_MemoryCache::Evict(uint64_t bytesNeeded, const VD_MemoryCacheEntry* spare)
{
	VD_MutexLock lock(fLock.Mutex());
	if (fBytesInUse == 0)
		return false;
	fEntries.Sort(CompareNewestFirst);
	bool enough = false;
	uint64_t needed = bytesNeeded;
	for (int32_t i = 0; i < fEntries.Count(); i++) {
		VD_MemoryCacheEntry* entry = EntryAt(i);
		if (entry == spare)
			continue;
		if (entry->UseCount() == 0 && entry->Size() != 0) {
			const uint64_t size = entry->Size();
			_ReleaseBlock(entry);
			if (size >= needed) {
				enough = true;
				break;
			}
			needed -= size;
		}
		if (fBytesInUse == 0)
			break;
	}
	fEntries.Sort(CompareNames);
	return enough;
}

int32_t VD_MemoryCache::IndexOf(const char* name) const
{
	if (name == nullptr)
		return -1;
	int32_t low = 0;
	int32_t high = fEntries.Count() - 1;
	while (low <= high) {
		const int32_t middle = (low + high) / 2;
		const int order = std::strcmp(EntryAt(middle)->Buffer(), name);
		if (order == 0)
			return middle;
		if (order < 0)
			low = middle + 1;
		else
			high = middle - 1;
	}
	return -1;
}

VD_MemoryCacheEntry* VD_MemoryCache::Find(const char* name) const
{
	const int32_t index = IndexOf(name);
	return index >= 0 ? EntryAt(index) : nullptr;
}

VD_MemoryCacheEntry* VD_MemoryCache::EntryAt(int32_t index) const
{
	return static_cast<VD_MemoryCacheEntry*>(fEntries.ItemAt(index));
}

void VD_MemoryCache::_StartWatcher()
{
	auto watcher = std::make_unique<Watcher>();
	watcher->cache = this;
	watcher->thread = StartThread(_WatchMemory, watcher.get(), kThreadPriorityNormal);
	if (watcher->thread)
		fWatcher = std::move(watcher);
}

void VD_MemoryCache::_WatchMemory(void* data)
{
	auto* watcher = static_cast<Watcher*>(data);
	vdp::LowMemoryNotification notification;
	if (!notification.IsValid())
		return;
	// Every low-memory signal purges: nothing else could ask for it.
	while (notification.WaitForLowMemory(watcher->stop)) {
		watcher->cache->PurgeUnused();
		if (!vdp::SleepUnlessStopped(watcher->stop, kPurgeRestMilliseconds))
			break;
	}
}

void VD_MemoryCache::_ReleaseBlock(VD_MemoryCacheEntry* entry)
{
	fBytesInUse -= std::min(fBytesInUse, entry->Size());
	entry->ReleaseBlock();
}

void VD_MemoryCache::_MakeRoom(uint64_t size, const VD_MemoryCacheEntry* spare)
{
	if (fBytesInUse + size > fBudget)
		Evict(fBytesInUse + size - fBudget, spare);
}
