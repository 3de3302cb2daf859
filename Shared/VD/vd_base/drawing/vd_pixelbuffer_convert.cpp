// Conversions from 32-bit pixels to 16-bit, 15-bit and palette-indexed forms, and back from
// indexed. The packed forms drop low bits after adding a little noise from a fixed table, which
// breaks up banding. Indexed conversion looks each colour up in the palette's inverse cube; the
// smoothed form diffuses each interior pixel's error to its unvisited neighbours (7/16 right,
// 3/16 below left, 5/16 below, 1/16 below right) and uses noise on the edge pixels, which have no
// full neighbourhood.

#include "vd_base/drawing/vd_pixelbuffer.h"

#include <algorithm>
#include <vector>

#include "vd_base/drawing/vd_dithernoise_p.h"
#include "vd_base/drawing/vd_palette.h"

namespace {

// Whether source (32-bit) can be converted into dest of the given bytes per pixel.
bool Convertible(VD_PixelBuffer& source, VD_PixelBuffer& dest, int32_t destBytesPerPixel)
{
	source.EnsureRowBytes();
	dest.EnsureRowBytes();
	return source.data != nullptr && dest.data != nullptr && source.bytesPerPixel == 4
	    && dest.bytesPerPixel == destBytesPerPixel && dest.width >= source.width
	    && dest.height >= source.height;
}

const uint32_t* SourceRow(const VD_PixelBuffer& buffer, int32_t y)
{
	return reinterpret_cast<const uint32_t*>(buffer.data + ptrdiff_t(y) * buffer.rowBytes);
}

// Walks the noise table from its start, wrapping.
class NoiseWalk {
public:
	int32_t Next()
	{
		const int32_t value = fTable[fIndex];
		fIndex = fIndex + 1 == kDitherNoiseCount ? 0 : fIndex + 1;
		return value;
	}

private:
	const int32_t* fTable = DitherNoiseTable();
	int32_t fIndex = 0;
};

template <int kRedShift, int kGreenBits>
void DitherToPacked(VD_PixelBuffer& source, VD_PixelBuffer& dest, bool opacityBit)
{
	if (!Convertible(source, dest, 2))
		return;
	NoiseWalk noise;
	for (int32_t y = 0; y < source.height; y++) {
		const uint32_t* from = SourceRow(source, y);
		uint16_t* to = reinterpret_cast<uint16_t*>(dest.data + ptrdiff_t(y) * dest.rowBytes);
		for (int32_t x = 0; x < source.width; x++) {
			const uint32_t p = from[x];
			const uint32_t r = std::min<uint32_t>(255, ((p >> 16) & 0xFF) + noise.Next());
			const uint32_t g = std::min<uint32_t>(255, ((p >> 8) & 0xFF) + noise.Next());
			const uint32_t b = std::min<uint32_t>(255, (p & 0xFF) + noise.Next());
			uint32_t packed = ((r >> 3) << kRedShift) | ((g >> (8 - kGreenBits)) << 5) | (b >> 3);
			if (opacityBit && (p >> 24) >= 128)
				packed |= 0x8000;
			to[x] = static_cast<uint16_t>(packed);
		}
	}
}

inline int32_t CubeIndex(int32_t r, int32_t g, int32_t b)
{
	return (r >> 3) * 1024 + (g >> 3) * 32 + (b >> 3);
}

} // namespace

void VD_PixelBuffer::DitherTo16Bit(VD_PixelBuffer& dest)
{
	DitherToPacked<11, 6>(*this, dest, false);
}

void VD_PixelBuffer::DitherTo15Bit(VD_PixelBuffer& dest)
{
	DitherToPacked<10, 5>(*this, dest, true);
}

void VD_PixelBuffer::ConvertToIndexed(
    VD_PixelBuffer& dest, bool smooth, const VD_Palette* palette, int32_t transparentIndex)
{
	if (!Convertible(*this, dest, 1))
		return;
	if (palette == nullptr)
		palette = GetDefaultPalette();
	const uint32_t* colors = palette->Colors();
	const uint8_t* cube = palette->InverseCube();
	const int32_t t = transparentIndex;

	const auto lookup = [&](int32_t r, int32_t g, int32_t b) -> int32_t {
		return cube != nullptr ? cube[CubeIndex(r, g, b)] : 0;
	};
	// A palette colour equal to the pixel's own colour beats the dithered choice.
	const auto exactOr = [&](uint32_t p, int32_t chosen) -> int32_t {
		const int32_t exact = lookup((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
		if (exact != t && colors != nullptr && ((colors[exact] ^ p) & 0x00FFFFFF) == 0)
			return exact;
		return chosen;
	};
	const auto store = [&](uint8_t* out, uint32_t p, int32_t index) {
		if (t >= 0) {
			if ((p >> 24) < 128)
				index = t;
			else if (index == t)
				index = 0;
		}
		*out = static_cast<uint8_t>(index);
	};

	if (!smooth) {
		for (int32_t y = 0; y < height; y++) {
			const uint32_t* from = SourceRow(*this, y);
			uint8_t* to = dest.data + ptrdiff_t(y) * dest.rowBytes;
			for (int32_t x = 0; x < width; x++) {
				const uint32_t p = from[x];
				store(to + x, p, lookup((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
			}
		}
		return;
	}

	NoiseWalk noise;
	// Errors carried into this row and the next, with a spare column on either side.
	const size_t span = size_t(width) + 2;
	std::vector<int32_t> current(span * 3, 0), next(span * 3, 0);
	for (int32_t y = 0; y < height; y++) {
		const uint32_t* from = SourceRow(*this, y);
		uint8_t* to = dest.data + ptrdiff_t(y) * dest.rowBytes;
		std::fill(next.begin(), next.end(), 0);
		for (int32_t x = 0; x < width; x++) {
			const uint32_t p = from[x];
			const int32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
			if (x == 0 || x == width - 1 || y == height - 1) {
				const int32_t n = noise.Next();
				const int32_t index
				    = lookup(std::min(255, r + n), std::min(255, g + n), std::min(255, b + n));
				store(to + x, p, exactOr(p, index));
				continue;
			}
			int32_t* carried = &current[(size_t(x) + 1) * 3];
			const int32_t accumulator[3] = {std::clamp(r + carried[0], 0, 255),
			    std::clamp(g + carried[1], 0, 255), std::clamp(b + carried[2], 0, 255)};
			const int32_t index
			    = exactOr(p, lookup(accumulator[0], accumulator[1], accumulator[2]));
			store(to + x, p, index);
			const uint32_t chosen = colors != nullptr ? colors[index] : 0;
			const int32_t palette3[3] = {int32_t((chosen >> 16) & 0xFF),
			    int32_t((chosen >> 8) & 0xFF), int32_t(chosen & 0xFF)};
			for (int c = 0; c < 3; c++) {
				const int32_t e = accumulator[c] - palette3[c];
				current[(size_t(x) + 2) * 3 + c] += (e * 7) >> 4;
				next[size_t(x) * 3 + c] += (e * 3) >> 4;
				next[(size_t(x) + 1) * 3 + c] += (e * 5) >> 4;
				next[(size_t(x) + 2) * 3 + c] += e >> 4;
			}
		}
		std::swap(current, next);
	}
}

void VD_PixelBuffer::ExpandIndexed(VD_PixelBuffer& dest, const VD_Palette* palette)
{
	EnsureRowBytes();
	dest.EnsureRowBytes();
	if (data == nullptr || dest.data == nullptr || bytesPerPixel != 1 || dest.bytesPerPixel != 4
	    || dest.width < width || dest.height < height)
		return;
	if (palette == nullptr)
		palette = GetDefaultPalette();
	const uint32_t* colors = palette->Colors();
	if (colors == nullptr)
		return;
	for (int32_t y = 0; y < height; y++) {
		const uint8_t* from = data + ptrdiff_t(y) * rowBytes;
		uint32_t* to = reinterpret_cast<uint32_t*>(dest.data + ptrdiff_t(y) * dest.rowBytes);
		for (int32_t x = 0; x < width; x++)
			to[x] = colors[from[x]];
	}
}
