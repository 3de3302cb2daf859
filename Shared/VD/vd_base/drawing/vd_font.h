#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "vd_base/foundation/vd_string.h"

class VD_FontFile;
class VD_Locker;
struct VD_BuiltinGlyphs;
struct VD_PixelBuffer;
struct FT_FaceRec_;
struct rgb_color;

// Set to 1 by the window layer once any window's pixel scaling exceeds 1, and never cleared;
// measurements then come from the fonts' double-resolution variants.
extern std::atomic<uint8_t> HiResTextFlag;

// A font of one of three kinds: a built-in bitmap font drawn from a strip of anti-aliased
// glyphs, an outline font read from a font file and rendered by FreeType at a pixel size, or a
// system font, a face the system picks by name (through fontconfig), drawn into a scratch image
// of its own. Every font measures UTF-8 text and draws it into a pixel buffer at a baseline
// point. A font may own a variant of the same face at twice the pixel height for screens whose
// pixel scaling is above 1.
//
// Each font has its own lock, and every FreeType call on its face runs under it, so a bitmap or
// outline font may be measured and drawn from several threads. A system font belongs to one
// thread at a time.
class VD_Font {
public:
	enum Kind : int32_t {
		kOther = 0, // system fonts, with a system part
		kBitmap = 1,
		kOutline = 2,
	};
	// Bitmap and outline fonts read at most this many bytes of a text.
	static constexpr int32_t kMaxTextBytes = 4095;

	~VD_Font();
	VD_Font(const VD_Font&) = delete;
	VD_Font& operator=(const VD_Font&) = delete;

	// Draws the text with its baseline at y; the colour's alpha has no effect.
	void DrawString(
	    VD_PixelBuffer& target, const char* text, int32_t x, int32_t y, rgb_color color);

	// Width in pixels; through the variant (halved, rounded toward zero) when useVariant or
	// HiResTextFlag is set and the font has one.
	int32_t StringWidth(const char* text, bool useVariant = false);
	// The widest of the lines of the text split at line feeds.
	int32_t MultilineWidth(const char* text);
	// Height of the text word-wrapped to the width limit: whole lines, at least one.
	int32_t WrappedHeight(const char* text, int32_t limit);
	int32_t Ascent();
	// The line height; the descent is Height() - Ascent().
	int32_t Height();

	// Outline fonts only (false for others, and for a size below 1).
	bool SetPixelSize(int32_t pixels);

	// "Bitmap Font", an outline face's family and style names joined by a blank, or
	// "<Unknown Font>".
	VD_String FaceName() const;
	// The family name of the face the system picked for a system font; empty for other fonts.
	VD_String SystemFaceName() const;
	// SystemFaceName for system fonts, FaceName for the others.
	VD_String Name() const;

	// Outline fonts: the number of faces in the font's file (a collection holds several), 0
	// for other kinds.
	int32_t FaceCount() const;
	// Outline fonts whose glyphs have outlines, which text layers are built from; false for
	// faces of colour bitmaps or bitmap strikes alone, and for other kinds.
	bool HasOutlines() const;
	// The face's revision from its font header (16.16 fixed point), -1 when it has none.
	int64_t Revision() const;

	Kind FontKind() const { return fKind; }
	bool IsSystemFont() const { return fSystem != nullptr; }
	// The outline face, or null; FreeType calls on it go under Locker().
	FT_FaceRec_* Face() const { return fFace; }
	VD_Locker& Locker() const { return *fLock; }
	// 0 when the font has no system part.
	int32_t SystemHeight() const;
	int32_t SystemAscent() const;
	VD_Font* Variant() const { return fVariant.get(); }

	int32_t ExtraLeading() const { return fExtraLeading; }
	void SetExtraLeading(int32_t pixels) { fExtraLeading = pixels; }
	int32_t BaselineOffset() const { return fBaselineOffset; }
	void SetBaselineOffset(int32_t pixels) { fBaselineOffset = pixels; }

private:
	struct SystemPart;

	explicit VD_Font(Kind kind);

	int32_t _OwnWidth(const char* text, int32_t length);
	int32_t _OutlineWidth(const char* text, int32_t length);
	void _DrawBitmapString(
	    VD_PixelBuffer& target, const char* text, int32_t x, int32_t y, rgb_color color);
	void _DrawOutlineString(
	    VD_PixelBuffer& target, const char* text, int32_t x, int32_t y, rgb_color color);
	void _DrawSystemString(
	    VD_PixelBuffer& target, const char* text, int32_t x, int32_t y, rgb_color color);

	friend std::unique_ptr<VD_Font> CreateBuiltinFont(int32_t set);
	friend std::unique_ptr<VD_Font> LoadFontFile(const char* path, int32_t faceIndex);
	friend std::unique_ptr<VD_Font> CreateSystemFont(
	    const char* faceName, int32_t pixelHeight, int32_t style, bool withVariant);

	Kind fKind;
	int32_t fExtraLeading = 0;
	int32_t fBaselineOffset = 0;
	std::unique_ptr<VD_Font> fVariant;
	// Built-in glyph sets are shared data, never owned by a font.
	const VD_BuiltinGlyphs* fGlyphs = nullptr;
	FT_FaceRec_* fFace = nullptr;
	std::unique_ptr<VD_Locker> fLock;
	// The font file's mapping, shared with every other face opened from it.
	std::shared_ptr<const VD_FontFile> fFile;
	std::unique_ptr<SystemPart> fSystem;
	int32_t fSystemPixelHeight = 0;
};

// A bitmap font over built-in glyph set 0 to 5 (regular, bold, italic in 15-row cells, then the
// same in 18-row cells); any other number gives set 0.
[[nodiscard]] std::unique_ptr<VD_Font> CreateBuiltinFont(int32_t set);
// An outline font of the face of that index (a collection holds several) from the font file at
// the UTF-8 path, at 12 pixels; null when the file cannot be mapped, is empty, or FreeType
// refuses it, or before InitFontLibrary.
[[nodiscard]] std::unique_ptr<VD_Font> LoadFontFile(const char* path, int32_t faceIndex = 0);
// The face the system picks for the name (style 0 regular, 1 bold, 2 italic) at the pixel
// height (0 for the system's default), with a variant at twice the height when asked; null for
// a missing name or when no face can be had.
[[nodiscard]] std::unique_ptr<VD_Font> CreateSystemFont(
    const char* faceName, int32_t pixelHeight, int32_t style, bool withVariant);
