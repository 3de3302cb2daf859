#pragma once

#include <cstdint>

// One glyph set of the built-in bitmap fonts: a strip of 8-bit coverage, glyphHeight rows of
// stripWidth bytes with the glyphs side by side, and four tables indexed by byte value.
struct VD_BuiltinGlyphs {
	int32_t stripWidth;
	int32_t glyphHeight;
	int32_t ascent;
	// Strip column of each glyph's left edge, its width in columns, the pen advance and the
	// offset from the pen to the glyph's left edge.
	const int32_t* left;
	const int32_t* width;
	const uint32_t* advance;
	const int32_t* bearing;
	const uint8_t* strip;
};

// Sets 0 to 5: regular, bold and italic in cells of 15 rows, then the same in cells of 18 rows.
// Generated at build time by fontgen/fontgen.cpp.
extern const VD_BuiltinGlyphs kBuiltinGlyphSets[6];
