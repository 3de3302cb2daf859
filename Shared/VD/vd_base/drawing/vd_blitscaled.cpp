// Scaled copies. Source positions step in 16.16 fixed point: nearest-neighbour copies read the
// pixel at the integer part. Smoothed 32-bit copies interpolate horizontally between a pixel and
// its right neighbour with bits 8 to 15 of the position as the weight, computing each distinct
// source row once; the rows that repeat a source row are then blended between the computed rows
// above and below them. A transparent pixel never darkens its visible neighbour: when only one of
// a pair is transparent the other is taken as it is.

#include "vd_base/drawing/vd_pixelbuffer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "vd_base/drawing/vd_blendtables.h"

namespace {

inline uint32_t Interpolate(uint32_t p, uint32_t q, uint32_t f)
{
	const bool pClear = (p >> 24) == 0;
	const bool qClear = (q >> 24) == 0;
	if (pClear != qClear)
		return pClear ? q : p;
	const uint8_t* mp = gMultiplyTable.data() + (255 - f) * 256;
	const uint8_t* mq = gMultiplyTable.data() + f * 256;
	uint32_t out = 0;
	for (int shift = 0; shift < 32; shift += 8)
		out |= uint32_t(mp[(p >> shift) & 0xFF] + mq[(q >> shift) & 0xFF]) << shift;
	return out;
}

// The part of the target rectangle inside the destination, and where the source positions start.
struct Span {
	int32_t first; // first destination column (or row) written
	int32_t count; // columns (or rows) written
	int32_t skipped; // columns (or rows) of the target rectangle before the first one
};

Span Clip(int32_t start, int32_t length, int32_t limit)
{
	Span span;
	span.skipped = std::max(0, -start);
	span.first = start + span.skipped;
	span.count = int32_t(std::min<int64_t>(int64_t(start) + length, limit) - span.first);
	return span;
}

} // namespace

void VD_PixelBuffer::BlitScaled(
    VD_PixelBuffer& dest, int32_t x, int32_t y, int32_t w, int32_t h, bool smooth)
{
	EnsureRowBytes();
	dest.EnsureRowBytes();
	if (data == nullptr || dest.data == nullptr || width < 1 || height < 1)
		return;
	if (x >= dest.width || y >= dest.height || int64_t(x) + w <= 0 || int64_t(y) + h <= 0)
		return;
	if (w == width && h == height) {
		Blit(dest, x, y);
		return;
	}
	if (w < 1 || h < 1 || bytesPerPixel != dest.bytesPerPixel)
		return;

	const Span columns = Clip(x, w, dest.width);
	const Span rows = Clip(y, h, dest.height);
	if (columns.count <= 0 || rows.count <= 0)
		return;
	const int64_t verticalStep
	    = int64_t(static_cast<float>(height) / static_cast<float>(h) * 65536.0f);
	const int64_t bpp = bytesPerPixel;

	const auto sourceRow = [&](int64_t position) {
		const int64_t row = std::min<int64_t>(position >> 16, height - 1);
		return data + row * rowBytes;
	};
	const auto destRow = [&](int32_t row) {
		return dest.data + int64_t(rows.first + row) * dest.rowBytes + int64_t(columns.first) * bpp;
	};

	if (!smooth || bytesPerPixel != 4) {
		const int64_t step = int64_t(static_cast<float>(width) / static_cast<float>(w) * 65536.0f);
		std::vector<int64_t> offsets(size_t(columns.count));
		for (int32_t i = 0; i < columns.count; i++) {
			const int64_t position = step * (columns.skipped + i);
			offsets[size_t(i)] = std::min<int64_t>(position >> 16, width - 1) * bpp;
		}
		for (int32_t j = 0; j < rows.count; j++) {
			const uint8_t* from = sourceRow(verticalStep * (rows.skipped + j));
			uint8_t* to = destRow(j);
			for (int32_t i = 0; i < columns.count; i++)
				std::memcpy(to + i * bpp, from + offsets[size_t(i)], size_t(bpp));
		}
		return;
	}

	// Smoothed 32-bit: column positions and weights once for all rows.
	const int64_t step = int64_t(static_cast<float>(width - 1) / static_cast<float>(w) * 65536.0f);
	std::vector<int32_t> leftColumn(size_t(columns.count));
	std::vector<int32_t> rightColumn(size_t(columns.count));
	std::vector<uint32_t> weight(size_t(columns.count));
	for (int32_t i = 0; i < columns.count; i++) {
		const int64_t position = step * (columns.skipped + i);
		const int32_t left = int32_t(std::min<int64_t>(position >> 16, width - 1));
		leftColumn[size_t(i)] = left;
		rightColumn[size_t(i)] = std::min(left + 1, width - 1);
		weight[size_t(i)] = uint32_t(position >> 8) & 0xFF;
	}

	// First the rows that start a new source row.
	std::vector<bool> computed(size_t(rows.count), false);
	int64_t previousSource = -1;
	for (int32_t j = 0; j < rows.count; j++) {
		const int64_t position = verticalStep * (rows.skipped + j);
		const int64_t source = std::min<int64_t>(position >> 16, height - 1);
		if (j > 0 && source == previousSource)
			continue;
		previousSource = source;
		computed[size_t(j)] = true;
		const uint32_t* from = reinterpret_cast<const uint32_t*>(data + source * rowBytes);
		uint32_t* to = reinterpret_cast<uint32_t*>(destRow(j));
		for (int32_t i = 0; i < columns.count; i++) {
			to[i] = Interpolate(
			    from[leftColumn[size_t(i)]], from[rightColumn[size_t(i)]], weight[size_t(i)]);
		}
	}

	// Then each run of repeating rows, between the computed row above and the next one below
	// (the computed row above itself at the bottom).
	int32_t above = 0;
	for (int32_t j = 1; j < rows.count;) {
		if (computed[size_t(j)]) {
			above = j++;
			continue;
		}
		int32_t end = j;
		while (end < rows.count && !computed[size_t(end)])
			end++;
		const int32_t below = end < rows.count ? end : above;
		const uint32_t* top = reinterpret_cast<const uint32_t*>(destRow(above));
		const uint32_t* bottom = reinterpret_cast<const uint32_t*>(destRow(below));
		for (int32_t k = j; k < end; k++) {
			const uint32_t f = uint32_t((verticalStep * (rows.skipped + k)) >> 8) & 0xFF;
			uint32_t* to = reinterpret_cast<uint32_t*>(destRow(k));
			for (int32_t i = 0; i < columns.count; i++)
				to[i] = Interpolate(top[i], bottom[i], f);
		}
		j = end;
	}
}
