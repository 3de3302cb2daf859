#pragma once

#include <cstdint>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_string.h"

class VD_ImageCache;

// An image that either shows the pixels of an image-cache entry (counting as one user of it) or
// owns pixels of its own. Entries are VD_CachedImages too, owned by their cache. A sharing image
// owns neither the pixels nor the companion it shows, so freeing it frees no entry memory; it
// must never write into them.
class VD_CachedImage : public VD_BaseImage {
public:
	VD_CachedImage();
	~VD_CachedImage() override;

	// Stops sharing first, then allocates pixels of the image's own.
	[[nodiscard]] int32_t Allocate(int32_t width, int32_t height, int32_t depth) override;
	// Frees own pixels, or stops sharing (dropping the entry when its last user goes and the
	// cache does not keep unreferenced entries).
	void Free() override;

	// Attaches the image to a cache entry (the cache does this in GetImage).
	void Share(VD_CachedImage* entry);
	// Copies the entry's description again.
	void Refresh();

	const VD_String& Path() const { return fPath; }
	VD_CachedImage* SharedEntry() const { return fSharedEntry; }
	int32_t ReferenceCount() const { return fReferenceCount; }
	int32_t LoadedWidth() const { return fLoadedWidth; }
	int32_t LoadedHeight() const { return fLoadedHeight; }

private:
	friend class VD_ImageCache;

	void _CopyEntryDescription();
	void _Detach();

	VD_String fPath;
	VD_CachedImage* fSharedEntry;
	int32_t fReferenceCount;
	int32_t fLoadedWidth;
	// When the entry was last handed out or let go, on its cache's clock.
	uint64_t fLastUse = 0;
	// Why the file was read only in part, told again to each caller it is handed to; empty
	// when it was read whole.
	VD_String fPartlyRead;
	int32_t fLoadedHeight;
	// The cache that owns this entry; null for images that are not entries.
	VD_ImageCache* fCache;
};
