// Image layer render throughput: a 1280 x 720 picture filling a 1920 x 1080 frame, drawn as a
// render draws it (the 40 x 40 grid of bilinear triangles) with 1x, 2x and 4x supersampling,
// unwarped and bent by two bones, against cairo painting the same picture scaled to the frame
// with its bilinear filter. Items are frames per second.

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/imagelayer.h"
#include "lib_kovo/render/exportsettings.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/xgraphics.h"
#include "vd_media/media/vd_imagefiles.h"

namespace {

constexpr int32_t kFrameWidth = 1920;
constexpr int32_t kFrameHeight = 1080;
constexpr int32_t kPictureWidth = 1280;
constexpr int32_t kPictureHeight = 720;

// A 1280 x 720 picture with a colour ramp, in a folder of its own; removed at the end.
class ImageDrawBenchPicture {
public:
	ImageDrawBenchPicture()
	{
		InitImageFiles();
		std::string pattern
		    = (std::filesystem::temp_directory_path() / "kovo-image-bench-XXXXXX").string();
		if (mkdtemp(pattern.data()) == nullptr)
			return;
		fFolder = pattern;
		if (fImage.Allocate(kPictureWidth, kPictureHeight, 32) != 0)
			return;
		for (int32_t y = 0; y < kPictureHeight; y++) {
			auto* row = reinterpret_cast<uint32_t*>(fImage.RowAddress(y));
			for (int32_t x = 0; x < kPictureWidth; x++)
				row[x] = 0xFF000000u | uint32_t(x & 0xFF) << 16 | uint32_t(y & 0xFF) << 8
				    | uint32_t((x ^ y) & 0xFF);
		}
		const std::string path = fFolder + "/picture.png";
		if (SaveImageFile(path.c_str(), &fImage) == 0)
			fPath = path;
	}
	~ImageDrawBenchPicture()
	{
		std::error_code ignored;
		if (!fFolder.empty())
			std::filesystem::remove_all(fFolder, ignored);
	}
	const std::string& Path() const { return fPath; }
	VD_BaseImage& Image() { return fImage; }

private:
	std::string fFolder;
	std::string fPath;
	VD_BaseImage fImage;
};

// Arguments: supersampling factor (1, 2 or 4), bone-warped (0 or 1).
void BM_ImageLayerRender(benchmark::State& state)
{
	const int32_t factor = static_cast<int32_t>(state.range(0));
	const bool warped = state.range(1) != 0;
	ImageDrawBenchPicture picture;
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
	ImageDrawBenchPicture picture;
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
