#include "vd_base/drawing/vd_font.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/drawing_test_util.h"
#include "vd_base/drawing/font_test_util.h"
#include "vd_base/drawing/vd_blendtables.h"
#include "vd_base/drawing/vd_builtinglyphs_p.h"
#include "vd_base/drawing/vd_palette.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_platform/fs/scratch_folder.h"

namespace {

constexpr rgb_color kInk = {200, 100, 50, 7};

uint8_t Mix(uint8_t h, uint8_t color, uint8_t pixel)
{
	return uint8_t(gMultiplyTable[h * 256 + color] + gMultiplyTable[(255 - h) * 256 + pixel]);
}

// The 32-bit coverage rule, written out: full coverage writes the colour opaque, partial
// coverage mixes each channel and lays the coverage over the pixel's alpha.
uint32_t Covered32(uint32_t pixel, uint8_t h, rgb_color color)
{
	if (h == 0)
		return pixel;
	if (h == 255)
		return 0xFF000000u | uint32_t(color.r) << 16 | uint32_t(color.g) << 8 | color.b;
	const uint8_t a = uint8_t(pixel >> 24);
	const uint8_t r = Mix(h, color.r, uint8_t(pixel >> 16));
	const uint8_t g = Mix(h, color.g, uint8_t(pixel >> 8));
	const uint8_t b = Mix(h, color.b, uint8_t(pixel));
	const uint8_t alpha = uint8_t(h + gMultiplyTable[(255 - h) * 256 + a]);
	return uint32_t(alpha) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

// Visits every strip pixel the text's glyphs cover when drawn at (x, y) in the set.
template <typename Visit>
void ForEachGlyphPixel(int32_t set, const std::string& slots, int32_t x, int32_t y, Visit visit)
{
	const VD_BuiltinGlyphs& glyphs = kBuiltinGlyphSets[set];
	int32_t pen = x;
	for (const char slot : slots) {
		const uint8_t c = static_cast<uint8_t>(slot);
		for (int32_t row = 0; row < glyphs.glyphHeight; row++) {
			for (int32_t column = 0; column < glyphs.width[c]; column++) {
				const uint8_t h = glyphs.strip[row * glyphs.stripWidth + glyphs.left[c] + column];
				visit(pen + glyphs.bearing[c] + column, y - glyphs.ascent + row, h);
			}
		}
		pen += int32_t(glyphs.advance[c]);
	}
}

std::vector<uint32_t> FontPixels(VD_BaseImage& image)
{
	std::vector<uint32_t> out;
	for (int32_t y = 0; y < image.Height(); y++) {
		for (int32_t x = 0; x < image.Width(); x++)
			out.push_back(Pixel32(image, x, y));
	}
	return out;
}

// The columns and rows that differ from the background.
struct Ink {
	int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
	bool Any() const { return right >= left; }
};

Ink InkOf(VD_BaseImage& image, uint32_t background)
{
	Ink ink;
	for (int32_t y = 0; y < image.Height(); y++) {
		for (int32_t x = 0; x < image.Width(); x++) {
			if (Pixel32(image, x, y) != background) {
				ink.left = std::min(ink.left, x);
				ink.right = std::max(ink.right, x);
				ink.top = std::min(ink.top, y);
				ink.bottom = std::max(ink.bottom, y);
			}
		}
	}
	return ink;
}

// Sets HiResTextFlag for one scope.
class HiResText {
public:
	HiResText() { HiResTextFlag = 1; }
	~HiResText() { HiResTextFlag = 0; }
};

// A character's advance, looked up by its unsigned byte as the font does.
uint32_t Advance(const VD_BuiltinGlyphs& glyphs, char c)
{
	return glyphs.advance[uint8_t(c)];
}

} // namespace

// Built-in bitmap fonts

TEST(BuiltinFont, SetMetrics)
{
	struct Case {
		int32_t set, height, ascent;
	};
	for (const Case& c : {Case {0, 15, 11}, Case {1, 15, 11}, Case {2, 15, 11}, Case {3, 18, 13},
	         Case {4, 18, 13}, Case {5, 18, 13}}) {
		std::unique_ptr<VD_Font> font = CreateBuiltinFont(c.set);
		ASSERT_TRUE(font);
		EXPECT_EQ(font->FontKind(), VD_Font::kBitmap);
		EXPECT_EQ(font->Height(), c.height) << "set " << c.set;
		EXPECT_EQ(font->Ascent(), c.ascent) << "set " << c.set;
		EXPECT_EQ(font->FaceName(), "Bitmap Font");
		EXPECT_EQ(font->Name(), "Bitmap Font");
		EXPECT_EQ(font->SystemFaceName(), "");
		EXPECT_EQ(font->SystemHeight(), 0);
		EXPECT_EQ(font->Face(), nullptr);
		EXPECT_EQ(font->Variant(), nullptr);
		EXPECT_FALSE(font->IsSystemFont());
		EXPECT_FALSE(font->SetPixelSize(20));
	}
}

TEST(BuiltinFont, UnknownSetsFallBackToSetZero)
{
	std::unique_ptr<VD_Font> zero = CreateBuiltinFont(0);
	for (int32_t set : {-1, 6, 1000}) {
		std::unique_ptr<VD_Font> font = CreateBuiltinFont(set);
		ASSERT_TRUE(font);
		EXPECT_EQ(font->StringWidth("Quick Brown Fox"), zero->StringWidth("Quick Brown Fox"));
		EXPECT_EQ(font->Height(), 15);
	}
}

TEST(BuiltinFont, GlyphSetsKeepTheirLayout)
{
	const int32_t stripWidths[6] = {1522, 1689, 1768, 1820, 2011, 2048};
	for (int32_t set = 0; set < 6; set++) {
		const VD_BuiltinGlyphs& glyphs = kBuiltinGlyphSets[set];
		SCOPED_TRACE(set);
		EXPECT_EQ(glyphs.stripWidth, stripWidths[set]);
		for (int32_t c = 0; c < 256; c++) {
			EXPECT_GE(glyphs.left[c], 0);
			EXPECT_GE(glyphs.width[c], 0);
			EXPECT_LE(glyphs.left[c] + glyphs.width[c], glyphs.stripWidth);
			if (c > 0) {
				EXPECT_GE(glyphs.left[c], glyphs.left[c - 1] + glyphs.width[c - 1]) << c;
			}
		}
		for (int32_t c = 0; c < 32; c++) {
			EXPECT_EQ(glyphs.width[c], 8) << c;
			EXPECT_EQ(glyphs.advance[c], 11u) << c;
		}
		for (int32_t c = 33; c < 127; c++)
			EXPECT_GT(glyphs.width[c], 0) << c;
		EXPECT_GT(Advance(glyphs, ' '), 0u);
	}
}

TEST(BuiltinFont, WidthsAddAdvancesAndTabsAreFourSpaces)
{
	const VD_BuiltinGlyphs& glyphs = kBuiltinGlyphSets[0];
	std::unique_ptr<VD_Font> font = CreateBuiltinFont(0);
	EXPECT_EQ(font->StringWidth(""), 0);
	EXPECT_EQ(font->StringWidth(nullptr), 0);
	EXPECT_EQ(font->StringWidth("a\tb"),
	    int32_t(Advance(glyphs, 'a') + Advance(glyphs, 'b') + 4 * Advance(glyphs, ' ')));
	// UTF-8 text measures as its characters: Latin-1 and code page 1252 ones by their own glyph,
	// the rest, and bytes that start no valid character, by the missing-glyph box (slot 0).
	struct Case {
		const char* text;
		uint32_t width;
	};
	for (const Case& c :
	    {Case {"\xC3\xA9", glyphs.advance[0xE9]}, Case {"\xE2\x82\xAC", glyphs.advance[0x80]},
	        Case {"\xE6\x97\xA5", glyphs.advance[0]}, Case {"\xF0\x9F\x98\x80", glyphs.advance[0]},
	        Case {"\xFF", glyphs.advance[0]}, Case {"\xC3", glyphs.advance[0]},
	        Case {"\xC3z", glyphs.advance[0] + Advance(glyphs, 'z')},
	        Case {"\xC0\xAF", 2 * glyphs.advance[0]},
	        Case {"\xED\xA0\x80", 3 * glyphs.advance[0]}}) {
		EXPECT_EQ(font->StringWidth(c.text), int32_t(c.width)) << c.text;
	}
	// Only the first 4095 bytes count.
	const std::string longText(5000, 'a');
	EXPECT_EQ(font->StringWidth(longText.c_str()), int32_t(4095 * Advance(glyphs, 'a')));
	EXPECT_EQ(font->MultilineWidth("ab\nabcdef\nc"), font->StringWidth("abcdef"));
	EXPECT_EQ(font->MultilineWidth("abcdef\n"), font->StringWidth("abcdef"));
}

TEST(BuiltinFont, DrawsTheStripWithTheCoverageRule)
{
	// An opaque and a transparent background: partial coverage lays its alpha over the pixel's.
	for (uint32_t background : {0xFF204060u, 0x00000000u}) {
		for (int32_t set : {0, 2, 4}) {
			SCOPED_TRACE(testing::Message() << "set " << set << " background " << background);
			auto image = MakeImage32(70, 30, background);
			auto expected = MakeImage32(70, 30, background);
			std::unique_ptr<VD_Font> font = CreateBuiltinFont(set);
			font->DrawString(*image->Buffer(), "Hgfl", 5, 20, kInk);
			ForEachGlyphPixel(set, "Hgfl", 5, 20, [&](int32_t x, int32_t y, uint8_t h) {
				uint32_t& pixel = Pixel32(*expected, x, y);
				pixel = Covered32(pixel, h, kInk);
			});
			EXPECT_EQ(FontPixels(*image), FontPixels(*expected));
		}
	}
}

TEST(BuiltinFont, Utf8CharactersDrawTheirGlyphOrTheMissingGlyphBox)
{
	const VD_BuiltinGlyphs& glyphs = kBuiltinGlyphSets[0];
	// The box has ink of its own.
	EXPECT_GT(glyphs.width[0], 0);
	std::unique_ptr<VD_Font> font = CreateBuiltinFont(0);
	auto drawn = MakeImage32(120, 20);
	auto expected = MakeImage32(120, 20);
	font->DrawString(*drawn->Buffer(), "A\xC3\xA9\xE2\x82\xAC\xE6\x97\xA5\xFFz", 3, 12, kInk);
	ForEachGlyphPixel(0, std::string("A\xE9\x80", 3) + std::string(2, '\0') + "z", 3, 12,
	    [&](int32_t x, int32_t y, uint8_t h) {
		    uint32_t& pixel = Pixel32(*expected, x, y);
		    pixel = Covered32(pixel, h, kInk);
	    });
	EXPECT_EQ(FontPixels(*drawn), FontPixels(*expected));
	EXPECT_TRUE(InkOf(*drawn, 0).Any());
}

TEST(BuiltinFont, TabsAdvanceWithoutDrawing)
{
	const VD_BuiltinGlyphs& glyphs = kBuiltinGlyphSets[3];
	std::unique_ptr<VD_Font> font = CreateBuiltinFont(3);
	auto tabbed = MakeImage32(80, 24);
	auto spaced = MakeImage32(80, 24);
	font->DrawString(*tabbed->Buffer(), "\tx", 2, 15, kInk);
	font->DrawString(*spaced->Buffer(), "x", 2 + 4 * int32_t(Advance(glyphs, ' ')), 15, kInk);
	EXPECT_EQ(FontPixels(*tabbed), FontPixels(*spaced));
}

// Drawing into a small window of a canvas matches the same part of an unclipped drawing and
// never writes outside the window, wherever the text lies across the window's edges.
TEST(BuiltinFont, ClipsToTheTarget)
{
	std::unique_ptr<VD_Font> font = CreateBuiltinFont(4);
	auto reference = MakeImage32(100, 40);
	font->DrawString(*reference->Buffer(), "Wjqy|", 30, 25, kInk);
	ASSERT_TRUE(InkOf(*reference, 0).Any());

	const int32_t windowWidth = 20, windowHeight = 10;
	for (int32_t ox : {0, 25, 40, 55, 80}) {
		for (int32_t oy : {0, 8, 15, 22, 30}) {
			SCOPED_TRACE(testing::Message() << ox << ", " << oy);
			const uint32_t guard = 0xDEADBEEF;
			auto canvas = MakeImage32(windowWidth + 4, windowHeight + 4, guard);
			for (int32_t y = 2; y < 2 + windowHeight; y++) {
				for (int32_t x = 2; x < 2 + windowWidth; x++)
					Pixel32(*canvas, x, y) = 0;
			}
			VD_PixelBuffer window = *canvas->Buffer();
			window.data = canvas->PixelAddress(2, 2);
			window.width = windowWidth;
			window.height = windowHeight;
			font->DrawString(window, "Wjqy|", 30 - ox, 25 - oy, kInk);
			for (int32_t y = 0; y < canvas->Height(); y++) {
				for (int32_t x = 0; x < canvas->Width(); x++) {
					const bool inside
					    = x >= 2 && x < 2 + windowWidth && y >= 2 && y < 2 + windowHeight;
					const uint32_t want
					    = inside ? Pixel32(*reference, ox + x - 2, oy + y - 2) : guard;
					ASSERT_EQ(Pixel32(*canvas, x, y), want) << x << ", " << y;
				}
			}
		}
	}
}

TEST(BuiltinFont, NothingOutsideTheTarget)
{
	std::unique_ptr<VD_Font> font = CreateBuiltinFont(0);
	auto image = MakeImage32(30, 20);
	// Left edge at the right edge; glyph box (ascent 11, 15 rows) wholly above or below.
	font->DrawString(*image->Buffer(), "HHH", 30, 12, kInk);
	font->DrawString(*image->Buffer(), "HHH", 0, -4, kInk);
	font->DrawString(*image->Buffer(), "HHH", 0, 31, kInk);
	EXPECT_FALSE(InkOf(*image, 0).Any());
	// A box reaching into the target draws its rows inside.
	font->DrawString(*image->Buffer(), "|||", 0, 23, kInk);
	const Ink ink = InkOf(*image, 0);
	EXPECT_TRUE(ink.Any());
	EXPECT_GE(ink.top, 12);
	EXPECT_EQ(ink.bottom, 19);

	VD_PixelBuffer empty;
	font->DrawString(empty, "H", 0, 10, kInk);
}

TEST(BuiltinFont, BaselineOffsetMovesTheText)
{
	std::unique_ptr<VD_Font> font = CreateBuiltinFont(0);
	auto shifted = MakeImage32(40, 30);
	auto plain = MakeImage32(40, 30);
	font->SetBaselineOffset(4);
	font->DrawString(*shifted->Buffer(), "Ab", 2, 12, kInk);
	font->SetBaselineOffset(0);
	font->DrawString(*plain->Buffer(), "Ab", 2, 16, kInk);
	EXPECT_EQ(FontPixels(*shifted), FontPixels(*plain));
}

// 16-, 15- and 8-bit targets widen, blend and narrow again; 24-bit targets get nothing.
TEST(BuiltinFont, DrawsIntoOtherDepths)
{
	const rgb_color color = {250, 130, 10, 255};
	for (int32_t depth : {16, 15}) {
		SCOPED_TRACE(depth);
		VD_BaseImage image;
		ASSERT_EQ(image.Allocate(41, 20, depth), 0);
		const uint16_t background = 0x1234 & (depth == 15 ? 0x7FFF : 0xFFFF);
		for (int32_t y = 0; y < 20; y++) {
			for (int32_t x = 0; x < 41; x++)
				Pixel16(image, x, y) = background;
		}
		CreateBuiltinFont(1)->DrawString(*image.Buffer(), "Mo", 4, 13, color);
		std::vector<uint16_t> expected(41 * 20, background);
		ForEachGlyphPixel(1, "Mo", 4, 13, [&](int32_t x, int32_t y, uint8_t h) {
			uint16_t& p = expected[y * 41 + x];
			if (h == 0)
				return;
			const bool wide = depth == 16;
			uint8_t r = uint8_t((wide ? p >> 11 : (p >> 10) & 0x1F) << 3);
			uint8_t g = uint8_t(wide ? ((p >> 5) & 0x3F) << 2 : ((p >> 5) & 0x1F) << 3);
			uint8_t b = uint8_t((p & 0x1F) << 3);
			r = h == 255 ? color.r : Mix(h, color.r, r);
			g = h == 255 ? color.g : Mix(h, color.g, g);
			b = h == 255 ? color.b : Mix(h, color.b, b);
			p = wide ? uint16_t((r >> 3) << 11 | (g >> 2) << 5 | b >> 3)
			         : uint16_t((r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
		});
		for (int32_t y = 0; y < 20; y++) {
			for (int32_t x = 0; x < 41; x++)
				ASSERT_EQ(Pixel16(image, x, y), expected[y * 41 + x]) << x << ", " << y;
		}
	}

	{
		const VD_Palette* palette = GetDefaultPalette();
		VD_BaseImage image;
		ASSERT_EQ(image.Allocate(30, 20, 8), 0);
		const uint8_t background = 17;
		std::memset(image.Pixels(), background, size_t(image.RowBytes()) * 20);
		CreateBuiltinFont(0)->DrawString(*image.Buffer(), "Wo", 2, 13, color);
		std::vector<uint8_t> expected(30 * 20, background);
		ForEachGlyphPixel(0, "Wo", 2, 13, [&](int32_t x, int32_t y, uint8_t h) {
			uint8_t& p = expected[y * 30 + x];
			if (h == 255) {
				p = palette->IndexOf(color.r, color.g, color.b);
			} else if (h != 0) {
				const uint32_t entry = palette->ColorAt(p);
				p = palette->IndexOf(Mix(h, color.r, uint8_t(entry >> 16)),
				    Mix(h, color.g, uint8_t(entry >> 8)), Mix(h, color.b, uint8_t(entry)));
			}
		});
		int32_t changed = 0;
		for (int32_t y = 0; y < 20; y++) {
			for (int32_t x = 0; x < 30; x++) {
				ASSERT_EQ(image.PixelAddress(x, y)[0], expected[y * 30 + x]) << x << ", " << y;
				changed += expected[y * 30 + x] != background;
			}
		}
		EXPECT_GT(changed, 0);
	}

	{
		VD_BaseImage image;
		ASSERT_EQ(image.Allocate(30, 20, 24), 0);
		CreateBuiltinFont(0)->DrawString(*image.Buffer(), "Wo", 2, 13, color);
		const std::vector<uint8_t> zero(size_t(image.RowBytes()) * 20, 0);
		EXPECT_EQ(std::memcmp(image.Pixels(), zero.data(), zero.size()), 0);
	}
}

TEST(BuiltinFont, WrappedHeight)
{
	std::unique_ptr<VD_Font> font = CreateBuiltinFont(0);
	auto w = [&](const char* text) { return font->StringWidth(text); };
	const int32_t wide = 1000;
	struct Case {
		const char* text;
		int32_t limit;
		int32_t lines;
	};
	const Case cases[] = {
	    {"", wide, 1},
	    {"abc def", wide, 1},
	    {"a\r\nb", wide, 3}, // CR LF counts as two breaks
	    {"ab\n", wide, 1}, // a break at the very end adds nothing
	    {"a\n\nb", wide, 3},
	    {"a\nb\n\n", wide, 2},
	    {"mmmmmm", w("mm"), 3}, // a word wider than the limit breaks where it must
	    {"abc", 0, 3}, // every line holds at least one character
	    {"abc def", w("abc d"), 2}, // the break comes after the space
	    {"abc def", w("abc def"), 1},
	    {"abc def ghi", w("abc def"), 2},
	    {"abc   ", w("abc"), 1}, // trailing white space is not measured
	    {"ab cd\nef", wide, 2},
	    // A character is never split: each two-byte character fills a line of its own.
	    {"\xC3\xA9\xC3\xA9", w("\xC3\xA9"), 2},
	    {"\xC3\xA9\xC3\xA9", w("\xC3"), 2},
	};
	for (const Case& c : cases)
		EXPECT_EQ(font->WrappedHeight(c.text, c.limit), c.lines * 15) << '"' << c.text << '"';
	EXPECT_EQ(font->WrappedHeight(nullptr, 10), 15);
}

// Outline fonts

using OutlineFont = FontLibraryTest;

TEST_F(OutlineFont, LoadsAFontFile)
{
	std::unique_ptr<VD_Font> font = LoadFontFile(sRegular.c_str());
	ASSERT_TRUE(font);
	EXPECT_EQ(font->FontKind(), VD_Font::kOutline);
	EXPECT_NE(font->Face(), nullptr);
	EXPECT_FALSE(font->IsSystemFont());
	EXPECT_EQ(font->FaceName(), "DejaVu Sans Book");
	EXPECT_EQ(font->Name(), "DejaVu Sans Book");
	EXPECT_EQ(font->SystemFaceName(), "");
	EXPECT_EQ(LoadFontFile(sBold.c_str())->FaceName(), "DejaVu Sans Bold");
}

// DejaVu Sans: 2048 units per em, ascender 1901, line height 2384. At 12 pixels the vertical
// scale is 0.375 exactly: 1901 * 0.375 = 712.875 rounds to 713/64 (11 pixels), 2384 * 0.375 =
// 894/64 (13 pixels).
TEST_F(OutlineFont, MetricsAreScaledFontUnits)
{
	std::unique_ptr<VD_Font> font = LoadFontFile(sRegular.c_str());
	ASSERT_TRUE(font);
	EXPECT_EQ(font->Ascent(), 11);
	EXPECT_EQ(font->Height(), 13);
	ASSERT_TRUE(font->SetPixelSize(24));
	EXPECT_EQ(font->Ascent(), 22);
	EXPECT_EQ(font->Height(), 27);
	font->SetExtraLeading(3);
	EXPECT_EQ(font->Ascent(), 25);
	EXPECT_EQ(font->Height(), 30);
	EXPECT_FALSE(font->SetPixelSize(0));
	EXPECT_FALSE(font->SetPixelSize(-12));
	font->SetExtraLeading(0);
	EXPECT_EQ(font->Height(), 27);
}

TEST_F(OutlineFont, MissingOrBadFilesGiveNoFont)
{
	ScratchFolder folder;
	ASSERT_FALSE(folder.Path().empty());
	WriteTextFile(folder / "empty.ttf", "");
	WriteTextFile(folder / "garbage.ttf", std::string(4000, 'x'));
	// The first 600 bytes of a real font: its tables point past the end.
	std::ifstream in(sRegular, std::ios::binary);
	std::string head(600, '\0');
	in.read(head.data(), std::streamsize(head.size()));
	WriteTextFile(folder / "truncated.ttf", head);

	EXPECT_FALSE(LoadFontFile(nullptr));
	EXPECT_FALSE(LoadFontFile(""));
	for (const std::string& path : {folder / "missing.ttf", folder / "empty.ttf",
	         folder / "garbage.ttf", folder / "truncated.ttf", folder.Path()})
		EXPECT_FALSE(LoadFontFile(path.c_str())) << path;
}

TEST_F(OutlineFont, WidthsFollowCodePointsAndKerning)
{
	std::unique_ptr<VD_Font> font = LoadFontFile(sRegular.c_str());
	ASSERT_TRUE(font);
	EXPECT_EQ(font->StringWidth(""), 0);
	EXPECT_EQ(font->StringWidth(nullptr), 0);
	// A text that is not UTF-8 measures 0.
	EXPECT_EQ(font->StringWidth("ab\xFF"), 0);
	EXPECT_EQ(font->StringWidth("\xC3"), 0);
	// One code point, one glyph: DejaVu's e-acute is as wide as its e.
	EXPECT_GT(font->StringWidth("e"), 0);
	EXPECT_EQ(font->StringWidth("\xC3\xA9"), font->StringWidth("e"));
	EXPECT_EQ(font->StringWidth("ee"), 2 * font->StringWidth("e"));
	// DejaVu Sans kerns T and o together.
	EXPECT_LT(font->StringWidth("To"), font->StringWidth("T") + font->StringWidth("o"));
	EXPECT_EQ(font->MultilineWidth("To\nToTo\n"), font->StringWidth("ToTo"));
}

// Only the first 4095 bytes are measured, and a character cut by that limit is left out rather
// than spoiling the conversion of the whole text.
TEST_F(OutlineFont, LongTextsMeasureWholeCharactersOfTheirStart)
{
	std::unique_ptr<VD_Font> font = LoadFontFile(sRegular.c_str());
	ASSERT_TRUE(font);
	const int32_t e = font->StringWidth("\xC3\xA9");
	std::string text;
	for (int32_t i = 0; i < 3000; i++)
		text += "\xC3\xA9";
	EXPECT_EQ(font->StringWidth(text.c_str()), 2047 * e);
	const std::string ascii(5000, 'e');
	EXPECT_EQ(font->StringWidth(ascii.c_str()), 4095 * font->StringWidth("e"));
}

TEST_F(OutlineFont, DrawsWithinTheTextBox)
{
	std::unique_ptr<VD_Font> font = LoadFontFile(sRegular.c_str());
	ASSERT_TRUE(font);
	ASSERT_TRUE(font->SetPixelSize(20));
	const uint32_t white = 0xFFFFFFFF;
	auto image = MakeImage32(160, 50, white);
	const int32_t x = 10, y = 30;
	font->DrawString(*image->Buffer(), "Hello, Type", x, y, {0, 0, 0, 255});
	const Ink ink = InkOf(*image, white);
	ASSERT_TRUE(ink.Any());
	EXPECT_GE(ink.left, x);
	EXPECT_LE(ink.right, x + font->StringWidth("Hello, Type") + 1);
	EXPECT_GE(ink.top, y - font->Ascent());
	EXPECT_LE(ink.bottom, y + font->Height() - font->Ascent());
	// Over an opaque target the text stays opaque, the colour grey where partly covered.
	bool partial = false;
	for (uint32_t pixel : FontPixels(*image)) {
		EXPECT_EQ(pixel >> 24, 0xFFu);
		const uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
		EXPECT_TRUE(r == g && g == b);
		partial = partial || (r > 0 && r < 255);
	}
	EXPECT_TRUE(partial);
}

TEST_F(OutlineFont, AnAccentedLetterIsOneGlyph)
{
	std::unique_ptr<VD_Font> font = LoadFontFile(sRegular.c_str());
	ASSERT_TRUE(font);
	ASSERT_TRUE(font->SetPixelSize(24));
	auto accented = MakeImage32(60, 40);
	auto plain = MakeImage32(60, 40);
	font->DrawString(*accented->Buffer(), "\xC3\xA9", 10, 30, kInk);
	font->DrawString(*plain->Buffer(), "e", 10, 30, kInk);
	const Ink a = InkOf(*accented, 0);
	const Ink e = InkOf(*plain, 0);
	ASSERT_TRUE(a.Any() && e.Any());
	EXPECT_LT(a.top, e.top); // the accent
	EXPECT_EQ(a.bottom, e.bottom);
	EXPECT_GE(a.left, e.left - 1);
	EXPECT_LE(a.right, e.right + 1);
}

TEST_F(OutlineFont, MalformedTextDrawsNothing)
{
	std::unique_ptr<VD_Font> font = LoadFontFile(sRegular.c_str());
	ASSERT_TRUE(font);
	auto image = MakeImage32(60, 30);
	font->DrawString(*image->Buffer(), "abc\xE2\x82", 5, 20, kInk);
	font->DrawString(*image->Buffer(), nullptr, 5, 20, kInk);
	EXPECT_FALSE(InkOf(*image, 0).Any());
	// Into a target that starts beyond the text, or an empty one, nothing either.
	font->DrawString(*image->Buffer(), "abc", 60, 20, kInk);
	font->DrawString(*image->Buffer(), "abc", -100, 20, kInk);
	EXPECT_FALSE(InkOf(*image, 0).Any());
	VD_PixelBuffer empty;
	font->DrawString(empty, "abc", 0, 10, kInk);
}

TEST_F(OutlineFont, WrappedHeightUsesTheLineHeight)
{
	std::unique_ptr<VD_Font> font = LoadFontFile(sRegular.c_str());
	ASSERT_TRUE(font);
	const int32_t h = font->Height();
	EXPECT_EQ(font->WrappedHeight("one two three", 1000), h);
	EXPECT_EQ(font->WrappedHeight("one two three", font->StringWidth("one two")), 2 * h);
	EXPECT_EQ(font->WrappedHeight("one\r\ntwo", 1000), 3 * h);
}

TEST_F(OutlineFont, OneFontMeasuredFromSeveralThreads)
{
	std::unique_ptr<VD_Font> font = LoadFontFile(sRegular.c_str());
	ASSERT_TRUE(font);
	const char* text = "The quick brown fox jumps over the lazy dog";
	const int32_t width = font->StringWidth(text);
	const int32_t wrapped = font->WrappedHeight(text, 80);
	std::vector<int32_t> mismatches(4, 0);
	std::vector<std::thread> threads;
	for (int32_t t = 0; t < 4; t++) {
		threads.emplace_back([&, t] {
			auto image = MakeImage32(200, 30);
			for (int32_t i = 0; i < 40; i++) {
				mismatches[t] += font->StringWidth(text) != width;
				mismatches[t] += font->WrappedHeight(text, 80) != wrapped;
				font->DrawString(*image->Buffer(), text, 0, 20, kInk);
			}
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	EXPECT_EQ(mismatches, std::vector<int32_t>(4, 0));
}

// System fonts

using SystemFont = FontLibraryTest;

TEST_F(SystemFont, FaceByNameWithAVariant)
{
	std::unique_ptr<VD_Font> font = CreateSystemFont("DejaVu Sans", 13, 0, true);
	ASSERT_TRUE(font);
	EXPECT_TRUE(font->IsSystemFont());
	EXPECT_EQ(font->FontKind(), VD_Font::kOther);
	EXPECT_EQ(font->Face(), nullptr);
	EXPECT_EQ(font->SystemFaceName(), "DejaVu Sans");
	EXPECT_EQ(font->Name(), "DejaVu Sans");
	EXPECT_EQ(font->FaceName(), "<Unknown Font>");
	EXPECT_EQ(font->SystemHeight(), font->Height());
	EXPECT_EQ(font->SystemAscent(), font->Ascent());
	EXPECT_GT(font->Ascent(), 0);
	EXPECT_GT(font->Height(), font->Ascent());
	EXPECT_FALSE(font->SetPixelSize(20));

	VD_Font* variant = font->Variant();
	ASSERT_NE(variant, nullptr);
	EXPECT_EQ(variant->Variant(), nullptr);
	EXPECT_NEAR(variant->Height(), 2 * font->Height(), 2);
	EXPECT_EQ(CreateSystemFont("DejaVu Sans", 13, 0, false)->Variant(), nullptr);
}

TEST_F(SystemFont, MissingNameGivesNoneAndUnknownNamesASubstitute)
{
	EXPECT_FALSE(CreateSystemFont(nullptr, 12, 0, false));
	std::unique_ptr<VD_Font> tahoma = CreateSystemFont("Tahoma", 12, 0, true);
	ASSERT_TRUE(tahoma);
	EXPECT_FALSE(tahoma->SystemFaceName().IsEmpty());
	EXPECT_GT(tahoma->StringWidth("Tahoma"), 0);
	// Height 0 is the system's default size.
	std::unique_ptr<VD_Font> byDefault = CreateSystemFont("DejaVu Sans", 0, 0, false);
	ASSERT_TRUE(byDefault);
	EXPECT_GT(byDefault->Height(), 0);
}

TEST_F(SystemFont, VariantWidthsAreHalvedTowardZero)
{
	std::unique_ptr<VD_Font> font = CreateSystemFont("DejaVu Sans", 11, 0, true);
	ASSERT_TRUE(font && font->Variant());
	bool sawOdd = false;
	for (const char* text : {"a", "ab", "abc", "Hello", "x", "ij", "Wm", "tt", "fifth", "0123"}) {
		const int32_t full = font->Variant()->StringWidth(text);
		EXPECT_EQ(font->StringWidth(text, true), full / 2) << text;
		sawOdd = sawOdd || full % 2 == 1;
	}
	EXPECT_TRUE(sawOdd);

	HiResText hiRes;
	const char* text = "word wrapped text";
	EXPECT_EQ(font->StringWidth(text), font->Variant()->StringWidth(text) / 2);
	// The variant answers the wrapped height with the caller's limit, unhalved.
	EXPECT_EQ(font->WrappedHeight(text, 60), font->Variant()->WrappedHeight(text, 60));
	// Fonts without a variant are not affected.
	std::unique_ptr<VD_Font> bitmap = CreateBuiltinFont(0);
	EXPECT_EQ(bitmap->StringWidth("ab", true), bitmap->StringWidth("ab"));
}

// A target lower than two lines goes through the scratch image whole, a taller one only the
// rectangle around the text: both draw the same pixels.
TEST_F(SystemFont, LowAndTallTargetsDrawAlike)
{
	std::unique_ptr<VD_Font> font = CreateSystemFont("DejaVu Sans", 13, 0, false);
	ASSERT_TRUE(font);
	const int32_t ascent = font->Ascent();
	const int32_t lineHeight = font->Height();
	const uint32_t grey = 0xFF808080;
	auto tall = MakeImage32(120, 4 * lineHeight, grey);
	auto low = MakeImage32(120, lineHeight + 2, grey);
	const int32_t y = 2 * lineHeight;
	font->DrawString(*tall->Buffer(), "Sample Text", 10, y, kInk);
	font->DrawString(*low->Buffer(), "Sample Text", 10, ascent + 1, kInk);
	ASSERT_TRUE(InkOf(*low, grey).Any());
	for (int32_t row = 0; row < low->Height(); row++) {
		for (int32_t x = 0; x < 120; x++)
			ASSERT_EQ(Pixel32(*low, x, row), Pixel32(*tall, x, y - ascent - 1 + row)) << x;
	}
}

// A system font keeps the glyphs it rendered: a text draws and measures the same from a fresh
// font as from one that drew more distinct characters than it keeps, in each style (the
// slanted and emboldened ones made from the regular face where it lacks them).
TEST_F(SystemFont, TextDrawsAlikeFreshAndAfterManyOtherCharacters)
{
	const auto utf8 = [](char32_t code) {
		std::string out;
		if (code < 0x80) {
			out += char(code);
		} else if (code < 0x800) {
			out += char(0xC0 | (code >> 6));
			out += char(0x80 | (code & 0x3F));
		} else {
			out += char(0xE0 | (code >> 12));
			out += char(0x80 | ((code >> 6) & 0x3F));
			out += char(0x80 | (code & 0x3F));
		}
		return out;
	};
	const char* text = "Frame 48 of 240 \xC3\xA9t\xC3\xA9 Wq_|";
	for (const int32_t style : {0, 1, 2}) {
		SCOPED_TRACE(style);
		std::unique_ptr<VD_Font> fresh = CreateSystemFont("DejaVu Sans", 13, style, false);
		std::unique_ptr<VD_Font> used = CreateSystemFont("DejaVu Sans", 13, style, false);
		ASSERT_TRUE(fresh && used);
		auto first = MakeImage32(260, 3 * fresh->Height(), 0xFF808080);
		fresh->DrawString(*first->Buffer(), text, 4, fresh->Height() + 2, kInk);
		ASSERT_TRUE(InkOf(*first, 0xFF808080).Any());
		auto scratch = MakeImage32(400, 3 * used->Height());
		// Latin, Greek, Cyrillic, Hebrew, Arabic and beyond: more than any cache of a few
		// scripts holds, drawn and measured in lines of 64.
		for (char32_t from = 0x20; from < 0x2020; from += 64) {
			std::string line;
			for (char32_t code = from; code < from + 64; code++)
				line += utf8(code);
			used->DrawString(*scratch->Buffer(), line.c_str(), 0, used->Height(), kInk);
			(void)used->StringWidth(line.c_str());
		}
		auto again = MakeImage32(260, 3 * used->Height(), 0xFF808080);
		used->DrawString(*again->Buffer(), text, 4, used->Height() + 2, kInk);
		EXPECT_EQ(used->StringWidth(text), fresh->StringWidth(text));
		for (int32_t row = 0; row < first->Height(); row++) {
			for (int32_t x = 0; x < first->Width(); x++)
				ASSERT_EQ(Pixel32(*again, x, row), Pixel32(*first, x, row)) << x << ", " << row;
		}
	}
}

TEST_F(SystemFont, NegativeXDrawsTheVisiblePartInPlace)
{
	std::unique_ptr<VD_Font> font = CreateSystemFont("DejaVu Sans", 13, 0, false);
	ASSERT_TRUE(font);
	const int32_t height = 3 * font->Height();
	auto whole = MakeImage32(200, height);
	auto cut = MakeImage32(200, height);
	const int32_t y = font->Height() + 4;
	font->DrawString(*whole->Buffer(), "Clipped text", 30, y, kInk);
	font->DrawString(*cut->Buffer(), "Clipped text", -12, y, kInk);
	ASSERT_TRUE(InkOf(*cut, 0).Any());
	for (int32_t row = 0; row < height; row++) {
		for (int32_t x = 0; x + 42 < 200; x++)
			ASSERT_EQ(Pixel32(*cut, x, row), Pixel32(*whole, x + 42, row)) << x << ", " << row;
	}
}

TEST_F(SystemFont, TextWiderThanATallTargetIsClipped)
{
	std::unique_ptr<VD_Font> font = CreateSystemFont("DejaVu Sans", 13, 0, false);
	ASSERT_TRUE(font);
	auto image = MakeImage32(40, 3 * font->Height());
	font->DrawString(*image->Buffer(), "A much wider text than the target", 5, 20, kInk);
	const Ink ink = InkOf(*image, 0);
	ASSERT_TRUE(ink.Any());
	EXPECT_GE(ink.right, 34);
	// Texts that miss the target, or measure nothing, change nothing.
	auto untouched = MakeImage32(40, 3 * font->Height());
	font->DrawString(*untouched->Buffer(), "text", 40, 20, kInk);
	font->DrawString(*untouched->Buffer(), "text", 5, -40, kInk);
	font->DrawString(*untouched->Buffer(), "", 5, 20, kInk);
	EXPECT_FALSE(InkOf(*untouched, 0).Any());
}

// Bytes that start no valid UTF-8 character (a stray byte, a cut sequence, an overlong form)
// each draw the face's missing-glyph box, as a character the face lacks does, and the valid
// characters around them draw as they would alone; measuring counts the boxes too.
TEST_F(SystemFont, BadBytesDrawAsTheMissingGlyphBoxBetweenTheGoodCharacters)
{
	std::unique_ptr<VD_Font> font = CreateSystemFont("DejaVu Sans", 16, 0, false);
	ASSERT_TRUE(font);
	const int32_t height = 3 * font->Height();
	const int32_t y = font->Height() + 4;
	auto draw = [&](const char* text) {
		auto image = MakeImage32(160, height);
		font->DrawString(*image->Buffer(), text, 5, y, kInk);
		return image;
	};
	// A code point of the last private-use plane: no face has a glyph for it.
	const char* lacking = "\xF4\x8F\xBF\xBD";
	const int32_t box = font->StringWidth(lacking);
	ASSERT_GT(box, 0);
	auto missing = draw(lacking);
	ASSERT_TRUE(InkOf(*missing, 0).Any());
	// A surrogate's encoding and an overlong form are bad byte by byte.
	for (const char* bad : {"\xFF", "\xC3", "\xE2\x82", "\xED\xA0\x80", "\xC0\xAF"}) {
		SCOPED_TRACE(testing::PrintToString(std::string(bad)));
		std::string boxes;
		for (size_t i = 0; i < std::strlen(bad); i++)
			boxes += lacking;
		EXPECT_EQ(font->StringWidth(bad), int32_t(std::strlen(bad)) * box);
		EXPECT_EQ(FontPixels(*draw(bad)), FontPixels(*draw(boxes.c_str())));
	}

	const std::string text = std::string("A") + "\xFF" + "z\xC3\xA9";
	const int32_t a = font->StringWidth("A");
	const int32_t rest = font->StringWidth("z\xC3\xA9");
	EXPECT_EQ(font->StringWidth(text.c_str()), a + box + rest);
	// Drawn piece by piece at the same pens, the picture is the same.
	auto whole = draw(text.c_str());
	auto pieces = MakeImage32(160, height);
	font->DrawString(*pieces->Buffer(), "A", 5, y, kInk);
	font->DrawString(*pieces->Buffer(), "\xFF", 5 + a, y, kInk);
	font->DrawString(*pieces->Buffer(), "z\xC3\xA9", 5 + a + box, y, kInk);
	EXPECT_EQ(FontPixels(*whole), FontPixels(*pieces));
	// Each part has ink: the letters before and after, and the box between them.
	auto inkBetween = [&](int32_t from, int32_t to) {
		for (int32_t row = 0; row < height; row++) {
			for (int32_t x = from; x < to; x++) {
				if (Pixel32(*whole, x, row) != 0)
					return true;
			}
		}
		return false;
	};
	EXPECT_TRUE(inkBetween(5, 5 + a));
	EXPECT_TRUE(inkBetween(5 + a + 1, 5 + a + box - 1));
	EXPECT_TRUE(inkBetween(5 + a + box, 5 + a + box + rest));
}

// The scratch image is 32-bit and takes the target byte for byte, so other depths get nothing.
TEST_F(SystemFont, DrawsOnlyInto32BitTargets)
{
	std::unique_ptr<VD_Font> font = CreateSystemFont("DejaVu Sans", 13, 0, false);
	ASSERT_TRUE(font);
	VD_BaseImage image;
	ASSERT_EQ(image.Allocate(50, 20, 16), 0);
	font->DrawString(*image.Buffer(), "text", 2, 14, kInk);
	const std::vector<uint8_t> zero(size_t(image.RowBytes()) * 20, 0);
	EXPECT_EQ(std::memcmp(image.Pixels(), zero.data(), zero.size()), 0);
}

TEST_F(SystemFont, StylesDrawDifferently)
{
	auto draw = [](int32_t style) {
		std::unique_ptr<VD_Font> font = CreateSystemFont("DejaVu Sans", 16, style, false);
		auto image = MakeImage32(120, 60);
		if (font)
			font->DrawString(*image->Buffer(), "Styled", 5, 30, kInk);
		return FontPixels(*image);
	};
	const std::vector<uint32_t> regular = draw(0);
	EXPECT_NE(draw(1), regular);
	EXPECT_NE(draw(2), regular);
}

// Characters the face lacks (Devanagari and Han in DejaVu Sans) draw and measure as the
// installed face that has them draws them at the same size, in place of the missing-glyph box,
// and the face's own characters around them stay its own.
TEST_F(SystemFont, CharactersTheFaceLacksComeFromAFaceThatHasThem)
{
	constexpr int32_t kPixels = 16;
	const struct {
		const char* text;
		const char* family;
	} cases[] = {
	    // Consonants and a vowel sign that need no reordering: one glyph per code point.
	    {"\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8", "Noto Sans Devanagari"},
	    {"\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97", "Noto Sans CJK JP"},
	};
	for (const auto& entry : cases) {
		SCOPED_TRACE(entry.family);
		vdp::FontMatch match;
		ASSERT_TRUE(vdp::MatchFont(entry.family, kPixels, 0, match));
		ASSERT_EQ(match.family, entry.family) << "fonts-noto-core and fonts-noto-cjk are needed";
		std::unique_ptr<VD_Font> reference = LoadFontFile(match.path.c_str(), match.faceIndex);
		ASSERT_TRUE(reference && reference->SetPixelSize(kPixels));
		std::unique_ptr<VD_Font> font = CreateSystemFont("DejaVu Sans", kPixels, 0, false);
		ASSERT_TRUE(font);

		const int32_t height = 3 * font->Height();
		const int32_t y = font->Height() + 4;
		auto system = MakeImage32(200, height);
		font->DrawString(*system->Buffer(), entry.text, 5, y, kInk);
		auto expected = MakeImage32(200, height);
		reference->DrawString(*expected->Buffer(), entry.text, 5, y, kInk);
		ASSERT_TRUE(InkOf(*expected, 0).Any());
		EXPECT_EQ(FontPixels(*system), FontPixels(*expected));
		EXPECT_EQ(font->StringWidth(entry.text), reference->StringWidth(entry.text));

		// Between Latin letters, each keeps its face and its place.
		const std::string mixed = std::string("ab") + entry.text + "cd";
		const int32_t ab = font->StringWidth("ab");
		const int32_t middle = font->StringWidth(entry.text);
		EXPECT_EQ(font->StringWidth(mixed.c_str()), ab + middle + font->StringWidth("cd"));
		auto whole = MakeImage32(200, height);
		font->DrawString(*whole->Buffer(), mixed.c_str(), 5, y, kInk);
		auto pieces = MakeImage32(200, height);
		font->DrawString(*pieces->Buffer(), "ab", 5, y, kInk);
		reference->DrawString(*pieces->Buffer(), entry.text, 5 + ab, y, kInk);
		font->DrawString(*pieces->Buffer(), "cd", 5 + ab + middle, y, kInk);
		EXPECT_EQ(FontPixels(*whole), FontPixels(*pieces));
	}
}

// Each style falls back on a face of its own; the variant draws the same characters from a
// face of twice the size.
TEST_F(SystemFont, StylesAndVariantsFallBackToo)
{
	const char* text = "\xE4\xB8\xAD\xE6\x96\x87";
	for (const int32_t style : {0, 1, 2}) {
		SCOPED_TRACE(style);
		std::unique_ptr<VD_Font> font = CreateSystemFont("DejaVu Sans", 14, style, true);
		ASSERT_TRUE(font && font->Variant());
		// Han characters are one em wide.
		EXPECT_EQ(font->StringWidth(text), 2 * 14);
		EXPECT_EQ(font->Variant()->StringWidth(text), 2 * 28);
	}
}
