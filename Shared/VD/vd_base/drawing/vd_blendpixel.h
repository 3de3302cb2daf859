#pragma once

#include <cstdint>

struct rgb_color;

// One colour (straight, with its own alpha) over one pixel of the given depth at the given address;
// the renderers blend their translucent spans with these. BlendPixel32 also adds the colour's
// alpha to the pixel's (capped at 255); the 16- and 15-bit forms widen the channels to 8 bits,
// blend and narrow again (bit 15 ends clear); the 8-bit form blends over the default palette's
// colour for the index and stores the palette index nearest the result.
void BlendPixel32(uint8_t* pixel, rgb_color color);
void BlendPixel16(uint8_t* pixel, rgb_color color);
void BlendPixel15(uint8_t* pixel, rgb_color color);
void BlendPixel8(uint8_t* pixel, rgb_color color);
