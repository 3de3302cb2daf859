#pragma once

#include <cstdint>

// Layer blend modes, as scripts and document files know them. Any other value composites as
// BM_NORMAL.
enum : int32_t {
	BM_NORMAL = 0,
	BM_MULTIPLY = 1,
	BM_SCREEN = 2,
	BM_OVERLAY = 3,
	BM_ADD = 4,
	BM_DIFFERENCE = 5,
	BM_HUE = 6,
	BM_SATURATION = 7,
	BM_COLOR = 8,
	BM_LUMINOSITY = 9,
	BM_SOFT_LIGHT = 10,
	BM_COLOR_DODGE = 11,
};
