#include "lib_kovo/shapeeffects/effectpixels_p.h"

#include <algorithm>
#include <cstring>

#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_rect.h"

namespace effectpixels {

namespace {

uint32_t* PixelRow(const VD_PixelBuffer& buffer, int32_t y)
{
	return reinterpret_cast<uint32_t*>(buffer.data + ptrdiff_t(y) * buffer.rowBytes);
}

} // namespace

bool ClipArea(VD_Rect& area, const VD_PixelBuffer& buffer)
{
	area.Normalize();
	if (buffer.data == nullptr || buffer.width <= 0 || buffer.height <= 0
	    || area.right < 0 || area.bottom < 0 || area.left >= buffer.width
	    || area.top >= buffer.height)
		return false;
	area.left = std::max(area.left, 0);
	area.top = std::max(area.top, 0);
	area.right = std::min(area.right, buffer.width - 1);
	area.bottom = std::min(area.bottom, buffer.height - 1);
	return true;
}

void CopyShifted(
    const VD_PixelBuffer& source, VD_PixelBuffer& dest, const VD_Rect& area, int32_t dx, int32_t dy)
{
	VD_PixelBuffer from = source;
	from.EnsureRowBytes();
	dest.EnsureRowBytes();
	const int32_t width = area.right - area.left + 1;
	// The columns of area that source covers, once moved.
	const int64_t firstX = std::max<int64_t>(area.left, int64_t(dx));
	const int64_t endX = std::min<int64_t>(int64_t(area.right) + 1, int64_t(dx) + from.width);
	for (int32_t y = area.top; y <= area.bottom; y++) {
		uint32_t* out = PixelRow(dest, y) + area.left;
		const int64_t sy = int64_t(y) - dy;
		if (sy < 0 || sy >= from.height || firstX >= endX) {
			std::fill(out, out + width, 0u);
			continue;
		}
		const uint32_t* in = PixelRow(from, int32_t(sy));
		const int32_t before = int32_t(firstX - area.left);
		const int32_t count = int32_t(endX - firstX);
		std::fill(out, out + before, 0u);
		std::memcpy(out + before, in + (firstX - dx), size_t(count) * 4);
		std::fill(out + before + count, out + width, 0u);
	}
}

void RecolourInverted(VD_PixelBuffer& buffer, rgb_color colour)
{
	buffer.EnsureRowBytes();
	const uint32_t rgb = uint32_t(colour.r) << 16 | uint32_t(colour.g) << 8 | colour.b;
	for (int32_t y = 0; y < buffer.height; y++) {
		uint32_t* row = PixelRow(buffer, y);
		for (int32_t x = 0; x < buffer.width; x++)
			row[x] = ((~row[x]) & 0xFF000000u) | rgb;
	}
}

} // namespace effectpixels
