#pragma once

#include <cstdint>

#include "vd_base/drawing/vd_blendtables.h"

// Row kernels of the compositing operations: count 32-bit pixels of a straight-colour source row
// over a destination row. The VD_PixelBuffer operations clip and place; these do the pixels.

// Source over: each colour channel M[sa][s] + M[255 - sa][d]; with accumulateAlpha the
// destination alpha grows to da + M[sa][255 - da] (255 for an opaque source), else it stays.
// Runs the fastest variant this processor supports, chosen on the first call.
void CompositeRow(uint32_t* dest, const uint32_t* source, int32_t count, bool accumulateAlpha);
// The plain version every faster variant must match bit for bit.
void CompositeRowReference(
    uint32_t* dest, const uint32_t* source, int32_t count, bool accumulateAlpha);
#if defined(__x86_64__)
#define VD_HAVE_COMPOSITE_SSE2 1
#define VD_HAVE_COMPOSITE_AVX2 1
void CompositeRowSSE2(uint32_t* dest, const uint32_t* source, int32_t count, bool accumulateAlpha);
void CompositeRowAVX2(uint32_t* dest, const uint32_t* source, int32_t count, bool accumulateAlpha);
// Whether the processor runs the AVX2 variant.
bool CompositeRowHasAVX2();
#endif

// Source over of one colour through coverage: rgb (0x00RRGGBB, as pixels hold it) with the red
// channel of each coverage pixel as its alpha, in one pass. Gives what colouring the coverage
// and then CompositeRow would.
void CompositeCoverageRow(
    uint32_t* dest, const uint32_t* coverage, int32_t count, uint32_t rgb, bool accumulateAlpha);
// One pixel of CompositeCoverageRow: dest under rgb at coverage sa (1..255).
inline uint32_t CompositeCoveragePixel(
    uint32_t dest, uint32_t sa, uint32_t rgb, bool accumulateAlpha)
{
	const uint32_t colour = rgb & 0x00FFFFFF;
	if (sa == 255)
		return colour | (accumulateAlpha ? 0xFF000000 : (dest & 0xFF000000));
	const uint8_t* ms = gMultiplyTable.data() + sa * 256;
	const uint8_t* md = gMultiplyTable.data() + (255 - sa) * 256;
	uint32_t da = dest >> 24;
	if (accumulateAlpha)
		da += ms[255 - da];
	return (da << 24) | (uint32_t(ms[(rgb >> 16) & 0xFF] + md[(dest >> 16) & 0xFF]) << 16)
	    | (uint32_t(ms[(rgb >> 8) & 0xFF] + md[(dest >> 8) & 0xFF]) << 8)
	    | uint32_t(ms[rgb & 0xFF] + md[dest & 0xFF]);
}
// The plain version: the coverage coloured, then CompositeRowReference.
void CompositeCoverageRowReference(
    uint32_t* dest, const uint32_t* coverage, int32_t count, uint32_t rgb, bool accumulateAlpha);
// Pixel by pixel, with blocks of four empty or full pixels taken at once.
void CompositeCoverageRowScalar(
    uint32_t* dest, const uint32_t* coverage, int32_t count, uint32_t rgb, bool accumulateAlpha);
#if defined(VD_HAVE_COMPOSITE_AVX2)
// CompositeRowAVX2's arithmetic on pixels coloured as they are loaded.
void CompositeCoverageRowAVX2(
    uint32_t* dest, const uint32_t* coverage, int32_t count, uint32_t rgb, bool accumulateAlpha);
#endif

// A blend mode's frame around its mode function (BM_ constants; BM_NORMAL and unknown modes are
// CompositeRow).
void BlendModeRow(
    int32_t mode, uint32_t* dest, const uint32_t* source, int32_t count, bool accumulateAlpha);

// Source over, only where the destination has some alpha, which never changes.
void CompositeAtopRow(uint32_t* dest, const uint32_t* source, int32_t count);
// The source underneath the destination.
void CompositeBehindRow(uint32_t* dest, const uint32_t* source, int32_t count);
// Source colour with the smaller of the two alphas.
void CopyLowerAlphaRow(uint32_t* dest, const uint32_t* source, int32_t count);
// Source over with each source alpha raised by alphaOffset.
void BlendOntoRow(uint32_t* dest, const uint32_t* source, int32_t count, int32_t alphaOffset);
