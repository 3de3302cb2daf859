#include "vd_platform/fonts/vdp_fontfallback.h"

#include <fontconfig/fontconfig.h>

#include "vd_platform/fonts/vdp_fontconfig_p.h"

namespace vdp {

struct FontFallback::Ranking {
	~Ranking()
	{
		if (sorted != nullptr)
			FcFontSetDestroy(sorted);
	}

	// Null when fontconfig gave no ranking; then no character has a fallback.
	FcFontSet* sorted = nullptr;
};

FontFallback::FontFallback(const char* family, int32_t style)
    : fFamily(family != nullptr ? family : "")
    , fStyle(style)
{
}

FontFallback::~FontFallback() = default;

bool FontFallback::FaceFor(char32_t code, FontMatch& out)
{
	if (fRanking == nullptr) {
		fRanking = std::make_unique<Ranking>();
		if (FcPattern* pattern = RequestPattern(fFamily.c_str(), 0, fStyle)) {
			FcResult result = FcResultNoMatch;
			// Untrimmed: a face that adds nothing to the ones before it for the family's own
			// characters may still be the one that holds a rarer character.
			fRanking->sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
			FcPatternDestroy(pattern);
		}
	}
	const FcFontSet* sorted = fRanking->sorted;
	if (sorted == nullptr)
		return false;
	for (int i = 0; i < sorted->nfont; i++) {
		FcPattern* font = sorted->fonts[i];
		FcCharSet* characters = nullptr;
		if (FcPatternGetCharSet(font, FC_CHARSET, 0, &characters) != FcResultMatch
		    || characters == nullptr || !FcCharSetHasChar(characters, FcChar32(code)))
			continue;
		// Colour bitmap faces (emoji) and bitmap strikes draw nothing through outlines.
		FcBool outline = FcFalse;
		if (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline)
			continue;
		FcChar8* file = nullptr;
		if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || file == nullptr)
			continue;
		out.path = reinterpret_cast<const char*>(file);
		int index = 0;
		out.faceIndex = FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch ? index : 0;
		FcChar8* name = nullptr;
		out.family = FcPatternGetString(font, FC_FAMILY, 0, &name) == FcResultMatch && name
		    ? reinterpret_cast<const char*>(name)
		    : "";
		out.pixelSize = 0;
		out.names.clear();
		return true;
	}
	return false;
}

} // namespace vdp
