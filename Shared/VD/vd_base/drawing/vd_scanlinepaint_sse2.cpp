// Solid spans four pixels at a time with SSE2. Bytes are widened to 16-bit lanes, two pixels per
// register, all lanes weighted by the same k (up to 65025). floor(k * d / 65536) for the signed
// difference d comes from the signed high product: k is read as the signed value k - 65536 when
// it exceeds 32767, and d is added back for those lanes, which keeps the floor exact.

#include "vd_base/drawing/vd_scanlinepaint_p.h"

#if defined(VD_HAVE_SOLID_SPAN_SSE2)

#include <emmintrin.h>

namespace {

// Two pixels (16-bit lanes) moved toward the colour by the weight of their lanes.
inline __m128i BlendTwo(__m128i old, __m128i color, __m128i weight, __m128i wide)
{
	const __m128i d = _mm_sub_epi16(color, old);
	const __m128i step = _mm_add_epi16(_mm_mulhi_epi16(weight, d), _mm_and_si128(d, wide));
	return _mm_add_epi16(old, step);
}

} // namespace

void BlendSolidSpan32SSE2(uint32_t* pixels, int32_t count, uint32_t color, int32_t k)
{
	if (k == 65025) {
		BlendSolidSpan32Reference(pixels, count, color, k);
		return;
	}
	const __m128i zero = _mm_setzero_si128();
	const __m128i color16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int32_t>(color)), zero);
	const __m128i weight = _mm_set1_epi16(static_cast<int16_t>(k));
	const __m128i wide = _mm_srai_epi16(weight, 15);
	int32_t i = 0;
	for (; i + 4 <= count; i += 4) {
		const __m128i source = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i));
		const __m128i low = BlendTwo(_mm_unpacklo_epi8(source, zero), color16, weight, wide);
		const __m128i high = BlendTwo(_mm_unpackhi_epi8(source, zero), color16, weight, wide);
		_mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i), _mm_packus_epi16(low, high));
	}
	if (i < count)
		BlendSolidSpan32Reference(pixels + i, count - i, color, k);
}

#endif
