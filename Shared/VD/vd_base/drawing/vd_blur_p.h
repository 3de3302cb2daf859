#pragma once

#include <cstdint>

struct VD_PixelBuffer;

// Span kernels of the separable blurs. A pass hands a kernel one output span and, per tap, a
// pointer to the input that tap reads for the span's first pixel: consecutive pixels of a padded
// copy of the row for a row pass, whole rows for a column pass. Output pixel x reads taps[k][x].
// No tap may point into out.

// Four channels: each is min(255, sum over k of weights[k] * channel), summed in the order of k
// in single precision, then rounded (+0.5, truncated). The fastest variant, chosen once.
void BlurSpanFloat(
    uint32_t* out, const uint32_t* const* taps, const float* weights, int32_t n, int32_t count);
// The plain version every faster variant matches bit for bit.
void BlurSpanFloatReference(
    uint32_t* out, const uint32_t* const* taps, const float* weights, int32_t n, int32_t count);
// The plain version over pixels first to count - 1 only: the vector variants finish with it.
void BlurSpanFloatRange(uint32_t* out, const uint32_t* const* taps, const float* weights, int32_t n,
    int32_t first, int32_t count);

#if defined(__x86_64__) || defined(_M_X64)
#define VD_HAVE_BLUR_SSE2 1
#define VD_HAVE_BLUR_AVX2 1
void BlurSpanFloatSSE2(
    uint32_t* out, const uint32_t* const* taps, const float* weights, int32_t n, int32_t count);
void BlurSpanFloatAVX2(
    uint32_t* out, const uint32_t* const* taps, const float* weights, int32_t n, int32_t count);
bool BlurHasAVX2();
#endif

// Exact division of sums below 2^40 by a divisor from 1 to 2^24 - 1 through a 64-bit reciprocal.
struct VD_BlurDivider {
	explicit VD_BlurDivider(uint32_t divisor);
	uint64_t Divide(uint64_t n) const
	{
		return fDivisor == 1 ? n : uint64_t((static_cast<unsigned __int128>(n) * fMagic) >> 64);
	}
	uint32_t fDivisor;
	uint64_t fMagic;
};

// Integer weights: each channel is min(255, (sum of weights[k] * channel) / divider), all four
// channels or (alphaOnly) the alpha alone, keeping out's colour. The fastest variant, chosen once;
// the vector variants run while 255 times the divisor stays below 2^24, where single-precision
// sums are exact integers.
void BlurSpanInt(uint32_t* out, const uint32_t* const* taps, const int32_t* weights, int32_t n,
    const VD_BlurDivider& divider, int32_t count, bool alphaOnly);
void BlurSpanIntReference(uint32_t* out, const uint32_t* const* taps, const int32_t* weights,
    int32_t n, const VD_BlurDivider& divider, int32_t count, bool alphaOnly);
void BlurSpanIntRange(uint32_t* out, const uint32_t* const* taps, const int32_t* weights, int32_t n,
    const VD_BlurDivider& divider, int32_t first, int32_t count, bool alphaOnly);
// Whether the vector variants may run for this divider.
bool BlurSpanIntExactInFloat(const VD_BlurDivider& divider);
#if defined(VD_HAVE_BLUR_SSE2)
void BlurSpanIntSSE2(uint32_t* out, const uint32_t* const* taps, const int32_t* weights, int32_t n,
    const VD_BlurDivider& divider, int32_t count, bool alphaOnly);
void BlurSpanIntAVX2(uint32_t* out, const uint32_t* const* taps, const int32_t* weights, int32_t n,
    const VD_BlurDivider& divider, int32_t count, bool alphaOnly);
#endif

// Box blur by running sums. BoxBlurLine: out[x] = the mean (sum / window, truncated) of
// line[x .. x + window - 1] per channel. BoxAddRow: per pixel and channel (blue, green, red,
// alpha at sums[4 x .. 4 x + 3]) adds add's and subtracts remove's (none when null). BoxEmitRow:
// each channel of row becomes its sum / window. alphaOnly keeps the colour of the output.
void BoxBlurLine(uint32_t* out, const uint32_t* line, int32_t width, int32_t window,
    const VD_BlurDivider& divider, bool alphaOnly);
void BoxAddRow(uint32_t* sums, const uint32_t* add, const uint32_t* remove, int32_t count);
void BoxEmitRow(uint32_t* row, const uint32_t* sums, int32_t count, const VD_BlurDivider& divider,
    bool alphaOnly);

// The integer Gaussian of VD_PixelBuffer::Blur (all four channels) and GaussianBlurAlpha
// (alphaOnly); Blur runs it while the blend tables are not built.
void GaussianBlurInteger(VD_PixelBuffer& buffer, float sigma, bool alphaOnly);
