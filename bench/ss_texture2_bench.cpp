// Image texture throughput: the image-texture effect painting a tiled picture over a 1024 x 1024
// region of an opaque shape as the renderer does with extra image quality (a grid of up to
// 500 x 500 cells drawn at twice the size with bilinear texels, then averaged down and
// composited over the shape), against cairo painting the same picture as a repeating, turned
// and scaled pattern with bilinear filtering over the same region. Items are regions per second.

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cmath>
#include <string>

#include "support/benchpicture.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/textures/ss_texture2.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_rect.h"

namespace {

constexpr int32_t kSize = 1024;
constexpr int32_t kPictureSize = 256;

void BM_ImageTextureSupersampled(benchmark::State& state)
{
	BenchPicture picture(kPictureSize, kPictureSize);
	VD_BaseImage target;
	VD_BaseImage scratch;
	VD_BaseImage spare;
	if (picture.Path().empty() || target.Allocate(kSize, kSize, 32) != 0
	    || scratch.Allocate(kSize, kSize, 32) != 0) {
		state.SkipWithError("no picture or no memory");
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
	SS_Texture2 effect;
	effect.SetFilePath(picture.Path().c_str());
	const VD_Rect area(0, 0, kSize - 1, kSize - 1);
	for (auto _ : state) {
		effect.Draw(graphics, *target.Buffer(), area, bounds, *scratch.Buffer(), &document,
		    nullptr, 1.0f, nullptr, true, &spare);
		benchmark::DoNotOptimize(target.Buffer()->data);
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ImageTextureSupersampled)->Unit(benchmark::kMillisecond);

void BM_CairoImagePattern(benchmark::State& state)
{
	BenchPicture picture(kPictureSize, kPictureSize);
	if (picture.Path().empty()) {
		state.SkipWithError("no picture");
		return;
	}
	VD_PixelBuffer& pixels = *picture.Image().Buffer();
	cairo_surface_t* source = cairo_image_surface_create_for_data(pixels.data,
	    CAIRO_FORMAT_ARGB32, pixels.width, pixels.height, pixels.rowBytes);
	cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
	cairo_t* cr = cairo_create(surface);
	cairo_pattern_t* pattern = cairo_pattern_create_for_surface(source);
	cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
	cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
	// The effect's placement without handles: one picture height is 1.125 times the region's
	// height, centred; a slight turn keeps cairo off its axis-aligned fast path as a turned
	// shape would.
	cairo_matrix_t matrix;
	cairo_matrix_init_identity(&matrix);
	cairo_matrix_translate(&matrix, kPictureSize / 2.0, kPictureSize / 2.0);
	cairo_matrix_rotate(&matrix, 0.05);
	const double scale = double(kPictureSize) / (1.125 * kSize / 2.0);
	cairo_matrix_scale(&matrix, scale, scale);
	cairo_matrix_translate(&matrix, -kSize / 2.0, -kSize / 2.0);
	cairo_pattern_set_matrix(pattern, &matrix);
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
	cairo_surface_destroy(source);
}
BENCHMARK(BM_CairoImagePattern)->Unit(benchmark::kMillisecond);

} // namespace
