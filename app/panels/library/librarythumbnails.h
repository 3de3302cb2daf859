#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"

class LibraryItem;
class VD_Font;
class VD_MemoryCache;
struct VD_PixelBuffer;

// Where an item's thumbnails lie: the user's custom one, the one written when a layer was saved
// into the library, a picture of the same name beside the item, and the item's library-data
// folder. All empty for an item without a path.
VD_Path LibraryCustomThumbnailPath(const LibraryItem& item);
VD_Path LibraryDataThumbnailPath(const LibraryItem& item, bool beside);
VD_Path LibraryDataFolderPath(const LibraryItem& item);

// Thumbnails are bounded to this side when they are loaded.
inline constexpr int32_t kLibraryThumbnailSide = 128;

// The thumbnail for the item path, in the order custom, library data, sibling picture,
// package preview (decoded from memory), the image itself; false when none loads.
[[nodiscard]] bool LoadLibraryThumbnail(const char* path, VD_BaseImage& image);

// Where a picture of width x height goes when fitted and centred in a size x size square.
struct LibraryIconPlacement {
	int32_t x = 0;
	int32_t y = 0;
	int32_t width = 0;
	int32_t height = 0;
};
LibraryIconPlacement PlaceLibraryIcon(int32_t size, int32_t width, int32_t height);
// The target becomes size x size at 32 bits, transparent, with the picture (may be null) fitted
// and centred, smoothed.
void RenderLibraryIcon(int32_t size, VD_PixelBuffer* picture, VD_BaseImage& target);

// The interface image named for an item of the kind; the first and second top-level entries
// have their own location icons. Empty when the kind has none (pictures, unknown files). Folder
// icons are tinted.
const char* LibraryKindIconName(int32_t kind, int32_t locationIndex, bool small, bool& folder);

// The texts of the Name, Kind and Date Modified columns, cached in the item. locationIndex is
// the item's place among the top-level locations (-1 when it is none of them).
const VD_String& LibraryDisplayName(LibraryItem& item, int32_t locationIndex);
const VD_String& LibraryKindText(LibraryItem& item);
VD_String LibraryDateText(LibraryItem& item);
// The user's short date and time without seconds, in the user's locale; empty for 0.
VD_String LibraryFormatTime(int64_t seconds);
// The widest texts the columns show, in the font: the two location names, every kind text
// but the "<EXT> File" fallback, and a date of two-digit fields.
int32_t LibraryWidestLocationName(VD_Font& font);
int32_t LibraryWidestKindText(VD_Font& font);
int32_t LibraryWidestDateText(VD_Font& font);

// Item thumbnails by path, loaded on first use on the asking thread, each bounded as above.
class LibraryThumbnailCache {
public:
	LibraryThumbnailCache();
	~LibraryThumbnailCache();
	LibraryThumbnailCache(const LibraryThumbnailCache&) = delete;
	LibraryThumbnailCache& operator=(const LibraryThumbnailCache&) = delete;

	// Copies the cached (or freshly loaded) thumbnail into the target; false when none loads.
	[[nodiscard]] bool CopyThumbnail(const char* path, VD_BaseImage& target);
	// Drops the entry of a path whose thumbnail or file changed.
	void Forget(const char* path);
	VD_MemoryCache& Cache() { return *fCache; }

private:
	std::unique_ptr<VD_MemoryCache> fCache;
};
