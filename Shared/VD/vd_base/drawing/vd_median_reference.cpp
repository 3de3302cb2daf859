// The reference median: each window's values sorted afresh, with no state carried from pixel to
// pixel. Slow and plain on purpose; the tests and benchmarks hold the sliding-histogram filter
// against it.
#include "vd_base/drawing/vd_median_p.h"

#include <algorithm>
#include <vector>

#include "vd_base/drawing/vd_pixelbuffer.h"

void MedianFilterReference(const VD_PixelBuffer& source, VD_PixelBuffer& dest, int32_t radius)
{
	const int32_t sourceRow = source.rowBytes != 0 ? source.rowBytes : source.width * 4;
	const int32_t destRow = dest.rowBytes != 0 ? dest.rowBytes : dest.width * 4;
	if (source.data == nullptr || dest.data == nullptr || source.bytesPerPixel != 4
	    || dest.bytesPerPixel != 4 || dest.width < source.width || dest.height < source.height)
		return;
	const int32_t r = std::clamp(radius, 1, 255);
	const auto pixel = [&](int32_t x, int32_t y) {
		return reinterpret_cast<const uint32_t*>(source.data + ptrdiff_t(y) * sourceRow)[x];
	};
	std::vector<uint8_t> values;
	for (int32_t y = 0; y < source.height; y++) {
		uint32_t* out = reinterpret_cast<uint32_t*>(dest.data + ptrdiff_t(y) * destRow);
		for (int32_t x = 0; x < source.width; x++) {
			uint32_t result = pixel(x, y) & 0xFF000000;
			for (int c = 0; c < 3; c++) {
				values.clear();
				for (int32_t j = std::max(y - r, 0); j <= std::min(y + r, source.height - 1); j++) {
					for (int32_t i = std::max(x - r, 0); i <= std::min(x + r, source.width - 1);
					     i++)
						values.push_back(uint8_t(pixel(i, j) >> (8 * c)));
				}
				const size_t rank = std::max<size_t>(values.size() / 2, 1) - 1;
				std::nth_element(values.begin(), values.begin() + ptrdiff_t(rank), values.end());
				result |= uint32_t(values[rank]) << (8 * c);
			}
			out[x] = result;
		}
	}
}
