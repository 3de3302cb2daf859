#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Installed fonts as fontconfig knows them: the folders that hold font files, and the file that
// best answers a request for a face by family name, the way the system's text interface picks a
// font for a name it may not have.
namespace vdp {

// fontconfig's font folders (the configured ones and the folders below them) that exist, in
// fontconfig's order, without repeats. Empty when fontconfig cannot start.
std::vector<std::string> FontFolders();

struct FontMatch {
	std::string path;
	int32_t faceIndex = 0;
	// The family name of the matched face (it differs from the request when the system
	// substitutes another face).
	std::string family;
	// The pixel size of the match: the requested one, or fontconfig's default for a request of
	// 0.
	double pixelSize = 0;
	// The face's names as a font list shows them: each of its family names with each of its
	// style names, and its full names (SortFonts only).
	std::vector<std::string> names;
};

enum FontStyle : int32_t { kFontRegular = 0, kFontBold = 1, kFontItalic = 2 };

// The installed font file that best fits the family, style and pixel size (0 leaves the size to
// fontconfig). False when the family is missing or fontconfig has no font file at all.
[[nodiscard]] bool MatchFont(const char* family, double pixelSize, int32_t style, FontMatch& out);

// The installed faces closest to a face name as a font list shows it ("Family Style"),
// best first, at most limit of them: fontconfig's order for the family the name's leading words
// give and the weight, slant and width its style words give (the faces of the family first,
// whatever they hold: the caller tells those it cannot draw). Empty when fontconfig has no
// font.
std::vector<FontMatch> SortFonts(const char* faceName, size_t limit);

} // namespace vdp
