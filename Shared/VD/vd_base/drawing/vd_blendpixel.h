#pragma once

#include <algorithm>
#include <cstdint>

#include "vd_base/drawing/vd_blendtables.h"
#include "vd_base/foundation/rgb_color.h"

// One colour (straight, with its own alpha) over one pixel of the given depth at the given address;
// the renderers blend their translucent spans with these. BlendPixel32 also adds the colour's
// alpha to the pixel's (capped at 255); the 16- and 15-bit forms widen the channels to 8 bits,
// blend and narrow again (bit 15 ends clear); the 8-bit form blends over the default palette's
// colour for the index and stores the palette index nearest the result.
// The 32-bit form is inline: anti-aliased lines blend pixel by pixel through it, some pixels
// several times over (BlendPixel32Times, the bytes kept in registers between the blends).
inline void BlendPixel32Times(uint8_t* pixel, rgb_color color, int32_t times)
{
	const uint8_t* mc = gMultiplyTable.data() + color.a * 256;
	const uint8_t* mp = gMultiplyTable.data() + (255 - color.a) * 256;
	const uint8_t cb = mc[color.b];
	const uint8_t cg = mc[color.g];
	const uint8_t cr = mc[color.r];
	uint8_t b = pixel[0];
	uint8_t g = pixel[1];
	uint8_t r = pixel[2];
	int32_t a = pixel[3];
	for (int32_t i = 0; i < times; i++) {
		b = static_cast<uint8_t>(cb + mp[b]);
		g = static_cast<uint8_t>(cg + mp[g]);
		r = static_cast<uint8_t>(cr + mp[r]);
		a = std::min(255, a + color.a);
	}
	pixel[0] = b;
	pixel[1] = g;
	pixel[2] = r;
	pixel[3] = static_cast<uint8_t>(a);
}
inline void BlendPixel32(uint8_t* pixel, rgb_color color)
{
	BlendPixel32Times(pixel, color, 1);
}
void BlendPixel16(uint8_t* pixel, rgb_color color);
void BlendPixel15(uint8_t* pixel, rgb_color color);
void BlendPixel8(uint8_t* pixel, rgb_color color);
