// Shape fill throughput: 1,000 random closed shapes of cubic Bezier segments, anti-aliased, filled
// in translucent colours into a 1920 x 1080 32-bit target by VD_Graphics in high quality (curves
// flattened by the renderer, area coverage by VD_ScanlineRasterizer) against cairo filling the
// same paths (even-odd, default anti-aliasing and tolerance) into an image surface of the same
// size. The goal is to be no slower than cairo. The renderer's aliased span fill is measured too.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <cairo.h>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_vector2.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr int32_t kShapes = 1000;

struct Shape {
	rgb_color color;
	// Closed chain: curve i runs from points[3i] to points[3i + 3] (the last back to the first).
	std::vector<VD_Vector2> points;
	int32_t Curves() const { return int32_t(points.size() / 3); }
	VD_Vector2 Point(int32_t i) const { return points[size_t(i) % points.size()]; }
};

const std::vector<Shape>& Shapes()
{
	static const std::vector<Shape> shapes = [] {
		std::mt19937 random(20240611u);
		std::uniform_real_distribution<float> unit(0.0f, 1.0f);
		std::vector<Shape> all;
		for (int32_t s = 0; s < kShapes; s++) {
			Shape shape;
			shape.color = rgb_color {uint8_t(random() & 255), uint8_t(random() & 255),
			    uint8_t(random() & 255), uint8_t(96 + (random() % 160))};
			const float cx = unit(random) * kWidth;
			const float cy = unit(random) * kHeight;
			const float size = 20.0f + 180.0f * unit(random);
			const int32_t curves = 3 + int32_t(random() % 6);
			for (int32_t i = 0; i < curves; i++) {
				const float angle = 6.2831853f * (float(i) + 0.8f * unit(random)) / float(curves);
				const float radius = size * (0.4f + 0.6f * unit(random));
				const VD_Vector2 vertex(
				    cx + radius * std::cos(angle), cy + radius * std::sin(angle));
				const VD_Vector2 handle(size * (unit(random) - 0.5f), size * (unit(random) - 0.5f));
				shape.points.push_back(vertex);
				shape.points.push_back(vertex + handle);
				shape.points.push_back(VD_Vector2(cx + size * (unit(random) * 2.0f - 1.0f),
				    cy + size * (unit(random) * 2.0f - 1.0f)));
			}
			all.push_back(std::move(shape));
		}
		return all;
	}();
	return shapes;
}

void FillWithGraphics(benchmark::State& state, bool highQuality)
{
	const std::vector<Shape>& shapes = Shapes();
	VD_BaseImage target;
	if (target.Allocate(kWidth, kHeight, 32) != 0) {
		state.SkipWithError("no memory");
		return;
	}
	VD_Graphics g(target.Buffer());
	g.SetHighQuality(highQuality);
	for (auto _ : state) {
		for (const Shape& shape : shapes) {
			g.SetColor(shape.color);
			g.BeginShape();
			for (int32_t i = 0; i < shape.Curves(); i++) {
				const VD_Vector2 curve[4] = {shape.Point(3 * i), shape.Point(3 * i + 1),
				    shape.Point(3 * i + 2), shape.Point(3 * i + 3)};
				g.AddCurve(curve);
			}
			benchmark::DoNotOptimize(g.EndShape());
		}
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * kShapes);
}

void BM_FillShapes_Graphics(benchmark::State& state)
{
	FillWithGraphics(state, true);
}
BENCHMARK(BM_FillShapes_Graphics)->Unit(benchmark::kMillisecond);

void BM_FillShapes_GraphicsAliased(benchmark::State& state)
{
	FillWithGraphics(state, false);
}
BENCHMARK(BM_FillShapes_GraphicsAliased)->Unit(benchmark::kMillisecond);

void BM_FillShapes_Cairo(benchmark::State& state)
{
	const std::vector<Shape>& shapes = Shapes();
	cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
	cairo_t* cr = cairo_create(surface);
	cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
	for (auto _ : state) {
		for (const Shape& shape : shapes) {
			cairo_set_source_rgba(cr, shape.color.r / 255.0, shape.color.g / 255.0,
			    shape.color.b / 255.0, shape.color.a / 255.0);
			const VD_Vector2 start = shape.Point(0);
			cairo_move_to(cr, start.x, start.y);
			for (int32_t i = 0; i < shape.Curves(); i++) {
				const VD_Vector2 a = shape.Point(3 * i + 1);
				const VD_Vector2 b = shape.Point(3 * i + 2);
				const VD_Vector2 c = shape.Point(3 * i + 3);
				cairo_curve_to(cr, a.x, a.y, b.x, b.y, c.x, c.y);
			}
			cairo_close_path(cr);
			cairo_fill(cr);
		}
		cairo_surface_flush(surface);
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * kShapes);
	cairo_destroy(cr);
	cairo_surface_destroy(surface);
}
BENCHMARK(BM_FillShapes_Cairo)->Unit(benchmark::kMillisecond);

} // namespace
