// The blur-family shape effects on a 1024 x 1024 region, in megapixels per second (items are
// pixels). The halo's inset with R = 30 (a minimum over 61 x 61 squares) separably against the
// brute-force square and against pixman's convolution filter over the same 61 x 61 window of an
// alpha image (the nearest operation pixman offers); the whole Halo draw with it. The Soft Edge
// draw with sigma 8 and 32 (the integer Gaussian of the alpha, 35 and 131 taps) against the same
// integer Gaussian written plainly and against pixman's separable convolution filter of the same
// width over an alpha image.

#include <benchmark/benchmark.h>

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/shapeeffects/halominimum_p.h"
#include "lib_kovo/shapeeffects/ss_halo.h"
#include "lib_kovo/shapeeffects/ss_soft.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_rect.h"

namespace {

constexpr int32_t kSide = 1024;
constexpr int32_t kHaloRadius = 30;

// A region holding a field of opaque discs with soft edges on a transparent ground, and a
// document as tall as the region, so that stored lengths are fractions of its pixels.
struct EffectRegion {
	EffectRegion()
	{
		(void)image.Allocate(kSide, kSide, 32);
		(void)scratch.Allocate(kSide, kSide, 32);
		Reset();
		(void)graphics.AttachBuffer(image.Buffer());
		document.SetDimensions(kSide, kSide);
		bounds.fEmpty = false;
	}
	void Reset()
	{
		for (int32_t y = 0; y < kSide; y++) {
			auto* row = reinterpret_cast<uint32_t*>(image.RowAddress(y));
			for (int32_t x = 0; x < kSide; x++) {
				const float dx = float(x % 200) - 100.0f;
				const float dy = float(y % 200) - 100.0f;
				const float edge = 80.0f - std::sqrt(dx * dx + dy * dy);
				const auto alpha = uint32_t(std::clamp(edge + 0.5f, 0.0f, 1.0f) * 255.0f);
				row[x] = alpha << 24 | 0x00C08040u;
			}
		}
	}
	void Draw(K_ShapeStyle& effect)
	{
		const VD_Rect area(0, 0, kSide - 1, kSide - 1);
		VD_PixelBuffer region;
		(void)image.Buffer()->SubBuffer(area, region, false);
		effect.Draw(graphics, region, area, bounds, *scratch.Buffer(), &document, nullptr, 1.0f,
		    nullptr, true, nullptr);
	}
	std::vector<uint8_t> Alphas()
	{
		std::vector<uint8_t> alphas(size_t(kSide) * kSide);
		for (int32_t y = 0; y < kSide; y++) {
			const auto* row = reinterpret_cast<const uint32_t*>(image.RowAddress(y));
			for (int32_t x = 0; x < kSide; x++)
				alphas[size_t(y) * kSide + size_t(x)] = uint8_t(row[x] >> 24);
		}
		return alphas;
	}

	VD_BaseImage image;
	VD_BaseImage scratch;
	VD_Graphics graphics;
	VD_BBox bounds;
	KovoDoc document;
};

void SetPixels(benchmark::State& state)
{
	state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}

void BM_HaloInsetSeparable(benchmark::State& state)
{
	EffectRegion region;
	std::vector<uint8_t> out(size_t(kSide) * kSide);
	for (auto _ : state) {
		SquareMinimumAlpha(*region.image.Buffer(), kHaloRadius, out.data(), kSide);
		benchmark::DoNotOptimize(out.data());
	}
	SetPixels(state);
}
BENCHMARK(BM_HaloInsetSeparable)->Unit(benchmark::kMillisecond);

void BM_HaloInsetBruteForce(benchmark::State& state)
{
	EffectRegion region;
	std::vector<uint8_t> out(size_t(kSide) * kSide);
	for (auto _ : state) {
		SquareMinimumAlphaReference(*region.image.Buffer(), kHaloRadius, out.data(), kSide);
		benchmark::DoNotOptimize(out.data());
	}
	SetPixels(state);
}
BENCHMARK(BM_HaloInsetBruteForce)->Unit(benchmark::kMillisecond)->Iterations(1);

// pixman's general convolution over an alpha image with a 61 x 61 box: the same window.
void BM_HaloWindowPixmanConvolution(benchmark::State& state)
{
	EffectRegion region;
	std::vector<uint8_t> alphas = region.Alphas();
	std::vector<uint8_t> out(alphas.size());
	constexpr int32_t side = 2 * kHaloRadius + 1;
	std::vector<pixman_fixed_t> params(2 + size_t(side) * side,
	    pixman_double_to_fixed(1.0 / double(side * side)));
	params[0] = pixman_int_to_fixed(side);
	params[1] = pixman_int_to_fixed(side);
	pixman_image_t* source = pixman_image_create_bits(
	    PIXMAN_a8, kSide, kSide, reinterpret_cast<uint32_t*>(alphas.data()), kSide);
	pixman_image_t* dest = pixman_image_create_bits(
	    PIXMAN_a8, kSide, kSide, reinterpret_cast<uint32_t*>(out.data()), kSide);
	pixman_image_set_filter(source, PIXMAN_FILTER_CONVOLUTION, params.data(), int(params.size()));
	pixman_image_set_repeat(source, PIXMAN_REPEAT_PAD);
	for (auto _ : state) {
		pixman_image_composite32(
		    PIXMAN_OP_SRC, source, nullptr, dest, 0, 0, 0, 0, 0, 0, kSide, kSide);
		benchmark::ClobberMemory();
	}
	pixman_image_unref(source);
	pixman_image_unref(dest);
	SetPixels(state);
}
BENCHMARK(BM_HaloWindowPixmanConvolution)->Unit(benchmark::kMillisecond)->Iterations(1);

// The whole halo: inset, colour, blur of 4 pixels and compositing.
void BM_HaloDraw(benchmark::State& state)
{
	EffectRegion region;
	SS_Halo halo(float(kHaloRadius) / float(kSide), 4.0f / float(kSide),
	    rgb_color {255, 255, 0, 255}, false);
	for (auto _ : state) {
		state.PauseTiming();
		region.Reset();
		state.ResumeTiming();
		region.Draw(halo);
	}
	SetPixels(state);
}
BENCHMARK(BM_HaloDraw)->Unit(benchmark::kMillisecond);

// Arg: sigma in pixels.
void BM_SoftEdgeDraw(benchmark::State& state)
{
	EffectRegion region;
	SS_Soft soft(float(state.range(0)) / float(kSide));
	for (auto _ : state) {
		state.PauseTiming();
		region.Reset();
		state.ResumeTiming();
		region.Draw(soft);
	}
	SetPixels(state);
}
BENCHMARK(BM_SoftEdgeDraw)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

// The integer weights of the drawing layer's Gaussian of sigma: half-width 1 + 2 sigma, each
// weight over the smallest, rounded.
std::vector<int32_t> PlainIntegerWeights(float sigma)
{
	const int32_t radius = std::max(1 + int32_t(2.0f * sigma), 2);
	std::vector<double> real;
	for (int32_t k = -radius; k <= radius; k++)
		real.push_back(std::exp(-double(k * k) / (2.0 * sigma * sigma)));
	const double smallest = *std::min_element(real.begin(), real.end());
	std::vector<int32_t> weights;
	for (double w : real)
		weights.push_back(int32_t(std::floor(w / smallest + 0.5)));
	return weights;
}

// The same alpha blur written plainly: rows into a temporary, then columns back.
void PlainAlphaGaussian(
    std::vector<uint8_t>& alphas, std::vector<uint8_t>& temp, const std::vector<int32_t>& weights)
{
	const int32_t radius = int32_t(weights.size()) / 2;
	int64_t total = 0;
	for (int32_t w : weights)
		total += w;
	for (int32_t y = 0; y < kSide; y++) {
		const uint8_t* row = alphas.data() + size_t(y) * kSide;
		for (int32_t x = 0; x < kSide; x++) {
			int64_t sum = 0;
			for (int32_t k = -radius; k <= radius; k++)
				sum += weights[size_t(k + radius)] * row[std::clamp(x + k, 0, kSide - 1)];
			temp[size_t(y) * kSide + size_t(x)] = uint8_t(std::min<int64_t>(255, sum / total));
		}
	}
	for (int32_t y = 0; y < kSide; y++) {
		for (int32_t x = 0; x < kSide; x++) {
			int64_t sum = 0;
			for (int32_t k = -radius; k <= radius; k++)
				sum += weights[size_t(k + radius)]
				    * temp[size_t(std::clamp(y + k, 0, kSide - 1)) * kSide + size_t(x)];
			alphas[size_t(y) * kSide + size_t(x)] = uint8_t(std::min<int64_t>(255, sum / total));
		}
	}
}

void BM_SoftEdgePlainGaussian(benchmark::State& state)
{
	EffectRegion region;
	const std::vector<int32_t> weights = PlainIntegerWeights(float(state.range(0)));
	std::vector<uint8_t> alphas = region.Alphas();
	std::vector<uint8_t> temp(alphas.size());
	for (auto _ : state) {
		PlainAlphaGaussian(alphas, temp, weights);
		benchmark::DoNotOptimize(alphas.data());
	}
	SetPixels(state);
}
BENCHMARK(BM_SoftEdgePlainGaussian)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

// pixman's separable convolution of the same width over an alpha image, without sub-pixel
// phases.
void BM_SoftEdgePixmanSeparable(benchmark::State& state)
{
	EffectRegion region;
	const std::vector<int32_t> weights = PlainIntegerWeights(float(state.range(0)));
	int64_t total = 0;
	for (int32_t w : weights)
		total += w;
	const int32_t width = int32_t(weights.size());
	std::vector<pixman_fixed_t> params = {pixman_int_to_fixed(width), pixman_int_to_fixed(width),
	    pixman_int_to_fixed(0), pixman_int_to_fixed(0)};
	for (int pass = 0; pass < 2; pass++) {
		for (int32_t w : weights)
			params.push_back(pixman_double_to_fixed(double(w) / double(total)));
	}
	std::vector<uint8_t> alphas = region.Alphas();
	std::vector<uint8_t> out(alphas.size());
	pixman_image_t* source = pixman_image_create_bits(
	    PIXMAN_a8, kSide, kSide, reinterpret_cast<uint32_t*>(alphas.data()), kSide);
	pixman_image_t* dest = pixman_image_create_bits(
	    PIXMAN_a8, kSide, kSide, reinterpret_cast<uint32_t*>(out.data()), kSide);
	pixman_image_set_filter(
	    source, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params.data(), int(params.size()));
	pixman_image_set_repeat(source, PIXMAN_REPEAT_PAD);
	for (auto _ : state) {
		pixman_image_composite32(
		    PIXMAN_OP_SRC, source, nullptr, dest, 0, 0, 0, 0, 0, 0, kSide, kSide);
		benchmark::ClobberMemory();
	}
	pixman_image_unref(source);
	pixman_image_unref(dest);
	SetPixels(state);
}
BENCHMARK(BM_SoftEdgePixmanSeparable)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
