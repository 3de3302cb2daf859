// Source over from straight colour, four pixels at a time with SSE2. Two pixels at a time are
// widened to 16-bit lanes; each product a * b of two bytes is divided by 255 with rounding as
// (t + (t >> 8)) >> 8 with t = a * b + 128, taken as the high half of t * 257 in one multiply.
// That is exact for every pair of bytes, so the results equal the multiply table's. The alpha lane
// reuses the same two products: it multiplies 255 - da by the source alpha (or 0 when the alpha
// stays) and da by 255. Blocks of four transparent or four opaque source pixels skip the
// arithmetic.

#include "vd_base/drawing/vd_composite_p.h"

#if defined(VD_HAVE_COMPOSITE_SSE2)

#include <emmintrin.h>

namespace {

inline __m128i Div255Round(__m128i v)
{
	return _mm_mulhi_epu16(_mm_add_epi16(v, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

// Two pixels in 16-bit lanes: x (colour, alpha lane prepared) weighted by the source alpha plus
// the destination weighted by its complement (255 in the alpha lane).
inline __m128i BlendTwo(__m128i x, __m128i d, __m128i s, __m128i colorLanes)
{
	const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
	const __m128i inverse = _mm_sub_epi16(_mm_set1_epi16(255), _mm_and_si128(alpha, colorLanes));
	return _mm_add_epi16(
	    Div255Round(_mm_mullo_epi16(x, alpha)), Div255Round(_mm_mullo_epi16(d, inverse)));
}

} // namespace

void CompositeRowSSE2(uint32_t* dest, const uint32_t* source, int32_t count, bool accumulateAlpha)
{
	const __m128i zero = _mm_setzero_si128();
	const __m128i alphaMask = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
	const __m128i colorLanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
	int32_t i = 0;
	for (; i + 4 <= count; i += 4) {
		const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
		const __m128i sourceAlpha = _mm_and_si128(s, alphaMask);
		if (_mm_movemask_epi8(_mm_cmpeq_epi32(sourceAlpha, zero)) == 0xFFFF)
			continue;
		__m128i* out = reinterpret_cast<__m128i*>(dest + i);
		const __m128i d = _mm_loadu_si128(out);
		if (_mm_movemask_epi8(_mm_cmpeq_epi32(sourceAlpha, alphaMask)) == 0xFFFF) {
			const __m128i kept = accumulateAlpha ? alphaMask : _mm_and_si128(d, alphaMask);
			_mm_storeu_si128(out, _mm_or_si128(_mm_andnot_si128(alphaMask, s), kept));
			continue;
		}
		__m128i x = _mm_andnot_si128(alphaMask, s);
		if (accumulateAlpha)
			x = _mm_or_si128(x, _mm_andnot_si128(d, alphaMask));
		const __m128i low = BlendTwo(_mm_unpacklo_epi8(x, zero), _mm_unpacklo_epi8(d, zero),
		    _mm_unpacklo_epi8(s, zero), colorLanes);
		const __m128i high = BlendTwo(_mm_unpackhi_epi8(x, zero), _mm_unpackhi_epi8(d, zero),
		    _mm_unpackhi_epi8(s, zero), colorLanes);
		_mm_storeu_si128(out, _mm_packus_epi16(low, high));
	}
	CompositeRowReference(dest + i, source + i, count - i, accumulateAlpha);
}

#endif
