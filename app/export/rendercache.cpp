// The render cache folder, its file names and its purge.
#include "export/rendercache.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "application/appprefs.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "mainlayer/mainlayer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_diriterator.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

constexpr char kRenderCacheSubFolder[] = "Render Cache";

struct RenderCacheItem {
	VD_Path path;
	uint32_t modified = 0;
};

bool RenderCacheAllDigits(const std::string& text)
{
	return !text.empty()
	    && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool RenderCacheEndsWith(const std::string& text, const std::string& tail)
{
	return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// "<any> - Frame <digits> - Render <digits>.png" in the localised pattern's words.
bool RenderCacheIsFrameName(const std::string& name)
{
	const std::string pattern = Localize("/Windows/Render/CacheBaseName=%s - Frame %d - Render %d");
	// The pattern's three parts around its placeholders: before %s, between %s and %d, between
	// the two %d and after them.
	const size_t s = pattern.find("%s");
	const size_t d1 = pattern.find("%d", s == std::string::npos ? 0 : s);
	const size_t d2 = d1 == std::string::npos ? d1 : pattern.find("%d", d1 + 2);
	if (s == std::string::npos || d1 == std::string::npos || d2 == std::string::npos)
		return false;
	const std::string head = pattern.substr(0, s);
	const std::string middle = pattern.substr(s + 2, d1 - s - 2);
	const std::string between = pattern.substr(d1 + 2, d2 - d1 - 2);
	const std::string tail = pattern.substr(d2 + 2) + ".png";
	if (name.compare(0, head.size(), head) != 0 || !RenderCacheEndsWith(name, tail))
		return false;
	const std::string body = name.substr(head.size(), name.size() - head.size() - tail.size());
	// The last "between" separates the render number; the last "middle" before it the frame.
	const size_t b = body.rfind(between);
	if (b == std::string::npos || !RenderCacheAllDigits(body.substr(b + between.size())))
		return false;
	const std::string front = body.substr(0, b);
	const size_t m = front.rfind(middle);
	if (m == std::string::npos)
		return false;
	std::string frame = front.substr(m + middle.size());
	if (!frame.empty() && frame[0] == '-')
		frame.erase(0, 1);
	return RenderCacheAllDigits(frame);
}

// "<any> Preview.mp4", "<any> Preview <digits>.mp4" and either with " - Render <digits>" before
// the extension, as the main layer names its preview movies.
bool RenderCacheIsPreviewName(const std::string& name)
{
	if (!RenderCacheEndsWith(name, ".mp4"))
		return false;
	std::string stem = name.substr(0, name.size() - 4);
	const std::string conflict = Localize("/Renderer/RenderConflictSuffix= - Render ");
	if (const size_t at = stem.rfind(conflict);
	    at != std::string::npos && RenderCacheAllDigits(stem.substr(at + conflict.size())))
		stem.erase(at);
	const std::string preview = std::string(" ") + Localize("/Windows/MainLayer/Preview=Preview");
	if (RenderCacheEndsWith(stem, preview))
		return stem.size() > preview.size();
	const size_t blank = stem.rfind(' ');
	if (blank == std::string::npos || !RenderCacheAllDigits(stem.substr(blank + 1)))
		return false;
	stem.erase(blank);
	return RenderCacheEndsWith(stem, preview) && stem.size() > preview.size();
}

// A regular file itself, never a link, a folder or anything else.
bool RenderCacheIsPlainFile(const VD_Path& path)
{
	struct stat info {};
	return lstat(path.Buffer(), &info) == 0 && S_ISREG(info.st_mode);
}

VD_Path RenderCacheFolderHook()
{
	return RenderCacheFolder();
}

void RenderCachePruneHook()
{
	PurgeRenderCache();
}

} // namespace

VD_Path RenderCacheFolder()
{
	VD_Path folder = KovoModelState::Instance().editableFilesDir;
	if (folder.IsEmpty())
		return folder;
	folder.Append(kRenderCacheSubFolder);
	if (!folder.IsFolder())
		(void)folder.CreateFolder(false, false);
	return folder;
}

bool IsRenderCacheFileName(const char* name)
{
	if (name == nullptr || name[0] == '\0' || name[0] == '.' || std::strchr(name, '/') != nullptr)
		return false;
	const std::string text(name);
	return RenderCacheIsFrameName(text) || RenderCacheIsPreviewName(text);
}

void PurgeRenderCache()
{
	PurgeRenderCacheFolder(RenderCacheFolder(), AppPrefs().maxRenderCacheFiles);
}

void PurgeRenderCacheFolder(const VD_Path& folder, int32_t keep)
{
	if (folder.IsEmpty() || !folder.IsFolder())
		return;
	const size_t kept = size_t(std::max(keep, 0));
	std::vector<RenderCacheItem> items;
	VD_DirIterator entries(folder.Buffer(), false);
	while (const char* name = entries.Next()) {
		if (!IsRenderCacheFileName(name))
			continue;
		VD_Path path(folder);
		path.Append(name);
		if (!RenderCacheIsPlainFile(path))
			continue;
		items.push_back(RenderCacheItem {path, path.ModificationTime()});
	}
	if (items.size() <= kept)
		return;
	// Newest first; equal times keep the folder's order.
	std::stable_sort(items.begin(), items.end(),
	    [](const RenderCacheItem& a, const RenderCacheItem& b) { return a.modified > b.modified; });
	for (size_t i = kept; i < items.size(); i++) {
		// Checked again just before: a file turned into a link meanwhile stays.
		if (items[i].modified > 0 && RenderCacheIsPlainFile(items[i].path))
			(void)items[i].path.Delete();
	}
}

VD_Path NextRenderCachePath(const VD_Path& folder, const char* baseName, int32_t frame)
{
	const char* pattern = Localize("/Windows/Render/CacheBaseName=%s - Frame %d - Render %d");
	for (int32_t k = 1;; k++) {
		VD_String name(pattern, baseName, frame, k);
		name.Append(".png");
		VD_Path path(folder);
		path.Append(name.Buffer());
		bool isFolder = false;
		// A folder of the name is passed over, as the cache never writes one.
		if (!path.Exists(&isFolder) && !isFolder)
			return path;
		if (k == INT32_MAX)
			return VD_Path();
	}
}

VD_String RenderCacheBaseName(const KovoDoc& document)
{
	if (!document.HasFilePath())
		return VD_String(Localize("/Windows/Render/Untitled=Untitled"));
	return VD_Path(document.FilePath()).NameWithoutExtension();
}

VD_Path SaveFrameToRenderCache(const KovoDoc& document, VD_BaseImage& frame)
{
	if (AppPrefs().maxRenderCacheFiles <= 0 || !frame.HasPixels())
		return VD_Path();
	const VD_Path folder = RenderCacheFolder();
	if (folder.IsEmpty() || !folder.IsFolder())
		return VD_Path();
	VD_BaseImage flat;
	VD_BaseImage* image = &frame;
	if (flat.Allocate(frame.Width(), frame.Height(), frame.Depth()) == 0) {
		flat.Fill(document.BackCol());
		frame.Buffer()->CompositeOnto(*flat.Buffer(), 0, 0, true);
		image = &flat;
	}
	const VD_String base = RenderCacheBaseName(document);
	const VD_Path path = NextRenderCachePath(folder, base.Buffer(), document.CurFrame());
	if (path.IsEmpty())
		return path;
	(void)SaveImageFile(path.Buffer(), image);
	PurgeRenderCache();
	return path;
}

void RegisterRenderCacheHooks()
{
	MainLayer::RenderCacheHooks hooks;
	hooks.folder = RenderCacheFolderHook;
	hooks.prune = RenderCachePruneHook;
	MainLayer::SetRenderCacheHooks(hooks);
}
