// Painting of the coverage rasteriser's spans. Between two edge cells of a row every pixel has
// the same weight, so a span needs no coverage bytes: at full weight (an opaque colour inside a
// shape, most pixels of a fill) it is one store per pixel, otherwise each byte moves toward the
// colour with one multiply and no division (the weight is out of 65536). The blend has an SSE2
// variant chosen once; this file holds the reference it must match.

#include "vd_base/drawing/vd_scanlinepaint_p.h"

#include <algorithm>

namespace {

using SpanFunc = void (*)(uint32_t*, int32_t, uint32_t, int32_t);

SpanFunc ChooseSpanFunc()
{
#if defined(VD_HAVE_SOLID_SPAN_SSE2)
	return BlendSolidSpan32SSE2;
#else
	return BlendSolidSpan32Reference;
#endif
}

} // namespace

void BlendSolidSpan32(uint32_t* pixels, int32_t count, uint32_t color, int32_t k)
{
	if (k == 65025) {
		std::fill_n(pixels, count, color);
		return;
	}
	static const SpanFunc sSpan = ChooseSpanFunc();
	sSpan(pixels, count, color, k);
}

void BlendSolidSpan32Reference(uint32_t* pixels, int32_t count, uint32_t color, int32_t k)
{
	for (int32_t i = 0; i < count; i++)
		pixels[i] = BlendCoveragePixel32(pixels[i], color, k);
}
