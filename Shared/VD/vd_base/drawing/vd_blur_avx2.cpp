// The span kernels eight pixels at a time with AVX2: the SSE2 kernels' arithmetic on twice the
// width (see vd_blur_sse2.cpp). Widening and packing work within each 128-bit half, so the
// pixels come back in their order. Compiled for AVX2 (without fused multiply-add, which would
// round differently from the plain kernel) per function and run only when the processor has it.

#include "vd_base/drawing/vd_blur_p.h"

#if defined(VD_HAVE_BLUR_AVX2)

#include <immintrin.h>

#define VD_AVX2 __attribute__((target("avx2")))

namespace {

VD_AVX2 inline __m256i ToChannels(__m256 sum)
{
	return _mm256_cvttps_epi32(
	    _mm256_add_ps(_mm256_min_ps(sum, _mm256_set1_ps(255.0f)), _mm256_set1_ps(0.5f)));
}

VD_AVX2 inline __m256i DivideExact(__m256 sum, __m256 divisor, __m256 inverse)
{
	const __m256 one = _mm256_set1_ps(1.0f);
	__m256 q = _mm256_cvtepi32_ps(_mm256_cvttps_epi32(_mm256_mul_ps(sum, inverse)));
	q = _mm256_sub_ps(
	    q, _mm256_and_ps(_mm256_cmp_ps(_mm256_mul_ps(q, divisor), sum, _CMP_GT_OQ), one));
	q = _mm256_add_ps(q,
	    _mm256_and_ps(
	        _mm256_cmp_ps(_mm256_mul_ps(_mm256_add_ps(q, one), divisor), sum, _CMP_LE_OQ), one));
	return _mm256_cvttps_epi32(_mm256_min_ps(q, _mm256_set1_ps(255.0f)));
}

} // namespace

bool BlurHasAVX2()
{
	return __builtin_cpu_supports("avx2");
}

VD_AVX2 void BlurSpanFloatAVX2(
    uint32_t* out, const uint32_t* const* taps, const float* weights, int32_t n, int32_t count)
{
	const __m256i zero = _mm256_setzero_si256();
	int32_t x = 0;
	for (; x + 8 <= count; x += 8) {
		__m256 s0 = _mm256_setzero_ps(), s1 = _mm256_setzero_ps();
		__m256 s2 = _mm256_setzero_ps(), s3 = _mm256_setzero_ps();
		for (int32_t k = 0; k < n; k++) {
			const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(taps[k] + x));
			const __m256 w = _mm256_set1_ps(weights[k]);
			const __m256i low = _mm256_unpacklo_epi8(p, zero);
			const __m256i high = _mm256_unpackhi_epi8(p, zero);
			s0 = _mm256_add_ps(
			    s0, _mm256_mul_ps(w, _mm256_cvtepi32_ps(_mm256_unpacklo_epi16(low, zero))));
			s1 = _mm256_add_ps(
			    s1, _mm256_mul_ps(w, _mm256_cvtepi32_ps(_mm256_unpackhi_epi16(low, zero))));
			s2 = _mm256_add_ps(
			    s2, _mm256_mul_ps(w, _mm256_cvtepi32_ps(_mm256_unpacklo_epi16(high, zero))));
			s3 = _mm256_add_ps(
			    s3, _mm256_mul_ps(w, _mm256_cvtepi32_ps(_mm256_unpackhi_epi16(high, zero))));
		}
		const __m256i packed
		    = _mm256_packus_epi16(_mm256_packs_epi32(ToChannels(s0), ToChannels(s1)),
		        _mm256_packs_epi32(ToChannels(s2), ToChannels(s3)));
		_mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), packed);
	}
	BlurSpanFloatRange(out, taps, weights, n, x, count);
}

VD_AVX2 void BlurSpanIntAVX2(uint32_t* out, const uint32_t* const* taps, const int32_t* weights,
    int32_t n, const VD_BlurDivider& divider, int32_t count, bool alphaOnly)
{
	const __m256 divisor = _mm256_set1_ps(float(divider.fDivisor));
	const __m256 inverse = _mm256_set1_ps(1.0f / float(divider.fDivisor));
	const __m256i zero = _mm256_setzero_si256();
	int32_t x = 0;
	if (alphaOnly) {
		const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
		for (; x + 16 <= count; x += 16) {
			__m256 s0 = _mm256_setzero_ps(), s1 = _mm256_setzero_ps();
			for (int32_t k = 0; k < n; k++) {
				const __m256 w = _mm256_set1_ps(float(weights[k]));
				const __m256i* p = reinterpret_cast<const __m256i*>(taps[k] + x);
				s0 = _mm256_add_ps(s0,
				    _mm256_mul_ps(
				        w, _mm256_cvtepi32_ps(_mm256_srli_epi32(_mm256_loadu_si256(p), 24))));
				s1 = _mm256_add_ps(s1,
				    _mm256_mul_ps(
				        w, _mm256_cvtepi32_ps(_mm256_srli_epi32(_mm256_loadu_si256(p + 1), 24))));
			}
			__m256i* o = reinterpret_cast<__m256i*>(out + x);
			_mm256_storeu_si256(o,
			    _mm256_or_si256(_mm256_and_si256(_mm256_loadu_si256(o), colour),
			        _mm256_slli_epi32(DivideExact(s0, divisor, inverse), 24)));
			_mm256_storeu_si256(o + 1,
			    _mm256_or_si256(_mm256_and_si256(_mm256_loadu_si256(o + 1), colour),
			        _mm256_slli_epi32(DivideExact(s1, divisor, inverse), 24)));
		}
	} else {
		for (; x + 8 <= count; x += 8) {
			__m256 s0 = _mm256_setzero_ps(), s1 = _mm256_setzero_ps();
			__m256 s2 = _mm256_setzero_ps(), s3 = _mm256_setzero_ps();
			for (int32_t k = 0; k < n; k++) {
				const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(taps[k] + x));
				const __m256 w = _mm256_set1_ps(float(weights[k]));
				const __m256i low = _mm256_unpacklo_epi8(p, zero);
				const __m256i high = _mm256_unpackhi_epi8(p, zero);
				s0 = _mm256_add_ps(
				    s0, _mm256_mul_ps(w, _mm256_cvtepi32_ps(_mm256_unpacklo_epi16(low, zero))));
				s1 = _mm256_add_ps(
				    s1, _mm256_mul_ps(w, _mm256_cvtepi32_ps(_mm256_unpackhi_epi16(low, zero))));
				s2 = _mm256_add_ps(
				    s2, _mm256_mul_ps(w, _mm256_cvtepi32_ps(_mm256_unpacklo_epi16(high, zero))));
				s3 = _mm256_add_ps(
				    s3, _mm256_mul_ps(w, _mm256_cvtepi32_ps(_mm256_unpackhi_epi16(high, zero))));
			}
			const __m256i packed
			    = _mm256_packus_epi16(_mm256_packs_epi32(DivideExact(s0, divisor, inverse),
			                              DivideExact(s1, divisor, inverse)),
			        _mm256_packs_epi32(
			            DivideExact(s2, divisor, inverse), DivideExact(s3, divisor, inverse)));
			_mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), packed);
		}
	}
	BlurSpanIntRange(out, taps, weights, n, divider, x, count, alphaOnly);
}

#endif
