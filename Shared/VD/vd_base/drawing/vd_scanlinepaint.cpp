// Painting of coverage scanlines. Each span is clipped to the row once; its pixels are then
// weighted by coverage times the colour's alpha with one multiply per byte and no division
// (the weight is out of 65536), and pixels of full weight take the colour with one store. The
// span kernel has an SSE2 variant chosen once; this file holds the reference it must match.

#include "vd_base/drawing/vd_scanlinepaint_p.h"

#include "vd_base/drawing/vd_rowtable.h"
#include "vd_base/drawing/vd_scanlinerasterizer.h"
#include "vd_base/foundation/rgb_color.h"

namespace {

using SpanFunc = void (*)(uint32_t*, const uint8_t*, int32_t, uint32_t, uint32_t);

SpanFunc ChooseSpanFunc()
{
#if defined(VD_HAVE_COVERAGE_SPAN_SSE2)
	return BlendCoverageSpan32SSE2;
#else
	return BlendCoverageSpan32Reference;
#endif
}

inline uint32_t BlendByte(uint32_t old, uint32_t target, int32_t k)
{
	const int32_t value = (static_cast<int32_t>(old) * 65536
	                          + k * (static_cast<int32_t>(target) - static_cast<int32_t>(old)))
	    >> 16;
	return static_cast<uint32_t>(value);
}

} // namespace

void BlendCoverageSpan32(
    uint32_t* pixels, const uint8_t* covers, int32_t count, uint32_t color, uint32_t alpha)
{
	static const SpanFunc sSpan = ChooseSpanFunc();
	sSpan(pixels, covers, count, color, alpha);
}

void BlendCoverageSpan32Reference(
    uint32_t* pixels, const uint8_t* covers, int32_t count, uint32_t color, uint32_t alpha)
{
	for (int32_t i = 0; i < count; i++) {
		const int32_t k = static_cast<int32_t>(covers[i] * alpha);
		if (k == 65025) {
			pixels[i] = color;
			continue;
		}
		const uint32_t p = pixels[i];
		pixels[i] = BlendByte(p & 0xFF, color & 0xFF, k)
		    | BlendByte((p >> 8) & 0xFF, (color >> 8) & 0xFF, k) << 8
		    | BlendByte((p >> 16) & 0xFF, (color >> 16) & 0xFF, k) << 16
		    | BlendByte(p >> 24, color >> 24, k) << 24;
	}
}

void PaintScanline32(const VD_RowTable& table, const VD_Scanline& scanline, rgb_color color)
{
	const int32_t row = scanline.lastY + scanline.offsetY;
	if (row < 0 || row >= static_cast<int32_t>(table.Height()))
		return;
	const int32_t width = static_cast<int32_t>(table.Width());
	auto* pixels = reinterpret_cast<uint32_t*>(table.Row(static_cast<uint32_t>(row)));
	if (pixels == nullptr)
		return;
	const uint32_t packed = uint32_t(color.a) << 24 | uint32_t(color.r) << 16
	    | uint32_t(color.g) << 8 | uint32_t(color.b);
	for (uint32_t i = 1; i <= scanline.spanCount; i++) {
		const uint8_t* covers = scanline.starts[i];
		int32_t column = static_cast<int32_t>(covers - scanline.covers.get()) + scanline.firstX
		    + scanline.offsetX;
		int32_t length = scanline.lengths[i];
		if (column < 0) {
			length += column;
			covers -= column;
			column = 0;
			if (length <= 0)
				continue;
		}
		if (column + length >= width) {
			length = width - column;
			if (length <= 0)
				continue;
		}
		BlendCoverageSpan32(pixels + column, covers, length, packed, color.a);
	}
}
