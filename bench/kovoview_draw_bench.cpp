// Frames per second of a document view redrawing the bundled sample at 1920 x 1080: in software
// into the view's own buffer, and (where EGL can make a context) through the view's OpenGL
// context in GPU mode.

#include <benchmark/benchmark.h>

#include <memory>

#include "lib_kovo/document/kovodoc.h"
#include "mainlayer/kovoview.h"
#include "samplescene.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_windowsystem.h"
#include "vd_platform/window/vdp_windowsystemfake.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;

void BM_KovoViewRedrawSoftware(benchmark::State& state)
{
	std::unique_ptr<KovoDoc> document = BuildSampleScene();
	document->SetCurrentLayer(nullptr);
	KovoView view(VD_Rect(0, 0, kWidth - 1, kHeight - 1), document.get(), 15, false);
	for (auto _ : state)
		view.Draw();
	state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_KovoViewRedrawSoftware)->Unit(benchmark::kMillisecond);

void BM_KovoViewRedrawGPU(benchmark::State& state)
{
	(void)RecordMainThread();
	if (!vdp::WindowSystem::Install(std::make_unique<vdp::FakeWindowSystem>())) {
		state.SkipWithError("no window system");
		return;
	}
	std::unique_ptr<KovoDoc> document = BuildSampleScene();
	document->SetCurrentLayer(nullptr);
	auto* window = new VD_Wnd("Bench", VD_Rect(0, 0, kWidth - 1, kHeight - 1), false, 4, nullptr);
	auto* layer = new VD_Layer(15);
	layer->SetSize(kWidth, kHeight);
	auto* view = new KovoView(VD_Rect(0, 0, kWidth - 1, kHeight - 1), document.get(), 15, false);
	layer->AddView(view);
	window->AddLayer(layer, false, false, false);
	window->Show();
	// The first frame decides GPU mode; the redraw timer draws the next in it.
	view->Refresh();
	while (vdp::MessagePump::Shared().PumpOne(false)) { }
	view->Refresh();
	if (!view->GPUMode()) {
		state.SkipWithError("no OpenGL context here (EGL with Mesa)");
	} else {
		for (auto _ : state)
			view->BeginFrame();
		state.counters["fps"]
		    = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
	}
	window->Close();
	while (vdp::MessagePump::Shared().PumpOne(false)) { }
	(void)vdp::WindowSystem::Install(nullptr);
}
BENCHMARK(BM_KovoViewRedrawGPU)->Unit(benchmark::kMillisecond);

} // namespace
