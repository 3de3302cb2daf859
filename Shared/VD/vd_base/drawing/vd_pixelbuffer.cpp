#include "vd_base/drawing/vd_pixelbuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "vd_base/foundation/vd_rect.h"

namespace {

constexpr size_t kBlockHeaderBytes = 5 * sizeof(int32_t);

} // namespace

int32_t BytesPerPixelOfDepth(int32_t depth)
{
	switch (depth) {
	case 8:
		return 1;
	case 15:
	case 16:
		return 2;
	case 24:
		return 3;
	case 32:
		return 4;
	default:
		return 0;
	}
}

VD_PixelBuffer VD_PixelBuffer::FromBlock(const void* block, size_t size)
{
	VD_PixelBuffer buffer;
	if (block == nullptr || size <= kBlockHeaderBytes)
		return buffer;

	int32_t header[5];
	std::memcpy(header, block, sizeof(header));
	const int32_t width = header[0];
	const int32_t height = header[1];
	const int32_t depth = header[2];
	const int32_t bytesPerPixel = header[3];
	int32_t rowBytes = header[4];

	// The block may come from a file: its header must describe the bytes that follow it, or the
	// buffer would reach past the copy.
	const size_t pixelBytes = size - kBlockHeaderBytes;
	if (width < 1 || height < 1 || BytesPerPixelOfDepth(depth) == 0
	    || bytesPerPixel != BytesPerPixelOfDepth(depth))
		return buffer;
	const int64_t packedRow = static_cast<int64_t>(width) * bytesPerPixel;
	if (rowBytes == 0 && packedRow <= INT32_MAX)
		rowBytes = static_cast<int32_t>(packedRow);
	// Whole pixels per row keep 16- and 32-bit rows aligned for word access.
	if (rowBytes < packedRow || rowBytes % (bytesPerPixel == 3 ? 1 : bytesPerPixel) != 0
	    || static_cast<uint64_t>(height - 1) * static_cast<uint64_t>(rowBytes)
	            + static_cast<uint64_t>(packedRow)
	        > pixelBytes)
		return buffer;

	uint8_t* pixels = new (std::nothrow) uint8_t[pixelBytes];
	if (pixels == nullptr)
		return buffer;
	std::memcpy(pixels, static_cast<const uint8_t*>(block) + kBlockHeaderBytes, pixelBytes);
	buffer.data = pixels;
	buffer.width = width;
	buffer.height = height;
	buffer.depth = static_cast<uint32_t>(depth);
	buffer.bytesPerPixel = bytesPerPixel;
	buffer.rowBytes = header[4];
	return buffer;
}

void VD_PixelBuffer::EnsureRowBytes()
{
	if (rowBytes == 0)
		rowBytes = width * bytesPerPixel;
}

int32_t VD_PixelBuffer::SubBuffer(const VD_Rect& rect, VD_PixelBuffer& out, bool clamp)
{
	EnsureRowBytes();
	VD_Rect area(rect.left, rect.top, rect.right, rect.bottom);
	if (clamp) {
		area.left = std::clamp(area.left, 0, std::max(width - 1, 0));
		area.right = std::clamp(area.right, 0, std::max(width - 1, 0));
		area.top = std::clamp(area.top, 0, std::max(height - 1, 0));
		area.bottom = std::clamp(area.bottom, 0, std::max(height - 1, 0));
	}
	out = *this;
	out.hiRes = nullptr;
	const VD_Rect bounds(0, 0, width - 1, height - 1);
	if (width < 1 || height < 1 || !bounds.Intersect(area))
		return -3;
	out.data = data + static_cast<ptrdiff_t>(area.top) * rowBytes
	    + static_cast<ptrdiff_t>(area.left) * bytesPerPixel;
	out.width = area.right - area.left + 1;
	out.height = area.bottom - area.top + 1;
	return 0;
}
