#pragma once

#include <cstdint>

struct VD_PixelBuffer;

// The plain median filter that VD_PixelBuffer::MedianFilter's sliding histograms match value for
// value: every colour channel of a destination pixel is the value at rank max(n / 2, 1) (counting
// from 1) of that channel's n values in the (2r + 1)² window inside the source, r clamped to 1
// to 255; alpha is the source pixel's. Both buffers 32-bit, the destination at least as large and
// not sharing the source's pixels.
void MedianFilterReference(const VD_PixelBuffer& source, VD_PixelBuffer& dest, int32_t radius);
