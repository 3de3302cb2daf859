// Source over from straight colour, eight pixels at a time with AVX2: the SSE2 kernel's
// arithmetic on twice the width (see vd_composite_sse2.cpp). Compiled for AVX2 per function and
// run only when the processor reports it.

#include "vd_base/drawing/vd_composite_p.h"

#if defined(VD_HAVE_COMPOSITE_AVX2)

#include <immintrin.h>

#define VD_AVX2 __attribute__((target("avx2")))

namespace {

VD_AVX2 inline __m256i Div255Round(__m256i v)
{
	return _mm256_mulhi_epu16(_mm256_add_epi16(v, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

VD_AVX2 inline __m256i BlendTwo(__m256i x, __m256i d, __m256i s, __m256i colorLanes)
{
	const __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xFF), 0xFF);
	const __m256i inverse
	    = _mm256_sub_epi16(_mm256_set1_epi16(255), _mm256_and_si256(alpha, colorLanes));
	return _mm256_add_epi16(
	    Div255Round(_mm256_mullo_epi16(x, alpha)), Div255Round(_mm256_mullo_epi16(d, inverse)));
}

} // namespace

bool CompositeRowHasAVX2()
{
	// Also right when asked before the run time's own constructors have run.
	__builtin_cpu_init();
	return __builtin_cpu_supports("avx2");
}

// Eight pixels of straight-colour source s over dest.
VD_AVX2 inline void CompositeEight(__m256i s, uint32_t* dest, bool accumulateAlpha)
{
	const __m256i zero = _mm256_setzero_si256();
	const __m256i alphaMask = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
	const __m256i colorLanes
	    = _mm256_set_epi16(0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1);
	const __m256i sourceAlpha = _mm256_and_si256(s, alphaMask);
	if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(sourceAlpha, zero)) == -1)
		return;
	__m256i* out = reinterpret_cast<__m256i*>(dest);
	const __m256i d = _mm256_loadu_si256(out);
	if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(sourceAlpha, alphaMask)) == -1) {
		const __m256i kept = accumulateAlpha ? alphaMask : _mm256_and_si256(d, alphaMask);
		_mm256_storeu_si256(out, _mm256_or_si256(_mm256_andnot_si256(alphaMask, s), kept));
		return;
	}
	__m256i x = _mm256_andnot_si256(alphaMask, s);
	if (accumulateAlpha)
		x = _mm256_or_si256(x, _mm256_andnot_si256(d, alphaMask));
	// Unpacking and packing both work within 128-bit halves, so the pixel order survives.
	const __m256i low = BlendTwo(_mm256_unpacklo_epi8(x, zero), _mm256_unpacklo_epi8(d, zero),
	    _mm256_unpacklo_epi8(s, zero), colorLanes);
	const __m256i high = BlendTwo(_mm256_unpackhi_epi8(x, zero), _mm256_unpackhi_epi8(d, zero),
	    _mm256_unpackhi_epi8(s, zero), colorLanes);
	_mm256_storeu_si256(out, _mm256_packus_epi16(low, high));
}

VD_AVX2 void CompositeRowAVX2(
    uint32_t* dest, const uint32_t* source, int32_t count, bool accumulateAlpha)
{
	int32_t i = 0;
	for (; i + 8 <= count; i += 8) {
		CompositeEight(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i)), dest + i,
		    accumulateAlpha);
	}
	CompositeRowSSE2(dest + i, source + i, count - i, accumulateAlpha);
}

VD_AVX2 void CompositeCoverageRowAVX2(
    uint32_t* dest, const uint32_t* coverage, int32_t count, uint32_t rgb, bool accumulateAlpha)
{
	const __m256i alphaMask = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
	const __m256i colour = _mm256_set1_epi32(static_cast<int32_t>(rgb & 0x00FFFFFFu));
	int32_t i = 0;
	for (; i + 8 <= count; i += 8) {
		// The coverage's red becomes the alpha of the colour, as ColourCoverage does.
		const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(coverage + i));
		const __m256i s
		    = _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi32(c, 8), alphaMask), colour);
		CompositeEight(s, dest + i, accumulateAlpha);
	}
	CompositeCoverageRowScalar(dest + i, coverage + i, count - i, rgb, accumulateAlpha);
}

#endif
