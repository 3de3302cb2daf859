// Gaussian, box and disc blurs of 32-bit buffers, in place. Every blur is separable: all rows,
// then all columns. A row pass reads a copy of the row padded with its end pixels; a column pass
// computes each output row from whole input rows and keeps the rows it has already overwritten in
// a ring of copies, so only a few rows of extra memory are needed.

#include "vd_base/drawing/vd_pixelbuffer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "vd_base/drawing/vd_blendtables.h"
#include "vd_base/drawing/vd_blur_p.h"
#include "vd_base/drawing/vd_blurkernel.h"

namespace {

bool Blurrable(VD_PixelBuffer& buffer)
{
	buffer.EnsureRowBytes();
	return buffer.data != nullptr && buffer.bytesPerPixel == 4 && buffer.width > 0
	    && buffer.height > 0;
}

uint32_t* Row(const VD_PixelBuffer& buffer, int32_t y)
{
	return reinterpret_cast<uint32_t*>(buffer.data + ptrdiff_t(y) * buffer.rowBytes);
}

int32_t RingSize(int32_t rows)
{
	int32_t size = 1;
	while (size < rows)
		size *= 2;
	return size;
}

// Copies row into line with `before` copies of its first pixel in front and `after` copies of its
// last behind.
void PadRow(const uint32_t* row, int32_t width, int32_t before, int32_t after, uint32_t* line)
{
	std::fill(line, line + before, row[0]);
	std::copy(row, row + width, line + before);
	std::fill(line + before + width, line + before + width + after, row[width - 1]);
}

// Every row through span(out, taps, count), the taps of a window of before + 1 + after pixels.
template <typename Span>
void RowPass(const VD_PixelBuffer& buffer, int32_t before, int32_t after, Span&& span)
{
	const int32_t n = before + 1 + after;
	std::vector<uint32_t> line(size_t(buffer.width) + size_t(n - 1));
	std::vector<const uint32_t*> taps(static_cast<size_t>(n));
	for (int32_t k = 0; k < n; k++)
		taps[size_t(k)] = line.data() + k;
	for (int32_t y = 0; y < buffer.height; y++) {
		uint32_t* row = Row(buffer, y);
		PadRow(row, buffer.width, before, after, line.data());
		span(row, taps.data(), buffer.width);
	}
}

// Every column through span, one output row at a time: tap k of output row y reads input row
// y + k - before, clamped into the buffer; rows up to y come from the ring of original rows.
template <typename Span>
void ColumnPass(const VD_PixelBuffer& buffer, int32_t before, int32_t after, Span&& span)
{
	const int32_t n = before + 1 + after;
	const int32_t ringRows = RingSize(before + 1);
	const size_t width = size_t(buffer.width);
	std::vector<uint32_t> ring(size_t(ringRows) * width);
	std::vector<const uint32_t*> taps(static_cast<size_t>(n));
	for (int32_t y = 0; y < buffer.height; y++) {
		uint32_t* row = Row(buffer, y);
		uint32_t* saved = ring.data() + size_t(y & (ringRows - 1)) * width;
		std::copy(row, row + width, saved);
		for (int32_t k = 0; k < n; k++) {
			const int32_t j = std::clamp(y + k - before, 0, buffer.height - 1);
			taps[size_t(k)]
			    = j <= y ? ring.data() + size_t(j & (ringRows - 1)) * width : Row(buffer, j);
		}
		span(row, taps.data(), buffer.width);
	}
}

// The Gaussian of sigma: radius 1 + 2 sigma (at least 2) and the weight of each tap.
struct Gaussian {
	int32_t radius = 0;
	std::vector<float> weights;
	// The smallest weight above kNegligible.
	float smallest = 0.0f;
};

constexpr float kNegligible = 0.000001f;

bool MakeGaussian(float sigma, Gaussian& out)
{
	if (!(sigma >= kNegligible))
		return false;
	const double root = std::sqrt(double(6.2831855f * sigma * sigma));
	// The centre weighs the most; when even it is negligible no weight counts, and the radius of
	// such a sigma would be needlessly large.
	if (!(1.0 / root > double(kNegligible)))
		return false;
	out.radius = std::max(1 + int32_t(2.0f * sigma), 2);
	const int32_t n = 2 * out.radius + 1;
	out.weights.resize(size_t(n));
	float smallest = 1000000.0f;
	for (int32_t k = 0; k < n; k++) {
		const float d = float(std::abs(k - out.radius));
		const float exponent = -(d * d) / (2.0f * sigma * sigma);
		const float w = float(std::pow(double(2.7182817f), double(exponent)) / root);
		out.weights[size_t(k)] = w;
		if (w > kNegligible && w < smallest)
			smallest = w;
	}
	out.smallest = smallest;
	return smallest <= 100000.0f;
}

// The integer form: each weight over the smallest counted one, rounded.
std::vector<int32_t> IntegerWeights(const Gaussian& gaussian)
{
	std::vector<int32_t> weights(gaussian.weights.size());
	for (size_t k = 0; k < weights.size(); k++)
		weights[k] = int32_t(std::floor(gaussian.weights[k] / gaussian.smallest + 0.5f));
	return weights;
}

void IntegerBlur(VD_PixelBuffer& buffer, const std::vector<int32_t>& weights, bool alphaOnly)
{
	int32_t total = 0;
	for (int32_t w : weights)
		total += w;
	const VD_BlurDivider divider(uint32_t(std::max(total, 1)));
	const int32_t n = int32_t(weights.size());
	const int32_t radius = n / 2;
	const auto span = [&](uint32_t* out, const uint32_t* const* taps, int32_t count) {
		BlurSpanInt(out, taps, weights.data(), n, divider, count, alphaOnly);
	};
	RowPass(buffer, radius, radius, span);
	ColumnPass(buffer, radius, radius, span);
}

// Box windows: W pixels from x - W / 2 on.
struct BoxWindow {
	int32_t before;
	int32_t after;
};

int32_t BoxWidth(int32_t size)
{
	const float half = float(std::clamp(size, 1, 256)) / 2.0f;
	int32_t width = int32_t(std::floor(half + 0.5f));
	if (width % 2 == 0)
		width += float(width) > half ? -1 : 1;
	return std::clamp(width, 3, 128);
}

// Two running-sum passes over every row.
void BoxRows(VD_PixelBuffer& buffer, int32_t window, bool alphaOnly)
{
	const int32_t before = window / 2;
	const int32_t after = window - 1 - before;
	const VD_BlurDivider divider(static_cast<uint32_t>(window));
	std::vector<uint32_t> line(size_t(buffer.width) + size_t(window - 1));
	for (int32_t y = 0; y < buffer.height; y++) {
		uint32_t* row = Row(buffer, y);
		for (int pass = 0; pass < 2; pass++) {
			PadRow(row, buffer.width, before, after, line.data());
			BoxBlurLine(row, line.data(), buffer.width, window, divider, alphaOnly);
		}
	}
}

// Two running-sum passes down every column; the sums of all columns advance together, one row at
// a time, and the row leaving the window comes from the ring of original rows.
void BoxColumns(VD_PixelBuffer& buffer, int32_t window, bool alphaOnly)
{
	const int32_t before = window / 2;
	const int32_t after = window - 1 - before;
	const VD_BlurDivider divider(static_cast<uint32_t>(window));
	const int32_t ringRows = RingSize(before + 1);
	const size_t width = size_t(buffer.width);
	const int32_t last = buffer.height - 1;
	std::vector<uint32_t> ring(size_t(ringRows) * width);
	std::vector<uint32_t> sums(width * 4);
	for (int pass = 0; pass < 2; pass++) {
		std::fill(sums.begin(), sums.end(), 0);
		for (int32_t j = -before; j <= after; j++)
			BoxAddRow(sums.data(), Row(buffer, std::clamp(j, 0, last)), nullptr, buffer.width);
		for (int32_t y = 0; y <= last; y++) {
			uint32_t* row = Row(buffer, y);
			uint32_t* saved = ring.data() + size_t(y & (ringRows - 1)) * width;
			std::copy(row, row + width, saved);
			BoxEmitRow(row, sums.data(), buffer.width, divider, alphaOnly);
			if (y == last)
				break;
			const int32_t leaving = std::max(y - before, 0);
			BoxAddRow(sums.data(), Row(buffer, std::min(y + 1 + after, last)),
			    ring.data() + size_t(leaving & (ringRows - 1)) * width, buffer.width);
		}
	}
}

void Box(VD_PixelBuffer& buffer, int32_t size, bool alphaOnly)
{
	if (!Blurrable(buffer))
		return;
	const int32_t window = BoxWidth(size);
	BoxRows(buffer, window, alphaOnly);
	BoxColumns(buffer, window, alphaOnly);
}

} // namespace

void GaussianBlurInteger(VD_PixelBuffer& buffer, float sigma, bool alphaOnly)
{
	Gaussian gaussian;
	if (!Blurrable(buffer) || !MakeGaussian(sigma, gaussian))
		return;
	IntegerBlur(buffer, IntegerWeights(gaussian), alphaOnly);
}

void VD_PixelBuffer::Blur(float sigma)
{
	if (BlendTablesBuilt())
		GaussianBlurFloat(sigma);
	else
		GaussianBlurInteger(*this, sigma, false);
}

void VD_PixelBuffer::GaussianBlurFloat(float sigma)
{
	Gaussian gaussian;
	if (!Blurrable(*this) || !MakeGaussian(sigma, gaussian))
		return;
	float sum = 0.0f;
	for (float w : gaussian.weights)
		sum += w;
	for (float& w : gaussian.weights)
		w /= sum;
	const int32_t n = int32_t(gaussian.weights.size());
	const auto span = [&](uint32_t* out, const uint32_t* const* taps, int32_t count) {
		BlurSpanFloat(out, taps, gaussian.weights.data(), n, count);
	};
	RowPass(*this, gaussian.radius, gaussian.radius, span);
	ColumnPass(*this, gaussian.radius, gaussian.radius, span);
}

void VD_PixelBuffer::GaussianBlurAlpha(float sigma)
{
	GaussianBlurInteger(*this, sigma, true);
}

void VD_PixelBuffer::BoxBlur(int32_t size)
{
	Box(*this, size, false);
}

void VD_PixelBuffer::BoxBlurAlpha(int32_t size)
{
	Box(*this, size, true);
}

void VD_PixelBuffer::DiscBlur(int32_t size)
{
	if (!Blurrable(*this))
		return;
	VD_BlurKernel kernel;
	BuildDiscKernel(kernel, size);
	const int32_t r = kernel.radius;
	// The profile is the kernel row one below the centre.
	std::vector<int32_t> weights(size_t(2 * r + 1));
	for (int32_t c = 0; c <= 2 * r; c++)
		weights[size_t(c)] = kernel.At(c, r + 1);
	IntegerBlur(*this, weights, true);
}
