// Gradient fill throughput: the multi-stop gradient effect painting a 1024 x 1024 region of an
// opaque shape as the renderer does (a grid of up to 500 x 500 cells whose corners take the
// gradient's value, the rasteriser interpolating the value and looking up each pixel's colour,
// blended over the shape), against cairo filling the same region with a linear gradient of the
// same stops. Items are regions per second.

#include <benchmark/benchmark.h>

#include <cairo.h>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/shapeeffects/ss_gradient2.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_rect.h"

namespace {

constexpr int32_t kSize = 1024;

void BM_Gradient2Fill(benchmark::State& state)
{
	VD_BaseImage target;
	VD_BaseImage scratch;
	if (target.Allocate(kSize, kSize, 32) != 0 || scratch.Allocate(kSize, kSize, 32) != 0) {
		state.SkipWithError("no memory");
		return;
	}
	target.Buffer()->Fill(rgb_color {200, 40, 40, 255});
	VD_Graphics graphics;
	(void)graphics.AttachBuffer(target.Buffer());
	graphics.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
	graphics.BeginDraw();
	VD_BBox bounds;
	bounds.fEmpty = false;
	bounds.fMin = VD_Vector3(-1.0f, -1.0f, 0.0f);
	bounds.fMax = VD_Vector3(1.0f, 1.0f, 0.0f);
	KovoDoc document;
	SS_Gradient2 effect;
	effect.fGradientType = int32_t(state.range(0));
	SS_Gradient2::AddColourStop(&effect, rgb_color {255, 0, 0, 255});
	const VD_Rect area(0, 0, kSize - 1, kSize - 1);
	for (auto _ : state) {
		effect.Draw(graphics, *target.Buffer(), area, bounds, *scratch.Buffer(), &document,
		    nullptr, 1.0f, nullptr, true, nullptr);
		benchmark::DoNotOptimize(target.Buffer()->data);
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Gradient2Fill)->Arg(SS_Gradient2::kLinear)->Arg(SS_Gradient2::kRadial)
    ->Arg(SS_Gradient2::kAngular)->Unit(benchmark::kMillisecond);

void BM_CairoLinearGradientFill(benchmark::State& state)
{
	cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
	cairo_t* cr = cairo_create(surface);
	cairo_pattern_t* pattern = cairo_pattern_create_linear(0.0, 0.0, kSize, 0.0);
	cairo_pattern_add_color_stop_rgba(pattern, 0.0, 1.0, 1.0, 1.0, 1.0);
	cairo_pattern_add_color_stop_rgba(pattern, 0.5, 1.0, 0.0, 0.0, 1.0);
	cairo_pattern_add_color_stop_rgba(pattern, 1.0, 0.0, 0.0, 0.0, 1.0);
	for (auto _ : state) {
		cairo_set_source(cr, pattern);
		cairo_rectangle(cr, 0.0, 0.0, kSize, kSize);
		cairo_fill(cr);
		cairo_surface_flush(surface);
		benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
	}
	state.SetItemsProcessed(state.iterations());
	cairo_pattern_destroy(pattern);
	cairo_destroy(cr);
	cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoLinearGradientFill)->Unit(benchmark::kMillisecond);

} // namespace
