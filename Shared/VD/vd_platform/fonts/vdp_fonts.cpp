#include "vd_platform/fonts/vdp_fonts.h"

#include <sys/stat.h>

#include <fontconfig/fontconfig.h>

#include "vd_platform/fonts/vdp_fontconfig_p.h"

namespace vdp {

// fontconfig loads its configuration and font caches once for the process; later calls share
// them, and fontconfig guards its own state across threads.
bool StartFontconfig()
{
	static const bool sStarted = FcInit() == FcTrue;
	return sStarted;
}

namespace {

bool IsFolder(const char* path)
{
	struct stat info;
	return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

struct StyleWord {
	const char* word;
	const char* object;
	int value;
};

// Style words of face names and what fontconfig calls them.
constexpr StyleWord kStyleWords[] = {
    {"thin", FC_WEIGHT, FC_WEIGHT_THIN},
    {"extralight", FC_WEIGHT, FC_WEIGHT_EXTRALIGHT},
    {"light", FC_WEIGHT, FC_WEIGHT_LIGHT},
    {"medium", FC_WEIGHT, FC_WEIGHT_MEDIUM},
    {"semibold", FC_WEIGHT, FC_WEIGHT_SEMIBOLD},
    {"demibold", FC_WEIGHT, FC_WEIGHT_DEMIBOLD},
    {"bold", FC_WEIGHT, FC_WEIGHT_BOLD},
    {"extrabold", FC_WEIGHT, FC_WEIGHT_EXTRABOLD},
    {"black", FC_WEIGHT, FC_WEIGHT_BLACK},
    {"heavy", FC_WEIGHT, FC_WEIGHT_HEAVY},
    {"italic", FC_SLANT, FC_SLANT_ITALIC},
    {"oblique", FC_SLANT, FC_SLANT_OBLIQUE},
    {"condensed", FC_WIDTH, FC_WIDTH_CONDENSED},
    {"narrow", FC_WIDTH, FC_WIDTH_CONDENSED},
    {"semicondensed", FC_WIDTH, FC_WIDTH_SEMICONDENSED},
    {"expanded", FC_WIDTH, FC_WIDTH_EXPANDED},
};

std::string Lower(std::string text)
{
	for (char& c : text) {
		if (c >= 'A' && c <= 'Z')
			c = char(c - 'A' + 'a');
	}
	return text;
}

std::vector<std::string> Words(const char* text)
{
	std::vector<std::string> words;
	std::string word;
	for (const char* p = text; *p != 0; p++) {
		if (*p == ' ') {
			if (!word.empty())
				words.push_back(std::move(word));
			word.clear();
		} else {
			word += *p;
		}
	}
	if (!word.empty())
		words.push_back(std::move(word));
	return words;
}

std::vector<std::string> Strings(FcPattern* pattern, const char* object)
{
	std::vector<std::string> values;
	FcChar8* value = nullptr;
	for (int i = 0; FcPatternGetString(pattern, object, i, &value) == FcResultMatch; i++) {
		if (value != nullptr)
			values.emplace_back(reinterpret_cast<const char*>(value));
	}
	return values;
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

FcPattern* RequestPattern(const char* family, double pixelSize, int32_t style)
{
	if (family == nullptr || !StartFontconfig())
		return nullptr;
	FcPattern* pattern = FcPatternCreate();
	if (pattern == nullptr)
		return nullptr;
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
	return pattern;
}

bool MatchFont(const char* family, double pixelSize, int32_t style, FontMatch& out)
{
	FcPattern* pattern = RequestPattern(family, pixelSize, style);
	if (pattern == nullptr)
		return false;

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

namespace vdp {

std::vector<FontMatch> SortFonts(const char* faceName, size_t limit)
{
	std::vector<FontMatch> found;
	if (faceName == nullptr || limit == 0 || !StartFontconfig())
		return found;
	FcPattern* pattern = FcPatternCreate();
	if (pattern == nullptr)
		return found;
	// The whole name first, then without its last words one by one: the family is the name
	// less its style, whatever words the style has.
	const std::vector<std::string> words = Words(faceName);
	for (size_t count = words.size(); count > 0; count--) {
		std::string family;
		for (size_t i = 0; i < count; i++)
			family.append(i > 0 ? " " : "").append(words[i]);
		FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
	}
	for (size_t i = 1; i < words.size(); i++) {
		for (const StyleWord& style : kStyleWords) {
			if (Lower(words[i]) == style.word) {
				FcPatternDel(pattern, style.object);
				FcPatternAddInteger(pattern, style.object, style.value);
			}
		}
	}
	FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
	FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
	FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
	FcDefaultSubstitute(pattern);

	FcResult result = FcResultNoMatch;
	FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
	FcPatternDestroy(pattern);
	if (sorted == nullptr)
		return found;
	for (int i = 0; i < sorted->nfont && found.size() < limit; i++) {
		FcPattern* font = sorted->fonts[i];
		FcChar8* file = nullptr;
		if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || file == nullptr)
			continue;
		FontMatch match;
		match.path = reinterpret_cast<const char*>(file);
		int index = 0;
		match.faceIndex = FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch ? index : 0;
		const std::vector<std::string> families = Strings(font, FC_FAMILY);
		match.family = families.empty() ? std::string() : families[0];
		for (const std::string& family : families) {
			for (const std::string& style : Strings(font, FC_STYLE))
				match.names.push_back(family + " " + style);
		}
		for (const std::string& full : Strings(font, FC_FULLNAME))
			match.names.push_back(full);
		found.push_back(std::move(match));
	}
	FcFontSetDestroy(sorted);
	return found;
}

} // namespace vdp
