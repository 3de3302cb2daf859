#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "vd_base/foundation/vd_locker.h"

class VD_CachedImage;
class VD_String;

// Decoded image files shared by path (letter case ignored), reference counted by the images
// that show them. Every operation runs under one recursive mutex, file loads included.
class VD_ImageCache {
public:
	static constexpr uint64_t kDefaultByteBudget = 0x100000000; // 4 GiB

	explicit VD_ImageCache(uint64_t byteBudget = kDefaultByteBudget);
	~VD_ImageCache();
	VD_ImageCache(const VD_ImageCache&) = delete;
	VD_ImageCache& operator=(const VD_ImageCache&) = delete;

	// Makes image show the entry for path (and layerRef, the text of one Photoshop layer),
	// loading the file on a miss (limited to maxSize, 0 for none). 0, or the loader's status
	// with image left empty.
	[[nodiscard]] int32_t GetImage(
	    const char* path, VD_CachedImage* image, int32_t maxSize, VD_String* layerRef, bool trim);
	// Takes a sharing image off the handed-out list, or deletes an entry.
	void Release(VD_CachedImage* image);
	// Deletes unreferenced entries, oldest in sort order first, while over the budget.
	void Trim();
	// Deletes every unreferenced entry.
	void PurgeUnreferenced();

	void SetKeepUnreferenced(bool keep) { fKeepUnreferenced.store(keep); }
	bool KeepUnreferenced() const { return fKeepUnreferenced.load(); }

	[[nodiscard]] bool Lock();
	void Unlock();

	uint64_t CachedBytes() const { return fCachedBytes; }
	uint64_t ByteBudget() const { return fByteBudget; }
	int32_t EntryCount() const { return static_cast<int32_t>(fEntries.size()); }
	int32_t HandedOutCount() const { return static_cast<int32_t>(fHandedOut.size()); }

private:
	void _SortEntries();
	void _DeleteEntryAt(size_t index);

	uint64_t fCachedBytes;
	uint64_t fByteBudget;
	std::vector<std::unique_ptr<VD_CachedImage>> fEntries;
	bool fEntriesSorted;
	std::vector<VD_CachedImage*> fHandedOut;
	VD_Locker fLock;
	std::atomic<bool> fKeepUnreferenced;
};

// The process-wide cache, made on first use (safe from any thread).
VD_ImageCache* GetImageCache();
// Ends the process-wide cache; the next GetImageCache makes a new one.
void DeleteImageCache();
// Byte-exact comparison of two paths as unsigned bytes: -1, 0 or 1.
int CompareCachedImagePaths(const char* a, const char* b);
