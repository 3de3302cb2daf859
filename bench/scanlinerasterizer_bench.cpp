// The coverage rasteriser on the shapes a frame of outlined shapes gives it: the pieces of a
// ten-pixel stroke, each a short bent band of a dozen edges and about a hundred cells painted in
// opaque white into a cleared coverage buffer, and star-shaped fills composited through their
// coverage straight onto a frame; and the outlines' coverage composited in their colours onto
// the frame. Times per 4,800 pieces, 200 fills and 200 outlines, as a frame of the reference
// scene draws them; and fills wider than the rasteriser's grid, which go through its sort.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "vd_base/drawing/vd_coveragecomposite.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/vd_rowtable.h"
#include "vd_base/drawing/vd_scanlinerasterizer.h"
#include "vd_base/foundation/rgb_color.h"

namespace {

constexpr int32_t kPieces = 4800;
constexpr int32_t kFills = 200;
constexpr int32_t kRegionSide = 128;
constexpr int32_t kFrameWidth = 1920;
constexpr int32_t kFrameHeight = 1080;

struct Point {
	int32_t x;
	int32_t y;
};

// A band ten pixels wide along a quarter circle's arc of about 25 pixels, in 24.8 fixed point:
// six points down one side and six back up the other.
std::vector<Point> Piece(std::mt19937& random)
{
	std::uniform_real_distribution<float> unit(0.0f, 1.0f);
	const float cx = 20.0f + 88.0f * unit(random);
	const float cy = 20.0f + 88.0f * unit(random);
	const float start = 6.2832f * unit(random);
	const float radius = 30.0f + 10.0f * unit(random);
	std::vector<Point> points;
	for (int32_t side = 0; side < 2; side++) {
		const float r = radius + (side == 0 ? -5.0f : 5.0f);
		for (int32_t k = 0; k < 6; k++) {
			const float t = start + 0.8f * float(side == 0 ? k : 5 - k) / 5.0f;
			const float x = cx - radius * std::cos(start) + r * std::cos(t);
			const float y = cy - radius * std::sin(start) + r * std::sin(t);
			points.push_back({int32_t(x * 256.0f), int32_t(y * 256.0f)});
		}
	}
	return points;
}

// A wavy star of 24 points around (cx, cy), about 70 pixels across, or scale times that.
std::vector<Point> Star(float cx, float cy, float scale = 1.0f)
{
	std::vector<Point> points;
	for (int32_t k = 0; k < 96; k++) {
		const float t = 6.2832f * float(k) / 96.0f;
		const float r = scale * (30.0f + 8.0f * std::cos(4.0f * t));
		points.push_back(
		    {int32_t((cx + r * std::cos(t)) * 256.0f), int32_t((cy + r * std::sin(t)) * 256.0f)});
	}
	return points;
}

void AddShape(VD_ScanlineRasterizer& rasterizer, const std::vector<Point>& points)
{
	rasterizer.MoveTo(points[0].x, points[0].y);
	for (size_t i = 1; i < points.size(); i++)
		rasterizer.LineTo(points[i].x, points[i].y);
}

void BM_StrokePieces(benchmark::State& state)
{
	std::mt19937 random(1);
	std::vector<std::vector<Point>> pieces;
	for (int32_t i = 0; i < kPieces; i++)
		pieces.push_back(Piece(random));
	std::vector<uint32_t> region(size_t(kRegionSide) * kRegionSide);
	VD_RowTable rows(
	    reinterpret_cast<uint8_t*>(region.data()), kRegionSide, kRegionSide, kRegionSide * 4);
	VD_ScanlineRasterizer rasterizer;
	for (auto _ : state) {
		// A region per shape, 24 pieces each, as the outline pass clears and paints them.
		for (int32_t i = 0; i < kPieces; i++) {
			if (i % 24 == 0)
				std::memset(region.data(), 0, region.size() * 4);
			AddShape(rasterizer, pieces[size_t(i)]);
			rasterizer.Render(rows, rgb_color {255, 255, 255, 255});
		}
		benchmark::DoNotOptimize(region.data());
	}
}
BENCHMARK(BM_StrokePieces)->Unit(benchmark::kMillisecond);

// Composites each star onto a white frame in a colour of its own, as often as the state asks.
void CompositeStars(benchmark::State& state, const std::vector<std::vector<Point>>& stars, uint32_t rgb)
{
	std::vector<uint32_t> frame(size_t(kFrameWidth) * kFrameHeight, 0xFFFFFFFFu);
	VD_ScanlineRasterizer rasterizer;
	for (auto _ : state) {
		for (size_t i = 0; i < stars.size(); i++) {
			AddShape(rasterizer, stars[i]);
			VD_CoverageComposite through;
			through.data = reinterpret_cast<uint8_t*>(frame.data());
			through.rowBytes = kFrameWidth * 4;
			through.left = 0;
			through.top = 0;
			through.right = kFrameWidth;
			through.bottom = kFrameHeight;
			through.rgb = rgb + uint32_t(i);
			rasterizer.CompositeOnto(through);
		}
		benchmark::DoNotOptimize(frame.data());
	}
}

void BM_FillsThrough(benchmark::State& state)
{
	std::vector<std::vector<Point>> stars;
	for (int32_t i = 0; i < kFills; i++)
		stars.push_back(Star(60.0f + 90.0f * float(i % 20), 60.0f + 100.0f * float(i / 20)));
	CompositeStars(state, stars, 0x00406080u);
}
BENCHMARK(BM_FillsThrough)->Unit(benchmark::kMillisecond);

// Twenty stars about 530 pixels across composited onto the frame.
void BM_WideFillsThrough(benchmark::State& state)
{
	std::vector<std::vector<Point>> stars;
	for (int32_t i = 0; i < 20; i++)
		stars.push_back(Star(300.0f + 65.0f * float(i), 300.0f + 24.0f * float(i), 7.5f));
	CompositeStars(state, stars, 0x00604020u);
}
BENCHMARK(BM_WideFillsThrough)->Unit(benchmark::kMillisecond);

// A star's ten-pixel outline, as coverage in opaque white over a cleared region, composited in a
// colour of its own at each shape's place over a frame of white and filled stars.
void BM_OutlinesComposited(benchmark::State& state)
{
	std::vector<uint32_t> region(size_t(kRegionSide) * kRegionSide, 0);
	VD_RowTable rows(
	    reinterpret_cast<uint8_t*>(region.data()), kRegionSide, kRegionSide, kRegionSide * 4);
	VD_ScanlineRasterizer rasterizer;
	const float centre = float(kRegionSide) / 2.0f;
	AddShape(rasterizer, Star(centre, centre));
	std::vector<Point> inner;
	for (int32_t k = 0; k < 96; k++) {
		const float t = 6.2832f * float(k) / 96.0f;
		const float r = 20.0f + 8.0f * std::cos(4.0f * t);
		inner.push_back({int32_t((centre + r * std::cos(t)) * 256.0f),
		    int32_t((centre + r * std::sin(t)) * 256.0f)});
	}
	AddShape(rasterizer, inner);
	rasterizer.Render(rows, rgb_color {255, 255, 255, 255});
	VD_PixelBuffer coverage;
	coverage.data = reinterpret_cast<uint8_t*>(region.data());
	coverage.width = kRegionSide;
	coverage.height = kRegionSide;
	coverage.depth = 32;
	coverage.bytesPerPixel = 4;
	coverage.rowBytes = kRegionSide * 4;

	std::vector<uint32_t> frame(size_t(kFrameWidth) * kFrameHeight, 0xFFFFFFFFu);
	VD_PixelBuffer target = coverage;
	target.data = reinterpret_cast<uint8_t*>(frame.data());
	target.width = kFrameWidth;
	target.height = kFrameHeight;
	target.rowBytes = kFrameWidth * 4;
	for (auto _ : state) {
		for (int32_t i = 0; i < kFills; i++) {
			CompositeCoverageOnto(coverage, 0x00102030u + uint32_t(i), target, 90 * (i % 20) - 4,
			    100 * (i / 20) - 4, true);
		}
		benchmark::DoNotOptimize(frame.data());
	}
}
BENCHMARK(BM_OutlinesComposited)->Unit(benchmark::kMillisecond);

} // namespace
