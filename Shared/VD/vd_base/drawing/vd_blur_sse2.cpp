// The span kernels four pixels at a time with SSE2. Each pixel's four channels are one vector of
// four floats; a block of four pixels keeps four sums in registers while it walks the taps, so
// every input byte is loaded, widened and converted once per tap. Float products and sums are
// separate single-precision operations in tap order, exactly as in the plain kernel.
//
// The integer kernels use the same arithmetic with whole-number weights: while every sum stays
// below 2^24 it is an exact integer in single precision, whatever the order. The quotient comes
// from the reciprocal, truncated, and is then corrected by one either way by comparing the exact
// products q d and (q + 1) d with the sum. The alpha-only kernel packs four pixels' alphas into
// one vector.

#include "vd_base/drawing/vd_blur_p.h"

#if defined(VD_HAVE_BLUR_SSE2)

#include <emmintrin.h>

namespace {

inline __m128i ToChannels(__m128 sum)
{
	return _mm_cvttps_epi32(_mm_add_ps(_mm_min_ps(sum, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
}

// The exact quotient sum / divisor (below 256 after the cap) of sums that are whole numbers below
// 2^24.
inline __m128i DivideExact(__m128 sum, __m128 divisor, __m128 inverse)
{
	const __m128 one = _mm_set1_ps(1.0f);
	__m128 q = _mm_cvtepi32_ps(_mm_cvttps_epi32(_mm_mul_ps(sum, inverse)));
	q = _mm_sub_ps(q, _mm_and_ps(_mm_cmpgt_ps(_mm_mul_ps(q, divisor), sum), one));
	q = _mm_add_ps(q, _mm_and_ps(_mm_cmple_ps(_mm_mul_ps(_mm_add_ps(q, one), divisor), sum), one));
	return _mm_cvttps_epi32(_mm_min_ps(q, _mm_set1_ps(255.0f)));
}

} // namespace

void BlurSpanIntSSE2(uint32_t* out, const uint32_t* const* taps, const int32_t* weights, int32_t n,
    const VD_BlurDivider& divider, int32_t count, bool alphaOnly)
{
	const __m128 divisor = _mm_set1_ps(float(divider.fDivisor));
	const __m128 inverse = _mm_set1_ps(1.0f / float(divider.fDivisor));
	const __m128i zero = _mm_setzero_si128();
	int32_t x = 0;
	if (alphaOnly) {
		const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
		for (; x + 8 <= count; x += 8) {
			__m128 s0 = _mm_setzero_ps(), s1 = _mm_setzero_ps();
			for (int32_t k = 0; k < n; k++) {
				const __m128 w = _mm_set1_ps(float(weights[k]));
				const __m128i* p = reinterpret_cast<const __m128i*>(taps[k] + x);
				s0 = _mm_add_ps(
				    s0, _mm_mul_ps(w, _mm_cvtepi32_ps(_mm_srli_epi32(_mm_loadu_si128(p), 24))));
				s1 = _mm_add_ps(
				    s1, _mm_mul_ps(w, _mm_cvtepi32_ps(_mm_srli_epi32(_mm_loadu_si128(p + 1), 24))));
			}
			__m128i* o = reinterpret_cast<__m128i*>(out + x);
			_mm_storeu_si128(o,
			    _mm_or_si128(_mm_and_si128(_mm_loadu_si128(o), colour),
			        _mm_slli_epi32(DivideExact(s0, divisor, inverse), 24)));
			_mm_storeu_si128(o + 1,
			    _mm_or_si128(_mm_and_si128(_mm_loadu_si128(o + 1), colour),
			        _mm_slli_epi32(DivideExact(s1, divisor, inverse), 24)));
		}
	} else {
		for (; x + 4 <= count; x += 4) {
			__m128 s0 = _mm_setzero_ps(), s1 = _mm_setzero_ps();
			__m128 s2 = _mm_setzero_ps(), s3 = _mm_setzero_ps();
			for (int32_t k = 0; k < n; k++) {
				const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(taps[k] + x));
				const __m128 w = _mm_set1_ps(float(weights[k]));
				const __m128i low = _mm_unpacklo_epi8(p, zero);
				const __m128i high = _mm_unpackhi_epi8(p, zero);
				s0 = _mm_add_ps(s0, _mm_mul_ps(w, _mm_cvtepi32_ps(_mm_unpacklo_epi16(low, zero))));
				s1 = _mm_add_ps(s1, _mm_mul_ps(w, _mm_cvtepi32_ps(_mm_unpackhi_epi16(low, zero))));
				s2 = _mm_add_ps(s2, _mm_mul_ps(w, _mm_cvtepi32_ps(_mm_unpacklo_epi16(high, zero))));
				s3 = _mm_add_ps(s3, _mm_mul_ps(w, _mm_cvtepi32_ps(_mm_unpackhi_epi16(high, zero))));
			}
			const __m128i packed
			    = _mm_packus_epi16(_mm_packs_epi32(DivideExact(s0, divisor, inverse),
			                           DivideExact(s1, divisor, inverse)),
			        _mm_packs_epi32(
			            DivideExact(s2, divisor, inverse), DivideExact(s3, divisor, inverse)));
			_mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), packed);
		}
	}
	BlurSpanIntRange(out, taps, weights, n, divider, x, count, alphaOnly);
}

void BlurSpanFloatSSE2(
    uint32_t* out, const uint32_t* const* taps, const float* weights, int32_t n, int32_t count)
{
	const __m128i zero = _mm_setzero_si128();
	int32_t x = 0;
	for (; x + 4 <= count; x += 4) {
		__m128 s0 = _mm_setzero_ps(), s1 = _mm_setzero_ps();
		__m128 s2 = _mm_setzero_ps(), s3 = _mm_setzero_ps();
		for (int32_t k = 0; k < n; k++) {
			const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(taps[k] + x));
			const __m128 w = _mm_set1_ps(weights[k]);
			const __m128i low = _mm_unpacklo_epi8(p, zero);
			const __m128i high = _mm_unpackhi_epi8(p, zero);
			s0 = _mm_add_ps(s0, _mm_mul_ps(w, _mm_cvtepi32_ps(_mm_unpacklo_epi16(low, zero))));
			s1 = _mm_add_ps(s1, _mm_mul_ps(w, _mm_cvtepi32_ps(_mm_unpackhi_epi16(low, zero))));
			s2 = _mm_add_ps(s2, _mm_mul_ps(w, _mm_cvtepi32_ps(_mm_unpacklo_epi16(high, zero))));
			s3 = _mm_add_ps(s3, _mm_mul_ps(w, _mm_cvtepi32_ps(_mm_unpackhi_epi16(high, zero))));
		}
		const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(ToChannels(s0), ToChannels(s1)),
		    _mm_packs_epi32(ToChannels(s2), ToChannels(s3)));
		_mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), packed);
	}
	BlurSpanFloatRange(out, taps, weights, n, x, count);
}

#endif
