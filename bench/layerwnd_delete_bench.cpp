// The Layers panel's Delete command (5013) over 500 selected layers of a 600-layer document: the
// table's drawing stays suspended through the deletion and the table is drawn once at the end.
// Milliseconds per deleted layer (the document is built again, untimed, before each run).

#include <chrono>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/vector/meshlayer.h"
#include "panels/layers/layerwnd.h"
#include "vd_base/drawing/vd_fontlibrary.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_widgets/tables/vd_tableview.h"

namespace {

constexpr int32_t kLayerDeleteBenchLayers = 600;
constexpr int32_t kLayerDeleteBenchSelected = 500;

std::unique_ptr<KovoDoc> LayerDeleteBenchDocument()
{
	auto document = std::make_unique<KovoDoc>();
	for (int32_t i = 0; i < kLayerDeleteBenchLayers; i++) {
		auto layer = std::make_unique<MeshLayer>();
		layer->SetName(("Layer " + std::to_string(i)).c_str());
		document->AddLayer(std::move(layer), false);
	}
	document->RebuildLayerOrder();
	for (int32_t i = 0; i < kLayerDeleteBenchSelected; i++)
		document->SetSelLayer(document->Layer(i), i > 0, false);
	return document;
}

void BM_DeleteSelectedLayers(benchmark::State& state)
{
	(void)InitFontLibrary();
	CreateBuiltinInterfaceFonts();
	double seconds = 0.0;
	int64_t deleted = 0;
	for (auto _ : state) {
		std::unique_ptr<KovoDoc> document = LayerDeleteBenchDocument();
		auto panel = std::make_unique<LayerWnd>(nullptr, document.get());
		panel->ReloadLayers();
		const auto start = std::chrono::steady_clock::now();
		VD_Message message(LayerWnd::kDeleteLayer);
		panel->HandleMessage(&message);
		const auto end = std::chrono::steady_clock::now();
		const double elapsed = std::chrono::duration<double>(end - start).count();
		state.SetIterationTime(elapsed);
		seconds += elapsed;
		const int32_t removed = kLayerDeleteBenchLayers - document->CountLayers();
		if (removed != kLayerDeleteBenchSelected) {
			state.SkipWithError("the selected layers were not all deleted");
			return;
		}
		deleted += removed;
		benchmark::DoNotOptimize(panel->Table()->CountVisibleRows());
	}
	state.counters["ms_per_deletion"] = deleted > 0 ? seconds * 1000.0 / double(deleted) : 0.0;
}
BENCHMARK(BM_DeleteSelectedLayers)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
