#pragma once

#include <cstdint>

// An integer convolution kernel of (2 radius + 1) x (2 radius + 1) taps. The weight of tap
// (column c, row q) is weights[q * kStride + c]; only the first 2 radius + 1 rows and columns
// count. Results are divided by weightSum (at least 1).
struct VD_BlurKernel {
	static constexpr int32_t kMaxRadius = 30;
	// Room for the largest kernel, 61 taps, rounded up to a power of two.
	static constexpr int32_t kStride = 64;

	int32_t radius = 0;
	int32_t weightSum = 1;
	int32_t weights[kStride * kStride] = {};

	int32_t& At(int32_t column, int32_t row) { return weights[row * kStride + column]; }
	int32_t At(int32_t column, int32_t row) const { return weights[row * kStride + column]; }
};

// A disc of radius size / 2 (1 to 30, written back into size): r + 1 at the centre falling
// smoothly to 1 at distance r and beyond.
void BuildDiscKernel(VD_BlurKernel& kernel, int32_t& size);
// A smear along a line through the centre at the angle in degrees, of radius length (1 to 30,
// written back into length).
void BuildMotionBlurKernel(VD_BlurKernel& kernel, int32_t& length, int32_t angle);
