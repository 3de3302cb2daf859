// Span kernels of the separable blurs, plain versions, and the choice of the fastest float
// variant. A pass lays the window over its input through one pointer per tap, so the same kernel
// serves rows (taps one pixel apart in a padded copy of the row) and columns (taps on whole rows),
// and the output span is computed left to right with every sum kept in registers. The float
// kernel accumulates each channel in tap order so the vector variants, which keep one pixel's
// four channels in one vector, match it bit for bit.

#include "vd_base/drawing/vd_blur_p.h"

#include <algorithm>
#include <cassert>

namespace {

using BlurSpanFloatFunc
    = void (*)(uint32_t*, const uint32_t* const*, const float*, int32_t, int32_t);

using BlurSpanIntFunc = void (*)(uint32_t*, const uint32_t* const*, const int32_t*, int32_t,
    const VD_BlurDivider&, int32_t, bool);

// The vector variant of the integer kernels, or none.
BlurSpanIntFunc ChooseBlurSpanInt()
{
#if defined(VD_HAVE_BLUR_AVX2)
	if (BlurHasAVX2())
		return BlurSpanIntAVX2;
#endif
#if defined(VD_HAVE_BLUR_SSE2)
	return BlurSpanIntSSE2;
#else
	return nullptr;
#endif
}

BlurSpanFloatFunc ChooseBlurSpanFloat()
{
#if defined(VD_HAVE_BLUR_AVX2)
	if (BlurHasAVX2())
		return BlurSpanFloatAVX2;
#endif
#if defined(VD_HAVE_BLUR_SSE2)
	return BlurSpanFloatSSE2;
#else
	return BlurSpanFloatReference;
#endif
}

inline uint32_t FloatToChannel(float sum)
{
	return uint32_t(std::min(sum, 255.0f) + 0.5f);
}

// Integer spans work through the output in chunks whose sums stay in a small array: tap by tap,
// each chunk's bytes are weighted and added in one straight loop the compiler vectorises, and the
// sums are divided once at the end. 256 pixels keep the sums (4 KiB) in the first-level cache.
constexpr int32_t kChunk = 256;

void IntSpan(uint32_t* out, const uint32_t* const* taps, const int32_t* weights, int32_t n,
    const VD_BlurDivider& divider, int32_t start, int32_t count)
{
	uint32_t sums[kChunk * 4];
	for (int32_t first = start; first < count; first += kChunk) {
		const int32_t length = std::min(kChunk, count - first) * 4;
		std::fill(sums, sums + length, 0u);
		for (int32_t k = 0; k < n; k++) {
			const uint32_t w = uint32_t(weights[k]);
			if (w == 0)
				continue;
			const uint8_t* bytes = reinterpret_cast<const uint8_t*>(taps[k] + first);
			for (int32_t i = 0; i < length; i++)
				sums[i] += w * bytes[i];
		}
		uint8_t* to = reinterpret_cast<uint8_t*>(out + first);
		for (int32_t i = 0; i < length; i++)
			to[i] = uint8_t(std::min<uint64_t>(255, divider.Divide(sums[i])));
	}
}

void IntSpanAlpha(uint32_t* out, const uint32_t* const* taps, const int32_t* weights, int32_t n,
    const VD_BlurDivider& divider, int32_t start, int32_t count)
{
	uint32_t sums[kChunk];
	for (int32_t first = start; first < count; first += kChunk) {
		const int32_t length = std::min(kChunk, count - first);
		std::fill(sums, sums + length, 0u);
		for (int32_t k = 0; k < n; k++) {
			const uint32_t w = uint32_t(weights[k]);
			if (w == 0)
				continue;
			const uint32_t* from = taps[k] + first;
			for (int32_t i = 0; i < length; i++)
				sums[i] += w * (from[i] >> 24);
		}
		uint32_t* to = out + first;
		for (int32_t i = 0; i < length; i++) {
			const uint32_t alpha = uint32_t(std::min<uint64_t>(255, divider.Divide(sums[i])));
			to[i] = (to[i] & 0x00FFFFFF) | (alpha << 24);
		}
	}
}

} // namespace

VD_BlurDivider::VD_BlurDivider(uint32_t divisor)
    : fDivisor(divisor)
    , fMagic(divisor > 1 ? ~uint64_t(0) / divisor + 1 : 0)
{
	assert(divisor >= 1 && divisor < (1u << 24));
}

void BlurSpanFloat(
    uint32_t* out, const uint32_t* const* taps, const float* weights, int32_t n, int32_t count)
{
	static const BlurSpanFloatFunc sSpan = ChooseBlurSpanFloat();
	sSpan(out, taps, weights, n, count);
}

void BlurSpanFloatReference(
    uint32_t* out, const uint32_t* const* taps, const float* weights, int32_t n, int32_t count)
{
	BlurSpanFloatRange(out, taps, weights, n, 0, count);
}

void BlurSpanFloatRange(uint32_t* out, const uint32_t* const* taps, const float* weights, int32_t n,
    int32_t first, int32_t count)
{
	for (int32_t x = first; x < count; x++) {
		float b = 0.0f, g = 0.0f, r = 0.0f, a = 0.0f;
		for (int32_t k = 0; k < n; k++) {
			const uint32_t p = taps[k][x];
			const float w = weights[k];
			b += w * float(p & 0xFF);
			g += w * float((p >> 8) & 0xFF);
			r += w * float((p >> 16) & 0xFF);
			a += w * float(p >> 24);
		}
		out[x] = FloatToChannel(b) | (FloatToChannel(g) << 8) | (FloatToChannel(r) << 16)
		    | (FloatToChannel(a) << 24);
	}
}

void BlurSpanInt(uint32_t* out, const uint32_t* const* taps, const int32_t* weights, int32_t n,
    const VD_BlurDivider& divider, int32_t count, bool alphaOnly)
{
	static const BlurSpanIntFunc sVector = ChooseBlurSpanInt();
	if (sVector != nullptr && BlurSpanIntExactInFloat(divider))
		sVector(out, taps, weights, n, divider, count, alphaOnly);
	else
		BlurSpanIntRange(out, taps, weights, n, divider, 0, count, alphaOnly);
}

void BlurSpanIntReference(uint32_t* out, const uint32_t* const* taps, const int32_t* weights,
    int32_t n, const VD_BlurDivider& divider, int32_t count, bool alphaOnly)
{
	BlurSpanIntRange(out, taps, weights, n, divider, 0, count, alphaOnly);
}

void BlurSpanIntRange(uint32_t* out, const uint32_t* const* taps, const int32_t* weights, int32_t n,
    const VD_BlurDivider& divider, int32_t first, int32_t count, bool alphaOnly)
{
	// The divisor is the weight total, below 2^24, so 255 times it fits 32 bits.
	assert(divider.fDivisor < (1u << 24));
	if (alphaOnly)
		IntSpanAlpha(out, taps, weights, n, divider, first, count);
	else
		IntSpan(out, taps, weights, n, divider, first, count);
}

bool BlurSpanIntExactInFloat(const VD_BlurDivider& divider)
{
	return uint64_t(divider.fDivisor) * 255 < (uint64_t(1) << 24);
}

void BoxBlurLine(uint32_t* out, const uint32_t* line, int32_t width, int32_t window,
    const VD_BlurDivider& divider, bool alphaOnly)
{
	uint32_t b = 0, g = 0, r = 0, a = 0;
	for (int32_t i = 0; i < window; i++) {
		const uint32_t p = line[i];
		b += p & 0xFF;
		g += (p >> 8) & 0xFF;
		r += (p >> 16) & 0xFF;
		a += p >> 24;
	}
	for (int32_t x = 0; x < width; x++) {
		const uint32_t alpha = uint32_t(divider.Divide(a)) << 24;
		if (alphaOnly) {
			out[x] = (out[x] & 0x00FFFFFF) | alpha;
		} else {
			out[x] = uint32_t(divider.Divide(b)) | (uint32_t(divider.Divide(g)) << 8)
			    | (uint32_t(divider.Divide(r)) << 16) | alpha;
		}
		if (x + 1 == width)
			break;
		const uint32_t enter = line[x + window];
		const uint32_t leave = line[x];
		b += (enter & 0xFF) - (leave & 0xFF);
		g += ((enter >> 8) & 0xFF) - ((leave >> 8) & 0xFF);
		r += ((enter >> 16) & 0xFF) - ((leave >> 16) & 0xFF);
		a += (enter >> 24) - (leave >> 24);
	}
}

void BoxAddRow(uint32_t* sums, const uint32_t* add, const uint32_t* remove, int32_t count)
{
	for (int32_t x = 0; x < count; x++) {
		const uint32_t p = add[x];
		const uint32_t q = remove != nullptr ? remove[x] : 0;
		uint32_t* s = sums + 4 * x;
		s[0] += (p & 0xFF) - (q & 0xFF);
		s[1] += ((p >> 8) & 0xFF) - ((q >> 8) & 0xFF);
		s[2] += ((p >> 16) & 0xFF) - ((q >> 16) & 0xFF);
		s[3] += (p >> 24) - (q >> 24);
	}
}

void BoxEmitRow(uint32_t* row, const uint32_t* sums, int32_t count, const VD_BlurDivider& divider,
    bool alphaOnly)
{
	for (int32_t x = 0; x < count; x++) {
		const uint32_t* s = sums + 4 * x;
		const uint32_t alpha = uint32_t(divider.Divide(s[3])) << 24;
		if (alphaOnly) {
			row[x] = (row[x] & 0x00FFFFFF) | alpha;
		} else {
			row[x] = uint32_t(divider.Divide(s[0])) | (uint32_t(divider.Divide(s[1])) << 8)
			    | (uint32_t(divider.Divide(s[2])) << 16) | alpha;
		}
	}
}
