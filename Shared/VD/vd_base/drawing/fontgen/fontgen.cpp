// Builds the six built-in glyph sets of the bitmap fonts from two outline faces (regular and
// bold; the italic sets are the regular face slanted) and writes them as C++ source.
//
//   vd_fontgen <regular font file> <bold font file> <output .cpp>
//
// Each set is one strip of 8-bit coverage, glyph-height rows by strip-width columns, with the
// glyphs of byte values 0..255 side by side, each cut to its inked columns. Bytes 32..126 and
// 160..255 are the Latin-1 characters, 128..159 those of Windows code page 1252; the control
// codes and the bytes without a character are an empty box. The strip widths are fixed, so each
// set is rendered at its nominal height and narrowed horizontally, in steps of 1/64 pixel, just
// enough for its glyphs to fit their strip; the columns left over stay blank at the strip's right
// end. The output depends only on the two font
// files and the FreeType version, so a rebuild reproduces it.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

namespace {

struct SetLayout {
	const char* name;
	int face; // 0 regular, 1 bold
	bool slanted;
	int glyphHeight;
	int ascent;
	int stripWidth;
	// The em size in pixels, 26.6.
	int nominalSize;
};

// Sizes of the layout: 11- and 13-pixel faces in cells of 15 and 18 rows.
constexpr SetLayout kSets[6] = {
    {"Regular15", 0, false, 15, 11, 1522, 11 * 64},
    {"Bold15", 1, false, 15, 11, 1689, 11 * 64},
    {"Italic15", 0, true, 15, 11, 1768, 11 * 64},
    {"Regular18", 0, false, 18, 13, 1820, 13 * 64},
    {"Bold18", 1, false, 18, 13, 2011, 13 * 64},
    {"Italic18", 0, true, 18, 13, 2048, 13 * 64},
};

// The empty box of the control codes: 8 columns, advance 11.
constexpr int kBoxWidth = 8;
constexpr int kBoxAdvance = 11;
constexpr int kBoxBearing = 1;

// Characters of bytes 0x80..0x9F in code page 1252; 0 where the code page has none.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0, //
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0, //
};

char32_t CharacterOfByte(int byte)
{
	if (byte < 32 || byte == 127)
		return 0;
	if (byte >= 0x80 && byte < 0xA0)
		return kCp1252High[byte - 0x80];
	return char32_t(byte);
}

struct Glyph {
	int width = 0;
	int bearing = 0;
	int advance = 0;
	// width columns by glyphHeight rows, row-major.
	std::vector<uint8_t> pixels;
};

struct GlyphSet {
	std::vector<Glyph> glyphs;
	int inkWidth = 0;
};

Glyph BoxGlyph(const SetLayout& layout)
{
	Glyph glyph;
	glyph.width = kBoxWidth;
	glyph.bearing = kBoxBearing;
	glyph.advance = kBoxAdvance;
	glyph.pixels.assign(size_t(kBoxWidth) * layout.glyphHeight, 0);
	// From two rows below the top of the cell down to the baseline.
	const int top = 2;
	const int bottom = layout.ascent - 1;
	for (int y = top; y <= bottom; y++) {
		for (int x = 0; x < kBoxWidth; x++) {
			if (y == top || y == bottom || x == 0 || x == kBoxWidth - 1)
				glyph.pixels[size_t(y) * kBoxWidth + x] = 255;
		}
	}
	return glyph;
}

bool RenderGlyph(FT_Face face, const SetLayout& layout, char32_t character, Glyph& glyph)
{
	const FT_UInt index = FT_Get_Char_Index(face, character);
	if (index == 0)
		return false;
	if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) != 0)
		return false;
	FT_GlyphSlot slot = face->glyph;
	if (layout.slanted)
		FT_GlyphSlot_Oblique(slot);
	if (FT_Render_Glyph(slot, FT_RENDER_MODE_LIGHT) != 0)
		return false;
	const FT_Bitmap& bitmap = slot->bitmap;
	if (bitmap.width > 0 && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
		return false;
	glyph.advance = int((slot->advance.x + 32) >> 6);

	// Keep only the inked columns.
	int first = int(bitmap.width);
	int last = -1;
	for (unsigned row = 0; row < bitmap.rows; row++) {
		const uint8_t* line = bitmap.buffer + ptrdiff_t(row) * bitmap.pitch;
		for (unsigned column = 0; column < bitmap.width; column++) {
			if (line[column] != 0) {
				first = std::min(first, int(column));
				last = std::max(last, int(column));
			}
		}
	}
	if (last < first) {
		glyph.width = 0;
		glyph.bearing = 0;
		return true;
	}
	glyph.width = last - first + 1;
	glyph.bearing = slot->bitmap_left + first;
	glyph.pixels.assign(size_t(glyph.width) * layout.glyphHeight, 0);
	for (unsigned row = 0; row < bitmap.rows; row++) {
		const int y = layout.ascent - slot->bitmap_top + int(row);
		if (y < 0 || y >= layout.glyphHeight)
			continue;
		const uint8_t* line = bitmap.buffer + ptrdiff_t(row) * bitmap.pitch + first;
		for (int x = 0; x < glyph.width; x++)
			glyph.pixels[size_t(y) * glyph.width + x] = line[x];
	}
	return true;
}

bool BuildSet(FT_Face face, const SetLayout& layout, int width, GlyphSet& set)
{
	if (FT_Set_Char_Size(face, width, layout.nominalSize, 72, 72) != 0)
		return false;
	set.glyphs.assign(256, Glyph());
	set.inkWidth = 0;
	for (int byte = 0; byte < 256; byte++) {
		Glyph& glyph = set.glyphs[byte];
		const char32_t character = CharacterOfByte(byte);
		if (character == 0 || !RenderGlyph(face, layout, character, glyph))
			glyph = BoxGlyph(layout);
		set.inkWidth += glyph.width;
	}
	return true;
}

void WriteArray(
    FILE* out, const char* type, const std::string& name, const std::vector<long>& values)
{
	std::fprintf(out, "const %s %s[%zu] = {", type, name.c_str(), values.size());
	for (size_t i = 0; i < values.size(); i++)
		std::fprintf(out, "%s%ld,", i % 16 == 0 ? "\n\t" : " ", values[i]);
	std::fprintf(out, "\n};\n\n");
}

void WriteStrip(FILE* out, const std::string& name, const std::vector<uint8_t>& strip)
{
	std::fprintf(out, "const uint8_t %s[%zu] = {", name.c_str(), strip.size());
	for (size_t i = 0; i < strip.size(); i++)
		std::fprintf(out, "%s%u,", i % 24 == 0 ? "\n\t" : "", unsigned(strip[i]));
	std::fprintf(out, "\n};\n\n");
}

std::string BaseName(const char* path)
{
	std::string text(path);
	const size_t slash = text.find_last_of('/');
	return slash == std::string::npos ? text : text.substr(slash + 1);
}

} // namespace

int main(int argc, char** argv)
{
	if (argc != 4) {
		std::fprintf(stderr, "usage: %s <regular font> <bold font> <output.cpp>\n", argv[0]);
		return 2;
	}
	FT_Library library = nullptr;
	if (FT_Init_FreeType(&library) != 0) {
		std::fprintf(stderr, "fontgen: FreeType could not start\n");
		return 1;
	}
	FT_Face faces[2] = {nullptr, nullptr};
	for (int i = 0; i < 2; i++) {
		if (FT_New_Face(library, argv[1 + i], 0, &faces[i]) != 0
		    || FT_Select_Charmap(faces[i], FT_ENCODING_UNICODE) != 0) {
			std::fprintf(stderr, "fontgen: cannot use the font file %s\n", argv[1 + i]);
			return 1;
		}
	}

	std::vector<GlyphSet> sets(6);
	std::vector<int> sizes(6);
	for (int s = 0; s < 6; s++) {
		const SetLayout& layout = kSets[s];
		int size = layout.nominalSize;
		for (; size >= layout.nominalSize / 2; size--) {
			if (!BuildSet(faces[layout.face], layout, size, sets[s])) {
				std::fprintf(stderr, "fontgen: cannot size the face for %s\n", layout.name);
				return 1;
			}
			if (sets[s].inkWidth <= layout.stripWidth)
				break;
		}
		if (sets[s].inkWidth > layout.stripWidth) {
			std::fprintf(stderr, "fontgen: the glyphs of %s do not fit its strip\n", layout.name);
			return 1;
		}
		sizes[s] = size;
	}

	const std::string outPath = argv[3];
	const std::string tempPath = outPath + ".tmp";
	FILE* out = std::fopen(tempPath.c_str(), "w");
	if (out == nullptr) {
		std::fprintf(stderr, "fontgen: cannot write %s\n", tempPath.c_str());
		return 1;
	}
	std::fprintf(out,
	    "// Generated by vd_fontgen (Shared/VD/vd_base/drawing/fontgen) from %s and %s with\n"
	    "// FreeType %d.%d.%d. Do not edit: the build writes it again.\n\n",
	    BaseName(argv[1]).c_str(), BaseName(argv[2]).c_str(), FREETYPE_MAJOR, FREETYPE_MINOR,
	    FREETYPE_PATCH);
	std::fprintf(out, "#include \"vd_base/drawing/vd_builtinglyphs_p.h\"\n\nnamespace {\n\n");
	for (int s = 0; s < 6; s++) {
		const SetLayout& layout = kSets[s];
		const GlyphSet& set = sets[s];
		std::vector<long> left(256), width(256), advance(256), bearing(256);
		std::vector<uint8_t> strip(size_t(layout.stripWidth) * layout.glyphHeight, 0);
		int column = 0;
		for (int byte = 0; byte < 256; byte++) {
			const Glyph& glyph = set.glyphs[byte];
			left[byte] = column;
			width[byte] = glyph.width;
			advance[byte] = glyph.advance;
			bearing[byte] = glyph.bearing;
			for (int y = 0; y < layout.glyphHeight; y++) {
				for (int x = 0; x < glyph.width; x++)
					strip[size_t(y) * layout.stripWidth + column + x]
					    = glyph.pixels[size_t(y) * glyph.width + x];
			}
			column += glyph.width;
		}
		std::fprintf(out, "// %s: face %d/64 pixels wide, %d of %d strip columns inked.\n",
		    layout.name, sizes[s], set.inkWidth, layout.stripWidth);
		const std::string suffix = std::to_string(s);
		WriteArray(out, "int32_t", "kLeft" + suffix, left);
		WriteArray(out, "int32_t", "kWidth" + suffix, width);
		WriteArray(out, "uint32_t", "kAdvance" + suffix, advance);
		WriteArray(out, "int32_t", "kBearing" + suffix, bearing);
		WriteStrip(out, "kStrip" + suffix, strip);
	}
	std::fprintf(out, "} // namespace\n\nconst VD_BuiltinGlyphs kBuiltinGlyphSets[%d] = {\n", 6);
	for (int s = 0; s < 6; s++) {
		const SetLayout& layout = kSets[s];
		std::fprintf(out, "\t{%d, %d, %d, kLeft%d, kWidth%d, kAdvance%d, kBearing%d, kStrip%d},\n",
		    layout.stripWidth, layout.glyphHeight, layout.ascent, s, s, s, s, s);
	}
	std::fprintf(out, "};\n");
	const bool written = std::ferror(out) == 0;
	if (std::fclose(out) != 0 || !written || std::rename(tempPath.c_str(), outPath.c_str()) != 0) {
		std::fprintf(stderr, "fontgen: cannot write %s\n", outPath.c_str());
		std::remove(tempPath.c_str());
		return 1;
	}
	for (FT_Face face : faces)
		FT_Done_Face(face);
	FT_Done_FreeType(library);
	return 0;
}
