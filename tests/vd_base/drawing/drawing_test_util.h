#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "vd_base/drawing/vd_baseimage.h"

// Small 32-bit images for the pixel tests, filled and read as 0xAARRGGBB words.
inline std::unique_ptr<VD_BaseImage> MakeImage32(int32_t width, int32_t height, uint32_t fill = 0)
{
	auto image = std::make_unique<VD_BaseImage>();
	if (image->Allocate(width, height, 32) != 0)
		return nullptr;
	for (int32_t y = 0; y < height; y++) {
		uint32_t* row = reinterpret_cast<uint32_t*>(image->RowAddress(y));
		for (int32_t x = 0; x < width; x++)
			row[x] = fill;
	}
	return image;
}

inline uint32_t& Pixel32(VD_BaseImage& image, int32_t x, int32_t y)
{
	return reinterpret_cast<uint32_t*>(image.RowAddress(y))[x];
}

inline uint16_t& Pixel16(VD_BaseImage& image, int32_t x, int32_t y)
{
	return reinterpret_cast<uint16_t*>(image.RowAddress(y))[x];
}

// A one-pixel image of the given value.
inline std::unique_ptr<VD_BaseImage> OnePixel(uint32_t value)
{
	return MakeImage32(1, 1, value);
}
