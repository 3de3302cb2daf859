#include "vd_base/drawing/vd_font.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_blendtables.h"
#include "vd_base/drawing/vd_fontfile_p.h"
#include "vd_base/drawing/vd_builtinglyphs_p.h"
#include "vd_base/drawing/vd_fontlibrary_p.h"
#include "vd_base/drawing/vd_palette.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_encoding.h"
#include "vd_base/foundation/vd_locker.h"
#include "vd_base/foundation/vd_mutexlock.h"
#include "vd_platform/fonts/vdp_fontfallback.h"
#include "vd_platform/fonts/vdp_fonts.h"

std::atomic<uint8_t> HiResTextFlag {0};

namespace {

// Size of an outline font until SetPixelSize.
constexpr FT_UInt kDefaultPixelSize = 12;
// What Ascent and Height report for an outline face without scalable metrics.
constexpr int32_t kUnscalableMetric = 12;
// The scratch image a system font starts with.
constexpr int32_t kScratchWidth = 256;
constexpr int32_t kScratchHeight = 32;
// A tab in a bitmap font is this many spaces.
constexpr int32_t kTabSpaces = 4;
// Glyphs a system font keeps rendered: every character of a few scripts' worth of text.
constexpr size_t kMaxCachedGlyphs = 4096;

// Bytes of the UTF-8 character that starts with this byte; 1 for anything that is no lead byte.
int32_t CharacterLength(uint8_t lead)
{
	if (lead >= 0xC2 && lead <= 0xDF)
		return 2;
	if (lead >= 0xE0 && lead <= 0xEF)
		return 3;
	if (lead >= 0xF0 && lead <= 0xF4)
		return 4;
	return 1;
}

bool IsLineBreak(char c)
{
	return c == '\r' || c == '\n';
}

// The break characters of word wrapping.
bool IsBlank(char c)
{
	return c == ' ' || c == '\t';
}

// The "C" locale's white space.
bool IsWhiteSpace(char c)
{
	return c == ' ' || (c >= '\t' && c <= '\r');
}

// At most kMaxTextBytes of the text, cut back to a character boundary when the cap falls inside
// a character, so that a long text still converts.
int32_t CappedLength(const char* text, int32_t length)
{
	if (length <= VD_Font::kMaxTextBytes)
		return length;
	int32_t lead = VD_Font::kMaxTextBytes - 1;
	while (lead > 0 && VD_Font::kMaxTextBytes - lead < 4
	    && (static_cast<uint8_t>(text[lead]) & 0xC0) == 0x80)
		lead--;
	if (lead + CharacterLength(static_cast<uint8_t>(text[lead])) > VD_Font::kMaxTextBytes)
		return lead;
	return VD_Font::kMaxTextBytes;
}

// Strict conversion; false for malformed text.
bool ToUtf32(const char* text, int32_t length, std::vector<char32_t>& out)
{
	out.clear();
	if (length <= 0)
		return true;
	out.resize(static_cast<size_t>(length));
	const char* source = text;
	char32_t* target = out.data();
	if (ConvertUtf8ToUtf32(&source, text + length, &target, out.data() + length) != kConversionOK)
		return false;
	out.resize(static_cast<size_t>(target - out.data()));
	return true;
}

int32_t BytesPerPixel(const VD_PixelBuffer& buffer)
{
	if (buffer.bytesPerPixel > 0)
		return buffer.bytesPerPixel;
	switch (buffer.depth) {
	case 32:
		return 4;
	case 24:
		return 3;
	case 16:
	case 15:
		return 2;
	default:
		return 1;
	}
}

// A rectangle of a buffer as a buffer of its own over the same pixels; the caller keeps it
// inside.
VD_PixelBuffer Region(
    const VD_PixelBuffer& buffer, int32_t left, int32_t top, int32_t width, int32_t height)
{
	VD_PixelBuffer region = buffer;
	region.bytesPerPixel = BytesPerPixel(buffer);
	region.EnsureRowBytes();
	region.data += ptrdiff_t(top) * region.rowBytes + ptrdiff_t(left) * region.bytesPerPixel;
	region.width = width;
	region.height = height;
	region.hiRes = nullptr;
	return region;
}

struct GlyphMask {
	// The top row; rows follow stride bytes apart.
	const uint8_t* pixels;
	int32_t width;
	int32_t height;
	ptrdiff_t stride;
	// 1 bit per pixel, most significant first; else one coverage byte per pixel.
	bool mono;
};

uint8_t Mix(uint8_t coverage, uint8_t color, uint8_t pixel)
{
	return uint8_t(
	    gMultiplyTable[coverage * 256 + color] + gMultiplyTable[(255 - coverage) * 256 + pixel]);
}

void BlendPacked(uint16_t* pixel, uint8_t h, rgb_color color, bool wideGreen)
{
	const uint16_t value = *pixel;
	uint8_t r, g, b;
	if (wideGreen) {
		r = uint8_t((value >> 11) << 3);
		g = uint8_t(((value >> 5) & 0x3F) << 2);
		b = uint8_t((value & 0x1F) << 3);
	} else {
		r = uint8_t(((value >> 10) & 0x1F) << 3);
		g = uint8_t(((value >> 5) & 0x1F) << 3);
		b = uint8_t((value & 0x1F) << 3);
	}
	if (h == 255) {
		r = color.r;
		g = color.g;
		b = color.b;
	} else {
		r = Mix(h, color.r, r);
		g = Mix(h, color.g, g);
		b = Mix(h, color.b, b);
	}
	*pixel = wideGreen ? uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3))
	                   : uint16_t(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

// Draws a glyph mask into the target with its top-left at (x, y), clipped to the target.
void BlitGlyph(const GlyphMask& mask, VD_PixelBuffer& target, int32_t x, int32_t y, rgb_color color)
{
	if (target.data == nullptr || mask.pixels == nullptr || x >= target.width || y >= target.height)
		return;
	const int32_t depth = int32_t(target.depth);
	if (mask.mono && depth != 32)
		return;
	if (depth != 32 && depth != 16 && depth != 15 && depth != 8)
		return;
	const int32_t bytesPerPixel = BytesPerPixel(target);
	const ptrdiff_t rowBytes
	    = target.rowBytes != 0 ? target.rowBytes : ptrdiff_t(target.width) * bytesPerPixel;
	const int32_t firstRow = std::max(0, -y);
	const int32_t endRow = int32_t(std::min<int64_t>(mask.height, int64_t(target.height) - y));
	const int32_t firstColumn = std::max(0, -x);
	const int32_t endColumn = int32_t(std::min<int64_t>(mask.width, int64_t(target.width) - x));
	const VD_Palette* palette = depth == 8 ? GetDefaultPalette() : nullptr;

	for (int32_t row = firstRow; row < endRow; row++) {
		const uint8_t* line = mask.pixels + row * mask.stride;
		uint8_t* out = target.data + (y + row) * rowBytes + ptrdiff_t(x) * bytesPerPixel;
		for (int32_t column = firstColumn; column < endColumn; column++) {
			uint8_t h;
			if (mask.mono)
				h = (line[column >> 3] & (0x80 >> (column & 7))) ? 255 : 0;
			else
				h = line[column];
			if (h == 0)
				continue;
			switch (depth) {
			case 32: {
				uint8_t* pixel = out + ptrdiff_t(column) * 4;
				if (h == 255) {
					pixel[0] = color.b;
					pixel[1] = color.g;
					pixel[2] = color.r;
					pixel[3] = 255;
				} else {
					pixel[0] = Mix(h, color.b, pixel[0]);
					pixel[1] = Mix(h, color.g, pixel[1]);
					pixel[2] = Mix(h, color.r, pixel[2]);
					// Coverage over the pixel's own alpha: an opaque pixel stays opaque, and
					// where glyphs overlap the second does not thin out the first.
					pixel[3] = uint8_t(h + gMultiplyTable[(255 - h) * 256 + pixel[3]]);
				}
				break;
			}
			case 16:
			case 15:
				BlendPacked(reinterpret_cast<uint16_t*>(out + ptrdiff_t(column) * 2), h, color,
				    depth == 16);
				break;
			case 8: {
				uint8_t* pixel = out + column;
				if (h == 255) {
					*pixel = palette->IndexOf(color.r, color.g, color.b);
				} else {
					const uint32_t entry = palette->ColorAt(*pixel);
					*pixel = palette->IndexOf(Mix(h, color.r, uint8_t(entry >> 16)),
					    Mix(h, color.g, uint8_t(entry >> 8)), Mix(h, color.b, uint8_t(entry)));
				}
				break;
			}
			}
		}
	}
}

// The rendered bitmap of a FreeType glyph slot as a mask; false for pixel modes drawn as
// neither coverage nor 1-bit (their rows are packed differently).
bool SlotMask(FT_GlyphSlot slot, GlyphMask& mask)
{
	const FT_Bitmap& bitmap = slot->bitmap;
	if (bitmap.width == 0 || bitmap.rows == 0 || bitmap.buffer == nullptr)
		return false;
	if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
		return false;
	mask.width = int32_t(bitmap.width);
	mask.height = int32_t(bitmap.rows);
	mask.stride = bitmap.pitch;
	// A negative pitch stores the rows bottom-up from the start of the buffer.
	mask.pixels = bitmap.pitch >= 0 ? bitmap.buffer
	                                : bitmap.buffer + ptrdiff_t(bitmap.rows - 1) * -bitmap.pitch;
	mask.mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
	return true;
}

// Opens the face of that index from the file's shared mapping, which the face reads for as
// long as it lives.
bool OpenFace(const char* path, FT_Long index, FT_Face& face,
    std::shared_ptr<const VD_FontFile>& file)
{
	std::shared_ptr<const VD_FontFile> mapped = VD_FontFile::Open(path);
	if (mapped == nullptr)
		return false;
	FT_Open_Args args = {};
	args.flags = FT_OPEN_MEMORY;
	args.memory_base = mapped->Data();
	args.memory_size = FT_Long(mapped->Size());
	VD_MutexLock hold(FontLibraryLock().Mutex());
	if (!hold.IsHeld() || FontLibrary() == nullptr)
		return false;
	FT_Face opened = nullptr;
	if (FT_Open_Face(FontLibrary(), &args, index, &opened) != 0)
		return false;
	face = opened;
	file = std::move(mapped);
	return true;
}

void CloseFace(FT_Face face)
{
	if (face == nullptr)
		return;
	VD_MutexLock hold(FontLibraryLock().Mutex());
	// A library already shut down has freed its faces along with itself.
	if (FontLibrary() != nullptr)
		FT_Done_Face(face);
}

// A face without a selected map gets its last Unicode map, else its first map (FT_Set_Charmap
// refuses a variation-selector map, which then leaves none).
void SelectCharmap(FT_Face face)
{
	if (face->charmap != nullptr || face->num_charmaps < 1)
		return;
	FT_CharMap chosen = face->charmaps[0];
	for (FT_Int i = 0; i < face->num_charmaps; i++) {
		if (face->charmaps[i]->encoding == FT_ENCODING_UNICODE)
			chosen = face->charmaps[i];
	}
	FT_Set_Charmap(face, chosen);
}

// The built-in sets hold one glyph per byte value: Latin-1, with code page 1252's characters
// at 0x80..0x9F; byte 0 is the empty box drawn for a character they lack.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0, //
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0, //
};
constexpr uint8_t kMissingGlyph = 0;

uint8_t BuiltinSlotOf(char32_t code)
{
	if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
		return uint8_t(code);
	for (int32_t i = 0; i < 32; i++) {
		if (kCp1252High[i] != 0 && kCp1252High[i] == code)
			return uint8_t(0x80 + i);
	}
	return kMissingGlyph;
}

// Stands for a byte that starts no valid UTF-8 character: it draws as the missing glyph.
constexpr char32_t kInvalidByte = 0xFFFFFFFFu;

// The code point of the UTF-8 character at text[i], advancing i past it; a byte that starts no
// valid character is kInvalidByte, and only that byte is passed over.
char32_t NextCode(const char* text, int32_t length, int32_t& i)
{
	const uint8_t lead = static_cast<uint8_t>(text[i]);
	if (lead < 0x80) {
		i++;
		return lead;
	}
	int32_t extra = 0;
	char32_t code = 0;
	char32_t least = 0;
	if (lead >= 0xC2 && lead <= 0xDF) {
		extra = 1;
		code = lead & 0x1F;
		least = 0x80;
	} else if (lead >= 0xE0 && lead <= 0xEF) {
		extra = 2;
		code = lead & 0x0F;
		least = 0x800;
	} else if (lead >= 0xF0 && lead <= 0xF4) {
		extra = 3;
		code = lead & 0x07;
		least = 0x10000;
	} else {
		i++;
		return kInvalidByte;
	}
	if (i + extra >= length) {
		i++;
		return kInvalidByte;
	}
	for (int32_t k = 1; k <= extra; k++) {
		const uint8_t next = static_cast<uint8_t>(text[i + k]);
		if ((next & 0xC0) != 0x80) {
			i++;
			return kInvalidByte;
		}
		code = (code << 6) | (next & 0x3F);
	}
	if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
		i++;
		return kInvalidByte;
	}
	i += extra + 1;
	return code;
}

// The glyph slot of the UTF-8 character at text[i], advancing i past it.
uint8_t NextBuiltinSlot(const char* text, int32_t length, int32_t& i)
{
	const char32_t code = NextCode(text, length, i);
	return code == kInvalidByte ? kMissingGlyph : BuiltinSlotOf(code);
}

// The code points of the text, with kInvalidByte for each byte that starts no valid character.
void ToCodesKeepingBadBytes(const char* text, int32_t length, std::vector<char32_t>& out)
{
	out.clear();
	out.reserve(size_t(std::max(length, 0)));
	for (int32_t i = 0; i < length;)
		out.push_back(NextCode(text, length, i));
}

// A face a system font draws from, with the style it has to be slanted or emboldened to when
// it lacks it.
struct StyledFace {
	StyledFace() = default;
	StyledFace(const StyledFace&) = delete;
	StyledFace& operator=(const StyledFace&) = delete;
	~StyledFace() { CloseFace(face); }

	// Sets the size and the synthesised style for the requested style; false when FreeType
	// refuses the size.
	bool Prepare(int32_t pixels, int32_t style)
	{
		SelectCharmap(face);
		if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels)) != 0)
			return false;
		// The system draws a style the face lacks by slanting or thickening it.
		slant = style == vdp::kFontItalic && !(face->style_flags & FT_STYLE_FLAG_ITALIC);
		embolden = style == vdp::kFontBold && !(face->style_flags & FT_STYLE_FLAG_BOLD);
		return true;
	}

	FT_Face face = nullptr;
	std::shared_ptr<const VD_FontFile> file;
	std::string path;
	int32_t index = 0;
	bool slant = false;
	bool embolden = false;
};

// Faces a system font opens for characters its own face lacks: a text of every script would
// otherwise open the whole ranking, each face holding its character maps.
constexpr size_t kMaxFallbackFaces = 24;

// Characters that never draw, which no other face is asked for.
bool IsControl(char32_t code)
{
	return code < 0x20 || (code >= 0x7F && code < 0xA0);
}

} // namespace

// In place of the system's font handle and device context: the face the system picked, its
// text metrics, the faces it falls back on for characters that face lacks (as the system's
// font linking does), and the scratch image drawn into.
struct VD_Font::SystemPart {
	SystemPart(const char* faceName, int32_t style)
	    : requestStyle(style)
	    , fallback(faceName, style)
	{
	}

	// Loads the glyph of that index from the face in its requested style; null when it cannot
	// be loaded.
	static FT_GlyphSlot LoadGlyph(const StyledFace& from, FT_UInt index)
	{
		if (FT_Load_Glyph(from.face, index, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) != 0)
			return nullptr;
		FT_GlyphSlot slot = from.face->glyph;
		if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
			if (from.slant)
				FT_GlyphSlot_Oblique(slot);
			if (from.embolden)
				FT_GlyphSlot_Embolden(slot);
		}
		return slot;
	}

	// The face that draws the code point and its glyph index there: the font's own face, else
	// the best ranked installed face that has it, opened at the font's size; the own face's
	// missing-glyph box (index 0) when none has it.
	const StyledFace& FaceFor(char32_t code, FT_UInt& index)
	{
		index = code == kInvalidByte ? 0 : FT_Get_Char_Index(own.face, code);
		if (index != 0 || code == kInvalidByte || IsControl(code))
			return own;
		vdp::FontMatch match;
		if (!fallback.FaceFor(code, match))
			return own;
		for (const std::unique_ptr<StyledFace>& other : others) {
			if (other->path == match.path && other->index == match.faceIndex) {
				index = other->face != nullptr ? FT_Get_Char_Index(other->face, code) : 0;
				return index != 0 ? *other : own;
			}
		}
		if ((match.path == own.path && match.faceIndex == own.index)
		    || others.size() >= kMaxFallbackFaces)
			return own;
		auto opened = std::make_unique<StyledFace>();
		opened->path = match.path;
		opened->index = match.faceIndex;
		// A file that cannot be opened or sized stays in the list without a face, so the next
		// character of its script does not try it again.
		if (OpenFace(match.path.c_str(), match.faceIndex, opened->face, opened->file)
		    && !opened->Prepare(pixels, requestStyle)) {
			CloseFace(opened->face);
			opened->face = nullptr;
			opened->file.reset();
		}
		others.push_back(std::move(opened));
		const StyledFace& added = *others.back();
		index = added.face != nullptr ? FT_Get_Char_Index(added.face, code) : 0;
		return index != 0 ? added : own;
	}

	// A glyph as loading and rendering it gave it; the faces' size and style never change, so
	// it stays right for as long as the font lives.
	struct Glyph {
		bool loads = false;
		bool renders = false;
		int32_t advance = 0;
		int32_t left = 0;
		int32_t top = 0;
		GlyphMask mask {nullptr, 0, 0, 0, false};
		// The mask's rows, top down, when it has pixels.
		std::vector<uint8_t> pixels;
	};

	// The code point's glyph, loaded and rendered at its first use: loading a glyph through the
	// library costs more than drawing it, and interface text draws the same few again each time.
	const Glyph& CachedGlyph(char32_t code)
	{
		if (auto found = glyphs.find(code); found != glyphs.end())
			return found->second;
		// Any text a document holds comes through here: the cache starts again rather than grow
		// without bound.
		if (glyphs.size() >= kMaxCachedGlyphs)
			glyphs.clear();
		Glyph& glyph = glyphs[code];
		FT_UInt index = 0;
		const StyledFace& from = FaceFor(code, index);
		FT_GlyphSlot slot = LoadGlyph(from, index);
		if (slot == nullptr)
			return glyph;
		glyph.loads = true;
		glyph.advance = int32_t(slot->advance.x >> 6);
		if (FT_Render_Glyph(slot, FT_RENDER_MODE_LIGHT) != 0)
			return glyph;
		glyph.renders = true;
		glyph.left = slot->bitmap_left;
		glyph.top = slot->bitmap_top;
		GlyphMask mask;
		if (!SlotMask(slot, mask))
			return glyph;
		const size_t rowBytes = size_t(mask.stride < 0 ? -mask.stride : mask.stride);
		glyph.pixels.resize(rowBytes * size_t(mask.height));
		for (int32_t row = 0; row < mask.height; row++)
			std::memcpy(glyph.pixels.data() + rowBytes * size_t(row), mask.pixels + mask.stride * row,
			    rowBytes);
		glyph.mask = mask;
		glyph.mask.pixels = glyph.pixels.data();
		glyph.mask.stride = ptrdiff_t(rowBytes);
		return glyph;
	}

	// The text's width, as the system's text extent: advances without kerning.
	int32_t Extent(const std::vector<char32_t>& codes)
	{
		int32_t width = 0;
		for (char32_t code : codes) {
			if (const Glyph& glyph = CachedGlyph(code); glyph.loads)
				width += glyph.advance;
		}
		return width;
	}

	// Draws the text with the top of its line at y, as the system does with a transparent
	// background.
	void TextOut(VD_PixelBuffer& target, int32_t x, int32_t y, const std::vector<char32_t>& codes,
	    rgb_color color)
	{
		const int32_t baseline = y + ascent;
		int32_t pen = x;
		for (char32_t code : codes) {
			const Glyph& glyph = CachedGlyph(code);
			if (!glyph.renders)
				continue;
			if (glyph.mask.pixels != nullptr)
				BlitGlyph(glyph.mask, target, pen + glyph.left, baseline - glyph.top, color);
			pen += glyph.advance;
		}
	}

	// Grows the scratch image to at least width x height.
	bool Reserve(int32_t width, int32_t height)
	{
		if (scratch.HasPixels() && scratch.Width() >= width && scratch.Height() >= height)
			return true;
		const int32_t newWidth = std::max(width, scratch.HasPixels() ? scratch.Width() : 0);
		const int32_t newHeight = std::max(height, scratch.HasPixels() ? scratch.Height() : 0);
		return scratch.Allocate(newWidth, newHeight, 32) == 0;
	}

	StyledFace own;
	int32_t requestStyle;
	int32_t pixels = 0;
	vdp::FontFallback fallback;
	// Opened as characters asked for them; the glyphs cached from them keep no reference.
	std::vector<std::unique_ptr<StyledFace>> others;
	int32_t ascent = 0;
	int32_t lineHeight = 0;
	VD_String faceName;
	VD_BaseImage scratch;
	std::unordered_map<char32_t, Glyph> glyphs;
};

VD_Font::VD_Font(Kind kind)
    : fKind(kind)
    , fLock(std::make_unique<VD_Locker>())
{
}

VD_Font::~VD_Font()
{
	fVariant.reset();
	CloseFace(fFace);
	fFace = nullptr;
	fFile.reset();
	fSystem.reset();
	fLock.reset();
}

std::unique_ptr<VD_Font> CreateBuiltinFont(int32_t set)
{
	if (set < 0 || set > 5)
		set = 0;
	std::unique_ptr<VD_Font> font(new VD_Font(VD_Font::kBitmap));
	font->fGlyphs = &kBuiltinGlyphSets[set];
	return font;
}

std::unique_ptr<VD_Font> LoadFontFile(const char* path, int32_t faceIndex)
{
	if (path == nullptr || faceIndex < 0)
		return nullptr;
	std::unique_ptr<VD_Font> font(new VD_Font(VD_Font::kOutline));
	if (!OpenFace(path, faceIndex, font->fFace, font->fFile))
		return nullptr;
	VD_MutexLock hold(font->fLock->Mutex());
	if (!hold.IsHeld())
		return nullptr;
	SelectCharmap(font->fFace);
	FT_Set_Pixel_Sizes(font->fFace, 0, kDefaultPixelSize);
	return font;
}

std::unique_ptr<VD_Font> CreateSystemFont(
    const char* faceName, int32_t pixelHeight, int32_t style, bool withVariant)
{
	if (faceName == nullptr)
		return nullptr;
	auto part = std::make_unique<VD_Font::SystemPart>(faceName, style);
	if (part->scratch.Allocate(kScratchWidth, kScratchHeight, 32) != 0)
		return nullptr;

	const int32_t requested = pixelHeight < 0 ? -pixelHeight : pixelHeight;
	vdp::FontMatch match;
	if (!vdp::MatchFont(faceName, requested, style, match))
		return nullptr;
	// A height of 0 asks for the system's default size.
	const int32_t pixels = requested > 0 ? requested : std::max(1, int32_t(match.pixelSize + 0.5));
	if (!OpenFace(match.path.c_str(), match.faceIndex, part->own.face, part->own.file))
		return nullptr;
	part->own.path = match.path;
	part->own.index = match.faceIndex;

	std::unique_ptr<VD_Font> font(new VD_Font(VD_Font::kOther));
	{
		VD_MutexLock hold(font->fLock->Mutex());
		if (!hold.IsHeld() || !part->own.Prepare(pixels, style))
			return nullptr;
		FT_Face face = part->own.face;
		part->pixels = pixels;
		part->ascent = int32_t(face->size->metrics.ascender >> 6);
		part->lineHeight = part->ascent - int32_t(face->size->metrics.descender >> 6);
		part->faceName = face->family_name != nullptr ? face->family_name : match.family.c_str();
	}
	font->fSystemPixelHeight = pixels;
	font->fSystem = std::move(part);
	if (withVariant)
		font->fVariant = CreateSystemFont(faceName, pixels * 2, style, false);
	return font;
}

void VD_Font::DrawString(
    VD_PixelBuffer& target, const char* text, int32_t x, int32_t y, rgb_color color)
{
	if (text == nullptr)
		return;
	y += fBaselineOffset;
	if (fSystem)
		_DrawSystemString(target, text, x, y, color);
	else if (fKind == kBitmap)
		_DrawBitmapString(target, text, x, y, color);
	else if (fKind == kOutline && fFace != nullptr)
		_DrawOutlineString(target, text, x, y, color);
}

void VD_Font::_DrawBitmapString(
    VD_PixelBuffer& target, const char* text, int32_t x, int32_t y, rgb_color color)
{
	const VD_BuiltinGlyphs& glyphs = *fGlyphs;
	const int32_t top = y - glyphs.ascent;
	if (x >= target.width || top + glyphs.glyphHeight <= 0 || top >= target.height)
		return;
	const int32_t length = int32_t(strnlen(text, kMaxTextBytes));
	int32_t pen = x;
	for (int32_t i = 0; i < length;) {
		const uint8_t c = NextBuiltinSlot(text, length, i);
		if (c == '\t') {
			pen += kTabSpaces * int32_t(glyphs.advance[uint8_t(' ')]);
			continue;
		}
		if (glyphs.width[c] > 0) {
			const GlyphMask mask = {glyphs.strip + glyphs.left[c], glyphs.width[c],
			    glyphs.glyphHeight, glyphs.stripWidth, false};
			BlitGlyph(mask, target, pen + glyphs.bearing[c], top, color);
		}
		pen += int32_t(glyphs.advance[c]);
	}
}

void VD_Font::_DrawOutlineString(
    VD_PixelBuffer& target, const char* text, int32_t x, int32_t y, rgb_color color)
{
	VD_MutexLock hold(fLock->Mutex());
	if (!hold.IsHeld())
		return;
	std::vector<char32_t> codes;
	if (!ToUtf32(text, CappedLength(text, int32_t(std::strlen(text))), codes))
		return;
	FT_Face face = fFace;
	const bool kerning = FT_HAS_KERNING(face);
	FT_UInt previous = 0;
	int32_t pen = x;
	for (char32_t code : codes) {
		const FT_UInt index = FT_Get_Char_Index(face, code);
		if (kerning && previous != 0 && index != 0) {
			FT_Vector delta;
			if (FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &delta) == 0)
				pen += int32_t(delta.x >> 6);
		}
		if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0)
			continue;
		previous = index;
		FT_GlyphSlot slot = face->glyph;
		GlyphMask mask;
		if (SlotMask(slot, mask))
			BlitGlyph(mask, target, pen + slot->bitmap_left, y - slot->bitmap_top, color);
		pen += int32_t(slot->advance.x >> 6);
	}
}

void VD_Font::_DrawSystemString(
    VD_PixelBuffer& target, const char* text, int32_t x, int32_t y, rgb_color color)
{
	// The scratch image is 32-bit and the target is copied into it byte for byte.
	if (target.data == nullptr || target.depth != 32 || BytesPerPixel(target) != 4
	    || target.width < 1 || target.height < 1)
		return;
	std::vector<char32_t> codes;
	ToCodesKeepingBadBytes(text, int32_t(std::strlen(text)), codes);
	VD_MutexLock hold(fLock->Mutex());
	if (!hold.IsHeld())
		return;
	SystemPart& part = *fSystem;

	if (target.height < 2 * part.lineHeight) {
		// A low target goes through the scratch image whole.
		if (!part.Reserve(target.width, target.height))
			return;
		VD_PixelBuffer& scratch = *part.scratch.Buffer();
		VD_PixelBuffer source = Region(target, 0, 0, target.width, target.height);
		source.Blit(scratch, 0, 0);
		part.TextOut(scratch, x, y - part.ascent, codes, color);
		Region(scratch, 0, 0, target.width, target.height).Blit(target, 0, 0);
		return;
	}

	// Otherwise only the rectangle the text can touch.
	const int32_t width = part.Extent(codes);
	if (width == 0)
		return;
	const int32_t left = std::max(0, x);
	const int32_t top = std::max(0, y - part.lineHeight);
	const int32_t right = int32_t(std::min<int64_t>(int64_t(x) + width, target.width - 1));
	const int32_t bottom
	    = int32_t(std::min<int64_t>(int64_t(y) + part.lineHeight, target.height - 1));
	if (right < left || bottom < top)
		return;
	const int32_t areaWidth = right - left + 1;
	const int32_t areaHeight = bottom - top + 1;
	if (!part.Reserve(std::max(width, areaWidth), std::max(2 * part.lineHeight, areaHeight)))
		return;
	VD_PixelBuffer& scratch = *part.scratch.Buffer();
	Region(target, left, top, areaWidth, areaHeight).Blit(scratch, 0, 0);
	part.TextOut(scratch, x < 0 ? x : 0, y - part.ascent - top, codes, color);
	Region(scratch, 0, 0, areaWidth, areaHeight).Blit(target, left, top);
}

int32_t VD_Font::StringWidth(const char* text, bool useVariant)
{
	if ((useVariant || HiResTextFlag.load(std::memory_order_relaxed) != 0) && fVariant)
		return fVariant->StringWidth(text, false) / 2;
	if (text == nullptr)
		return 0;
	return _OwnWidth(text, int32_t(std::strlen(text)));
}

int32_t VD_Font::_OwnWidth(const char* text, int32_t length)
{
	if (fSystem) {
		std::vector<char32_t> codes;
		ToCodesKeepingBadBytes(text, length, codes);
		VD_MutexLock hold(fLock->Mutex());
		return hold.IsHeld() ? fSystem->Extent(codes) : 0;
	}
	if (fKind == kBitmap) {
		const VD_BuiltinGlyphs& glyphs = *fGlyphs;
		const int32_t count = std::min(length, kMaxTextBytes);
		int32_t width = 0;
		for (int32_t i = 0; i < count;) {
			const uint8_t c = NextBuiltinSlot(text, count, i);
			width += int32_t(c == '\t' ? kTabSpaces * glyphs.advance[uint8_t(' ')] : glyphs.advance[c]);
		}
		return width;
	}
	if (fKind == kOutline && fFace != nullptr)
		return _OutlineWidth(text, length);
	return 1;
}

int32_t VD_Font::_OutlineWidth(const char* text, int32_t length)
{
	VD_MutexLock hold(fLock->Mutex());
	if (!hold.IsHeld())
		return 1;
	std::vector<char32_t> codes;
	if (!ToUtf32(text, CappedLength(text, length), codes))
		return 0;
	FT_Face face = fFace;
	const bool kerning = FT_HAS_KERNING(face);
	FT_UInt previous = 0;
	int32_t width = 0;
	for (char32_t code : codes) {
		const FT_UInt index = FT_Get_Char_Index(face, code);
		if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0)
			continue;
		width += int32_t(face->glyph->advance.x >> 6);
		if (kerning && previous != 0 && index != 0) {
			FT_Vector delta;
			if (FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &delta) == 0)
				width += int32_t(delta.x >> 6);
		}
		previous = index;
	}
	return width;
}

int32_t VD_Font::MultilineWidth(const char* text)
{
	if (text == nullptr)
		return 0;
	int32_t widest = 0;
	const char* line = text;
	while (true) {
		const char* end = std::strchr(line, '\n');
		const std::string piece = end ? std::string(line, size_t(end - line)) : std::string(line);
		widest = std::max(widest, StringWidth(piece.c_str()));
		if (end == nullptr)
			break;
		line = end + 1;
	}
	return widest;
}

int32_t VD_Font::WrappedHeight(const char* text, int32_t limit)
{
	if (HiResTextFlag.load(std::memory_order_relaxed) != 0 && fVariant)
		return fVariant->WrappedHeight(text, limit);
	const int32_t lineHeight = Height();
	if (text == nullptr)
		return lineHeight;
	const int32_t length = int32_t(std::strlen(text));
	const bool hasBreaks = std::strpbrk(text, "\r\n") != nullptr;
	if (!hasBreaks && _OwnWidth(text, length) <= limit)
		return lineHeight;

	int32_t end = length;
	while (end > 0 && IsWhiteSpace(text[end - 1]))
		end--;
	// A CR or LF ends its line; one directly after a line's end makes a line of its own, so
	// CR LF counts as two breaks.
	int32_t lines = 0;
	int32_t position = 0;
	while (position < end) {
		const int32_t start = position;
		int32_t lineEnd = end;
		int32_t lastBreak = -1;
		for (int32_t i = start; i < end;) {
			const char c = text[i];
			if (IsLineBreak(c)) {
				lineEnd = i + 1;
				break;
			}
			const int32_t next = std::min(end, i + CharacterLength(static_cast<uint8_t>(c)));
			if (_OwnWidth(text + start, next - start) > limit) {
				if (IsBlank(c))
					lineEnd = next; // the blank closes the line; the next word starts the next
				else if (lastBreak > start)
					lineEnd = lastBreak;
				else
					lineEnd = i > start ? i : next; // a line holds at least one character
				break;
			}
			if (IsBlank(c))
				lastBreak = next;
			i = next;
		}
		lines++;
		position = lineEnd;
	}
	return std::max(1, lines) * lineHeight;
}

int32_t VD_Font::Ascent()
{
	if (fSystem)
		return fSystem->ascent;
	if (fKind == kBitmap)
		return fGlyphs->ascent;
	if (fKind == kOutline && fFace != nullptr) {
		VD_MutexLock hold(fLock->Mutex());
		if (!hold.IsHeld())
			return 1;
		if (!FT_IS_SCALABLE(fFace))
			return kUnscalableMetric;
		return int32_t(FT_MulFix(fFace->ascender, fFace->size->metrics.y_scale) >> 6)
		    + fExtraLeading;
	}
	return 1;
}

int32_t VD_Font::Height()
{
	if (fSystem)
		return fSystem->lineHeight;
	if (fKind == kBitmap)
		return fGlyphs->glyphHeight;
	if (fKind == kOutline && fFace != nullptr) {
		VD_MutexLock hold(fLock->Mutex());
		if (!hold.IsHeld())
			return 1;
		if (!FT_IS_SCALABLE(fFace))
			return kUnscalableMetric;
		return int32_t(FT_MulFix(fFace->height, fFace->size->metrics.y_scale) >> 6) + fExtraLeading;
	}
	return 1;
}

bool VD_Font::SetPixelSize(int32_t pixels)
{
	if (fKind != kOutline || fFace == nullptr || pixels < 1)
		return false;
	VD_MutexLock hold(fLock->Mutex());
	return hold.IsHeld() && FT_Set_Pixel_Sizes(fFace, 0, FT_UInt(pixels)) == 0;
}

VD_String VD_Font::FaceName() const
{
	if (fKind == kBitmap)
		return VD_String("Bitmap Font");
	if (fKind == kOutline && fFace != nullptr) {
		VD_String name(fFace->family_name != nullptr ? fFace->family_name : "");
		name.Append(" ");
		name.Append(fFace->style_name != nullptr ? fFace->style_name : "");
		return name;
	}
	return VD_String("<Unknown Font>");
}

int32_t VD_Font::FaceCount() const
{
	if (fKind != kOutline || fFace == nullptr)
		return 0;
	return int32_t(std::clamp<FT_Long>(fFace->num_faces, 0, INT32_MAX));
}

bool VD_Font::HasOutlines() const
{
	if (fKind != kOutline || fFace == nullptr)
		return false;
	VD_MutexLock hold(fLock->Mutex());
	if (!hold.IsHeld() || !FT_IS_SCALABLE(fFace))
		return false;
	// A scalable face may still hold only bitmaps for its glyphs (an empty outline table beside
	// colour pictures): the first mapped character's glyph tells.
	FT_UInt index = 0;
	FT_Get_First_Char(fFace, &index);
	return FT_Load_Glyph(fFace, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) == 0
	    && fFace->glyph->format == FT_GLYPH_FORMAT_OUTLINE;
}

int64_t VD_Font::Revision() const
{
	if (fKind != kOutline || fFace == nullptr)
		return -1;
	VD_MutexLock hold(fLock->Mutex());
	if (!hold.IsHeld())
		return -1;
	const auto* header = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(fFace, FT_SFNT_HEAD));
	return header != nullptr ? int64_t(header->Font_Revision) : -1;
}

VD_String VD_Font::SystemFaceName() const
{
	return fSystem ? fSystem->faceName : VD_String();
}

VD_String VD_Font::Name() const
{
	return fSystem ? SystemFaceName() : FaceName();
}

int32_t VD_Font::SystemHeight() const
{
	return fSystem ? fSystem->lineHeight : 0;
}

int32_t VD_Font::SystemAscent() const
{
	return fSystem ? fSystem->ascent : 0;
}
