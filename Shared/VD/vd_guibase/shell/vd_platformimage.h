#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vd_base/drawing/vd_baseimage.h"

class VD_DC;

// An image whose pixels are laid out as a device-independent bitmap: rows stored bottom-up, each
// row of a width rounded up to 4 pixels, described by a version-5 bitmap header (and a colour
// table for depth 8) kept beside the bits. The pixel buffer addresses the rows top to bottom:
// data is the last row in memory and the row stride is negative. Every layer's offscreen image
// is one, so the renderer draws straight into the memory that reaches the window.
class VD_PlatformImage : public VD_BaseImage {
public:
	// What the system reports for the bitmap, except that width is the width asked for.
	struct BitmapDescription {
		int32_t type = 0;
		int32_t width = 0;
		int32_t height = 0;
		int32_t widthBytes = 0;
		uint16_t planes = 0;
		uint16_t bitsPixel = 0;
		uint8_t* bits = nullptr;
	};

	static constexpr int32_t kHeaderSize = 124;
	static constexpr uint32_t kWindowsColorSpace = 0x57696E20;
	static constexpr uint32_t kIntentGraphics = 2;

	// With a source that has pixels: allocated at its size and depth and filled with its
	// pixels.
	explicit VD_PlatformImage(VD_PixelBuffer* source = nullptr, bool alpha = false);
	~VD_PlatformImage() override;

	using VD_BaseImage::CopyFrom;
	// 0; -3 for a size below 1 or a depth other than 8, 15, 16, 24, 32; -5 when the bits cannot
	// be had. Asking again for the present size and depth keeps the pixels.
	[[nodiscard]] int32_t Allocate(int32_t width, int32_t height, int32_t depth, bool alpha);
	[[nodiscard]] int32_t Allocate(int32_t width, int32_t height, int32_t depth) override;
	void Free() override;
	// Takes over the source's alpha flag, size, depth and pixels; nothing for itself.
	virtual VD_PlatformImage& CopyFrom(VD_PlatformImage& source);

	// The same copy to the window as VD_DC::DrawImage.
	void Draw(VD_DC& dc, int32_t x, int32_t y);
	// The header block followed by the bits, as a packed bitmap for the clipboard and drag
	// images; empty without pixels.
	std::vector<uint8_t> CopyToGlobalDIB() const;

	bool HasBitmap() const { return fBits != nullptr; }
	bool HasAlpha() const { return fAlpha; }
	const BitmapDescription& Bitmap() const { return fBitmap; }
	// The header and colour table; null without pixels.
	const uint8_t* Header() const { return fHeader.get(); }
	int32_t HeaderBlockSize() const { return fHeaderSize; }

private:
	std::unique_ptr<uint8_t[]> fHeader;
	int32_t fHeaderSize = 0;
	std::unique_ptr<uint8_t[]> fBits;
	size_t fBitsSize = 0;
	BitmapDescription fBitmap;
	bool fAlpha = false;
};
