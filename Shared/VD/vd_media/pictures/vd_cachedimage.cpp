#include "vd_media/pictures/vd_cachedimage.h"

#include "vd_media/pictures/vd_imagecache.h"

namespace {

// Holds the cache's mutex for one scope.
class CacheLock {
public:
	explicit CacheLock(VD_ImageCache* cache)
	    : fCache(cache)
	    , fHeld(cache->Lock())
	{
	}
	~CacheLock()
	{
		if (fHeld)
			fCache->Unlock();
	}
	CacheLock(const CacheLock&) = delete;
	CacheLock& operator=(const CacheLock&) = delete;

private:
	VD_ImageCache* fCache;
	bool fHeld;
};

} // namespace

VD_CachedImage::VD_CachedImage()
    : fSharedEntry(nullptr)
    , fReferenceCount(0)
    , fLoadedWidth(-1)
    , fLoadedHeight(-1)
    , fCache(nullptr)
{
}

VD_CachedImage::~VD_CachedImage()
{
	VD_CachedImage::Free();
}

int32_t VD_CachedImage::Allocate(int32_t width, int32_t height, int32_t depth)
{
	Free();
	fLoadedWidth = width;
	fLoadedHeight = height;
	return VD_BaseImage::Allocate(width, height, depth);
}

void VD_CachedImage::Free()
{
	VD_CachedImage* entry = fSharedEntry;
	if (entry == nullptr) {
		VD_BaseImage::Free();
		fReferenceCount = 0;
		return;
	}

	VD_ImageCache* cache = entry->fCache;
	CacheLock lock(cache);
	// A sharing image owns neither the pixels nor the companion: only the description goes.
	VD_BaseImage::Free();
	entry->fReferenceCount--;
	if (entry->fReferenceCount == 0) {
		if (cache->KeepsIdleEntries())
			cache->NoteIdle(entry);
		else
			cache->Release(entry);
	}
	cache->Release(this);
	fSharedEntry = nullptr;
	fReferenceCount = 0;
}

void VD_CachedImage::Share(VD_CachedImage* entry)
{
	CacheLock lock(entry->fCache);
	Free();
	fSharedEntry = entry;
	fPath.Set(entry->fPath);
	_CopyEntryDescription();
	entry->fReferenceCount++;
}

void VD_CachedImage::Refresh()
{
	if (fSharedEntry == nullptr)
		return;
	CacheLock lock(fSharedEntry->fCache);
	_CopyEntryDescription();
}

void VD_CachedImage::_CopyEntryDescription()
{
	buffer = fSharedEntry->buffer;
	fLoadedWidth = fSharedEntry->fLoadedWidth;
	fLoadedHeight = fSharedEntry->fLoadedHeight;
}

void VD_CachedImage::_Detach()
{
	VD_BaseImage::Free();
	fSharedEntry = nullptr;
}
