#pragma once

#include <cstdint>

#include "vd_base/drawing/hsv_color.h"
#include "vd_base/foundation/rgb_color.h"

// Colour arithmetic on 8-bit colours. Float results become bytes by rounding halves away from zero
// and clamping to 0 to 255, as VD_ColorVector::AsColorStruct does.
struct VD_ColorOps {
	// Alpha copied; a grey has hue 0.
	static hsv_color Rgb2Hsv(rgb_color color);
	// Alpha copied; hue 255 is the same sector as hue 0.
	static rgb_color Hsv2Rgb(hsv_color color);
	// Red, green and blue of c1 (1 - t) + c2 t on 0 to 1 values; alpha of c1.
	static rgb_color BlendColors(float t, rgb_color c1, rgb_color c2);

	static constexpr rgb_color Black {0, 0, 0, 255};
	static constexpr rgb_color White {255, 255, 255, 255};
	static constexpr rgb_color Red {255, 0, 0, 255};
	static constexpr rgb_color Green {0, 255, 0, 255};
	static constexpr rgb_color Blue {0, 0, 255, 255};
	static constexpr rgb_color Cyan {0, 255, 255, 255};
	static constexpr rgb_color Magenta {255, 0, 255, 255};
	static constexpr rgb_color Yellow {255, 255, 0, 255};
	static constexpr rgb_color Clear {0, 0, 0, 0};
};

constexpr rgb_color RgbColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
	return rgb_color {r, g, b, a};
}

constexpr hsv_color HsvColor(uint8_t h, uint8_t s, uint8_t v, uint8_t a = 255)
{
	return hsv_color {h, s, v, a};
}

constexpr rgb_color InvertColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
	return rgb_color {uint8_t(255 - r), uint8_t(255 - g), uint8_t(255 - b), a};
}

constexpr bool SameColor(rgb_color c1, rgb_color c2)
{
	return c1.r == c2.r && c1.g == c2.g && c1.b == c2.b && c1.a == c2.a;
}

// The renderers' packed pixel 0xAARRGGBB.
constexpr uint32_t ColorToPixel(rgb_color c)
{
	return (uint32_t(c.a) << 24) | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | uint32_t(c.b);
}

// Exchanges the lowest and the third byte: 0xAABBGGRR <-> 0xAARRGGBB.
constexpr uint32_t SwapRedBlue(uint32_t value)
{
	return (value & 0xFF00FF00u) | ((value >> 16) & 0xFFu) | ((value & 0xFFu) << 16);
}

constexpr uint16_t ColorTo565(rgb_color c)
{
	return uint16_t(((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
}

// Bit 15 stays clear.
constexpr uint16_t ColorTo555(rgb_color c)
{
	return uint16_t(((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3));
}

// The default palette's entry nearest the colour, from its inverse cube.
uint8_t PaletteIndex(rgb_color color);

// Hue, chroma and luma bytes (luma weights 0.3, 0.59, 0.11), the model of the hue, saturation,
// colour and luminosity blend modes.
void Rgb2Hcy(uint8_t r, uint8_t g, uint8_t b, uint8_t& hue, uint8_t& chroma, uint8_t& luma);
void Hcy2Rgb(uint8_t hue, uint8_t chroma, uint8_t luma, uint8_t& r, uint8_t& g, uint8_t& b);
