// Coverage spans four pixels at a time with SSE2. Bytes are widened to 16-bit lanes, two pixels
// per register, and each pixel's weight k (coverage times alpha, up to 65025) is spread over its
// four lanes. floor(k * d / 65536) for the signed difference d comes from the signed high
// product: k is read as the signed value k - 65536 when it exceeds 32767, and d is added back
// for those lanes, which keeps the floor exact. Lanes of full weight take the colour instead.

#include "vd_base/drawing/vd_scanlinepaint_p.h"

#if defined(VD_HAVE_COVERAGE_SPAN_SSE2)

#include <cstring>

#include <emmintrin.h>

namespace {

// Two pixels (16-bit lanes) moved toward the colour by the weights of their lanes.
inline __m128i BlendTwo(__m128i old, __m128i color, __m128i weight)
{
	const __m128i d = _mm_sub_epi16(color, old);
	const __m128i wide = _mm_srai_epi16(weight, 15);
	__m128i step = _mm_add_epi16(_mm_mulhi_epi16(weight, d), _mm_and_si128(d, wide));
	__m128i result = _mm_add_epi16(old, step);
	const __m128i full = _mm_cmpeq_epi16(weight, _mm_set1_epi16(static_cast<int16_t>(65025)));
	return _mm_or_si128(_mm_and_si128(full, color), _mm_andnot_si128(full, result));
}

} // namespace

void BlendCoverageSpan32SSE2(
    uint32_t* pixels, const uint8_t* covers, int32_t count, uint32_t color, uint32_t alpha)
{
	const __m128i zero = _mm_setzero_si128();
	const __m128i color16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int32_t>(color)), zero);
	const __m128i alpha16 = _mm_set1_epi16(static_cast<int16_t>(alpha));
	int32_t i = 0;
	for (; i + 4 <= count; i += 4) {
		int32_t coverBytes;
		std::memcpy(&coverBytes, covers + i, 4);
		if (coverBytes == 0)
			continue;
		// k0..k3 in the low four lanes; exact, as 255 * 255 fits in 16 bits.
		const __m128i k
		    = _mm_mullo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(coverBytes), zero), alpha16);
		const __m128i kPairs = _mm_unpacklo_epi16(k, k);
		const __m128i weightLow = _mm_unpacklo_epi32(kPairs, kPairs);
		const __m128i weightHigh = _mm_unpackhi_epi32(kPairs, kPairs);
		const __m128i source = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i));
		const __m128i low = BlendTwo(_mm_unpacklo_epi8(source, zero), color16, weightLow);
		const __m128i high = BlendTwo(_mm_unpackhi_epi8(source, zero), color16, weightHigh);
		_mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i), _mm_packus_epi16(low, high));
	}
	if (i < count)
		BlendCoverageSpan32Reference(pixels + i, covers + i, count - i, color, alpha);
}

#endif
