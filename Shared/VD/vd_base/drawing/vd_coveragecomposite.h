#pragma once

#include <cstdint>

struct VD_PixelBuffer;

// Composites the colour rgb (0x00RRGGBB, as pixels hold it) onto dest through the coverage
// buffer's red channel, with the coverage's top-left pixel at (x, y), in one pass: what giving
// every coverage pixel the colour with its red as alpha and then CompositeOnto would give.
// 32-bit buffers only; other depths do nothing.
void CompositeCoverageOnto(VD_PixelBuffer& coverage, uint32_t rgb, VD_PixelBuffer& dest, int32_t x,
    int32_t y, bool accumulateAlpha);
