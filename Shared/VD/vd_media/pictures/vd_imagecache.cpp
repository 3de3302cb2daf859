#include "vd_media/pictures/vd_imagecache.h"

#include <sys/stat.h>

#include <algorithm>
#include <cassert>
#include <mutex>

#include "vd_base/foundation/vd_mutexlock.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_media/pictures/vd_cachedimage.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_media/media/vd_unloadablemedia.h"

namespace {

std::mutex sCacheMutex;
std::unique_ptr<VD_ImageCache> sCache;
// Holds living now, whichever cache they were made under.
std::atomic<int32_t> sHolds {0};

// Counted as 4 bytes per pixel whatever the depth; an entry without pixels (-1 x -1) counts 4.
uint64_t EntryBytes(const VD_CachedImage& entry)
{
	return static_cast<uint64_t>(
	    static_cast<int64_t>(entry.Width()) * static_cast<int64_t>(entry.Height()) * 4);
}

bool EntryPathLess(
    const std::unique_ptr<VD_CachedImage>& a, const std::unique_ptr<VD_CachedImage>& b)
{
	return CompareCachedImagePaths(a->Path().Buffer(), b->Path().Buffer()) < 0;
}

// The entry key: a Photoshop path (or a path already carrying a layer reference) with a layer
// reference becomes path*reference*.
VD_String CacheKey(const char* path, const VD_String* layerRef)
{
	VD_String key(path);
	if (layerRef == nullptr)
		return key;
	const bool endsInStar = key.Length() > 0 && key.Buffer()[key.Length() - 1] == '*';
	if (!endsInStar && !VD_Path(path).MimeType().Equals("image/x-photoshop"))
		return key;
	if (endsInStar)
		key = key.Left(key.Find("*"));
	key.Append("*");
	key.Append(layerRef->Buffer());
	key.Append("*");
	return key;
}

} // namespace

VD_ImageCache::VD_ImageCache(uint64_t byteBudget)
    : fCachedBytes(0)
    , fByteBudget(byteBudget)
    , fEntriesSorted(true)
    , fKeepUnreferenced(false)
{
}

VD_ImageCache::~VD_ImageCache()
{
	VD_MutexLock lock(fLock.Mutex());
	// Images still showing entries are left empty rather than pointing at freed pixels.
	for (VD_CachedImage* image : fHandedOut)
		image->_Detach();
	fHandedOut.clear();
	fEntries.clear();
	fCachedBytes = 0;
}

int32_t VD_ImageCache::GetImage(
    const char* path, VD_CachedImage* image, int32_t maxSize, VD_String* layerRef, bool trim)
{
	const VD_String key = CacheKey(path, layerRef);
	image->Free();
	// The file as it is now: a refusal is remembered for this file only, not for its path.
	Identity identity;
	struct stat status {};
	const bool known = stat(path, &status) == 0 && S_ISREG(status.st_mode);
	if (known) {
		identity.key = key.Buffer();
		identity.maxSize = maxSize;
		identity.size = int64_t(status.st_size);
		identity.seconds = int64_t(status.st_mtim.tv_sec);
		identity.nanoseconds = int64_t(status.st_mtim.tv_nsec);
	}

	for (;;) {
		VD_MutexLock lock(fLock.Mutex());
		if (!fEntriesSorted)
			_SortEntries();
		// Searched by the key under which entries are stored, so that a layer request made with
		// a plain path and a reference finds the entry it made before instead of loading again.
		const auto found = std::lower_bound(fEntries.begin(), fEntries.end(), key,
		    [](const std::unique_ptr<VD_CachedImage>& entry, const VD_String& wanted) {
			    return CompareCachedImagePaths(entry->Path().Buffer(), wanted.Buffer()) < 0;
		    });
		if (found != fEntries.end()
		    && CompareCachedImagePaths((*found)->Path().Buffer(), key.Buffer()) == 0) {
			image->Share(found->get());
			(*found)->fLastUse = ++fUseClock;
			fHandedOut.push_back(image);
			if (!(*found)->fPartlyRead.IsEmpty())
				ReportPartlyReadMedia((*found)->fPartlyRead.Buffer());
			return kImageRead;
		}
		if (known) {
			const auto refused = fRefused.find(identity);
			if (refused != fRefused.end()) {
				// Told again for this caller, as the loader told the first.
				if (!refused->second.reason.empty())
					ReportUnloadableMedia(path, refused->second.reason.c_str());
				return refused->second.status;
			}
		}
		std::unique_lock<std::mutex> loading(fLoadingLock);
		if (fLoading.insert(key.Buffer()).second)
			break;
		// Another caller decodes the file: its entry or its refusal serves this one too. The
		// cache's mutex is let go meanwhile; each pass takes it before the loading lock.
		fLock.Unlock();
		fLoaded.wait(loading, [&]() { return fLoading.count(key.Buffer()) == 0; });
		loading.unlock();
		(void)fLock.Lock(-1);
	}

	// However the decode ends (an exception included), the callers waiting for it go on.
	struct LoadingMark {
		VD_ImageCache& cache;
		std::string key;
		~LoadingMark()
		{
			{
				const std::lock_guard<std::mutex> loading(cache.fLoadingLock);
				cache.fLoading.erase(key);
			}
			cache.fLoaded.notify_all();
		}
	};
	const LoadingMark mark {*this, key.Buffer()};

	// Decoded without the cache's mutex: other files are found, and decoded, meanwhile.
	auto entry = std::make_unique<VD_CachedImage>();
	ClearLastPartlyReadMediaReason();
	ClearLastUnloadableMediaReason();
	const int32_t result = LoadImageFile(path, entry.get(), maxSize, true, layerRef, trim);
	fDecodes.fetch_add(1);
	const std::string partly = LastPartlyReadMediaReason();
	const std::string reason = LastUnloadableMediaReason();
	const bool passing = LastMediaFailurePasses();

	// Taken before the mark goes: a waiter finds the entry or the refusal once it wakes.
	VD_MutexLock lock(fLock.Mutex());
	if (result != kImageRead) {
		// Only what the file caused is remembered; a passing cause is told, and the next request
		// tries the file again.
		if (known && !passing)
			_RememberRefusal(identity, result, reason.c_str());
		return result;
	}
	entry->fPartlyRead.Set(partly.c_str());
	entry->fLoadedWidth = entry->Width();
	entry->fLoadedHeight = entry->Height();
	entry->fPath.Set(key);
	entry->fCache = this;
	entry->fLastUse = ++fUseClock;
	VD_CachedImage* added = entry.get();
	if (!fEntriesSorted)
		_SortEntries();
	// Put in its place, after any equal: sorting the whole list again for each new entry made
	// loading a document of many pictures grow with the square of their number.
	const auto place = std::upper_bound(fEntries.begin(), fEntries.end(), entry, EntryPathLess);
	fEntries.insert(place, std::move(entry));
	image->Share(added);
	fHandedOut.push_back(image);
	fCachedBytes += EntryBytes(*added);
	Trim();
	return kImageRead;
}

void VD_ImageCache::_RememberRefusal(const Identity& identity, int32_t status, const char* reason)
{
	// The same file as it was before it changed is forgotten.
	for (auto it = fRefused.begin(); it != fRefused.end();) {
		if (it->first.key == identity.key)
			it = fRefused.erase(it);
		else
			++it;
	}
	Refusal& refusal = fRefused[identity];
	refusal.status = status;
	refusal.reason = reason != nullptr ? reason : "";
}

int32_t VD_ImageCache::RefusedCount() const
{
	VD_MutexLock lock(fLock.Mutex());
	return static_cast<int32_t>(fRefused.size());
}

bool VD_ImageCache::KeepsIdleEntries() const
{
	return fKeepUnreferenced.load() || sHolds.load() > 0;
}

void VD_ImageCache::NoteIdle(VD_CachedImage* entry)
{
	VD_MutexLock lock(fLock.Mutex());
	entry->fLastUse = ++fUseClock;
	_TrimHeldIdle();
}

void VD_ImageCache::_TrimHeldIdle()
{
	if (fKeepUnreferenced.load() || sHolds.load() < 1)
		return;
	uint64_t idleBytes = 0;
	for (const std::unique_ptr<VD_CachedImage>& entry : fEntries) {
		if (entry->fReferenceCount < 1)
			idleBytes += EntryBytes(*entry);
	}
	while (idleBytes > kHeldIdleBytes) {
		size_t oldest = fEntries.size();
		for (size_t i = 0; i < fEntries.size(); i++) {
			if (fEntries[i]->fReferenceCount < 1
			    && (oldest == fEntries.size() || fEntries[i]->fLastUse < fEntries[oldest]->fLastUse))
				oldest = i;
		}
		if (oldest == fEntries.size())
			return;
		idleBytes -= EntryBytes(*fEntries[oldest]);
		_DeleteEntryAt(oldest);
	}
}

void VD_ImageCache::_HoldsEnded()
{
	if (!fKeepUnreferenced.load())
		PurgeUnreferenced();
}

VD_ImageCache::Hold::Hold()
{
	sHolds.fetch_add(1);
}

VD_ImageCache::Hold::~Hold()
{
	if (sHolds.fetch_sub(1) != 1)
		return;
	const std::lock_guard<std::mutex> guard(sCacheMutex);
	if (sCache != nullptr)
		sCache->_HoldsEnded();
}

void VD_ImageCache::Release(VD_CachedImage* image)
{
	VD_MutexLock lock(fLock.Mutex());
	if (image->SharedEntry() != nullptr) {
		const auto found = std::find(fHandedOut.rbegin(), fHandedOut.rend(), image);
		if (found != fHandedOut.rend())
			fHandedOut.erase(std::next(found).base());
		return;
	}
	// An entry goes only when no image shows it any more.
	assert(image->fReferenceCount < 1);
	for (size_t i = 0; i < fEntries.size(); i++) {
		if (fEntries[i].get() == image) {
			_DeleteEntryAt(i);
			return;
		}
	}
}

void VD_ImageCache::Trim()
{
	VD_MutexLock lock(fLock.Mutex());
	if (fCachedBytes <= fByteBudget)
		return;
	size_t i = 0;
	while (i < fEntries.size()) {
		if (fEntries[i]->fReferenceCount < 1) {
			_DeleteEntryAt(i);
			if (fCachedBytes <= fByteBudget)
				return;
		} else {
			i++;
		}
	}
}

void VD_ImageCache::PurgeUnreferenced()
{
	VD_MutexLock lock(fLock.Mutex());
	size_t i = 0;
	while (i < fEntries.size()) {
		if (fEntries[i]->fReferenceCount < 1)
			_DeleteEntryAt(i);
		else
			i++;
	}
}

bool VD_ImageCache::Lock()
{
	return fLock.Lock(-1);
}

void VD_ImageCache::Unlock()
{
	fLock.Unlock();
}

void VD_ImageCache::_SortEntries()
{
	std::stable_sort(fEntries.begin(), fEntries.end(), EntryPathLess);
	fEntriesSorted = true;
}

void VD_ImageCache::_DeleteEntryAt(size_t index)
{
	std::unique_ptr<VD_CachedImage> entry = std::move(fEntries[index]);
	fEntries.erase(fEntries.begin() + static_cast<std::ptrdiff_t>(index));
	fCachedBytes -= EntryBytes(*entry);
}

VD_ImageCache* GetImageCache()
{
	std::lock_guard<std::mutex> guard(sCacheMutex);
	if (!sCache)
		sCache = std::make_unique<VD_ImageCache>();
	return sCache.get();
}

void DeleteImageCache()
{
	std::unique_ptr<VD_ImageCache> cache;
	{
		std::lock_guard<std::mutex> guard(sCacheMutex);
		cache = std::move(sCache);
	}
}

int CompareCachedImagePaths(const char* a, const char* b)
{
	// Byte-exact: on a case-sensitive file system two paths differing in case are two files.
	for (;; a++, b++) {
		const unsigned char ca = static_cast<unsigned char>(*a);
		const unsigned char cb = static_cast<unsigned char>(*b);
		if (ca != cb)
			return ca < cb ? -1 : 1;
		if (ca == 0)
			return 0;
	}
}
