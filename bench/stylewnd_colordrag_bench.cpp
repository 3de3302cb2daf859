// The Style panel's colour drag over 2,000 selected shapes of one vector layer: the fill colour
// messages (31003) a swatch sends while it is dragged, each one previewing the colour on every
// selected shape. Messages handled per second.

#include <memory>

#include <benchmark/benchmark.h>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/vector/meshlayer.h"
#include "panels/style/stylewnd.h"
#include "vd_base/drawing/vd_fontlibrary.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_widgets/color/vd_colorswatch.h"

namespace {

constexpr int32_t kStyleDragBenchShapes = 2000;

void BM_ColorDragMessages(benchmark::State& state)
{
	(void)InitFontLibrary();
	CreateBuiltinInterfaceFonts();
	auto document = std::make_unique<KovoDoc>();
	auto layer = std::make_unique<MeshLayer>();
	K_Mesh* mesh = layer->Mesh();
	for (int32_t i = 0; i < kStyleDragBenchShapes; i++) {
		auto shape = std::make_unique<K_Shape>();
		shape->fSelected = true;
		mesh->AddShape(std::move(shape));
	}
	KovoLayer* added = layer.get();
	document->AddLayer(std::move(layer));
	document->SetCurrentLayer(added);
	auto panel = std::make_unique<StyleWnd>(nullptr, document.get());
	VD_Message update(StyleWnd::kPanelsUpdate);
	panel->HandleMessage(&update);
	if (panel->CurrentShape() == nullptr || panel->FillSwatch() == nullptr) {
		state.SkipWithError("the panel edits no shape");
		return;
	}
	VD_Message begin(StyleWnd::kColorBegin);
	panel->HandleMessage(&begin);
	VD_Message color(StyleWnd::kFillColor);
	int64_t messages = 0;
	uint8_t step = 0;
	for (auto _ : state) {
		panel->FillSwatch()->SetValue(rgb_color {step, uint8_t(255 - step), 40, 255}, false, false);
		panel->HandleMessage(&color);
		step++;
		messages++;
	}
	VD_Message end(StyleWnd::kColorEnd);
	panel->HandleMessage(&end);
	state.SetItemsProcessed(messages);
}

BENCHMARK(BM_ColorDragMessages)->Unit(benchmark::kMicrosecond);

} // namespace
