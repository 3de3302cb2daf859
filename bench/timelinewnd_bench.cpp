// The Timeline panel over a document of 500 vector layers, all shown in the timeline, holding
// 10,000 keys between them (20 translation keys each, spread over 600 frames): a full draw of
// the panel into a 1280 x 400 memory image (draws per second), and the rebuild of its rows,
// which merges every key and walks the frame axis once per layer for its shown frames.

#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "application/appprefs.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/vector/meshlayer.h"
#include "panels/timeline/timelinewnd.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_fontlibrary.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_guibase/shell/vd_resourceimages.h"

namespace {

constexpr int32_t kTimelineBenchLayers = 500;
constexpr int32_t kTimelineBenchKeysPerLayer = 20;
constexpr int32_t kTimelineBenchWidth = 1280;
constexpr int32_t kTimelineBenchHeight = 400;

std::unique_ptr<KovoDoc> TimelineBenchDocument()
{
	auto document = std::make_unique<KovoDoc>();
	for (int32_t i = 0; i < kTimelineBenchLayers; i++) {
		auto layer = std::make_unique<MeshLayer>();
		layer->SetName(("Layer " + std::to_string(i)).c_str());
		layer->SetShownOnTimeline(true);
		// Keys at frames 1 + 30k + (i mod 7): 20 keys from frame 1 to about 577.
		for (int32_t k = 0; k < kTimelineBenchKeysPerLayer; k++)
			layer->fTranslation.SetValue(1 + 30 * k + i % 7, VD_Vector3(float(k), 0.0f, 0.0f));
		document->AddLayer(std::move(layer), false);
	}
	document->RebuildLayerOrder();
	document->SetCurrentLayer(document->Layer(0));
	return document;
}

struct TimelineBenchSetting {
	TimelineBenchSetting()
	{
		(void)InitFontLibrary();
		CreateBuiltinInterfaceFonts();
		VD_ResourceImages::Folders folders;
		folders.images = VD_Path(KOVO_IMAGES_DIR);
		images = std::make_unique<VD_ResourceImages>(folders);
		SetCurrentResourceImages(images.get());
		AppPrefs().maxTimelineLayers = kTimelineBenchLayers;
		document = TimelineBenchDocument();
		panel = std::make_unique<TimelineWnd>(nullptr, document.get());
		panel->SetSize(kTimelineBenchWidth - 1, kTimelineBenchHeight - 1);
		panel->RebuildRows(true);
	}
	~TimelineBenchSetting()
	{
		panel.reset();
		document.reset();
		SetCurrentResourceImages(nullptr);
	}

	std::unique_ptr<VD_ResourceImages> images;
	std::unique_ptr<KovoDoc> document;
	std::unique_ptr<TimelineWnd> panel;
};

void BM_DrawTimeline(benchmark::State& state)
{
	TimelineBenchSetting setting;
	VD_BaseImage image;
	if (image.Allocate(kTimelineBenchWidth, kTimelineBenchHeight, 32) != 0) {
		state.SkipWithError("no image");
		return;
	}
	VD_Graphics graphics(image.Buffer());
	if (!setting.panel->IsMultiLayer()) {
		state.SkipWithError("the layers are not all listed");
		return;
	}
	// Frame 20 is current; the view shows frames 0 to about 150.
	setting.document->SetCurFrame(20);
	for (auto _ : state) {
		graphics.BeginDraw();
		setting.panel->DrawTimeline(false, &graphics);
		graphics.EndDraw();
		benchmark::DoNotOptimize(image.Pixels());
	}
	state.counters["rows"] = double(setting.panel->CountRows());
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawTimeline)->Unit(benchmark::kMillisecond);

void BM_RebuildRows(benchmark::State& state)
{
	TimelineBenchSetting setting;
	for (auto _ : state)
		setting.panel->RebuildRows(true);
	state.counters["rows"] = double(setting.panel->CountRows());
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RebuildRows)->Unit(benchmark::kMillisecond);

} // namespace
