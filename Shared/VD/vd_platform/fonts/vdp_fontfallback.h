#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "vd_platform/fonts/vdp_fonts.h"

// The faces a font falls back on for the characters its own face lacks, as the system's text
// interface draws them: fontconfig's ranking of the installed outline faces for the family and
// style, and in it the first face that holds the character. The ranking is made once, at the
// first question, and then answers every character without asking fontconfig again. One thread
// at a time.
namespace vdp {

class FontFallback {
public:
	FontFallback(const char* family, int32_t style);
	~FontFallback();
	FontFallback(const FontFallback&) = delete;
	FontFallback& operator=(const FontFallback&) = delete;

	// The best ranked face with a glyph for the code point (its path, face index and family);
	// false when no installed outline face has one.
	[[nodiscard]] bool FaceFor(char32_t code, FontMatch& out);

private:
	struct Ranking;

	std::string fFamily;
	int32_t fStyle;
	std::unique_ptr<Ranking> fRanking;
};

} // namespace vdp
