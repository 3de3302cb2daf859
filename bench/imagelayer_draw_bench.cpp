// Image layer render throughput: a 1280 x 720 picture filling a 1920 x 1080 frame, drawn as a
// render draws it (the 40 x 40 grid of bilinear triangles) with 1x, 2x and 4x supersampling,
// unwarped and bent by two bones, against cairo painting the same picture scaled to the frame
// with its bilinear filter. Items are frames per second.

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <memory>
#include <string>

#include "support/benchpicture.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/render/exportsettings.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/xgraphics.h"

namespace {

constexpr int32_t kFrameWidth = 1920;
constexpr int32_t kFrameHeight = 1080;
constexpr int32_t kPictureWidth = 1280;
constexpr int32_t kPictureHeight = 720;

// Arguments: supersampling factor (1, 2 or 4), bone-warped (0 or 1).
void BM_ImageLayerRender(benchmark::State& state)
{
	const int32_t factor = static_cast<int32_t>(state.range(0));
	const bool warped = state.range(1) != 0;
	BenchPicture picture(kPictureWidth, kPictureHeight);
	VD_BaseImage target;
	VD_BaseImage scratch;
	VD_BaseImage work;
	if (picture.Path().empty() || target.Allocate(kFrameWidth, kFrameHeight, 32) != 0) {
		state.SkipWithError("no picture or no memory");
		return;
	}
	KovoDoc document;
	document.SetShape(kFrameWidth, kFrameHeight);
	auto rig = std::make_unique<BoneLayer>();
	BoneLayer* bones = rig.get();
	auto owned = std::make_unique<ImageLayer>();
	ImageLayer* layer = owned.get();
	if (warped) {
		K_Skeleton& skeleton = *bones->Skeleton();
		for (int32_t i = 0; i < 2; i++) {
			K_Bone* bone = skeleton.AddBone(0);
			bone->fParent = i - 1;
			bone->fAnimParent.SetValue(0, static_cast<float>(i - 1));
			bone->fAnimPos.SetValue(0, VD_Vector2(i == 0 ? -1.0f : 1.0f, 0.0f));
			bone->fAnimAngle.SetValue(0, 0.0f);
			bone->fAnimAngle.SetValue(1, 0.4f);
			bone->fLength = 1.0f;
		}
		bones->AddLayer(std::move(owned), true);
		document.AddLayer(std::move(rig));
		document.SetCurFrame(1);
		bones->SetCurFrame(1, false, false);
	} else {
		document.AddLayer(std::move(owned));
	}
	layer->SetSourceImage(picture.Path().c_str());
	layer->SetImageSize(2.0f * kFrameWidth / kFrameHeight, 2.0f);
	layer->SetSamplingMode(SM_BILINEAR);
	layer->SetQualityLevel(factor == 4 ? 2 : 1);
	ExportSettings settings;
	settings.antialiasing = factor > 1;
	settings.extraImageQuality = factor == 4;
	settings.workImage = &work;

	XGraphics graphics;
	(void)graphics.AttachBuffer(target.Buffer());
	graphics.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
	graphics.ApplyViewTransform();
	for (auto _ : state) {
		target.Buffer()->Fill(rgb_color {0, 0, 0, 0});
		layer->DrawPass(&document, graphics, *target.Buffer(), scratch, 0, settings);
		benchmark::DoNotOptimize(target.Buffer()->data);
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ImageLayerRender)
    ->ArgNames({"factor", "warped"})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({4, 0})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Args({4, 1})
    ->Unit(benchmark::kMillisecond);

void BM_CairoScaledPicture(benchmark::State& state)
{
	BenchPicture picture(kPictureWidth, kPictureHeight);
	if (picture.Path().empty()) {
		state.SkipWithError("no picture");
		return;
	}
	VD_PixelBuffer& pixels = *picture.Image().Buffer();
	cairo_surface_t* source = cairo_image_surface_create_for_data(
	    pixels.data, CAIRO_FORMAT_ARGB32, pixels.width, pixels.height, pixels.rowBytes);
	cairo_surface_t* surface
	    = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kFrameWidth, kFrameHeight);
	cairo_t* cr = cairo_create(surface);
	cairo_pattern_t* pattern = cairo_pattern_create_for_surface(source);
	cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
	cairo_matrix_t matrix;
	cairo_matrix_init_scale(&matrix, double(kPictureWidth) / kFrameWidth,
	    double(kPictureHeight) / kFrameHeight);
	cairo_pattern_set_matrix(pattern, &matrix);
	for (auto _ : state) {
		cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
		cairo_paint(cr);
		cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
		cairo_set_source(cr, pattern);
		cairo_paint(cr);
		cairo_surface_flush(surface);
		benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
	}
	state.SetItemsProcessed(state.iterations());
	cairo_pattern_destroy(pattern);
	cairo_destroy(cr);
	cairo_surface_destroy(surface);
	cairo_surface_destroy(source);
}
BENCHMARK(BM_CairoScaledPicture)->Unit(benchmark::kMillisecond);

} // namespace
