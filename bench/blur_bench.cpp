// Blur throughput: a radius-10 blur of a 1920 x 1080 32-bit image. VD_PixelBuffer::Blur with
// sigma 4.5 (radius 1 + 2 sigma = 10, 21 taps, the float variant that runs once the blend tables
// are built) against a separable Gaussian of the same 21 float weights written plainly here, the
// goal being within 2x of it; BoxBlur with a 21-pixel window (two running-sum passes each way)
// against the same box blur written plainly. The integer and alpha-only Gaussians and each float
// span kernel are measured too, to show what the vector variants gain.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_blendtables.h"
#include "vd_base/drawing/vd_blur_p.h"
#include "vd_base/drawing/vd_pixelbuffer.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr float kSigma = 4.5f;
constexpr int32_t kRadius = 10;
// BoxBlur's size for a window of 2 * kRadius + 1.
constexpr int32_t kBoxSize = 42;

struct Image {
	Image()
	{
		(void)image.Allocate(kWidth, kHeight, 32);
		uint32_t seed = 12345;
		for (int32_t y = 0; y < kHeight; y++) {
			uint32_t* row = Row(y);
			for (int32_t x = 0; x < kWidth; x++) {
				seed = seed * 1664525u + 1013904223u;
				row[x] = seed;
			}
		}
	}
	uint32_t* Row(int32_t y) { return reinterpret_cast<uint32_t*>(image.RowAddress(y)); }

	VD_BaseImage image;
};

void SetCounters(benchmark::State& state)
{
	state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}

// The 21 normalised weights of the Gaussian of sigma 4.5.
std::vector<float> GaussianWeights()
{
	std::vector<float> weights;
	float sum = 0.0f;
	for (int32_t k = -kRadius; k <= kRadius; k++) {
		const float w = std::exp(-float(k * k) / (2.0f * kSigma * kSigma));
		weights.push_back(w);
		sum += w;
	}
	for (float& w : weights)
		w /= sum;
	return weights;
}

// A separable Gaussian as one writes it plainly: every channel of every pixel summed over the
// window, rows into a temporary image, then columns back.
void PlainGaussian(Image& image, std::vector<uint32_t>& temp, const std::vector<float>& weights)
{
	for (int32_t y = 0; y < kHeight; y++) {
		const uint32_t* row = image.Row(y);
		for (int32_t x = 0; x < kWidth; x++) {
			float sum[4] = {0, 0, 0, 0};
			for (int32_t k = -kRadius; k <= kRadius; k++) {
				const uint32_t p = row[std::clamp(x + k, 0, kWidth - 1)];
				for (int c = 0; c < 4; c++)
					sum[c] += weights[size_t(k + kRadius)] * float((p >> (8 * c)) & 0xFF);
			}
			uint32_t out = 0;
			for (int c = 0; c < 4; c++)
				out |= uint32_t(std::min(sum[c], 255.0f) + 0.5f) << (8 * c);
			temp[size_t(y) * kWidth + size_t(x)] = out;
		}
	}
	for (int32_t y = 0; y < kHeight; y++) {
		uint32_t* row = image.Row(y);
		for (int32_t x = 0; x < kWidth; x++) {
			float sum[4] = {0, 0, 0, 0};
			for (int32_t k = -kRadius; k <= kRadius; k++) {
				const uint32_t p
				    = temp[size_t(std::clamp(y + k, 0, kHeight - 1)) * kWidth + size_t(x)];
				for (int c = 0; c < 4; c++)
					sum[c] += weights[size_t(k + kRadius)] * float((p >> (8 * c)) & 0xFF);
			}
			uint32_t out = 0;
			for (int c = 0; c < 4; c++)
				out |= uint32_t(std::min(sum[c], 255.0f) + 0.5f) << (8 * c);
			row[x] = out;
		}
	}
}

// One running-sum box pass over count pixels step apart, edges repeated.
void PlainBoxPass(const uint32_t* in, uint32_t* out, int32_t count, ptrdiff_t step)
{
	constexpr int32_t window = 2 * kRadius + 1;
	uint32_t sum[4] = {0, 0, 0, 0};
	for (int32_t k = -kRadius; k <= kRadius; k++) {
		const uint32_t p = in[std::clamp(k, 0, count - 1) * step];
		for (int c = 0; c < 4; c++)
			sum[c] += (p >> (8 * c)) & 0xFF;
	}
	for (int32_t i = 0; i < count; i++) {
		uint32_t p = 0;
		for (int c = 0; c < 4; c++)
			p |= (sum[c] / window) << (8 * c);
		out[i * step] = p;
		const uint32_t enter = in[std::min(i + kRadius + 1, count - 1) * step];
		const uint32_t leave = in[std::max(i - kRadius, 0) * step];
		for (int c = 0; c < 4; c++)
			sum[c] += ((enter >> (8 * c)) & 0xFF) - ((leave >> (8 * c)) & 0xFF);
	}
}

// Two passes along every row and two down every column, each from a copy of its input.
void PlainBox(Image& image, std::vector<uint32_t>& temp)
{
	std::vector<uint32_t> line(size_t(std::max(kWidth, kHeight)));
	for (int32_t y = 0; y < kHeight; y++) {
		uint32_t* row = image.Row(y);
		for (int pass = 0; pass < 2; pass++) {
			std::copy(row, row + kWidth, line.begin());
			PlainBoxPass(line.data(), row, kWidth, 1);
		}
	}
	for (int pass = 0; pass < 2; pass++) {
		for (int32_t y = 0; y < kHeight; y++)
			std::copy(image.Row(y), image.Row(y) + kWidth, temp.begin() + ptrdiff_t(y) * kWidth);
		for (int32_t x = 0; x < kWidth; x++)
			PlainBoxPass(temp.data() + x, image.Row(0) + x, kHeight, kWidth);
	}
}

void BM_Blur(benchmark::State& state)
{
	BuildBlendTables();
	Image image;
	for (auto _ : state) {
		image.image.Buffer()->Blur(kSigma);
		benchmark::ClobberMemory();
	}
	SetCounters(state);
}

void BM_PlainGaussian(benchmark::State& state)
{
	Image image;
	std::vector<uint32_t> temp(size_t(kWidth) * kHeight);
	const std::vector<float> weights = GaussianWeights();
	for (auto _ : state) {
		PlainGaussian(image, temp, weights);
		benchmark::ClobberMemory();
	}
	SetCounters(state);
}

void BM_BoxBlur(benchmark::State& state)
{
	Image image;
	for (auto _ : state) {
		image.image.Buffer()->BoxBlur(kBoxSize);
		benchmark::ClobberMemory();
	}
	SetCounters(state);
}

void BM_PlainBox(benchmark::State& state)
{
	Image image;
	std::vector<uint32_t> temp(size_t(kWidth) * kHeight);
	for (auto _ : state) {
		PlainBox(image, temp);
		benchmark::ClobberMemory();
	}
	SetCounters(state);
}

// The integer Gaussian (Blur before the blend tables are built) and the alpha-only one of shadows
// and glows.
void BM_GaussianInteger(benchmark::State& state)
{
	Image image;
	for (auto _ : state) {
		GaussianBlurInteger(*image.image.Buffer(), kSigma, false);
		benchmark::ClobberMemory();
	}
	SetCounters(state);
}

void BM_GaussianBlurAlpha(benchmark::State& state)
{
	Image image;
	for (auto _ : state) {
		image.image.Buffer()->GaussianBlurAlpha(kSigma);
		benchmark::ClobberMemory();
	}
	SetCounters(state);
}

// One float span kernel over every row of the image, 21 taps one pixel apart, as a row pass
// runs it.
template <void (*kSpan)(uint32_t*, const uint32_t* const*, const float*, int32_t, int32_t)>
void BM_FloatSpan(benchmark::State& state)
{
	Image image;
	const std::vector<float> weights = GaussianWeights();
	std::vector<uint32_t> line(size_t(kWidth) + 2 * kRadius);
	std::vector<const uint32_t*> taps;
	for (int32_t k = 0; k <= 2 * kRadius; k++)
		taps.push_back(line.data() + k);
	for (auto _ : state) {
		for (int32_t y = 0; y < kHeight; y++) {
			uint32_t* row = image.Row(y);
			std::copy(row, row + kWidth, line.begin() + kRadius);
			kSpan(row, taps.data(), weights.data(), 2 * kRadius + 1, kWidth);
		}
		benchmark::ClobberMemory();
	}
	SetCounters(state);
}

BENCHMARK(BM_Blur)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainGaussian)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoxBlur)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainBox)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GaussianInteger)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GaussianBlurAlpha)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FloatSpan, BlurSpanFloatReference)->Unit(benchmark::kMillisecond);
#if defined(VD_HAVE_BLUR_SSE2)
BENCHMARK_TEMPLATE(BM_FloatSpan, BlurSpanFloatSSE2)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK_TEMPLATE(BM_FloatSpan, BlurSpanFloat)->Unit(benchmark::kMillisecond);

} // namespace
