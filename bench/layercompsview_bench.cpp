// The Layer Comps panel's cell messages (LayerCompsView::ValueForCell) for 200 comps over a
// document of 5,000 layers: every row's four cells, as a full redraw of the table asks for them.
// Each comp holds 1,000 layers, all visible and shown on the timeline, so no state walk stops
// early: the worst case. Cell messages per second.

#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/layercomp.h"
#include "lib_kovo/vector/meshlayer.h"
#include "panels/layers/layercompsowner.h"
#include "panels/layers/layercompsview.h"
#include "vd_base/drawing/vd_fontlibrary.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_widgets/tables/vd_tablecolumn.h"
#include "vd_widgets/tables/vd_tableview.h"

namespace {

constexpr int32_t kLayerCompsBenchLayers = 5000;
constexpr int32_t kLayerCompsBenchComps = 200;
constexpr int32_t kLayerCompsBenchPerComp = 1000;

class LayerCompsBenchOwner : public LayerCompsOwner {
public:
	void ApplyCompCommand(LayerComp*, int32_t) override { }
	void SetSelectedLayersInComp(bool, LayerComp*) override { }
	void SetAllLayersVisible(bool) override { }
	void RebuildLayerCompMenus() override { }
	LayerComp* NewLayerComp(VD_Wnd*) override { return nullptr; }
	void UpdateLayerComp(LayerComp*) override { }
	void DeleteLayerComp(LayerComp*, VD_Wnd*) override { }
};

std::unique_ptr<KovoDoc> LayerCompsBenchDocument()
{
	auto document = std::make_unique<KovoDoc>();
	std::vector<KovoLayer*> layers;
	for (int32_t i = 0; i < kLayerCompsBenchLayers; i++) {
		auto layer = std::make_unique<MeshLayer>();
		layer->SetName(("Layer " + std::to_string(i)).c_str());
		layers.push_back(layer.get());
		document->AddLayer(std::move(layer), false);
	}
	document->RebuildLayerOrder();
	for (int32_t c = 0; c < kLayerCompsBenchComps; c++) {
		LayerComp* comp = document->AddLayerCompWithName(("Comp " + std::to_string(c)).c_str());
		for (int32_t i = 0; i < kLayerCompsBenchPerComp; i++)
			comp->AddLayer(layers[size_t((c * 7 + i * 5) % kLayerCompsBenchLayers)]);
	}
	return document;
}

void BM_CompCellMessages(benchmark::State& state)
{
	(void)InitFontLibrary();
	CreateBuiltinInterfaceFonts();
	std::unique_ptr<KovoDoc> document = LayerCompsBenchDocument();
	LayerCompsBenchOwner owner;
	auto panel = std::make_unique<LayerCompsView>(nullptr, owner);
	panel->SetDocument(document.get());
	if (panel->CountRows() != kLayerCompsBenchComps) {
		state.SkipWithError("the rows are not all there");
		return;
	}
	VD_Table* table = panel->Table();
	int64_t messages = 0;
	for (auto _ : state) {
		for (int32_t row = 0; row < panel->CountRows(); row++) {
			void* item = panel->RowAt(row);
			for (int32_t column = 0; column < table->ColumnCount(); column++) {
				benchmark::DoNotOptimize(panel->ValueForCell(table, table->ColumnAt(column), item));
				messages++;
			}
		}
	}
	state.SetItemsProcessed(messages);
	state.counters["walks"] = double(panel->StateWalks());
}
BENCHMARK(BM_CompCellMessages)->Unit(benchmark::kMillisecond);

} // namespace
