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
// The 32-bit form is inline: anti-aliased lines blend pixel by pixel through it.
inline void BlendPixel32(uint8_t* pixel, rgb_color color)
{
	const uint8_t* mc = gMultiplyTable.data() + color.a * 256;
	const uint8_t* mp = gMultiplyTable.data() + (255 - color.a) * 256;
	// Bytes blue, green, red, alpha.
	pixel[0] = static_cast<uint8_t>(mc[color.b] + mp[pixel[0]]);
	pixel[1] = static_cast<uint8_t>(mc[color.g] + mp[pixel[1]]);
	pixel[2] = static_cast<uint8_t>(mc[color.r] + mp[pixel[2]]);
	pixel[3] = static_cast<uint8_t>(std::min(255, pixel[3] + color.a));
}
void BlendPixel16(uint8_t* pixel, rgb_color color);
void BlendPixel15(uint8_t* pixel, rgb_color color);
void BlendPixel8(uint8_t* pixel, rgb_color color);
