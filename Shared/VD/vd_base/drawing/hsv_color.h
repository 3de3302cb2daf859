#pragma once

#include <cstdint>

// A 4-byte colour in hue, saturation, value and alpha; the hue circle runs from 0 to 255 (255 is a
// full turn, the same hue as 0).
struct hsv_color {
	uint8_t h;
	uint8_t s;
	uint8_t v;
	uint8_t a;
};
