// Row kernels of the layer blend modes. One frame serves every mode: the mode result B fades
// toward the plain source colour as the destination's alpha falls, then B goes over the
// destination weighted by the source alpha. The separable modes are small integer functions of
// one channel pair, inlined into the frame through a template; the hue, saturation, colour and
// luminosity modes work on whole colours in hue, chroma and luma.

#include "vd_base/drawing/vd_composite_p.h"

#include <algorithm>

#include "vd_base/drawing/vd_blendmode.h"
#include "vd_base/drawing/vd_blendtables.h"
#include "vd_base/drawing/vd_colorops.h"

namespace {

struct Multiply {
	static uint32_t F(uint32_t s, uint32_t d) { return gMultiplyTable[s * 256 + d]; }
};

struct Screen {
	static uint32_t F(uint32_t s, uint32_t d)
	{
		return 255 - gMultiplyTable[(255 - s) * 256 + (255 - d)];
	}
};

struct Overlay {
	static uint32_t F(uint32_t s, uint32_t d)
	{
		return d < 128 ? (s * d) >> 7 : 255 - (((255 - s) * (255 - d)) >> 7);
	}
};

struct Add {
	static uint32_t F(uint32_t s, uint32_t d) { return std::min<uint32_t>(255, s + d); }
};

struct Difference {
	static uint32_t F(uint32_t s, uint32_t d) { return s > d ? s - d : d - s; }
};

struct ColorDodge {
	static uint32_t F(uint32_t s, uint32_t d)
	{
		return s == 255 ? 255 : std::min<uint32_t>(255, (d * 256) / (255 - s));
	}
};

struct SoftLight {
	static uint32_t F(uint32_t s, uint32_t d)
	{
		const uint32_t m = (s * d) >> 8;
		const uint32_t e = 255 - (((255 - s) * (255 - d)) >> 8);
		// e > m for every pair of bytes, so the difference stays non-negative.
		return m + (((e - m) * d) >> 8);
	}
};

// The whole-colour modes: the mode's colour from the source and destination colours.
struct Hcy {
	uint8_t hue, chroma, luma;
};

Hcy ToHcy(uint32_t p)
{
	Hcy c;
	Rgb2Hcy(uint8_t((p >> 16) & 0xFF), uint8_t((p >> 8) & 0xFF), uint8_t(p & 0xFF), c.hue, c.chroma,
	    c.luma);
	return c;
}

uint32_t FromHcy(uint8_t hue, uint8_t chroma, uint8_t luma)
{
	uint8_t r, g, b;
	Hcy2Rgb(hue, chroma, luma, r, g, b);
	return (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
}

struct Hue {
	static uint32_t F(uint32_t s, uint32_t d)
	{
		const Hcy sc = ToHcy(s), dc = ToHcy(d);
		return FromHcy(sc.hue, dc.chroma, dc.luma);
	}
};

struct Saturation {
	static uint32_t F(uint32_t s, uint32_t d)
	{
		const Hcy sc = ToHcy(s), dc = ToHcy(d);
		if (dc.chroma == 0)
			return d & 0x00FFFFFF;
		return FromHcy(dc.hue, sc.chroma, dc.luma);
	}
};

struct Color {
	static uint32_t F(uint32_t s, uint32_t d)
	{
		const Hcy sc = ToHcy(s), dc = ToHcy(d);
		return FromHcy(sc.hue, sc.chroma, dc.luma);
	}
};

struct Luminosity {
	static uint32_t F(uint32_t s, uint32_t d)
	{
		const Hcy sc = ToHcy(s), dc = ToHcy(d);
		return FromHcy(dc.hue, dc.chroma, sc.luma);
	}
};

// Separable modes apply F to each channel pair; whole-colour modes apply it once to the colours.
template <typename Mode, bool kWholeColor>
void ModeRow(uint32_t* dest, const uint32_t* source, int32_t count, bool accumulateAlpha)
{
	const uint8_t* m = gMultiplyTable.data();
	for (int32_t i = 0; i < count; i++) {
		const uint32_t s = source[i];
		const uint32_t sa = s >> 24;
		if (sa == 0)
			continue;
		const uint32_t d = dest[i];
		const uint32_t da = d >> 24;

		// Over a transparent destination the mode has no effect: B is the source colour.
		uint32_t blend = s & 0x00FFFFFF;
		if (da != 0) {
			uint32_t modeColor;
			if constexpr (kWholeColor) {
				modeColor = Mode::F(s & 0x00FFFFFF, d & 0x00FFFFFF);
			} else {
				modeColor = (Mode::F((s >> 16) & 0xFF, (d >> 16) & 0xFF) << 16)
				    | (Mode::F((s >> 8) & 0xFF, (d >> 8) & 0xFF) << 8)
				    | Mode::F(s & 0xFF, d & 0xFF);
			}
			if (da == 255) {
				blend = modeColor;
			} else {
				const uint8_t* md = m + da * 256;
				const uint8_t* mdi = m + (255 - da) * 256;
				blend = 0;
				for (int shift = 0; shift <= 16; shift += 8) {
					const uint32_t c = md[(modeColor >> shift) & 0xFF] + mdi[(s >> shift) & 0xFF];
					blend |= c << shift;
				}
			}
		}

		uint32_t color = blend;
		if (sa != 255) {
			const uint8_t* ms = m + sa * 256;
			const uint8_t* msi = m + (255 - sa) * 256;
			color = 0;
			for (int shift = 0; shift <= 16; shift += 8) {
				const uint32_t c = ms[(blend >> shift) & 0xFF] + msi[(d >> shift) & 0xFF];
				color |= c << shift;
			}
		}

		uint32_t alpha = da;
		if (accumulateAlpha)
			alpha = sa == 255 ? 255 : std::min<uint32_t>(255, da + m[sa * 256 + (255 - da)]);
		dest[i] = (alpha << 24) | color;
	}
}

} // namespace

void BlendModeRow(
    int32_t mode, uint32_t* dest, const uint32_t* source, int32_t count, bool accumulateAlpha)
{
	switch (mode) {
	case BM_MULTIPLY:
		return ModeRow<Multiply, false>(dest, source, count, accumulateAlpha);
	case BM_SCREEN:
		return ModeRow<Screen, false>(dest, source, count, accumulateAlpha);
	case BM_OVERLAY:
		return ModeRow<Overlay, false>(dest, source, count, accumulateAlpha);
	case BM_ADD:
		return ModeRow<Add, false>(dest, source, count, accumulateAlpha);
	case BM_DIFFERENCE:
		return ModeRow<Difference, false>(dest, source, count, accumulateAlpha);
	case BM_HUE:
		return ModeRow<Hue, true>(dest, source, count, accumulateAlpha);
	case BM_SATURATION:
		return ModeRow<Saturation, true>(dest, source, count, accumulateAlpha);
	case BM_COLOR:
		return ModeRow<Color, true>(dest, source, count, accumulateAlpha);
	case BM_LUMINOSITY:
		return ModeRow<Luminosity, true>(dest, source, count, accumulateAlpha);
	case BM_SOFT_LIGHT:
		return ModeRow<SoftLight, false>(dest, source, count, accumulateAlpha);
	case BM_COLOR_DODGE:
		return ModeRow<ColorDodge, false>(dest, source, count, accumulateAlpha);
	default:
		return CompositeRow(dest, source, count, accumulateAlpha);
	}
}
