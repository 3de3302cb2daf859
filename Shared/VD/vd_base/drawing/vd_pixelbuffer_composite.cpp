// Placement, clipping and depth rules of the compositing operations; the pixels are done by the
// row kernels of vd_composite.cpp, vd_composite_sse2.cpp and vd_blendmodes.cpp.

#include "vd_base/drawing/vd_pixelbuffer.h"

#include <algorithm>
#include <cstdint>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_blendmode.h"
#include "vd_base/drawing/vd_blendpixel.h"
#include "vd_base/drawing/vd_blendtables.h"
#include "vd_base/drawing/vd_composite_p.h"
#include "vd_base/drawing/vd_coveragecomposite.h"
#include "vd_base/foundation/rgb_color.h"

namespace {

// Runs rowOp(destRow, sourceRow, count) over the part of source, placed with its top-left pixel
// at (x, y), that lands inside dest. Both buffers are 32-bit.
template <typename RowOp>
void ForEachOverlapRow(
    VD_PixelBuffer& source, VD_PixelBuffer& dest, int32_t x, int32_t y, RowOp rowOp)
{
	if (source.data == nullptr || dest.data == nullptr)
		return;
	if (x >= dest.width || y >= dest.height || int64_t(x) + source.width <= 0
	    || int64_t(y) + source.height <= 0)
		return;
	const int32_t left = std::max(0, -x);
	const int32_t top = std::max(0, -y);
	const int32_t right
	    = static_cast<int32_t>(std::min<int64_t>(source.width, int64_t(dest.width) - x));
	const int32_t bottom
	    = static_cast<int32_t>(std::min<int64_t>(source.height, int64_t(dest.height) - y));
	if (right <= left || bottom <= top)
		return;
	for (int32_t row = top; row < bottom; row++) {
		const uint8_t* from = source.data + ptrdiff_t(row) * source.rowBytes + ptrdiff_t(left) * 4;
		uint8_t* to = dest.data + (ptrdiff_t(y) + row) * dest.rowBytes + (ptrdiff_t(x) + left) * 4;
		rowOp(
		    reinterpret_cast<uint32_t*>(to), reinterpret_cast<const uint32_t*>(from), right - left);
	}
}

enum class DepthRule { kComposite, kCopy, kNothing };

DepthRule RuleFor(VD_PixelBuffer& source, VD_PixelBuffer& dest)
{
	source.EnsureRowBytes();
	dest.EnsureRowBytes();
	if (source.depth == 32 && dest.depth == 32)
		return DepthRule::kComposite;
	// Mixed depths have no defined result; leave the destination alone.
	if (source.depth == dest.depth && source.bytesPerPixel == dest.bytesPerPixel)
		return DepthRule::kCopy;
	return DepthRule::kNothing;
}

bool Both32(VD_PixelBuffer& source, VD_PixelBuffer& dest)
{
	return RuleFor(source, dest) == DepthRule::kComposite;
}

} // namespace

void VD_PixelBuffer::CompositeOnto(VD_PixelBuffer& dest, int32_t x, int32_t y, bool accumulateAlpha)
{
	switch (RuleFor(*this, dest)) {
	case DepthRule::kComposite:
		ForEachOverlapRow(*this, dest, x, y, [&](uint32_t* to, const uint32_t* from, int32_t n) {
			CompositeRow(to, from, n, accumulateAlpha);
		});
		break;
	case DepthRule::kCopy:
		Blit(dest, x, y);
		break;
	case DepthRule::kNothing:
		break;
	}
}

void CompositeCoverageOnto(VD_PixelBuffer& coverage, uint32_t rgb, VD_PixelBuffer& dest, int32_t x,
    int32_t y, bool accumulateAlpha)
{
	if (!Both32(coverage, dest))
		return;
	// The destination's rows lie far apart and are seldom cached when a shape's coverage reaches
	// them: the row four ahead is asked for while this one is composited.
	const uintptr_t ahead = uintptr_t(4 * ptrdiff_t(dest.rowBytes));
	ForEachOverlapRow(coverage, dest, x, y, [&](uint32_t* to, const uint32_t* from, int32_t n) {
		const uintptr_t later = reinterpret_cast<uintptr_t>(to) + ahead;
		for (uintptr_t at = 0; at < uintptr_t(n) * 4; at += 64)
			__builtin_prefetch(reinterpret_cast<const void*>(later + at), 1);
		CompositeCoverageRow(to, from, n, rgb, accumulateAlpha);
	});
}

void VD_PixelBuffer::CompositeBlendMode(
    int32_t mode, VD_PixelBuffer& dest, int32_t x, int32_t y, bool accumulateAlpha)
{
	if (mode <= BM_NORMAL || mode > BM_COLOR_DODGE) {
		CompositeOnto(dest, x, y, accumulateAlpha);
		return;
	}
	switch (RuleFor(*this, dest)) {
	case DepthRule::kComposite:
		ForEachOverlapRow(*this, dest, x, y, [&](uint32_t* to, const uint32_t* from, int32_t n) {
			BlendModeRow(mode, to, from, n, accumulateAlpha);
		});
		break;
	case DepthRule::kCopy:
		Blit(dest, x, y);
		break;
	case DepthRule::kNothing:
		break;
	}
}

void VD_PixelBuffer::CompositeMultiply(
    VD_PixelBuffer& dest, int32_t x, int32_t y, bool accumulateAlpha)
{
	CompositeBlendMode(BM_MULTIPLY, dest, x, y, accumulateAlpha);
}

void VD_PixelBuffer::CompositeScreen(
    VD_PixelBuffer& dest, int32_t x, int32_t y, bool accumulateAlpha)
{
	CompositeBlendMode(BM_SCREEN, dest, x, y, accumulateAlpha);
}

void VD_PixelBuffer::CompositeOverlay(
    VD_PixelBuffer& dest, int32_t x, int32_t y, bool accumulateAlpha)
{
	CompositeBlendMode(BM_OVERLAY, dest, x, y, accumulateAlpha);
}

void VD_PixelBuffer::CompositeAdd(VD_PixelBuffer& dest, int32_t x, int32_t y, bool accumulateAlpha)
{
	CompositeBlendMode(BM_ADD, dest, x, y, accumulateAlpha);
}

void VD_PixelBuffer::CompositeDifference(
    VD_PixelBuffer& dest, int32_t x, int32_t y, bool accumulateAlpha)
{
	CompositeBlendMode(BM_DIFFERENCE, dest, x, y, accumulateAlpha);
}

void VD_PixelBuffer::CompositeHue(VD_PixelBuffer& dest, int32_t x, int32_t y, bool accumulateAlpha)
{
	CompositeBlendMode(BM_HUE, dest, x, y, accumulateAlpha);
}

void VD_PixelBuffer::CompositeSaturation(
    VD_PixelBuffer& dest, int32_t x, int32_t y, bool accumulateAlpha)
{
	CompositeBlendMode(BM_SATURATION, dest, x, y, accumulateAlpha);
}

void VD_PixelBuffer::CompositeColor(
    VD_PixelBuffer& dest, int32_t x, int32_t y, bool accumulateAlpha)
{
	CompositeBlendMode(BM_COLOR, dest, x, y, accumulateAlpha);
}

void VD_PixelBuffer::CompositeLuminosity(
    VD_PixelBuffer& dest, int32_t x, int32_t y, bool accumulateAlpha)
{
	CompositeBlendMode(BM_LUMINOSITY, dest, x, y, accumulateAlpha);
}

void VD_PixelBuffer::CompositeSoftLight(
    VD_PixelBuffer& dest, int32_t x, int32_t y, bool accumulateAlpha)
{
	CompositeBlendMode(BM_SOFT_LIGHT, dest, x, y, accumulateAlpha);
}

void VD_PixelBuffer::CompositeColorDodge(
    VD_PixelBuffer& dest, int32_t x, int32_t y, bool accumulateAlpha)
{
	CompositeBlendMode(BM_COLOR_DODGE, dest, x, y, accumulateAlpha);
}

void VD_PixelBuffer::CompositeAtop(VD_PixelBuffer& dest, int32_t x, int32_t y)
{
	switch (RuleFor(*this, dest)) {
	case DepthRule::kComposite:
		ForEachOverlapRow(*this, dest, x, y, CompositeAtopRow);
		break;
	case DepthRule::kCopy:
		Blit(dest, x, y);
		break;
	case DepthRule::kNothing:
		break;
	}
}

void VD_PixelBuffer::CompositeBehind(VD_PixelBuffer& dest, int32_t x, int32_t y)
{
	switch (RuleFor(*this, dest)) {
	case DepthRule::kComposite:
		ForEachOverlapRow(*this, dest, x, y, CompositeBehindRow);
		break;
	case DepthRule::kCopy:
		Blit(dest, x, y);
		break;
	case DepthRule::kNothing:
		break;
	}
}

void VD_PixelBuffer::CopyLowerAlpha(VD_PixelBuffer& dest, int32_t x, int32_t y)
{
	if (Both32(*this, dest))
		ForEachOverlapRow(*this, dest, x, y, CopyLowerAlphaRow);
}

void VD_PixelBuffer::BlendOnto(VD_PixelBuffer& dest, int32_t x, int32_t y, int32_t alphaOffset)
{
	if (!Both32(*this, dest))
		return;
	ForEachOverlapRow(*this, dest, x, y, [&](uint32_t* to, const uint32_t* from, int32_t n) {
		BlendOntoRow(to, from, n, alphaOffset);
	});
}

namespace {

// Runs op(copy, x, y) on a copy of source scaled to width x height at dest's depth and placed at
// (x, y) in dest, or on source itself when the size is unchanged. Only the part of the copy that
// lands inside dest is made, so the copy is never larger than dest however far the image is
// zoomed; nothing when that part is empty or cannot be made.
template <typename Op>
void FromScaled(VD_PixelBuffer& source, VD_PixelBuffer& dest, int32_t x, int32_t y, int32_t width,
    int32_t height, bool smooth, Op op)
{
	if (width == source.width && height == source.height) {
		op(source, x, y);
		return;
	}
	if (width < 1 || height < 1 || dest.data == nullptr)
		return;
	const int64_t left = std::max<int64_t>(x, 0);
	const int64_t top = std::max<int64_t>(y, 0);
	const int64_t right = std::min<int64_t>(int64_t(x) + width, dest.width);
	const int64_t bottom = std::min<int64_t>(int64_t(y) + height, dest.height);
	if (right <= left || bottom <= top)
		return;
	VD_BaseImage scaled;
	if (scaled.Allocate(int32_t(right - left), int32_t(bottom - top), static_cast<int32_t>(dest.depth))
	    != 0)
		return;
	source.BlitScaled(
	    *scaled.Buffer(), int32_t(x - left), int32_t(y - top), width, height, smooth);
	op(*scaled.Buffer(), int32_t(left), int32_t(top));
}

} // namespace

void VD_PixelBuffer::CompositeScaledOnto(VD_PixelBuffer& dest, int32_t x, int32_t y, int32_t width,
    int32_t height, bool smooth, bool accumulateAlpha)
{
	FromScaled(*this, dest, x, y, width, height, smooth,
	    [&](VD_PixelBuffer& from, int32_t fx, int32_t fy) {
		    from.CompositeOnto(dest, fx, fy, accumulateAlpha);
	    });
}

void VD_PixelBuffer::CopyLowerAlphaScaled(
    VD_PixelBuffer& dest, int32_t x, int32_t y, int32_t width, int32_t height)
{
	FromScaled(*this, dest, x, y, width, height, false,
	    [&](VD_PixelBuffer& from, int32_t fx, int32_t fy) { from.CopyLowerAlpha(dest, fx, fy); });
}

void VD_PixelBuffer::BlendScaledOnto(
    VD_PixelBuffer& dest, int32_t x, int32_t y, int32_t width, int32_t height, int32_t alphaOffset)
{
	FromScaled(*this, dest, x, y, width, height, false,
	    [&](VD_PixelBuffer& from, int32_t fx, int32_t fy) {
		    from.BlendOnto(dest, fx, fy, alphaOffset);
	    });
}

void VD_PixelBuffer::TileCompositeOnto(VD_PixelBuffer& dest, int32_t xOffset)
{
	if (data == nullptr || dest.data == nullptr || width < 1 || height < 1)
		return;
	// The first tile column starts at or left of 0; tiles wholly left of the destination are
	// skipped, which changes nothing.
	int32_t first = xOffset;
	if (first > 0) {
		first %= width;
		if (first > 0)
			first -= width;
	} else if (first <= -width) {
		first = -((-(int64_t(first))) % width);
	}
	for (int64_t tileY = 0; tileY < dest.height; tileY += height) {
		for (int64_t tileX = first; tileX < dest.width; tileX += width)
			CompositeOnto(dest, static_cast<int32_t>(tileX), static_cast<int32_t>(tileY), false);
	}
}

void VD_PixelBuffer::FillOver(rgb_color color)
{
	if (data == nullptr || color.a == 0 || bytesPerPixel == 1 || bytesPerPixel == 3)
		return;
	EnsureRowBytes();
	if (bytesPerPixel == 2) {
		void (*blend)(uint8_t*, rgb_color) = depth == 15 ? BlendPixel15 : BlendPixel16;
		for (int32_t y = 0; y < height; y++) {
			uint8_t* row = data + ptrdiff_t(y) * rowBytes;
			for (int32_t x = 0; x < width; x++)
				blend(row + x * 2, color);
		}
		return;
	}
	if (bytesPerPixel != 4)
		return;
	const uint32_t packed
	    = (uint32_t(color.r) << 16) | (uint32_t(color.g) << 8) | uint32_t(color.b);
	const uint8_t* mc = gMultiplyTable.data() + color.a * 256;
	const uint8_t* mp = gMultiplyTable.data() + (255 - color.a) * 256;
	// The colour's share of each channel is the same for every pixel.
	const uint32_t r = mc[color.r], g = mc[color.g], b = mc[color.b];
	for (int32_t y = 0; y < height; y++) {
		uint32_t* row = reinterpret_cast<uint32_t*>(data + ptrdiff_t(y) * rowBytes);
		for (int32_t x = 0; x < width; x++) {
			const uint32_t p = row[x];
			if (color.a == 255) {
				row[x] = (p & 0xFF000000) | packed;
				continue;
			}
			row[x] = (p & 0xFF000000) | ((r + mp[(p >> 16) & 0xFF]) << 16)
			    | ((g + mp[(p >> 8) & 0xFF]) << 8) | (b + mp[p & 0xFF]);
		}
	}
}
