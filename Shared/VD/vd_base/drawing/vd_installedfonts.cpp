#include "vd_base/drawing/vd_installedfonts.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <unordered_map>

#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_fontlibrary.h"
#include "vd_base/foundation/vd_diriterator.h"
#include "vd_base/foundation/vd_locker.h"
#include "vd_base/foundation/vd_mutexlock.h"
#include "vd_platform/fonts/vdp_fonts.h"

namespace {

// A collection's own count of faces is trusted up to this, far above any real one (the CJK
// collections hold 10 to some 60): a damaged header claiming millions is not opened millions of
// times.
constexpr int32_t kMaxFacesPerFile = 256;

struct InstalledFonts {
	VD_Locker lock;
	std::atomic<bool> scanned {false};
	std::vector<VD_String> fileNames;
	std::vector<VD_String> faceNames;
	// Where each face was found (the fonts folders are several here), and its index in a
	// collection.
	std::vector<VD_Path> paths;
	std::vector<int32_t> faceIndices;
	// The revision in the face's header, which decides between two copies of a face.
	std::vector<int64_t> revisions;
	std::optional<VD_Path> fontDir;
};

InstalledFonts& Lists()
{
	// Never destroyed: the font-scan thread may still run while the process exits.
	static InstalledFonts* sLists = new InstalledFonts;
	return *sLists;
}

// TrueType and OpenType fonts and collections, and Type 1 fonts (binary, ASCII, and Debian's
// ".t1"): every kind of outline font file FreeType reads.
bool IsFontFileExtension(const VD_String& extension)
{
	for (const char* known : {"ttf", "ttc", "otf", "otc", "pfb", "pfa", "t1"}) {
		if (extension == known)
			return true;
	}
	return false;
}

// Adds the face under its name; of two faces of one name (two packages installing the same
// family, an OpenType and a Type 1 copy) the later revision is kept, else the first found.
void AddFace(InstalledFonts& lists, std::unordered_map<std::string, size_t>& byName,
    const VD_String& fileName, const VD_Path& path, int32_t index, VD_Font& font)
{
	const VD_String faceName = font.FaceName();
	const int64_t revision = font.Revision();
	const auto [entry, added] = byName.emplace(faceName.Buffer(), lists.faceNames.size());
	if (!added) {
		const size_t at = entry->second;
		if (revision <= lists.revisions[at])
			return;
		lists.fileNames[at] = fileName;
		lists.paths[at] = path;
		lists.faceIndices[at] = index;
		lists.revisions[at] = revision;
		return;
	}
	lists.fileNames.push_back(fileName);
	lists.faceNames.push_back(faceName);
	lists.paths.push_back(path);
	lists.faceIndices.push_back(index);
	lists.revisions.push_back(revision);
}

} // namespace

std::vector<VD_Path> GetFontsFolders()
{
	InstalledFonts& lists = Lists();
	{
		VD_MutexLock hold(lists.lock.Mutex());
		if (lists.fontDir)
			return {*lists.fontDir};
	}
	std::vector<VD_Path> folders;
	for (const std::string& folder : vdp::FontFolders())
		folders.emplace_back(folder.c_str());
	return folders;
}

void SetFontsFolder(const char* folder)
{
	InstalledFonts& lists = Lists();
	VD_MutexLock hold(lists.lock.Mutex());
	if (folder != nullptr)
		lists.fontDir = VD_Path(folder);
	else
		lists.fontDir.reset();
}

std::unique_ptr<VD_Font> LoadSystemFontFile(const char* fileName)
{
	if (fileName == nullptr || *fileName == 0)
		return nullptr;
	for (const VD_Path& folder : GetFontsFolders()) {
		VD_Path path(folder);
		path.Append(fileName);
		if (path.IsFile())
			return LoadFontFile(path.Buffer());
	}
	return nullptr;
}

namespace {

// Set once the font library is about to shut down.
std::atomic<bool> sScansStopped {false};

} // namespace

void ScanFonts(bool force)
{
	InstalledFonts& lists = Lists();
	if ((lists.scanned && !force) || sScansStopped.load())
		return;
	VD_MutexLock hold(lists.lock.Mutex());
	// Without the font library nothing would load: an empty list is no scan.
	if (!hold.IsHeld() || (lists.scanned && !force) || sScansStopped.load() || !FontLibraryReady())
		return;
	lists.scanned = false;
	lists.fileNames.clear();
	lists.faceNames.clear();
	lists.paths.clear();
	lists.faceIndices.clear();
	lists.revisions.clear();
	std::unordered_map<std::string, size_t> byName;
	for (const VD_Path& folder : GetFontsFolders()) {
		VD_DirIterator entries(folder.Buffer(), false);
		while (const char* name = entries.Next()) {
			if (sScansStopped.load())
				return;
			const VD_String fileName(name);
			if (!IsFontFileExtension(VD_Path(fileName).Extension()))
				continue;
			VD_Path path(folder);
			path.Append(fileName);
			// Every face of a collection; faces FreeType cannot outline (colour bitmaps,
			// bitmap strikes alone) draw no text layer and are not offered.
			std::unique_ptr<VD_Font> first = LoadFontFile(path.Buffer());
			const int32_t faces = first ? std::min(first->FaceCount(), kMaxFacesPerFile) : 0;
			for (int32_t index = 0; index < faces; index++) {
				std::unique_ptr<VD_Font> font
				    = index == 0 ? std::move(first) : LoadFontFile(path.Buffer(), index);
				if (font && font->HasOutlines())
					AddFace(lists, byName, fileName, path, index, *font);
			}
		}
	}
	lists.scanned = true;
}

void SetFontScansStopped(bool stopped)
{
	sScansStopped.store(stopped);
	if (!stopped)
		return;
	InstalledFonts& lists = Lists();
	// Held by a running scan until it returns.
	VD_MutexLock hold(lists.lock.Mutex());
}

bool FontExists(const char* faceName)
{
	if (faceName == nullptr)
		return false;
	ScanFonts(false);
	InstalledFonts& lists = Lists();
	VD_MutexLock hold(lists.lock.Mutex());
	for (const VD_String& name : lists.faceNames) {
		if (name == faceName)
			return true;
	}
	return false;
}

std::unique_ptr<VD_Font> FindFont(const char* faceName)
{
	if (faceName == nullptr)
		return nullptr;
	ScanFonts(false);
	InstalledFonts& lists = Lists();
	VD_Path path;
	int32_t index = 0;
	{
		VD_MutexLock hold(lists.lock.Mutex());
		for (size_t i = 0; i < lists.faceNames.size() && path.IsEmpty(); i++) {
			if (lists.faceNames[i] == faceName) {
				path = lists.paths[i];
				index = lists.faceIndices[i];
			}
		}
	}
	return path.IsEmpty() ? nullptr : LoadFontFile(path.Buffer(), index);
}

int32_t InstalledFontCount()
{
	InstalledFonts& lists = Lists();
	VD_MutexLock hold(lists.lock.Mutex());
	return int32_t(lists.faceNames.size());
}

VD_String InstalledFontFileName(int32_t index)
{
	InstalledFonts& lists = Lists();
	VD_MutexLock hold(lists.lock.Mutex());
	return index >= 0 && size_t(index) < lists.fileNames.size() ? lists.fileNames[index]
	                                                            : VD_String();
}

VD_String InstalledFontFaceName(int32_t index)
{
	InstalledFonts& lists = Lists();
	VD_MutexLock hold(lists.lock.Mutex());
	return index >= 0 && size_t(index) < lists.faceNames.size() ? lists.faceNames[index]
	                                                            : VD_String();
}
