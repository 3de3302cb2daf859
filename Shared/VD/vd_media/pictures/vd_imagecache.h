#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "vd_base/foundation/vd_locker.h"

class VD_CachedImage;
class VD_String;

// Decoded image files shared by path, reference counted by the images that show them. Every
// operation runs under one recursive mutex, except the decode itself: a file is decoded by one
// caller at a time, and others asking for it meanwhile wait for that decode and share its entry.
// A file that was refused for what it is (damage, its memory claim, a crash or spin of its
// decoder on it) is remembered by its identity (its key, size and modification time) with the
// loader's status and reason: it is not tried again until it changes on disk. A refusal for a
// passing cause (LastMediaFailurePasses) is not remembered.
class VD_ImageCache {
public:
	static constexpr uint64_t kDefaultByteBudget = 0x100000000; // 4 GiB
	// Bytes of entries nobody shows that a hold keeps, the least recently used going first.
	static constexpr uint64_t kHeldIdleBytes = 256ull << 20;

	// While any hold lives (a render), entries nobody shows any more are kept, up to
	// kHeldIdleBytes, so that the copies of a document a render's workers draw, and frames of
	// an image sequence shown again, are decoded once. The last hold to go drops them, unless
	// the cache keeps unreferenced entries anyway. Safe from any thread.
	class Hold {
	public:
		Hold();
		~Hold();
		Hold(const Hold&) = delete;
		Hold& operator=(const Hold&) = delete;
	};

	explicit VD_ImageCache(uint64_t byteBudget = kDefaultByteBudget);
	~VD_ImageCache();
	VD_ImageCache(const VD_ImageCache&) = delete;
	VD_ImageCache& operator=(const VD_ImageCache&) = delete;

	// Makes image show the entry for path (and layerRef, the text of one Photoshop layer),
	// loading the file on a miss (limited to maxSize, 0 for none). kImageRead, or the loader's
	// status with image left empty.
	[[nodiscard]] int32_t GetImage(
	    const char* path, VD_CachedImage* image, int32_t maxSize, VD_String* layerRef, bool trim);
	// Takes a sharing image off the handed-out list, or deletes an entry.
	void Release(VD_CachedImage* image);
	// Deletes unreferenced entries, oldest in sort order first, while over the budget.
	void Trim();
	// Deletes every unreferenced entry.
	void PurgeUnreferenced();
	// An entry's last user let it go while the cache keeps such entries: it is stamped as
	// used now, and under a hold the least recently used idle entries go past kHeldIdleBytes.
	void NoteIdle(VD_CachedImage* entry);

	void SetKeepUnreferenced(bool keep) { fKeepUnreferenced.store(keep); }
	bool KeepUnreferenced() const { return fKeepUnreferenced.load(); }
	// Whether an entry whose last user goes stays: kept unreferenced entries, or a hold.
	bool KeepsIdleEntries() const;
	// Every file decode the cache has made (refusals included): for tests that count decodes.
	uint64_t DecodeCount() const { return fDecodes.load(); }
	// The identities of files refused and remembered: for tests.
	int32_t RefusedCount() const;

	[[nodiscard]] bool Lock();
	void Unlock();

	uint64_t CachedBytes() const { return fCachedBytes; }
	uint64_t ByteBudget() const { return fByteBudget; }
	int32_t EntryCount() const { return static_cast<int32_t>(fEntries.size()); }
	int32_t HandedOutCount() const { return static_cast<int32_t>(fHandedOut.size()); }

private:
	// A file as it is on disk, as asked for: the entry key, what the load was bounded to, and
	// the file's size and modification time.
	struct Identity {
		std::string key;
		int32_t maxSize = 0;
		int64_t size = 0;
		int64_t seconds = 0;
		int64_t nanoseconds = 0;
		bool operator<(const Identity& other) const
		{
			return std::tie(key, maxSize, size, seconds, nanoseconds)
			    < std::tie(other.key, other.maxSize, other.size, other.seconds, other.nanoseconds);
		}
	};
	struct Refusal {
		int32_t status = 0;
		std::string reason;
	};

	void _SortEntries();
	void _DeleteEntryAt(size_t index);
	// Deletes the least recently used idle entries while a hold keeps more than its bytes.
	void _TrimHeldIdle();
	void _RememberRefusal(const Identity& identity, int32_t status, const char* reason);
	// Called by the last hold as it goes.
	void _HoldsEnded();

	uint64_t fCachedBytes;
	uint64_t fByteBudget;
	std::vector<std::unique_ptr<VD_CachedImage>> fEntries;
	bool fEntriesSorted;
	std::vector<VD_CachedImage*> fHandedOut;
	VD_Locker fLock;
	std::atomic<bool> fKeepUnreferenced;
	std::atomic<uint64_t> fDecodes {0};
	uint64_t fUseClock = 0;
	// Under fLock.
	std::map<Identity, Refusal> fRefused;
	// The keys being decoded now; a caller asking for one waits on fLoaded.
	std::mutex fLoadingLock;
	std::condition_variable fLoaded;
	std::set<std::string> fLoading;
};

// The process-wide cache, made on first use (safe from any thread).
VD_ImageCache* GetImageCache();
// Ends the process-wide cache; the next GetImageCache makes a new one.
void DeleteImageCache();
// Byte-exact comparison of two paths as unsigned bytes: -1, 0 or 1.
int CompareCachedImagePaths(const char* a, const char* b);
