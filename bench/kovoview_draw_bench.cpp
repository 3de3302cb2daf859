// Frames per second of a document view redrawing the bundled sample at 1920 x 1080: in software
// into the view's own buffer, and (where EGL can make a context) through the view's OpenGL
// context in GPU mode. Apart, the software view stepping through the reference scene's frames,
// with a hash of the pictures it drew ("pixels") so that a faster build can show they are the
// same.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "lib_kovo/document/kovodoc.h"
#include "mainlayer/kovoview.h"
#include "samplescene.h"
#include "support/referencescene.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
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

void BM_KovoViewReferenceSceneSoftware(benchmark::State& state)
{
	KovoDoc document;
	referencescene::Build(document);
	document.SetCurrentLayer(nullptr);
	KovoView view(VD_Rect(0, 0, kWidth - 1, kHeight - 1), &document, 15, false);
	int32_t frame = 1;
	int32_t drawn = 0;
	uint64_t hash = 14695981039346656037ull;
	for (auto _ : state) {
		document.Refresh(frame, true, false);
		view.Draw();
		frame = frame % referencescene::kFrames + 1;
		// The first pass over the frames is hashed, out of the timing.
		if (drawn++ >= referencescene::kFrames)
			continue;
		state.PauseTiming();
		if (const VD_PixelBuffer* picture = view.CurrentImage(); picture != nullptr) {
			const size_t stride = picture->rowBytes > 0 ? size_t(picture->rowBytes)
			                                            : size_t(picture->width) * 4;
			for (int32_t y = 0; y < picture->height; y++) {
				const auto* row = static_cast<const uint8_t*>(picture->data) + size_t(y) * stride;
				for (int32_t x = 0; x < picture->width * 4; x++)
					hash = (hash ^ row[x]) * 1099511628211ull;
			}
		}
		state.ResumeTiming();
	}
	state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
	char label[32];
	std::snprintf(label, sizeof(label), "pixels %016llx", static_cast<unsigned long long>(hash));
	state.SetLabel(label);
}
BENCHMARK(BM_KovoViewReferenceSceneSoftware)->Unit(benchmark::kMillisecond)->Iterations(96);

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
