#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "vd_base/drawing/vd_memorycacheentry.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_locker.h"

// Makes the block of a name that is not in memory: (name, out block, out size); true when it
// made one.
using VD_MemoryCacheLoadFunc = std::function<bool(const char* name, void** block, uint64_t* size)>;

// Named blocks of data kept in memory within a byte budget. Users register names, with or
// without a block, and acquire blocks by name: a missing block is made by the loader, and when
// the budget would be exceeded blocks that nobody holds are released. A holder releases its use
// when done. A watcher thread releases every unheld block while the system is low on memory.
//
// Every operation takes the cache's lock (recursive; the loader and release functions run under
// it) except IndexOf and Find, whose callers hold the lock themselves when other threads use the
// cache.
class VD_MemoryCache {
public:
	static constexpr uint64_t kDefaultBudget = 10485760;
	// How long the watcher rests after a purge before it looks at the memory again.
	static constexpr int32_t kPurgeRestMilliseconds = 3000;

	VD_MemoryCache();
	// Stops and joins the watcher, then releases every block.
	~VD_MemoryCache();
	VD_MemoryCache(const VD_MemoryCache&) = delete;
	VD_MemoryCache& operator=(const VD_MemoryCache&) = delete;

	// A larger budget is taken at once; a smaller one (0 meaning kDefaultBudget) first releases
	// every unheld block. Returns the new budget.
	uint64_t SetBudget(uint64_t bytes);
	uint64_t Budget() const;
	uint64_t BytesInUse() const;
	void SetLoader(VD_MemoryCacheLoadFunc loader);
	// Given to the entries made from now on; without one blocks are freed with free().
	void SetReleaseFunction(VD_MemoryCacheReleaseFunc release);

	// Registers name, or gives a known name a new block (false while the entry is held). With
	// no block a known name is only stamped. False for no name.
	bool Add(const char* name, void* block, uint64_t size);
	// Gives out name's block, loading it when needed, and counts a use. False, with the
	// outputs none and 0 and no use counted, when there is no such entry or no block.
	[[nodiscard]] bool Acquire(const char* name, void** block, uint64_t* size = nullptr);
	// One use less, never below 0.
	void Release(const char* name);
	void ResetUse(const char* name);
	// Releases the block of an unheld entry; false when there is no such entry or it is held.
	bool Unload(const char* name);
	// Releases the block and forgets the entry.
	void Remove(const char* name);
	void PurgeUnused();
	// Releases unheld blocks other than spare's, newest access first, until bytesNeeded are
	// freed; true when enough was.
	bool Evict(uint64_t bytesNeeded, const VD_MemoryCacheEntry* spare);

	// -1 when unknown.
	int32_t IndexOf(const char* name) const;
	VD_MemoryCacheEntry* Find(const char* name) const;
	int32_t CountEntries() const { return fEntries.Count(); }
	VD_MemoryCacheEntry* EntryAt(int32_t index) const;
	VD_Locker& Locker() { return fLock; }

private:
	struct Watcher;

	void _StartWatcher();
	static void _WatchMemory(void* data);
	void _ReleaseBlock(VD_MemoryCacheEntry* entry);
	void _MakeRoom(uint64_t size, const VD_MemoryCacheEntry* spare);

	uint64_t fBudget;
	uint64_t fBytesInUse;
	VD_ArrayList fEntries;
	mutable VD_Locker fLock;
	VD_MemoryCacheLoadFunc fLoader;
	VD_MemoryCacheReleaseFunc fRelease;
	std::unique_ptr<Watcher> fWatcher;
};
