#pragma once

#include <cstddef>
#include <cstdint>

struct VD_PixelBuffer;

// The halo's inset: for each pixel of a 32-bit source, the smallest alpha over the square of
// (2 radius + 1) x (2 radius + 1) pixels centred on it when that square lies wholly inside the
// source, and 0 when it does not. out holds source.height rows of outStride bytes, of which the
// first source.width are written. A negative radius counts as 0.
void SquareMinimumAlpha(
    const VD_PixelBuffer& source, int32_t radius, uint8_t* out, size_t outStride);
// The same by brute force over every square: the version the fast one must match.
void SquareMinimumAlphaReference(
    const VD_PixelBuffer& source, int32_t radius, uint8_t* out, size_t outStride);
