#pragma once

#include <cstdint>

// Row kernels of the way back from premultiplied colour: each channel of a pixel of alpha a
// becomes the divide table's entry for a, which leaves clear and opaque pixels as they are.

// Passes over blocks of clear and opaque pixels after one test of their alphas.
void UnpremultiplyRow(uint32_t* row, int32_t width);
// The plain version, one table look-up per channel of every pixel; the fast one must match it.
void UnpremultiplyRowReference(uint32_t* row, int32_t width);
