#pragma once

#include <cstdint>
#include <functional>

#include "vd_base/foundation/vd_string.h"

// Frees a block that a memory cache entry held: (name, block, size).
using VD_MemoryCacheReleaseFunc = std::function<void(const char* name, void* block, uint64_t size)>;

// One named block of a VD_MemoryCache; the string is the name. The entry owns its block and
// releases it when it goes away. Its cache changes it under the cache's lock; users that take the
// lock themselves may read it and stamp it.
class VD_MemoryCacheEntry : public VD_String {
public:
	VD_MemoryCacheEntry(
	    const char* name, void* block, uint64_t size, VD_MemoryCacheReleaseFunc release);
	~VD_MemoryCacheEntry() override;
	VD_MemoryCacheEntry(const VD_MemoryCacheEntry&) = delete;
	VD_MemoryCacheEntry& operator=(const VD_MemoryCacheEntry&) = delete;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;

	void* Block() const { return fBlock; }
	uint64_t Size() const { return fSize; }
	int32_t UseCount() const { return fUseCount; }
	// Seconds since 1970.
	int64_t LastAccess() const { return fLastAccess; }
	void SetLastAccess(int64_t seconds) { fLastAccess = seconds; }
	// Stamps the current time.
	void Touch();

	// Takes a new block without releasing the old one.
	void SetBlock(void* block, uint64_t size);
	void SetUseCount(int32_t count) { fUseCount = count; }
	// Frees the block through the release function, or with free() without one; the block and
	// size become none and 0.
	void ReleaseBlock();

private:
	void* fBlock;
	uint64_t fSize;
	int32_t fUseCount;
	int64_t fLastAccess;
	VD_MemoryCacheReleaseFunc fRelease;
};
