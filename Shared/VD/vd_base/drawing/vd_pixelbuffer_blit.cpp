// Fills, unscaled copies, tiling, flips and quarter turns. Rows move with block copies; a 32-bit
// fill builds its first row and copies it into the others.

#include "vd_base/drawing/vd_pixelbuffer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "vd_base/drawing/vd_palette.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_rect.h"

namespace {

uint8_t* PixelAt(const VD_PixelBuffer& buffer, int32_t x, int32_t y)
{
	return buffer.data + ptrdiff_t(y) * buffer.rowBytes + ptrdiff_t(x) * buffer.bytesPerPixel;
}

// Fills columns left..left + columns - 1 of rows top..top + rows - 1 (already inside the buffer).
void FillArea(VD_PixelBuffer& buffer, int32_t left, int32_t top, int32_t columns, int32_t rows,
    rgb_color color)
{
	const bool black = color.r == 0 && color.g == 0 && color.b == 0;
	const size_t rowLength = size_t(columns) * size_t(buffer.bytesPerPixel);
	const auto clearRows = [&] {
		for (int32_t y = 0; y < rows; y++)
			std::memset(PixelAt(buffer, left, top + y), 0, rowLength);
	};
	switch (buffer.bytesPerPixel) {
	case 1: {
		const uint8_t index = GetDefaultPalette()->IndexOf(color.r, color.g, color.b);
		for (int32_t y = 0; y < rows; y++)
			std::memset(PixelAt(buffer, left, top + y), index, rowLength);
		break;
	}
	case 2: {
		if (black) {
			clearRows();
			break;
		}
		const uint16_t value = buffer.depth == 15
		    ? uint16_t(((color.r >> 3) << 10) | ((color.g >> 3) << 5) | (color.b >> 3))
		    : uint16_t(((color.r >> 3) << 11) | ((color.g >> 2) << 5) | (color.b >> 3));
		for (int32_t y = 0; y < rows; y++) {
			uint16_t* row = reinterpret_cast<uint16_t*>(PixelAt(buffer, left, top + y));
			std::fill(row, row + columns, value);
		}
		break;
	}
	case 3: {
		if (black) {
			clearRows();
			break;
		}
		for (int32_t y = 0; y < rows; y++) {
			uint8_t* row = PixelAt(buffer, left, top + y);
			for (int32_t x = 0; x < columns; x++) {
				row[x * 3] = color.b;
				row[x * 3 + 1] = color.g;
				row[x * 3 + 2] = color.r;
			}
		}
		break;
	}
	case 4: {
		if (black && color.a == 0) {
			clearRows();
			break;
		}
		const uint32_t value = (uint32_t(color.a) << 24) | (uint32_t(color.r) << 16)
		    | (uint32_t(color.g) << 8) | color.b;
		uint32_t* first = reinterpret_cast<uint32_t*>(PixelAt(buffer, left, top));
		std::fill(first, first + columns, value);
		for (int32_t y = 1; y < rows; y++)
			std::memcpy(PixelAt(buffer, left, top + y), first, rowLength);
		break;
	}
	default:
		break;
	}
}

} // namespace

void VD_PixelBuffer::Fill(rgb_color color)
{
	if (data == nullptr || width < 1 || height < 1)
		return;
	EnsureRowBytes();
	FillArea(*this, 0, 0, width, height, color);
}

void VD_PixelBuffer::FillRect(const VD_Rect& rect, rgb_color color)
{
	if (data == nullptr || width < 1 || height < 1)
		return;
	EnsureRowBytes();
	VD_Rect area(rect.left, rect.top, rect.right, rect.bottom);
	const VD_Rect bounds(0, 0, width - 1, height - 1);
	if (!bounds.Intersect(area))
		return;
	FillArea(
	    *this, area.left, area.top, area.right - area.left + 1, area.bottom - area.top + 1, color);
}

void VD_PixelBuffer::Blit(VD_PixelBuffer& dest, int32_t x, int32_t y)
{
	EnsureRowBytes();
	dest.EnsureRowBytes();
	// Copies between different pixel sizes would run past the destination's rows.
	if (data == nullptr || dest.data == nullptr || bytesPerPixel != dest.bytesPerPixel)
		return;
	if (x >= dest.width || y >= dest.height || int64_t(x) + width <= 0 || int64_t(y) + height <= 0)
		return;
	const int32_t left = std::max(0, -x);
	const int32_t top = std::max(0, -y);
	const int32_t right = int32_t(std::min<int64_t>(width, int64_t(dest.width) - x));
	const int32_t bottom = int32_t(std::min<int64_t>(height, int64_t(dest.height) - y));
	if (right <= left || bottom <= top)
		return;
	const size_t rowLength = size_t(right - left) * size_t(bytesPerPixel);
	for (int32_t row = top; row < bottom; row++)
		std::memmove(PixelAt(dest, x + left, y + row), PixelAt(*this, left, row), rowLength);
}

void VD_PixelBuffer::TileFill(VD_PixelBuffer& dest)
{
	if (data == nullptr || dest.data == nullptr || width < 1 || height < 1)
		return;
	for (int64_t tileY = 0; tileY < dest.height; tileY += height) {
		for (int64_t tileX = 0; tileX < dest.width; tileX += width)
			Blit(dest, int32_t(tileX), int32_t(tileY));
	}
}

void VD_PixelBuffer::FlipVertical()
{
	if (data == nullptr || height < 2)
		return;
	EnsureRowBytes();
	std::vector<uint8_t> temporary(static_cast<size_t>(rowBytes));
	for (int32_t i = 0; i < height / 2; i++) {
		uint8_t* upper = data + ptrdiff_t(i) * rowBytes;
		uint8_t* lower = data + ptrdiff_t(height - 1 - i) * rowBytes;
		std::memcpy(temporary.data(), upper, temporary.size());
		std::memcpy(upper, lower, temporary.size());
		std::memcpy(lower, temporary.data(), temporary.size());
	}
}

void VD_PixelBuffer::FlipHorizontal()
{
	if (data == nullptr || bytesPerPixel != 4)
		return;
	EnsureRowBytes();
	for (int32_t y = 0; y < height; y++) {
		uint32_t* row = reinterpret_cast<uint32_t*>(data + ptrdiff_t(y) * rowBytes);
		std::reverse(row, row + width);
	}
}

namespace {

// Both 32-bit, with dest at least this buffer's height wide and its width high.
bool CanTurnInto(VD_PixelBuffer& source, VD_PixelBuffer& dest)
{
	source.EnsureRowBytes();
	dest.EnsureRowBytes();
	return source.data != nullptr && dest.data != nullptr && source.bytesPerPixel == 4
	    && dest.bytesPerPixel == 4 && dest.width >= source.height && dest.height >= source.width;
}

} // namespace

void VD_PixelBuffer::RotateCounterClockwise(VD_PixelBuffer& dest)
{
	if (!CanTurnInto(*this, dest))
		return;
	// Destination (j, i) is source (width - 1 - i, j).
	for (int32_t i = 0; i < width; i++) {
		uint32_t* out = reinterpret_cast<uint32_t*>(dest.data + ptrdiff_t(i) * dest.rowBytes);
		const int32_t column = width - 1 - i;
		for (int32_t j = 0; j < height; j++)
			out[j] = *reinterpret_cast<const uint32_t*>(PixelAt(*this, column, j));
	}
}

void VD_PixelBuffer::RotateClockwise(VD_PixelBuffer& dest)
{
	if (!CanTurnInto(*this, dest))
		return;
	// Destination (j, i) is source (i, height - 1 - j).
	for (int32_t i = 0; i < width; i++) {
		uint32_t* out = reinterpret_cast<uint32_t*>(dest.data + ptrdiff_t(i) * dest.rowBytes);
		for (int32_t j = 0; j < height; j++)
			out[j] = *reinterpret_cast<const uint32_t*>(PixelAt(*this, i, height - 1 - j));
	}
}
