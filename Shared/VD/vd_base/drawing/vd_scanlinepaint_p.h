#pragma once

#include <cstdint>

// Pixel kernels of the coverage rasteriser's sweep over 32-bit pixels. A pixel's weight k is its
// coverage times the colour's alpha (0..65025). k = 65025 stores color (0xAARRGGBB); otherwise
// every byte, alpha included, becomes old + floor(k * (color byte - old) / 65536).

// One pixel moved toward color by weight k: an edge cell.
inline uint32_t BlendCoveragePixel32(uint32_t pixel, uint32_t color, int32_t k)
{
	if (k == 65025)
		return color;
	const auto byte = [&](int32_t shift) {
		const int32_t old = static_cast<int32_t>((pixel >> shift) & 0xFF);
		const int32_t target = static_cast<int32_t>((color >> shift) & 0xFF);
		return static_cast<uint32_t>((old * 65536 + k * (target - old)) >> 16) << shift;
	};
	return byte(0) | byte(8) | byte(16) | byte(24);
}

// BlendCoveragePixel32 for a colour whose four bytes are equal (opaque white coverage): a pixel
// whose bytes are equal too moves all four alike, so one byte's blend serves them all.
inline uint32_t BlendCoverageGreyPixel32(uint32_t pixel, uint32_t grey, int32_t k)
{
	const uint32_t old = pixel & 0xFF;
	if (k == 65025 || pixel != old * 0x01010101u)
		return BlendCoveragePixel32(pixel, grey, k);
	const int32_t target = static_cast<int32_t>(grey & 0xFF);
	const int32_t v = static_cast<int32_t>(old);
	return static_cast<uint32_t>((v * 65536 + k * (target - v)) >> 16) * 0x01010101u;
}

// count pixels all of weight k: the inside of a shape between two edge cells. Full weight
// stores the colour; other weights run the fastest variant this processor supports, chosen on
// the first call.
void BlendSolidSpan32(uint32_t* pixels, int32_t count, uint32_t color, int32_t k);
// The plain version every faster variant must match bit for bit.
void BlendSolidSpan32Reference(uint32_t* pixels, int32_t count, uint32_t color, int32_t k);
#if defined(__x86_64__) || defined(_M_X64)
#define VD_HAVE_SOLID_SPAN_SSE2 1
void BlendSolidSpan32SSE2(uint32_t* pixels, int32_t count, uint32_t color, int32_t k);
#endif
