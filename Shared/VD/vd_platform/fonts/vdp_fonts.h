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
};

enum FontStyle : int32_t { kFontRegular = 0, kFontBold = 1, kFontItalic = 2 };

// The installed font file that best fits the family, style and pixel size (0 leaves the size to
// fontconfig). False when the family is missing or fontconfig has no font file at all.
[[nodiscard]] bool MatchFont(const char* family, double pixelSize, int32_t style, FontMatch& out);

} // namespace vdp
