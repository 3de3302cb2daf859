// Neighbourhood filters of 32-bit buffers into a destination: integer convolution, the median and
// alpha dilation and erosion. A destination that shares the source's pixels is served from a copy
// of the source, so every output reads unfiltered input.
//
// Convolution walks only the kernel's non-zero taps and checks the buffer's edges only for pixels
// whose window reaches past them. The median slides three histograms along each row, with a
// coarse level of 16 bins so a query reads about 32 counts instead of 256. Dilation and erosion
// split the disc into one horizontal span per row offset; each span's maximum (minimum) for a
// whole row comes from the van Herk / Gil-Werman running extremum, a few operations per pixel
// whatever the span's length.

#include "vd_base/drawing/vd_pixelbuffer.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <vector>

#include "vd_base/drawing/vd_blurkernel.h"

namespace {

bool Is32(VD_PixelBuffer& buffer)
{
	buffer.EnsureRowBytes();
	return buffer.data != nullptr && buffer.bytesPerPixel == 4 && buffer.width > 0
	    && buffer.height > 0;
}

uint32_t* FiltersRow(const VD_PixelBuffer& buffer, int32_t y)
{
	return reinterpret_cast<uint32_t*>(buffer.data + ptrdiff_t(y) * buffer.rowBytes);
}

bool Overlap(const VD_PixelBuffer& a, const VD_PixelBuffer& b)
{
	const uint8_t* aEnd = a.data + ptrdiff_t(a.height - 1) * a.rowBytes + ptrdiff_t(a.width) * 4;
	const uint8_t* bEnd = b.data + ptrdiff_t(b.height - 1) * b.rowBytes + ptrdiff_t(b.width) * 4;
	return a.data < bEnd && b.data < aEnd;
}

// The source as the filters read it: the buffer itself, or a packed copy of it when the
// destination shares its pixels.
class SourceView {
public:
	SourceView(const VD_PixelBuffer& source, const VD_PixelBuffer& dest)
	    : fView(source)
	{
		if (!Overlap(source, dest))
			return;
		fCopy.resize(size_t(source.width) * size_t(source.height));
		for (int32_t y = 0; y < source.height; y++)
			std::memcpy(
			    &fCopy[size_t(y) * size_t(source.width)], FiltersRow(source, y), size_t(source.width) * 4);
		fView.data = reinterpret_cast<uint8_t*>(fCopy.data());
		fView.rowBytes = source.width * 4;
	}
	const VD_PixelBuffer& Buffer() const { return fView; }

private:
	VD_PixelBuffer fView;
	std::vector<uint32_t> fCopy;
};

struct Tap {
	int32_t dx;
	int32_t dy;
	int32_t weight;
};

std::vector<Tap> TapsOf(const VD_BlurKernel& kernel)
{
	assert(kernel.radius >= 0 && kernel.radius <= VD_BlurKernel::kMaxRadius);
	const int32_t r = std::clamp(kernel.radius, 0, VD_BlurKernel::kMaxRadius);
	std::vector<Tap> taps;
	for (int32_t q = 0; q <= 2 * r; q++) {
		for (int32_t c = 0; c <= 2 * r; c++) {
			if (kernel.At(c, q) != 0)
				taps.push_back(Tap {c - r, q - r, kernel.At(c, q)});
		}
	}
	return taps;
}

// The weighted sums of the four channels (blue, green, red, alpha) of the window around (x, y)
// and the divisor: weightSum less the weights of taps outside the buffer, at least 1.
struct Filtered {
	int64_t sum[4];
	int64_t divisor;

	int32_t Channel(int c) const { return int32_t(std::clamp<int64_t>(sum[c] / divisor, 0, 255)); }
};

Filtered Filter(const VD_PixelBuffer& source, const std::vector<Tap>& taps, int32_t weightSum,
    int32_t radius, int32_t x, int32_t y)
{
	Filtered out {{0, 0, 0, 0}, weightSum};
	const bool inside
	    = x >= radius && y >= radius && x + radius < source.width && y + radius < source.height;
	for (const Tap& tap : taps) {
		const int32_t sx = x + tap.dx;
		const int32_t sy = y + tap.dy;
		if (!inside && (sx < 0 || sy < 0 || sx >= source.width || sy >= source.height)) {
			out.divisor -= tap.weight;
			continue;
		}
		const uint32_t p = FiltersRow(source, sy)[sx];
		out.sum[0] += int64_t(tap.weight) * (p & 0xFF);
		out.sum[1] += int64_t(tap.weight) * ((p >> 8) & 0xFF);
		out.sum[2] += int64_t(tap.weight) * ((p >> 16) & 0xFF);
		out.sum[3] += int64_t(tap.weight) * (p >> 24);
	}
	out.divisor = std::max<int64_t>(out.divisor, 1);
	return out;
}

// The value of the smallest bin whose running count reaches target; one level of 16 bins of 16
// leads to the right fine bins.
int32_t HistogramRank(const int32_t* fine, const int32_t* coarse, int32_t target)
{
	int32_t running = 0;
	int32_t block = 0;
	while (block < 15 && running + coarse[block] < target)
		running += coarse[block++];
	int32_t value = block * 16;
	while (value < 255 && running + fine[value] < target)
		running += fine[value++];
	return value;
}

struct Histograms {
	int32_t fine[3][256];
	int32_t coarse[3][16];

	void Clear() { std::memset(this, 0, sizeof(*this)); }
	void Add(uint32_t p, int32_t delta)
	{
		for (int c = 0; c < 3; c++) {
			const uint32_t v = (p >> (8 * c)) & 0xFF;
			fine[c][v] += delta;
			coarse[c][v >> 4] += delta;
		}
	}
	void AddColumn(
	    const VD_PixelBuffer& source, int32_t x, int32_t top, int32_t bottom, int32_t delta)
	{
		for (int32_t y = top; y <= bottom; y++)
			Add(FiltersRow(source, y)[x], delta);
	}
};

// For every x of 0 .. count - 1 the extremum of line[x .. x + window - 1] (van Herk / Gil-Werman:
// running extrema forward and backward within blocks of the window's length).
template <typename Pick>
void RunningExtremum(const uint8_t* line, int32_t count, int32_t window, uint8_t* out,
    std::vector<uint8_t>& forward, std::vector<uint8_t>& backward, Pick pick)
{
	const int32_t length = count + window - 1;
	forward.resize(size_t(length));
	backward.resize(size_t(length));
	for (int32_t i = 0; i < length; i++)
		forward[size_t(i)] = i % window == 0 ? line[i] : pick(forward[size_t(i - 1)], line[i]);
	for (int32_t i = length - 1; i >= 0; i--) {
		const bool blockEnd = i == length - 1 || (i + 1) % window == 0;
		backward[size_t(i)] = blockEnd ? line[i] : pick(backward[size_t(i + 1)], line[i]);
	}
	for (int32_t x = 0; x < count; x++)
		out[x] = pick(backward[size_t(x)], forward[size_t(x + window - 1)]);
}

// Dilation (the largest alpha, 0 with none) or erosion (the smallest, 255 with none) of the source
// alpha over the disc of the radius, into the destination's alpha.
template <typename Pick>
void MorphAlpha(
    VD_PixelBuffer& sourceBuffer, VD_PixelBuffer& dest, int32_t radius, uint8_t none, Pick pick)
{
	if (!Is32(sourceBuffer) || !Is32(dest))
		return;
	const int32_t sw = sourceBuffer.width;
	const int32_t sh = sourceBuffer.height;
	// Past this every source pixel is inside every disc.
	const int64_t reach = int64_t(sw) + sh + dest.width + dest.height;
	const int64_t r = std::min<int64_t>(std::llabs(int64_t(radius)), reach);

	std::vector<uint8_t> alpha(size_t(sw) * size_t(sh));
	for (int32_t y = 0; y < sh; y++) {
		const uint32_t* row = FiltersRow(sourceBuffer, y);
		for (int32_t x = 0; x < sw; x++)
			alpha[size_t(y) * size_t(sw) + size_t(x)] = uint8_t(row[x] >> 24);
	}

	const int32_t dw = dest.width;
	std::vector<uint8_t> result(static_cast<size_t>(dw));
	std::vector<uint8_t> span(static_cast<size_t>(dw));
	std::vector<uint8_t> line;
	std::vector<uint8_t> forward, backward;
	for (int32_t Y = 0; Y < dest.height; Y++) {
		std::fill(result.begin(), result.end(), none);
		const int64_t top = std::max<int64_t>(Y - r, 0);
		const int64_t bottom = std::min<int64_t>(Y + r, sh - 1);
		for (int64_t y = top; y <= bottom; y++) {
			const int64_t dy = y - Y;
			const int32_t half = int32_t(std::sqrt(double(r * r - dy * dy)));
			const int32_t window = 2 * half + 1;
			// The source row with `none` around it, so that every window of dest column X starts
			// at X in the line.
			line.assign(size_t(dw) + size_t(window) - 1, none);
			const uint8_t* from = &alpha[size_t(y) * size_t(sw)];
			for (int32_t i = 0; i < int32_t(line.size()); i++) {
				const int64_t x = int64_t(i) - half;
				if (x >= 0 && x < sw)
					line[size_t(i)] = from[x];
			}
			RunningExtremum(line.data(), dw, window, span.data(), forward, backward, pick);
			for (int32_t X = 0; X < dw; X++)
				result[size_t(X)] = pick(result[size_t(X)], span[size_t(X)]);
		}
		uint32_t* out = FiltersRow(dest, Y);
		for (int32_t X = 0; X < dw; X++)
			out[X] = (out[X] & 0x00FFFFFF) | (uint32_t(result[size_t(X)]) << 24);
	}
}

} // namespace

void VD_PixelBuffer::Convolve(
    VD_PixelBuffer& dest, const VD_BlurKernel& kernel, bool color, bool alpha)
{
	if ((!color && !alpha) || !Is32(*this) || !Is32(dest) || dest.width < width
	    || dest.height < height)
		return;
	const SourceView view(*this, dest);
	const VD_PixelBuffer& source = view.Buffer();
	const std::vector<Tap> taps = TapsOf(kernel);
	const int32_t radius = std::clamp(kernel.radius, 0, VD_BlurKernel::kMaxRadius);
	const int32_t weightSum = std::max(kernel.weightSum, 1);
	for (int32_t y = 0; y < height; y++) {
		const uint32_t* in = FiltersRow(source, y);
		uint32_t* out = FiltersRow(dest, y);
		for (int32_t x = 0; x < width; x++) {
			const Filtered f = Filter(source, taps, weightSum, radius, x, y);
			const uint32_t rgb = uint32_t(f.Channel(0)) | (uint32_t(f.Channel(1)) << 8)
			    | (uint32_t(f.Channel(2)) << 16);
			const uint32_t a = uint32_t(f.Channel(3)) << 24;
			if (color && alpha)
				out[x] = rgb | a;
			else if (color)
				out[x] = rgb | (in[x] & 0xFF000000);
			else
				out[x] = (in[x] & 0x00FFFFFF) | a;
		}
	}
}

void VD_PixelBuffer::ConvolveAddOnto(VD_PixelBuffer& dest, const VD_BlurKernel& kernel)
{
	if (!Is32(*this) || !Is32(dest) || dest.width < width || dest.height < height)
		return;
	const SourceView view(*this, dest);
	const VD_PixelBuffer& source = view.Buffer();
	const std::vector<Tap> taps = TapsOf(kernel);
	const int32_t radius = std::clamp(kernel.radius, 0, VD_BlurKernel::kMaxRadius);
	const int32_t weightSum = std::max(kernel.weightSum, 1);
	for (int32_t y = 0; y < height; y++) {
		uint32_t* out = FiltersRow(dest, y);
		for (int32_t x = 0; x < width; x++) {
			const Filtered f = Filter(source, taps, weightSum, radius, x, y);
			uint32_t p = out[x] & 0xFF000000;
			for (int c = 0; c < 3; c++) {
				const int32_t sum = f.Channel(c) + int32_t((out[x] >> (8 * c)) & 0xFF);
				p |= uint32_t(std::min(sum, 255)) << (8 * c);
			}
			out[x] = p;
		}
	}
}

void VD_PixelBuffer::MedianFilter(VD_PixelBuffer& dest, int32_t radius)
{
	if (!Is32(*this) || !Is32(dest) || dest.width < width || dest.height < height)
		return;
	const SourceView view(*this, dest);
	const VD_PixelBuffer& source = view.Buffer();
	const int32_t r = std::clamp(radius, 1, 255);
	Histograms histograms;
	for (int32_t y = 0; y < height; y++) {
		const int32_t top = std::max(y - r, 0);
		const int32_t bottom = std::min(y + r, height - 1);
		histograms.Clear();
		for (int32_t x = 0; x <= std::min(r, width - 1); x++)
			histograms.AddColumn(source, x, top, bottom, 1);
		const uint32_t* in = FiltersRow(source, y);
		uint32_t* out = FiltersRow(dest, y);
		for (int32_t x = 0; x < width; x++) {
			if (x > 0) {
				if (x - r - 1 >= 0)
					histograms.AddColumn(source, x - r - 1, top, bottom, -1);
				if (x + r < width)
					histograms.AddColumn(source, x + r, top, bottom, 1);
			}
			const int32_t columns = std::min(x + r, width - 1) - std::max(x - r, 0) + 1;
			const int32_t counted = columns * (bottom - top + 1);
			// The value at rank counted / 2; a window of one pixel (a 1 x 1 buffer) keeps it.
			const int32_t target = std::max(counted / 2, 1);
			uint32_t p = in[x] & 0xFF000000;
			for (int c = 0; c < 3; c++)
				p |= uint32_t(HistogramRank(histograms.fine[c], histograms.coarse[c], target))
				    << (8 * c);
			out[x] = p;
		}
	}
}

void VD_PixelBuffer::DilateAlpha(VD_PixelBuffer& dest, int32_t radius)
{
	MorphAlpha(*this, dest, radius, 0, [](uint8_t a, uint8_t b) { return std::max(a, b); });
}

void VD_PixelBuffer::ErodeAlpha(VD_PixelBuffer& dest, int32_t radius)
{
	MorphAlpha(*this, dest, radius, 255, [](uint8_t a, uint8_t b) { return std::min(a, b); });
}
