// Redraws per second of a layer preview of 300 x 500 showing a vector layer of 200 outlined
// shapes, fitted into the view, as the Character Wizard redraws its preview at every change; and
// of a whole-document preview of 150 x 150, as Project Settings redraws its style sample.

#include <benchmark/benchmark.h>

#include <memory>

#include "support/benchshapes.h"
#include "dialogs/previews/layerpreview.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_windowsystem.h"
#include "vd_platform/window/vdp_windowsystemfake.h"

namespace {

constexpr int32_t kShapes = 200;
constexpr int32_t kPointsPerShape = 12;

void RunPreview(benchmark::State& state, bool wholeDocument, int32_t width, int32_t height)
{
	(void)RecordMainThread();
	if (!vdp::WindowSystem::Install(std::make_unique<vdp::FakeWindowSystem>())) {
		state.SkipWithError("no window system");
		return;
	}
	{
		KovoDoc document;
		MeshLayer* layer = benchshapes::AddMeshLayer(document);
		benchshapes::AddWavyOutlinedRings(*layer->Mesh(), kShapes, kPointsPerShape);
		document.DepthSort();
		auto* window
		    = new VD_Wnd("Bench", VD_Rect(0, 0, width + 19, height + 19), false, 4, nullptr);
		auto* host = new VD_Layer(15);
		host->SetSize(width + 20, height + 20);
		auto* preview = new LayerPreview(wholeDocument, 0, true);
		preview->SetSize(width, height);
		preview->MoveTo(10, 10);
		preview->SetAntialiased();
		preview->SetFitMode(LayerPreview::kFitBounds);
		host->AddView(preview);
		window->AddLayer(host, false, false, false);
		window->Show();
		preview->SetLayer(&document, layer);
		preview->Draw();
		for (auto _ : state)
			preview->UpdateScreen();
		state.counters["redraws"]
		    = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
		preview->SetLayer(nullptr, nullptr);
		window->Close();
		while (vdp::MessagePump::Shared().PumpOne(false)) { }
	}
	(void)vdp::WindowSystem::Install(nullptr);
}

void BM_LayerPreviewRedraw200Shapes(benchmark::State& state)
{
	RunPreview(state, false, 300, 500);
}
BENCHMARK(BM_LayerPreviewRedraw200Shapes)->Unit(benchmark::kMillisecond);

void BM_LayerPreviewWholeDocument150(benchmark::State& state)
{
	RunPreview(state, true, 150, 150);
}
BENCHMARK(BM_LayerPreviewWholeDocument150)->Unit(benchmark::kMillisecond);

} // namespace
