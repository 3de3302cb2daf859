#pragma once

#include <cstdint>

// Span kernels of PaintScanline32: count 32-bit pixels, each weighted by its coverage byte times
// alpha (k, 0..65025). k = 65025 stores color (0xAARRGGBB); otherwise every byte, alpha
// included, becomes old + floor(k * (color byte - old) / 65536).

// Runs the fastest variant this processor supports, chosen on the first call.
void BlendCoverageSpan32(
    uint32_t* pixels, const uint8_t* covers, int32_t count, uint32_t color, uint32_t alpha);
// The plain version every faster variant must match bit for bit.
void BlendCoverageSpan32Reference(
    uint32_t* pixels, const uint8_t* covers, int32_t count, uint32_t color, uint32_t alpha);
#if defined(__x86_64__) || defined(_M_X64)
#define VD_HAVE_COVERAGE_SPAN_SSE2 1
void BlendCoverageSpan32SSE2(
    uint32_t* pixels, const uint8_t* covers, int32_t count, uint32_t color, uint32_t alpha);
#endif
