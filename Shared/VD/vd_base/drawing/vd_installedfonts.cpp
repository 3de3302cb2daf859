#include "vd_base/drawing/vd_installedfonts.h"

#include <atomic>
#include <optional>
#include <string>

#include "vd_base/drawing/vd_font.h"
#include "vd_base/foundation/vd_diriterator.h"
#include "vd_base/foundation/vd_locker.h"
#include "vd_base/foundation/vd_mutexlock.h"
#include "vd_platform/fonts/vdp_fonts.h"

namespace {

struct InstalledFonts {
	VD_Locker lock;
	std::atomic<bool> scanned {false};
	std::vector<VD_String> fileNames;
	std::vector<VD_String> faceNames;
	// Where each file was found: the fonts folders are several here.
	std::vector<VD_Path> paths;
	std::optional<VD_Path> fontDir;
};

InstalledFonts& Lists()
{
	// Never destroyed: the font-scan thread may still run while the process exits.
	static InstalledFonts* sLists = new InstalledFonts;
	return *sLists;
}

bool IsFontFileExtension(const VD_String& extension)
{
	return extension == "ttf" || extension == "ttc" || extension == "otf";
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

void ScanFonts(bool force)
{
	InstalledFonts& lists = Lists();
	if (lists.scanned && !force)
		return;
	VD_MutexLock hold(lists.lock.Mutex());
	if (!hold.IsHeld() || (lists.scanned && !force))
		return;
	lists.scanned = false;
	lists.fileNames.clear();
	lists.faceNames.clear();
	lists.paths.clear();
	for (const VD_Path& folder : GetFontsFolders()) {
		VD_DirIterator entries(folder.Buffer(), false);
		while (const char* name = entries.Next()) {
			const VD_String fileName(name);
			if (!IsFontFileExtension(VD_Path(fileName).Extension()))
				continue;
			VD_Path path(folder);
			path.Append(fileName);
			std::unique_ptr<VD_Font> font = LoadFontFile(path.Buffer());
			if (!font)
				continue;
			lists.fileNames.push_back(fileName);
			lists.faceNames.push_back(font->FaceName());
			lists.paths.push_back(path);
		}
	}
	lists.scanned = true;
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
	{
		VD_MutexLock hold(lists.lock.Mutex());
		for (size_t i = 0; i < lists.faceNames.size() && path.IsEmpty(); i++) {
			if (lists.faceNames[i] == faceName)
				path = lists.paths[i];
		}
	}
	return path.IsEmpty() ? nullptr : LoadFontFile(path.Buffer());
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
