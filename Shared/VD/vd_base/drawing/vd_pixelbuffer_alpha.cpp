// Alpha channel operations on 32-bit buffers, masks onto destinations, and the coverage tests.

#include "vd_base/drawing/vd_pixelbuffer.h"

#include <algorithm>
#include <cmath>

#include "vd_base/drawing/vd_blendtables.h"
#include "vd_base/drawing/vd_imageops.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_numeric.h"
#include "vd_base/foundation/vd_rect.h"

namespace {

using Table = uint8_t[256];

bool HasPixels(VD_PixelBuffer& buffer)
{
	buffer.EnsureRowBytes();
	return buffer.data != nullptr && buffer.width > 0 && buffer.height > 0;
}

bool AlphaIs32(VD_PixelBuffer& buffer)
{
	return HasPixels(buffer) && buffer.bytesPerPixel == 4;
}

bool Is8(VD_PixelBuffer& buffer)
{
	return HasPixels(buffer) && buffer.bytesPerPixel == 1;
}

uint32_t* AlphaRow(const VD_PixelBuffer& buffer, int32_t y)
{
	return reinterpret_cast<uint32_t*>(buffer.data + ptrdiff_t(y) * buffer.rowBytes);
}

uint8_t* Row8(const VD_PixelBuffer& buffer, int32_t y)
{
	return buffer.data + ptrdiff_t(y) * buffer.rowBytes;
}

template <typename F> void AlphaForEachPixel(VD_PixelBuffer& buffer, F f)
{
	for (int32_t y = 0; y < buffer.height; y++) {
		uint32_t* row = AlphaRow(buffer, y);
		for (int32_t x = 0; x < buffer.width; x++)
			row[x] = f(row[x]);
	}
}

void MapAlpha(VD_PixelBuffer& buffer, const Table& table)
{
	AlphaForEachPixel(
	    buffer, [&](uint32_t p) { return (p & 0x00FFFFFF) | (uint32_t(table[p >> 24]) << 24); });
}

// Where a source placed with its top-left pixel at (x, y) overlaps the destination, as the
// compositing operations place it.
struct AlphaOverlap {
	int32_t sourceX, sourceY, destX, destY, width, height;
};

bool Place(
    const VD_PixelBuffer& source, const VD_PixelBuffer& dest, int32_t x, int32_t y, AlphaOverlap& out)
{
	const int64_t left = std::max<int64_t>(x, 0);
	const int64_t top = std::max<int64_t>(y, 0);
	const int64_t right = std::min<int64_t>(int64_t(x) + source.width, dest.width);
	const int64_t bottom = std::min<int64_t>(int64_t(y) + source.height, dest.height);
	if (left >= right || top >= bottom)
		return false;
	out = AlphaOverlap {int32_t(left - x), int32_t(top - y), int32_t(left), int32_t(top),
	    int32_t(right - left), int32_t(bottom - top)};
	return true;
}

// Each overlapping destination alpha becomes M[mask value][alpha].
void MultiplyAlpha8(VD_PixelBuffer& mask, VD_PixelBuffer& dest, int32_t x, int32_t y)
{
	AlphaOverlap o;
	if (!Place(mask, dest, x, y, o))
		return;
	for (int32_t j = 0; j < o.height; j++) {
		const uint8_t* m = Row8(mask, o.sourceY + j) + o.sourceX;
		uint32_t* d = AlphaRow(dest, o.destY + j) + o.destX;
		for (int32_t i = 0; i < o.width; i++) {
			const uint32_t alpha = gMultiplyTable[size_t(m[i]) * 256 + (d[i] >> 24)];
			d[i] = (d[i] & 0x00FFFFFF) | (alpha << 24);
		}
	}
}

// A tile start at or before 0 with the same phase as offset.
int32_t TileStart(int32_t offset, int32_t size)
{
	if (offset > 0)
		return offset % size == 0 ? 0 : offset % size - size;
	return -((-int64_t(offset)) % size);
}

} // namespace

void VD_PixelBuffer::HardEdgeAlpha()
{
	if (!AlphaIs32(*this))
		return;
	Table table;
	for (int32_t a = 0; a < 256; a++) {
		if (a <= 119)
			table[a] = 0;
		else if (a >= 137)
			table[a] = 255;
		else
			table[a] = uint8_t(Round(float(a - 120) / 16.0f * 255.0f));
	}
	MapAlpha(*this, table);
}

void VD_PixelBuffer::InvertAlpha()
{
	if (!AlphaIs32(*this))
		return;
	AlphaForEachPixel(*this, [](uint32_t p) { return p ^ 0xFF000000; });
}

void VD_PixelBuffer::SetAlpha(int32_t value)
{
	if (!AlphaIs32(*this))
		return;
	const uint32_t alpha = uint32_t(std::clamp(value, 0, 255)) << 24;
	AlphaForEachPixel(*this, [alpha](uint32_t p) { return (p & 0x00FFFFFF) | alpha; });
}

void VD_PixelBuffer::RemapAlpha(int32_t low, int32_t high, int32_t maximum)
{
	if (!AlphaIs32(*this))
		return;
	const int32_t top = std::clamp(maximum, 0, 255);
	Table table;
	for (int32_t a = 0; a < 256; a++) {
		// Equal ends make a step at low rather than a division by zero.
		if (high == low) {
			table[a] = uint8_t(a >= low ? top : 0);
			continue;
		}
		const float value = float(a - low) / float(high - low) * float(top);
		table[a] = uint8_t(std::clamp(Round(value), 0, top));
	}
	MapAlpha(*this, table);
}

void VD_PixelBuffer::AlphaToGrey()
{
	if (!AlphaIs32(*this))
		return;
	AlphaForEachPixel(*this, [](uint32_t p) {
		const uint32_t a = p >> 24;
		return 0xFF000000 | (a << 16) | (a << 8) | a;
	});
}

void VD_PixelBuffer::MaskToColor(rgb_color color)
{
	if (!AlphaIs32(*this))
		return;
	const uint32_t rgb = (uint32_t(color.r) << 16) | (uint32_t(color.g) << 8) | color.b;
	AlphaForEachPixel(*this, [rgb](uint32_t p) { return ((p << 8) & 0xFF000000) | rgb; });
}

void VD_PixelBuffer::BleedIntoTransparent()
{
	if (!AlphaIs32(*this))
		return;
	// Only pixels with alpha above 0 are averaged, and those never change, so the scan can work
	// in place.
	for (int32_t y = 0; y < height; y++) {
		uint32_t* row = AlphaRow(*this, y);
		for (int32_t x = 0; x < width; x++) {
			if ((row[x] >> 24) != 0)
				continue;
			uint32_t sum[3] = {0, 0, 0};
			uint32_t count = 0;
			for (int32_t ny = std::max(y - 1, 0); ny <= std::min(y + 1, height - 1); ny++) {
				const uint32_t* near = AlphaRow(*this, ny);
				for (int32_t nx = std::max(x - 1, 0); nx <= std::min(x + 1, width - 1); nx++) {
					const uint32_t p = near[nx];
					if ((p >> 24) == 0)
						continue;
					sum[0] += p & 0xFF;
					sum[1] += (p >> 8) & 0xFF;
					sum[2] += (p >> 16) & 0xFF;
					count++;
				}
			}
			if (count == 0)
				continue;
			const auto mean = [count](uint32_t s) { return (2 * s + count) / (2 * count); };
			row[x] = (mean(sum[2]) << 16) | (mean(sum[1]) << 8) | mean(sum[0]);
		}
	}
}

void VD_PixelBuffer::CopyAlphaTo(VD_PixelBuffer& dest)
{
	if (!AlphaIs32(*this) || !AlphaIs32(dest))
		return;
	const int32_t w = std::min(width, dest.width);
	const int32_t h = std::min(height, dest.height);
	for (int32_t y = 0; y < h; y++) {
		const uint32_t* from = AlphaRow(*this, y);
		uint32_t* to = AlphaRow(dest, y);
		for (int32_t x = 0; x < w; x++)
			to[x] = (to[x] & 0x00FFFFFF) | (from[x] & 0xFF000000);
	}
}

void VD_PixelBuffer::MaskAlphaOnto(VD_PixelBuffer& dest, int32_t x, int32_t y)
{
	AlphaOverlap o;
	if (!AlphaIs32(*this) || !AlphaIs32(dest) || !Place(*this, dest, x, y, o))
		return;
	for (int32_t j = 0; j < o.height; j++) {
		const uint32_t* m = AlphaRow(*this, o.sourceY + j) + o.sourceX;
		uint32_t* d = AlphaRow(dest, o.destY + j) + o.destX;
		for (int32_t i = 0; i < o.width; i++) {
			const uint32_t g = m[i] >> 24;
			if (g == 255)
				continue;
			const uint32_t alpha = g == 0 ? 0 : gMultiplyTable[g * 256 + (d[i] >> 24)];
			d[i] = (d[i] & 0x00FFFFFF) | (alpha << 24);
		}
	}
}

void VD_PixelBuffer::MaskAlpha8Onto(VD_PixelBuffer& dest, int32_t x, int32_t y)
{
	if (!Is8(*this) || !AlphaIs32(dest))
		return;
	MultiplyAlpha8(*this, dest, x, y);
}

void VD_PixelBuffer::TileMaskOnto(VD_PixelBuffer& dest, int32_t x, int32_t y)
{
	if (!Is8(*this) || !AlphaIs32(dest))
		return;
	for (int32_t ty = TileStart(y, height); ty < dest.height; ty += height) {
		for (int32_t tx = TileStart(x, width); tx < dest.width; tx += width)
			MultiplyAlpha8(*this, dest, tx, ty);
	}
}

void VD_PixelBuffer::EraseAlphaOnto(VD_PixelBuffer& dest, int32_t x, int32_t y)
{
	AlphaOverlap o;
	if (!AlphaIs32(*this) || !AlphaIs32(dest) || !Place(*this, dest, x, y, o))
		return;
	for (int32_t j = 0; j < o.height; j++) {
		const uint32_t* m = AlphaRow(*this, o.sourceY + j) + o.sourceX;
		uint32_t* d = AlphaRow(dest, o.destY + j) + o.destX;
		for (int32_t i = 0; i < o.width; i++) {
			const int32_t alpha = int32_t(d[i] >> 24);
			if (alpha == 0)
				continue;
			const int32_t left = std::max(alpha - int32_t(m[i] >> 24), 0);
			d[i] = (d[i] & 0x00FFFFFF) | (uint32_t(left) << 24);
		}
	}
}

bool VD_PixelBuffer::IsOpaque()
{
	EnsureRowBytes();
	if (bytesPerPixel != 4 || !HasPixels(*this))
		return true;
	for (int32_t y = 0; y < height; y++) {
		const uint32_t* row = AlphaRow(*this, y);
		for (int32_t x = 0; x < width; x++) {
			if ((row[x] >> 24) != 255)
				return false;
		}
	}
	return true;
}

bool VD_PixelBuffer::IsTransparent()
{
	EnsureRowBytes();
	if (bytesPerPixel != 4)
		return false;
	if (!HasPixels(*this))
		return true;
	for (int32_t y = 0; y < height; y++) {
		const uint32_t* row = AlphaRow(*this, y);
		for (int32_t x = 0; x < width; x++) {
			if ((row[x] >> 24) != 0)
				return false;
		}
	}
	return true;
}

bool VD_PixelBuffer::OpaqueBounds(VD_Rect* rect)
{
	EnsureRowBytes();
	if (bytesPerPixel != 4)
		return true;
	if (rect != nullptr)
		rect->Set(width + 10, height + 10, -10, -10);
	if (!HasPixels(*this))
		return false;
	bool found = false;
	for (int32_t y = 0; y < height; y++) {
		const uint32_t* row = AlphaRow(*this, y);
		int32_t first = -1, last = -1;
		for (int32_t x = 0; x < width; x++) {
			if ((row[x] >> 24) != 0) {
				if (first < 0)
					first = x;
				last = x;
			}
		}
		if (first < 0)
			continue;
		if (rect == nullptr)
			return true;
		found = true;
		rect->left = std::min(rect->left, first);
		rect->right = std::max(rect->right, last);
		rect->top = std::min(rect->top, y);
		rect->bottom = std::max(rect->bottom, y);
	}
	return found;
}

bool VD_PixelBuffer::IsTransparentIn(float x0, float x1, float x2, float y0, float y1, float y2)
{
	if (!AlphaIs32(*this))
		return false;
	const auto limit
	    = [](float v) { return std::isnan(v) ? 0.0f : std::clamp(v, -1000000.0f, 1000000.0f); };
	x0 = limit(x0), x1 = limit(x1), x2 = limit(x2);
	y0 = limit(y0), y1 = limit(y1), y2 = limit(y2);
	const float w = float(width), h = float(height);
	int32_t left = Round(std::min({x0, x1, x2}) * w);
	int32_t right = Round(std::max({x0, x1, x2}) * w);
	int32_t top = Round(std::min({y0, y1, y2}) * h);
	int32_t bottom = Round(std::max({y0, y1, y2}) * h);
	left = std::clamp(left, 0, width - 1);
	right = std::clamp(right, 0, width - 1);
	top = std::clamp(top, 0, height - 1);
	bottom = std::clamp(bottom, 0, height - 1);
	for (int32_t y = top; y <= bottom; y++) {
		const uint32_t* row = AlphaRow(*this, y);
		for (int32_t x = left; x <= right; x++) {
			if ((row[x] >> 24) != 0)
				return false;
		}
	}
	return true;
}

VD_Rect OpaqueRect(VD_PixelBuffer& buffer)
{
	const VD_Rect whole(0, 0, buffer.width - 1, buffer.height - 1);
	VD_Rect bounds;
	if (buffer.bytesPerPixel != 4 || !buffer.OpaqueBounds(&bounds))
		return whole;
	bounds.Inset(-8, -8);
	bounds.Set(std::max(bounds.left, 0), std::max(bounds.top, 0),
	    std::min(bounds.right, buffer.width - 1), std::min(bounds.bottom, buffer.height - 1));
	return bounds;
}

VD_Rect ChangedRect(VD_PixelBuffer& first, VD_PixelBuffer& second)
{
	VD_Rect changed(first.width, first.height, -1, -1);
	first.EnsureRowBytes();
	second.EnsureRowBytes();
	if (!HasPixels(first) || !HasPixels(second) || first.bytesPerPixel != second.bytesPerPixel
	    || (first.bytesPerPixel != 4 && first.bytesPerPixel != 1))
		return changed;
	const int32_t w = std::min(first.width, second.width);
	const int32_t h = std::min(first.height, second.height);
	for (int32_t y = 0; y < h; y++) {
		int32_t from = -1, to = -1;
		if (first.bytesPerPixel == 4) {
			const uint32_t* a = AlphaRow(first, y);
			const uint32_t* b = AlphaRow(second, y);
			for (int32_t x = 0; x < w; x++) {
				if (a[x] != b[x]) {
					if (from < 0)
						from = x;
					to = x;
				}
			}
		} else {
			const uint8_t* a = Row8(first, y);
			const uint8_t* b = Row8(second, y);
			for (int32_t x = 0; x < w; x++) {
				if (a[x] != b[x]) {
					if (from < 0)
						from = x;
					to = x;
				}
			}
		}
		if (from < 0)
			continue;
		changed.left = std::min(changed.left, from);
		changed.right = std::max(changed.right, to);
		changed.top = std::min(changed.top, y);
		changed.bottom = std::max(changed.bottom, y);
	}
	return changed;
}
