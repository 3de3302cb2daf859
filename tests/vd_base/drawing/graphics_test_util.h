#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/drawing/drawing_test_util.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_graphics.h"

// A renderer that shows the state its tests look at.
class GraphicsProbe : public VD_Graphics {
public:
	using VD_Graphics::VD_Graphics;

	uint8_t MaskByte(int32_t x, int32_t y) const
	{
		return fMask ? fMask[size_t(y) * size_t(fTarget.width) + size_t(x)] : 0;
	}
	int32_t Crossings(int32_t row) const { return fRows ? fRows[row].count : 0; }
	bool ShapeClipped() const { return fShapeClipped; }
	int32_t ClipPointCount() const { return fClipPointCount; }
	uint32_t Color32() const { return fColor32; }
	uint16_t Color15() const { return fColor15; }
	uint16_t Color16() const { return fColor16; }
	uint8_t ColorIndex() const { return fColorIndex; }
};

// A target image with a renderer over it.
struct Canvas {
	explicit Canvas(int32_t width, int32_t height, uint32_t fill = 0, int32_t depth = 32)
	{
		image = std::make_unique<VD_BaseImage>();
		(void)image->Allocate(width, height, depth);
		if (depth == 32) {
			for (int32_t y = 0; y < height; y++)
				for (int32_t x = 0; x < width; x++)
					Pixel32(*image, x, y) = fill;
		}
		graphics = std::make_unique<GraphicsProbe>(image->Buffer());
	}

	uint32_t At(int32_t x, int32_t y) const { return Pixel32(*image, x, y); }
	// Pixels that differ from the value.
	int32_t CountNot(uint32_t value) const
	{
		int32_t n = 0;
		for (int32_t y = 0; y < image->Height(); y++)
			for (int32_t x = 0; x < image->Width(); x++)
				n += Pixel32(*image, x, y) != value;
		return n;
	}

	std::unique_ptr<VD_BaseImage> image;
	std::unique_ptr<GraphicsProbe> graphics;
};

// FNV-1a over the pixel words of a 32-bit image, to pin a picture in a test.
inline uint64_t PixelChecksum(VD_BaseImage& image)
{
	uint64_t hash = 14695981039346656037ull;
	for (int32_t y = 0; y < image.Height(); y++) {
		for (int32_t x = 0; x < image.Width(); x++) {
			const uint32_t p = Pixel32(image, x, y);
			for (int shift = 0; shift < 32; shift += 8) {
				hash ^= (p >> shift) & 0xFF;
				hash *= 1099511628211ull;
			}
		}
	}
	return hash;
}
