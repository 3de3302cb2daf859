#include "vd_base/drawing/vd_colorops.h"

#include <algorithm>
#include <cmath>

#include "vd_base/drawing/vd_palette.h"
#include "vd_base/foundation/vd_colorvector.h"

namespace {

// One step of a byte on a 0 to 1 scale.
constexpr float kByteStep = 0.003921569f;

// Halves away from zero, clamped to 0 to 255 (NaN gives 0).
uint8_t ToByte(float x)
{
	if (!(x > 0.0f))
		return 0;
	if (x >= 255.0f)
		return 255;
	return uint8_t(x + 0.5f);
}

} // namespace

hsv_color VD_ColorOps::Rgb2Hsv(rgb_color color)
{
	hsv_color out {0, 0, 0, color.a};
	const uint8_t v = std::max({color.r, color.g, color.b});
	out.v = v;
	if (v == 0)
		return out;
	const float r = color.r * kByteStep;
	const float g = color.g * kByteStep;
	const float b = color.b * kByteStep;
	const float high = std::max({r, g, b});
	const float delta = high - std::min({r, g, b});
	out.s = ToByte(delta / high * 255.0f);
	if (delta == 0.0f)
		return out;
	float w;
	if (color.r == v)
		w = (g - b) / delta;
	else if (color.g == v)
		w = (b - r) / delta + 2.0f;
	else
		w = (r - g) / delta + 4.0f;
	float hue = 60.0f * w;
	if (hue < 0.0f)
		hue += 360.0f;
	out.h = ToByte(hue * 255.0f / 360.0f);
	return out;
}

rgb_color VD_ColorOps::Hsv2Rgb(hsv_color color)
{
	if (color.s == 0)
		return rgb_color {color.v, color.v, color.v, color.a};
	const float sector = color.h * kByteStep * 360.0f / 60.0f;
	const int32_t whole = int32_t(sector);
	const float f = sector - float(whole);
	const float v = color.v * kByteStep;
	const float s = color.s * kByteStep;
	const float p = v * (1.0f - s);
	const float q = v * (1.0f - s * f);
	const float t = v * (1.0f - s * (1.0f - f));
	float r, g, b;
	switch (whole % 6) {
	case 0:
		r = v, g = t, b = p;
		break;
	case 1:
		r = q, g = v, b = p;
		break;
	case 2:
		r = p, g = v, b = t;
		break;
	case 3:
		r = p, g = q, b = v;
		break;
	case 4:
		r = t, g = p, b = v;
		break;
	default:
		r = v, g = p, b = q;
		break;
	}
	return rgb_color {ToByte(r * 255.0f), ToByte(g * 255.0f), ToByte(b * 255.0f), color.a};
}

rgb_color VD_ColorOps::BlendColors(float t, rgb_color c1, rgb_color c2)
{
	VD_ColorVector from, to;
	from.Set(c1);
	to.Set(c2);
	rgb_color out = (from * (1.0f - t) + to * t).AsColorStruct();
	out.a = c1.a;
	return out;
}

uint8_t PaletteIndex(rgb_color color)
{
	return GetDefaultPalette()->IndexOf(color.r, color.g, color.b);
}

void Rgb2Hcy(uint8_t r, uint8_t g, uint8_t b, uint8_t& hue, uint8_t& chroma, uint8_t& luma)
{
	const uint8_t high = std::max({r, g, b});
	chroma = uint8_t(high - std::min({r, g, b}));
	const float y = 0.3f * r + 0.59f * g + 0.11f * b;
	luma = y > 255.0f ? 255 : ToByte(y);
	hue = 0;
	if (chroma == 0)
		return;
	const float rf = r * kByteStep, gf = g * kByteStep, bf = b * kByteStep;
	const float c = chroma * kByteStep;
	float w;
	if (r == high)
		w = std::fmod((gf - bf) / c, 6.0f);
	else if (g == high)
		w = (bf - rf) / c + 2.0f;
	else
		w = (rf - gf) / c + 4.0f;
	float u = w * 60.0f / 360.0f;
	if (u < 0.0f)
		u += 1.0f;
	hue = ToByte(u * 255.0f);
}

void Hcy2Rgb(uint8_t hue, uint8_t chroma, uint8_t luma, uint8_t& r, uint8_t& g, uint8_t& b)
{
	if (chroma == 0) {
		r = g = b = luma;
		return;
	}
	const float sector = hue * kByteStep * 360.0f / 60.0f;
	const float c = chroma * kByteStep;
	const float x = (1.0f - std::fabs(std::fmod(sector, 2.0f) - 1.0f)) * c;
	float r1, g1, b1;
	switch (int32_t(sector)) {
	case 0:
		r1 = c, g1 = x, b1 = 0.0f;
		break;
	case 1:
		r1 = x, g1 = c, b1 = 0.0f;
		break;
	case 2:
		r1 = 0.0f, g1 = c, b1 = x;
		break;
	case 3:
		r1 = 0.0f, g1 = x, b1 = c;
		break;
	case 4:
		r1 = x, g1 = 0.0f, b1 = c;
		break;
	default:
		r1 = c, g1 = 0.0f, b1 = x;
		break;
	}
	const float m = luma * kByteStep - (0.3f * r1 + 0.59f * g1 + 0.11f * b1);
	r = ToByte((m + r1) * 255.0f);
	g = ToByte((m + g1) * 255.0f);
	b = ToByte((m + b1) * 255.0f);
}
