// The square minimum of the halo, separably: a minimum over a square is the minimum over its
// columns of the minima over its rows, so the rows are reduced first and the columns of the row
// minima next. Each 1-D pass is van Herk / Gil-Werman: the line is cut into blocks of the window's
// length, and a window, which meets at most two blocks, is the smaller of a suffix minimum of the
// first and a prefix minimum of the second. That costs three comparisons per pixel and pass
// whatever the radius, where the plain square costs (2 radius + 1)^2. The column pass runs over
// whole rows, so the compiler turns it into byte-wise vector minima.

#include "lib_kovo/shapeeffects/halominimum_p.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "vd_base/drawing/vd_pixelbuffer.h"

namespace {

const uint32_t* SourceRow(const VD_PixelBuffer& source, int32_t y)
{
	const size_t stride = source.rowBytes != 0 ? size_t(source.rowBytes)
	                                           : size_t(source.width) * 4;
	return reinterpret_cast<const uint32_t*>(source.data + size_t(y) * stride);
}

// The whole output is 0 when no square fits.
bool ClearWhenNoSquareFits(
    const VD_PixelBuffer& source, int32_t radius, uint8_t* out, size_t outStride)
{
	const int64_t side = 2 * int64_t(radius) + 1;
	if (side <= source.width && side <= source.height)
		return false;
	for (int32_t y = 0; y < source.height; y++)
		std::memset(out + size_t(y) * outStride, 0, size_t(source.width));
	return true;
}

} // namespace

void SquareMinimumAlpha(
    const VD_PixelBuffer& source, int32_t radius, uint8_t* out, size_t outStride)
{
	if (source.data == nullptr || source.width <= 0 || source.height <= 0)
		return;
	radius = std::max(radius, 0);
	if (ClearWhenNoSquareFits(source, radius, out, outStride))
		return;
	const int32_t width = source.width;
	const int32_t height = source.height;
	const int32_t side = 2 * radius + 1;
	const int32_t inner = width - 2 * radius;
	const size_t w = size_t(width);

	// Row minima: rows[y][x - radius] is the minimum of row y over x - radius .. x + radius.
	std::vector<uint8_t> rows(size_t(inner) * size_t(height));
	std::vector<uint8_t> line(w);
	std::vector<uint8_t> prefix(w);
	std::vector<uint8_t> suffix(w);
	for (int32_t y = 0; y < height; y++) {
		const uint32_t* in = SourceRow(source, y);
		for (int32_t x = 0; x < width; x++)
			line[size_t(x)] = uint8_t(in[x] >> 24);
		for (int32_t start = 0; start < width; start += side) {
			const int32_t end = std::min(start + side, width);
			prefix[size_t(start)] = line[size_t(start)];
			for (int32_t x = start + 1; x < end; x++)
				prefix[size_t(x)] = std::min(prefix[size_t(x - 1)], line[size_t(x)]);
			suffix[size_t(end - 1)] = line[size_t(end - 1)];
			for (int32_t x = end - 2; x >= start; x--)
				suffix[size_t(x)] = std::min(suffix[size_t(x + 1)], line[size_t(x)]);
		}
		uint8_t* row = rows.data() + size_t(y) * size_t(inner);
		for (int32_t s = 0; s < inner; s++)
			row[s] = std::min(suffix[size_t(s)], prefix[size_t(s + side - 1)]);
	}

	// Column minima of the row minima, over blocks of whole rows.
	const size_t n = size_t(inner);
	std::vector<uint8_t> columnSuffix(rows.size());
	for (int32_t start = 0; start < height; start += side) {
		const int32_t end = std::min(start + side, height);
		std::memcpy(columnSuffix.data() + size_t(end - 1) * n, rows.data() + size_t(end - 1) * n, n);
		for (int32_t y = end - 2; y >= start; y--) {
			uint8_t* to = columnSuffix.data() + size_t(y) * n;
			const uint8_t* below = to + n;
			const uint8_t* own = rows.data() + size_t(y) * n;
			for (size_t x = 0; x < n; x++)
				to[x] = std::min(below[x], own[x]);
		}
		// The prefix minima replace the row minima in place.
		for (int32_t y = start + 1; y < end; y++) {
			uint8_t* to = rows.data() + size_t(y) * n;
			const uint8_t* above = to - n;
			for (size_t x = 0; x < n; x++)
				to[x] = std::min(above[x], to[x]);
		}
	}
	for (int32_t y = 0; y < height; y++) {
		uint8_t* to = out + size_t(y) * outStride;
		if (y < radius || y >= height - radius) {
			std::memset(to, 0, w);
			continue;
		}
		std::memset(to, 0, size_t(radius));
		std::memset(to + width - radius, 0, size_t(radius));
		const uint8_t* first = columnSuffix.data() + size_t(y - radius) * n;
		const uint8_t* last = rows.data() + size_t(y - radius + side - 1) * n;
		uint8_t* inside = to + radius;
		for (size_t x = 0; x < n; x++)
			inside[x] = std::min(first[x], last[x]);
	}
}

void SquareMinimumAlphaReference(
    const VD_PixelBuffer& source, int32_t radius, uint8_t* out, size_t outStride)
{
	if (source.data == nullptr || source.width <= 0 || source.height <= 0)
		return;
	radius = std::max(radius, 0);
	for (int32_t y = 0; y < source.height; y++) {
		uint8_t* to = out + size_t(y) * outStride;
		for (int32_t x = 0; x < source.width; x++) {
			if (int64_t(x) - radius < 0 || int64_t(y) - radius < 0
			    || int64_t(x) + radius >= source.width || int64_t(y) + radius >= source.height) {
				to[x] = 0;
				continue;
			}
			uint8_t least = 255;
			for (int32_t j = y - radius; j <= y + radius; j++) {
				const uint32_t* in = SourceRow(source, j);
				for (int32_t i = x - radius; i <= x + radius; i++)
					least = std::min(least, uint8_t(in[i] >> 24));
			}
			to[x] = least;
		}
	}
}
