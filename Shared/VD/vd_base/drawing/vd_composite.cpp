// Reference row kernels of source-over compositing from straight colour, and the choice of the
// fastest variant of CompositeRow. Every weighting is one load from the multiply table: the row
// of the source alpha and the row of its complement are located once per pixel and serve all
// three channels. Transparent source pixels cost one comparison and opaque ones copy their colour.

#include "vd_base/drawing/vd_composite_p.h"

#include <algorithm>

#include "vd_base/drawing/vd_blendtables.h"

namespace {

using CompositeRowFunc = void (*)(uint32_t*, const uint32_t*, int32_t, bool);

CompositeRowFunc ChooseCompositeRow()
{
#if defined(VD_HAVE_COMPOSITE_AVX2)
	if (CompositeRowHasAVX2())
		return CompositeRowAVX2;
#endif
#if defined(VD_HAVE_COMPOSITE_SSE2)
	return CompositeRowSSE2;
#else
	return CompositeRowReference;
#endif
}

// The three colour channels of source over with a translucent source alpha.
inline uint32_t BlendColor(uint32_t s, uint32_t d, const uint8_t* ms, const uint8_t* md)
{
	return (uint32_t(ms[(s >> 16) & 0xFF] + md[(d >> 16) & 0xFF]) << 16)
	    | (uint32_t(ms[(s >> 8) & 0xFF] + md[(d >> 8) & 0xFF]) << 8)
	    | uint32_t(ms[s & 0xFF] + md[d & 0xFF]);
}

} // namespace

void CompositeRow(uint32_t* dest, const uint32_t* source, int32_t count, bool accumulateAlpha)
{
	static const CompositeRowFunc sRow = ChooseCompositeRow();
	sRow(dest, source, count, accumulateAlpha);
}

void CompositeRowReference(
    uint32_t* dest, const uint32_t* source, int32_t count, bool accumulateAlpha)
{
	const uint8_t* m = gMultiplyTable.data();
	for (int32_t i = 0; i < count; i++) {
		const uint32_t s = source[i];
		const uint32_t sa = s >> 24;
		if (sa == 0)
			continue;
		const uint32_t d = dest[i];
		if (sa == 255) {
			dest[i] = (s & 0x00FFFFFF) | (accumulateAlpha ? 0xFF000000 : (d & 0xFF000000));
			continue;
		}
		const uint8_t* ms = m + sa * 256;
		const uint8_t* md = m + (255 - sa) * 256;
		uint32_t da = d >> 24;
		if (accumulateAlpha)
			da += ms[255 - da];
		dest[i] = (da << 24) | BlendColor(s, d, ms, md);
	}
}

void CompositeCoverageRowScalar(
    uint32_t* dest, const uint32_t* coverage, int32_t count, uint32_t rgb, bool accumulateAlpha)
{
	const uint32_t colour = rgb & 0x00FFFFFF;
	const auto one = [&](int32_t i) {
		const uint32_t sa = (coverage[i] >> 16) & 0xFF;
		if (sa != 0)
			dest[i] = CompositeCoveragePixel(dest[i], sa, rgb, accumulateAlpha);
	};
	// Coverage is mostly runs of nothing and of everything: blocks of four that are all one or
	// the other take one test.
	constexpr uint32_t kRed = 0x00FF0000;
	int32_t i = 0;
	for (; i + 4 <= count; i += 4) {
		const uint32_t c0 = coverage[i] & kRed, c1 = coverage[i + 1] & kRed;
		const uint32_t c2 = coverage[i + 2] & kRed, c3 = coverage[i + 3] & kRed;
		if ((c0 | c1 | c2 | c3) == 0)
			continue;
		if (accumulateAlpha && (c0 & c1 & c2 & c3) == kRed) {
			dest[i] = dest[i + 1] = dest[i + 2] = dest[i + 3] = colour | 0xFF000000;
			continue;
		}
		one(i);
		one(i + 1);
		one(i + 2);
		one(i + 3);
	}
	for (; i < count; i++)
		one(i);
}

void CompositeCoverageRow(
    uint32_t* dest, const uint32_t* coverage, int32_t count, uint32_t rgb, bool accumulateAlpha)
{
	using CoverageRowFunc = void (*)(uint32_t*, const uint32_t*, int32_t, uint32_t, bool);
#if defined(VD_HAVE_COMPOSITE_AVX2)
	static const CoverageRowFunc sRow
	    = CompositeRowHasAVX2() ? CompositeCoverageRowAVX2 : CompositeCoverageRowScalar;
#else
	static const CoverageRowFunc sRow = CompositeCoverageRowScalar;
#endif
	sRow(dest, coverage, count, rgb, accumulateAlpha);
}

void CompositeCoverageRowReference(
    uint32_t* dest, const uint32_t* coverage, int32_t count, uint32_t rgb, bool accumulateAlpha)
{
	for (int32_t i = 0; i < count; i++) {
		const uint32_t coloured = ((coverage[i] << 8) & 0xFF000000u) | (rgb & 0x00FFFFFF);
		CompositeRowReference(dest + i, &coloured, 1, accumulateAlpha);
	}
}

void CompositeAtopRow(uint32_t* dest, const uint32_t* source, int32_t count)
{
	const uint8_t* m = gMultiplyTable.data();
	for (int32_t i = 0; i < count; i++) {
		const uint32_t s = source[i];
		const uint32_t sa = s >> 24;
		const uint32_t d = dest[i];
		if (sa == 0 || (d >> 24) == 0)
			continue;
		if (sa == 255) {
			dest[i] = (s & 0x00FFFFFF) | (d & 0xFF000000);
			continue;
		}
		dest[i] = (d & 0xFF000000) | BlendColor(s, d, m + sa * 256, m + (255 - sa) * 256);
	}
}

void CompositeBehindRow(uint32_t* dest, const uint32_t* source, int32_t count)
{
	const uint8_t* m = gMultiplyTable.data();
	for (int32_t i = 0; i < count; i++) {
		const uint32_t s = source[i];
		const uint32_t sa = s >> 24;
		const uint32_t d = dest[i];
		const uint32_t da = d >> 24;
		if (sa == 0 || da == 255)
			continue;
		if (da == 0) {
			dest[i] = s;
			continue;
		}
		const uint8_t* md = m + da * 256;
		const uint8_t* ms = m + (255 - da) * 256;
		const auto channel = [&](int shift) {
			const uint32_t c = md[(d >> shift) & 0xFF] + ms[(s >> shift) & 0xFF];
			return std::min<uint32_t>(255, c) << shift;
		};
		const uint32_t a = std::min<uint32_t>(255, da + ms[sa]);
		dest[i] = (a << 24) | channel(16) | channel(8) | channel(0);
	}
}

void CopyLowerAlphaRow(uint32_t* dest, const uint32_t* source, int32_t count)
{
	for (int32_t i = 0; i < count; i++) {
		const uint32_t s = source[i];
		const uint32_t a = std::min(s >> 24, dest[i] >> 24);
		dest[i] = (a << 24) | (s & 0x00FFFFFF);
	}
}

void BlendOntoRow(uint32_t* dest, const uint32_t* source, int32_t count, int32_t alphaOffset)
{
	const uint8_t* m = gMultiplyTable.data();
	for (int32_t i = 0; i < count; i++) {
		const uint32_t s = source[i];
		const int32_t o = static_cast<int32_t>(s >> 24) + alphaOffset;
		if (o <= 0)
			continue;
		const uint32_t d = dest[i];
		if (o >= 255) {
			dest[i] = (s & 0x00FFFFFF) | (d & 0xFF000000);
			continue;
		}
		dest[i] = (d & 0xFF000000) | BlendColor(s, d, m + o * 256, m + (255 - o) * 256);
	}
}
