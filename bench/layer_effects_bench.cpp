// One full-HD layer with a drop shadow and a blur, rendered as a frame of a document would be:
// the offscreen decision, the layer's own drawing (a filled ellipse covering about a quarter of
// the frame) and the effect pass. The effects work on the drawn area grown by their reach, so the
// cost follows the shape's size and the blur lengths rather than the whole frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_pixelbuffer.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;

class EllipseLayer : public KovoLayer {
public:
	int32_t CountDrawPasses() const override { return 1; }

	void DrawPass(KovoDoc*, VD_Graphics&, VD_PixelBuffer& target, VD_BaseImage&, int32_t,
	    ExportSettings&) override
	{
		target.EnsureRowBytes();
		const float cx = target.width / 2.0f, cy = target.height / 2.0f;
		const float rx = target.width / 4.0f, ry = target.height / 4.0f;
		for (int32_t y = 0; y < target.height; y++) {
			auto* row = reinterpret_cast<uint32_t*>(target.data + y * target.rowBytes);
			for (int32_t x = 0; x < target.width; x++) {
				const float u = (x - cx) / rx, v = (y - cy) / ry;
				if (u * u + v * v <= 1.0f)
					row[x] = 0xFF3070D0u;
			}
		}
	}
};

void BM_LayerWithShadowAndBlur(benchmark::State& state)
{
	KovoDoc document;
	document.SetDimensions(kWidth, kHeight);
	auto owned = std::make_unique<EllipseLayer>();
	EllipseLayer* layer = owned.get();
	document.AddLayer(std::move(owned));
	layer->SetImmuneToCamera(true);
	layer->fLayerShadow.SetValue(0, true);
	layer->fShadowOffset.SetValue(0, 0.02f);
	layer->fShadowBlur.SetValue(0, 0.01f);
	layer->fBlur.SetValue(0, 0.003f);

	VD_BaseImage target, scratch, offscreen;
	if (target.Allocate(kWidth, kHeight, 32) != 0) {
		state.SkipWithError("no memory for the target");
		return;
	}
	VD_Graphics graphics;
	(void)graphics.AttachBuffer(target.Buffer());
	graphics.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
	graphics.ApplyViewTransform();
	ExportSettings settings;
	settings.layerEffects = true;
	settings.antialiasing = true;

	int32_t frame = 0;
	for (auto _ : state) {
		document.Refresh(frame++ % 2, false, false);
		if (!layer->BeginRender(
		        &document, graphics, *target.Buffer(), scratch, offscreen, settings)) {
			state.SkipWithError("the effects asked for no offscreen pass");
			return;
		}
		layer->DrawPass(&document, graphics, *offscreen.Buffer(), scratch, 0, settings);
		layer->FinishRender(&document, graphics, *target.Buffer(), offscreen, scratch, settings);
		benchmark::DoNotOptimize(offscreen.Pixels());
	}
	state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_LayerWithShadowAndBlur)->Unit(benchmark::kMillisecond);

} // namespace
