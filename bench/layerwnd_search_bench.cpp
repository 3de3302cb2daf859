// The Layers panel's search filter (LayerWnd::ApplySearchFilter) over a document of 5,000
// layers: 50 expanded top-level groups of 99 vector layers each, searched by name with three
// terms. Milliseconds per filter; the accented run names every layer with a non-ASCII letter so
// each name is brought to normalisation form D.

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

constexpr int32_t kSearchBenchGroups = 50;
constexpr int32_t kSearchBenchChildren = 99;

std::unique_ptr<KovoDoc> LayerWndSearchBenchDocument(const char* prefix)
{
	auto document = std::make_unique<KovoDoc>();
	for (int32_t g = 0; g < kSearchBenchGroups; g++) {
		auto group = std::make_unique<GroupLayer>();
		group->SetName(("Group " + std::to_string(g)).c_str());
		for (int32_t i = 0; i < kSearchBenchChildren; i++) {
			auto layer = std::make_unique<MeshLayer>();
			const std::string name
			    = prefix + std::string(" ") + std::to_string(g * kSearchBenchChildren + i);
			layer->SetName(name.c_str());
			group->AddLayer(std::move(layer), false);
		}
		group->Expand(true);
		document->AddLayer(std::move(group), false);
	}
	document->RebuildLayerOrder();
	return document;
}

void LayerWndSearchBenchRun(benchmark::State& state, const char* prefix, const char* search)
{
	(void)InitFontLibrary();
	CreateBuiltinInterfaceFonts();
	std::unique_ptr<KovoDoc> document = LayerWndSearchBenchDocument(prefix);
	auto panel = std::make_unique<LayerWnd>(nullptr, document.get());
	panel->ReloadLayers();
	panel->SetSearchContext(1);
	panel->SetSearchContextValue(search, false);
	const int32_t shown = panel->Table()->CountVisibleRows();
	if (shown <= 0 || shown >= kSearchBenchGroups * kSearchBenchChildren) {
		state.SkipWithError("the search does not narrow the list");
		return;
	}
	for (auto _ : state) {
		panel->ApplySearchFilter(LayerWnd::kSearchName);
		benchmark::DoNotOptimize(panel->Table()->CountVisibleRows());
	}
	state.counters["layers"] = double(kSearchBenchGroups * (kSearchBenchChildren + 1));
	state.counters["rows"] = double(panel->Table()->CountVisibleRows());
}

void BM_FilterThreeTerms(benchmark::State& state)
{
	LayerWndSearchBenchRun(state, "Layer", "layer,1,-5");
}
BENCHMARK(BM_FilterThreeTerms)->Unit(benchmark::kMillisecond);

void BM_FilterThreeTermsAccented(benchmark::State& state)
{
	LayerWndSearchBenchRun(state, "Caf\xC3\xA9", "cafe\xCC\x81,1,-5");
}
BENCHMARK(BM_FilterThreeTermsAccented)->Unit(benchmark::kMillisecond);

} // namespace
