#pragma once

#include <cstdint>

// A 4-byte colour: red, green, blue, alpha in this memory order, so that read as one
// little-endian 32-bit word red is the low byte (the reverse of the renderers' 0xAARRGGBB pixels).
struct rgb_color {
	uint8_t r;
	uint8_t g;
	uint8_t b;
	uint8_t a;
};
