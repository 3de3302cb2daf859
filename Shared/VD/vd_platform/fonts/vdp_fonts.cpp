#include "vd_platform/fonts/vdp_fonts.h"

#include <sys/stat.h>

#include <fontconfig/fontconfig.h>

namespace vdp {

namespace {

// fontconfig loads its configuration and font caches once for the process; later calls share
// them, and fontconfig guards its own state across threads.
bool StartFontconfig()
{
	static const bool sStarted = FcInit() == FcTrue;
	return sStarted;
}

bool IsFolder(const char* path)
{
	struct stat info;
	return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

std::vector<std::string> FontFolders()
{
	std::vector<std::string> folders;
	if (!StartFontconfig())
		return folders;
	FcStrList* list = FcConfigGetFontDirs(nullptr);
	if (list == nullptr)
		return folders;
	while (FcChar8* entry = FcStrListNext(list)) {
		std::string folder(reinterpret_cast<const char*>(entry));
		while (folder.size() > 1 && folder.back() == '/')
			folder.pop_back();
		if (!IsFolder(folder.c_str()))
			continue;
		bool seen = false;
		for (const std::string& known : folders)
			seen = seen || known == folder;
		if (!seen)
			folders.push_back(std::move(folder));
	}
	FcStrListDone(list);
	return folders;
}

bool MatchFont(const char* family, double pixelSize, int32_t style, FontMatch& out)
{
	if (family == nullptr || !StartFontconfig())
		return false;
	FcPattern* pattern = FcPatternCreate();
	if (pattern == nullptr)
		return false;
	FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
	if (style == kFontBold)
		FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_BOLD);
	if (style == kFontItalic)
		FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ITALIC);
	if (pixelSize > 0)
		FcPatternAddDouble(pattern, FC_PIXEL_SIZE, pixelSize);
	// Only outline faces: FreeType draws them at any size.
	FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
	FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
	FcDefaultSubstitute(pattern);

	FcResult result = FcResultNoMatch;
	FcPattern* match = FcFontMatch(nullptr, pattern, &result);
	FcPatternDestroy(pattern);
	if (match == nullptr)
		return false;

	bool found = false;
	FcChar8* file = nullptr;
	if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
		found = true;
		out.path = reinterpret_cast<const char*>(file);
		int index = 0;
		out.faceIndex
		    = FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch ? index : 0;
		FcChar8* name = nullptr;
		out.family = FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name
		    ? reinterpret_cast<const char*>(name)
		    : "";
		double size = 0;
		out.pixelSize = FcPatternGetDouble(match, FC_PIXEL_SIZE, 0, &size) == FcResultMatch
		    ? size
		    : pixelSize;
	}
	FcPatternDestroy(match);
	return found;
}

} // namespace vdp
