// Library thumbnails, kind icons and item texts. Thumbnails load on the interface thread through
// a memory cache keyed by path; every decode is bounded to 128 pixels and package previews are
// decoded from memory, never through a file.
#include "panels/library/librarythumbnails.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <locale.h>
#include <set>
#include <string>

#include "archive/vdziparchive.h"
#include "panels/library/libraryitem.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_memorycache.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_documentkinds.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

VD_Path LibraryThumbnailsJoin(const VD_Path& folder, std::initializer_list<const char*> parts)
{
	VD_Path path(folder);
	for (const char* part : parts)
		path.Append(part);
	return path;
}

bool LibraryThumbnailsLoadFile(const VD_Path& path, VD_BaseImage& image)
{
	if (path.IsEmpty() || !path.IsFile())
		return false;
	return LoadImageFile(path.Buffer(), &image, kLibraryThumbnailSide, false, nullptr, false) == 0
	    && image.HasPixels();
}

// The picture of an item that has neither thumbnail nor kind icon: a blank page with its corner
// turned down, so that the row never shows an empty square.
void LibraryThumbnailsDrawBlankPage(VD_BaseImage& target, int32_t size)
{
	const int32_t top = size / 8;
	const int32_t bottom = size - 1 - size / 8;
	const int32_t left = size / 5;
	const int32_t right = size - 1 - size / 5;
	const int32_t fold = std::max(2, (right - left) / 3);
	if (right - left < fold + 2 || bottom - top < fold + 2)
		return;
	VD_Graphics graphics(target.Buffer());
	graphics.BeginDraw();
	graphics.SetColor(VD_ThemeColors::WidgetFill);
	graphics.FillRect(VD_Rect(left, top, right - fold, bottom));
	graphics.FillRect(VD_Rect(right - fold, top + fold, right, bottom));
	graphics.SetColor(VD_ThemeColors::WidgetOutline);
	const auto line = [&graphics](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
		graphics.DrawLine(float(x1), float(y1), float(x2), float(y2));
	};
	line(left, top, right - fold, top);
	line(right - fold, top, right, top + fold);
	line(right, top + fold, right, bottom);
	line(right, bottom, left, bottom);
	line(left, bottom, left, top);
	line(right - fold, top, right - fold, top + fold);
	line(right - fold, top + fold, right, top + fold);
	graphics.EndDraw();
}

// A preview that cannot be decoded is told once per path on the console.
void LibraryThumbnailsReportPreview(const char* path)
{
	static std::set<std::string> reported;
	if (reported.insert(path).second)
		std::fprintf(stderr, "The preview of \"%s\" could not be read.\n", path);
}

bool LibraryThumbnailsLoadPreview(const char* path, VD_BaseImage& image)
{
	const int32_t kind = DocumentKindForPath(path);
	if (kind == kUnknownDocumentKind || !DocumentKindIsPackage(kind))
		return false;
	if (!VD_Path(path).IsFile())
		return false;
	const VDZipItemData preview = VDZipArchive::ReadPreview(path);
	const std::unique_ptr<char[]> owned(preview.fData);
	if (owned == nullptr || preview.fSize <= 0)
		return false;
	if (ReadImageData(owned.get(), preview.fSize, &image, kLibraryThumbnailSide) != 0
	    || !image.HasPixels()) {
		LibraryThumbnailsReportPreview(path);
		return false;
	}
	return true;
}

struct LibraryKindTextRow {
	const char* extension;
	const char* key;
};

// Kind names by extension; the rest fall back to "<EXT> File".
constexpr LibraryKindTextRow kLibraryKindTexts[] = {
    {"kovo", "/Windows/Library/Kinds/Kovo=Kovo Document"},
    {"kovox", "/Windows/Library/Kinds/Kovox=Kovo Document"},
    {"kovoproj", "/Windows/Library/Kinds/KovoProj=Kovo Project"},
    {"kovostyle", "/Windows/Library/Kinds/KovoStyle=Kovo Style Document"},
    {"kovoaction", "/Windows/Library/Kinds/KovoAction=Kovo Action Document"},
    {"kovobrush", "/Windows/Library/Kinds/KovoBrush=Kovo Brush"},
    {"kovoexport", "/Windows/Library/Kinds/KovoExport=Kovo Export Profile"},
    {"zelto", "/Windows/Library/Kinds/Zelto=Zelto Document"},
    {"zeltox", "/Windows/Library/Kinds/Zeltox=Zelto Document"},
    {"zeltoproj", "/Windows/Library/Kinds/ZeltoProj=Zelto Project"},
    {"zlto", "/Windows/Library/Kinds/Zlto=Zelto Legacy Document"},
    {"png", "/Windows/Library/Kinds/Png=PNG Image"},
    {"jpg", "/Windows/Library/Kinds/Jpeg=JPEG Image"},
    {"jpeg", "/Windows/Library/Kinds/Jpeg=JPEG Image"},
    {"gif", "/Windows/Library/Kinds/Gif=GIF Image"},
    {"bmp", "/Windows/Library/Kinds/Bmp=BMP Image"},
    {"tga", "/Windows/Library/Kinds/Tga=Targa Image"},
    {"tif", "/Windows/Library/Kinds/Tiff=TIFF Image"},
    {"tiff", "/Windows/Library/Kinds/Tiff=TIFF Image"},
    {"psd", "/Windows/Library/Kinds/Psd=Photoshop Image"},
    {"webp", "/Windows/Library/Kinds/Webp=WebP Image"},
    {"svg", "/Windows/Library/Kinds/Svg=SVG Image"},
    {"mov", "/Windows/Library/Kinds/Mov=QuickTime Movie"},
    {"mp4", "/Windows/Library/Kinds/Mp4=MPEG-4 Movie"},
    {"avi", "/Windows/Library/Kinds/Avi=AVI Movie"},
    {"wav", "/Windows/Library/Kinds/Wav=WAV Sound"},
    {"aif", "/Windows/Library/Kinds/Aiff=AIFF Sound"},
    {"aiff", "/Windows/Library/Kinds/Aiff=AIFF Sound"},
    {"mp3", "/Windows/Library/Kinds/Mp3=MP3 Sound"},
    {"ogg", "/Windows/Library/Kinds/Ogg=Ogg Sound"},
    {"flac", "/Windows/Library/Kinds/Flac=FLAC Sound"},
    {"txt", "/Windows/Library/Kinds/Text=Plain Text"},
    {"lua", "/Windows/Library/Kinds/Lua=Lua Script"},
};

} // namespace

VD_Path LibraryCustomThumbnailPath(const LibraryItem& item)
{
	if (item.path.IsEmpty())
		return VD_Path();
	VD_String name = item.path.NameWithoutExtension();
	name.Append(".png");
	return LibraryThumbnailsJoin(
	    item.path.ParentFolder(), {"_LibraryData", "Custom_Thumbnails", name.Buffer()});
}

VD_Path LibraryDataThumbnailPath(const LibraryItem& item, bool beside)
{
	if (item.path.IsEmpty())
		return VD_Path();
	VD_String name = item.path.NameWithoutExtension();
	name.Append(".png");
	if (beside)
		return LibraryThumbnailsJoin(item.path.ParentFolder(), {name.Buffer()});
	return LibraryThumbnailsJoin(item.path.ParentFolder(), {"_LibraryData", name.Buffer()});
}

VD_Path LibraryDataFolderPath(const LibraryItem& item)
{
	if (item.path.IsEmpty())
		return VD_Path();
	return LibraryThumbnailsJoin(item.path.ParentFolder(), {"_LibraryData"});
}

bool LoadLibraryThumbnail(const char* path, VD_BaseImage& image)
{
	if (path == nullptr || path[0] == '\0')
		return false;
	LibraryItem item;
	item.path = path;
	VD_Path chosen = LibraryCustomThumbnailPath(item);
	if (!chosen.IsFile())
		chosen = LibraryDataThumbnailPath(item, false);
	if (LibraryThumbnailsLoadFile(chosen, image))
		return true;
	if (LibraryThumbnailsLoadFile(LibraryDataThumbnailPath(item, true), image))
		return true;
	if (LibraryThumbnailsLoadPreview(path, image))
		return true;
	if (item.path.MimeMajorType().Equals("image") && LibraryThumbnailsLoadFile(item.path, image))
		return true;
	image.Free();
	return false;
}

LibraryIconPlacement PlaceLibraryIcon(int32_t size, int32_t width, int32_t height)
{
	LibraryIconPlacement placement;
	if (width <= 0 || height <= 0) {
		width = size;
		height = size;
	}
	if (width > height) {
		placement.width = size;
		placement.height = static_cast<int32_t>(
		    static_cast<double>(size) / (static_cast<double>(width) / static_cast<double>(height)));
	} else {
		placement.height = size;
		placement.width = static_cast<int32_t>(
		    static_cast<double>(size) / (static_cast<double>(height) / static_cast<double>(width)));
	}
	placement.x = (size - placement.width) / 2;
	placement.y = (size - placement.height) / 2;
	return placement;
}

void RenderLibraryIcon(int32_t size, VD_PixelBuffer* picture, VD_BaseImage& target)
{
	if (size <= 0 || target.Allocate(size, size, 32) != 0)
		return;
	for (int32_t y = 0; y < size; y++)
		std::memset(target.RowAddress(y), 0, static_cast<size_t>(size) * 4);
	if (picture == nullptr || picture->data == nullptr || picture->width <= 0
	    || picture->height <= 0) {
		LibraryThumbnailsDrawBlankPage(target, size);
		return;
	}
	const LibraryIconPlacement place = PlaceLibraryIcon(size, picture->width, picture->height);
	if (place.width <= 0 || place.height <= 0)
		return;
	picture->CompositeScaledOnto(
	    *target.Buffer(), place.x, place.y, place.width, place.height, true, true);
}

const char* LibraryKindIconName(int32_t kind, int32_t locationIndex, bool small, bool& folder)
{
	folder = false;
	switch (kind) {
	case LIBKIND_LOCATION:
		folder = true;
		if (locationIndex == 0)
			return small ? "librarySmallFactoryFolderImage" : "libraryLargeFactoryFolderImage";
		if (locationIndex == 1)
			return small ? "librarySmallContentFolderImage" : "libraryLargeContentFolderImage";
		return small ? "librarySmallFolderImage" : "libraryLargeFolderImage";
	case LIBKIND_FOLDER:
		folder = true;
		return small ? "librarySmallFolderImage" : "libraryLargeFolderImage";
	case LIBKIND_DOCUMENT:
	case LIBKIND_OPEN_DOCUMENT:
		return "DocumentIcon";
	case LIBKIND_LEGACY_DOCUMENT:
	case LIBKIND_KOVO_DOCUMENT:
		return "DocumentIconLegacy";
	case LIBKIND_STRIDAN_DOCUMENT:
	case LIBKIND_STRIDAN_LEGACY_DOCUMENT:
		return "StridanDocumentIcon";
	case LIBKIND_FLECKO_DOCUMENT:
		return "FleckoDocumentIcon";
	case LIBKIND_STYLE:
		return "StyleDocumentIconVantor";
	case LIBKIND_ACTION:
		return "ActionDocument";
	case LIBKIND_VIDEO:
		return "VideoDocument";
	case LIBKIND_AUDIO:
		return "AudioIcon";
	default:
		return "";
	}
}

const VD_String& LibraryDisplayName(LibraryItem& item, int32_t locationIndex)
{
	if (!item.displayName.IsEmpty())
		return item.displayName;
	if (item.kind == LIBKIND_LOCATION && locationIndex == 0)
		item.displayName.Set(Localize("/Windows/Library/FactoryContentLibrary=Factory Content Library"));
	else if (item.kind == LIBKIND_LOCATION && locationIndex == 1)
		item.displayName.Set(Localize("/Windows/Library/ContentFolderLibrary=Content Folder Library"));
	else if (!item.path.IsEmpty()) {
		// The path's last component; a trailing separator leaves the one before it.
		VD_Path path(item.path);
		while (path.Length() > 1 && (path.Buffer()[path.Length() - 1] == '/'))
			path = VD_Path(path.Left(path.Length() - 1));
		item.displayName.Set(path.FileName());
	}
	return item.displayName;
}

const VD_String& LibraryKindText(LibraryItem& item)
{
	if (!item.kindText.IsEmpty())
		return item.kindText;
	if (item.kind == LIBKIND_OPEN_DOCUMENT) {
		item.kindText.Set(Localize("/Windows/Library/KovoProject=Kovo Project"));
		return item.kindText;
	}
	if (!item.path.IsEmpty() && item.path.IsFolder()) {
		item.kindText.Set(Localize("/Strings/Folder=Folder"));
		return item.kindText;
	}
	const VD_String extension = item.path.Extension();
	if (extension.IsEmpty())
		return item.kindText;
	for (const LibraryKindTextRow& row : kLibraryKindTexts) {
		if (extension.Equals(row.extension)) {
			item.kindText.Set(Localize(row.key));
			return item.kindText;
		}
	}
	VD_String upper(extension);
	upper.ToUpper();
	item.kindText.Set(VD_String(Localize("/Windows/Library/Kinds/Other=%s File"), upper.Buffer()));
	return item.kindText;
}

VD_String LibraryFormatTime(int64_t seconds)
{
	if (seconds == 0)
		return VD_String();
	const time_t when = static_cast<time_t>(seconds);
	struct tm local {};
	if (localtime_r(&when, &local) == nullptr)
		return VD_String();
	char text[128] = {};
	// The user's locale for this call only: the program's own stays "C".
	locale_t user = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
	locale_t previous = static_cast<locale_t>(0);
	if (user != static_cast<locale_t>(0))
		previous = uselocale(user);
	const size_t length = std::strftime(text, sizeof text, "%x %H:%M", &local);
	if (user != static_cast<locale_t>(0)) {
		uselocale(previous);
		freelocale(user);
	}
	return length > 0 ? VD_String(text) : VD_String();
}

int32_t LibraryWidestLocationName(VD_Font& font)
{
	return std::max(
	    font.StringWidth(Localize("/Windows/Library/FactoryContentLibrary=Factory Content Library")),
	    font.StringWidth(Localize("/Windows/Library/ContentFolderLibrary=Content Folder Library")));
}

int32_t LibraryWidestKindText(VD_Font& font)
{
	int32_t widest = 0;
	for (const char* key : {"/Windows/Library/LibraryFolder=Library Folder",
	         "/Strings/Folder=Folder", "/Windows/Library/KovoProject=Kovo Project"})
		widest = std::max(widest, font.StringWidth(Localize(key)));
	for (const LibraryKindTextRow& row : kLibraryKindTexts)
		widest = std::max(widest, font.StringWidth(Localize(row.key)));
	return widest;
}

int32_t LibraryWidestDateText(VD_Font& font)
{
	// 28 December, 22:58: every field of the date and the time takes two digits.
	struct tm when {};
	when.tm_year = 2026 - 1900;
	when.tm_mon = 11;
	when.tm_mday = 28;
	when.tm_hour = 22;
	when.tm_min = 58;
	when.tm_isdst = -1;
	const time_t seconds = mktime(&when);
	if (seconds == time_t(-1))
		return 0;
	return font.StringWidth(LibraryFormatTime(int64_t(seconds)).Buffer());
}

VD_String LibraryDateText(LibraryItem& item)
{
	if (item.path.IsEmpty())
		return VD_String();
	if (item.modificationTime == 0)
		item.modificationTime = item.path.ModificationTime();
	return LibraryFormatTime(item.modificationTime);
}

LibraryThumbnailCache::LibraryThumbnailCache()
    : fCache(std::make_unique<VD_MemoryCache>())
{
	fCache->SetLoader([](const char* name, void** block, uint64_t* size) {
		auto image = std::make_unique<VD_BaseImage>();
		if (!LoadLibraryThumbnail(name, *image))
			return false;
		*size = static_cast<uint64_t>(image->RowBytes()) * static_cast<uint64_t>(image->Height())
		    + 64;
		*block = image.release();
		return true;
	});
	fCache->SetReleaseFunction(
	    [](const char*, void* block, uint64_t) { delete static_cast<VD_BaseImage*>(block); });
}

LibraryThumbnailCache::~LibraryThumbnailCache() = default;

bool LibraryThumbnailCache::CopyThumbnail(const char* path, VD_BaseImage& target)
{
	if (path == nullptr || path[0] == '\0')
		return false;
	(void)fCache->Add(path, nullptr, 0);
	void* block = nullptr;
	if (!fCache->Acquire(path, &block) || block == nullptr)
		return false;
	target.CopyFrom(*static_cast<VD_BaseImage*>(block));
	fCache->Release(path);
	return target.HasPixels();
}

void LibraryThumbnailCache::Forget(const char* path)
{
	if (path != nullptr)
		fCache->Remove(path);
}
