// The Layers panel's row reload (LayerWnd::ReloadLayers) over a document of 2,000 layers: 20
// top-level groups, all expanded, of 99 vector layers each. Milliseconds per reload.

#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "panels/layers/layerwnd.h"
#include "vd_base/drawing/vd_fontlibrary.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_widgets/tables/vd_tableview.h"

namespace {

constexpr int32_t kGroups = 20;
constexpr int32_t kChildren = 99;

std::unique_ptr<KovoDoc> LayerWndBenchDocument()
{
	auto document = std::make_unique<KovoDoc>();
	for (int32_t g = 0; g < kGroups; g++) {
		auto group = std::make_unique<GroupLayer>();
		group->SetName(("Group " + std::to_string(g)).c_str());
		for (int32_t i = 0; i < kChildren; i++) {
			auto layer = std::make_unique<MeshLayer>();
			layer->SetName(("Layer " + std::to_string(g * kChildren + i)).c_str());
			group->AddLayer(std::move(layer), false);
		}
		group->Expand(true);
		document->AddLayer(std::move(group), false);
	}
	document->RebuildLayerOrder();
	return document;
}

void BM_ReloadLayers(benchmark::State& state)
{
	(void)InitFontLibrary();
	CreateBuiltinInterfaceFonts();
	std::unique_ptr<KovoDoc> document = LayerWndBenchDocument();
	auto panel = std::make_unique<LayerWnd>(nullptr, document.get());
	panel->ReloadLayers();
	if (panel->Table()->CountVisibleRows() != kGroups * (kChildren + 1)) {
		state.SkipWithError("the rows are not all shown");
		return;
	}
	for (auto _ : state) {
		panel->ReloadLayers();
		benchmark::DoNotOptimize(panel->Table()->CountVisibleRows());
	}
	state.counters["rows"] = double(panel->Table()->CountVisibleRows());
}
BENCHMARK(BM_ReloadLayers)->Unit(benchmark::kMillisecond);

} // namespace
