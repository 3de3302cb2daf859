// The playback tick of the main layer on the bundled sample at 1920 x 1080, drawn in software:
// the frames drawn per second and the frames of the animation gone through per second, with
// frame skipping (the picture follows the clock: at most the document's 24 a second) and without
// (every tick draws the next frame, as fast as it can).

#include <benchmark/benchmark.h>

#include <memory>

#include "application/appprefs.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "mainlayer/mainlayer.h"
#include "samplescene.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/thread/vdp_thread.h"
#include "vd_platform/window/vdp_windowsystem.h"
#include "vd_platform/window/vdp_windowsystemfake.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;

void BM_PlaybackTick(benchmark::State& state)
{
	const bool frameSkipping = state.range(0) != 0;
	(void)RecordMainThread();
	if (!vdp::WindowSystem::Install(std::make_unique<vdp::FakeWindowSystem>())) {
		state.SkipWithError("no window system");
		return;
	}
	// The playback clock is the real one here.
	vdp::SetTickSource(nullptr);
	AppPrefs().disableAllOpenGL = true;
	KovoModelState& model = KovoModelState::Instance();
	model.frameSkipping = frameSkipping;
	std::unique_ptr<KovoDoc> document = BuildSampleScene();
	document->SetCurrentLayer(nullptr);
	auto* window = new VD_Wnd("Bench", VD_Rect(0, 0, kWidth - 1, kHeight - 1), false, 4, nullptr);
	auto* main = new MainLayer(VD_Rect(0, 0, kWidth - 1, kHeight - 1));
	window->AddLayer(main, false, false, false);
	window->Show();
	main->SetDocument(document.get());
	while (vdp::MessagePump::Shared().PumpOne(false)) { }

	main->StartPlayback();
	int64_t advanced = 0;
	int64_t drawn = 0;
	for (auto _ : state) {
		const int32_t before = document->CurFrame();
		main->PlaybackTick();
		const int32_t after = document->CurFrame();
		if (after != before)
			drawn++;
		// A loop back to the first frame counts the frames up to the end.
		advanced += after >= before ? after - before : main->EndFrame() - before + 1;
	}
	main->StopPlayback();
	state.counters["drawn_per_s"] = benchmark::Counter(double(drawn), benchmark::Counter::kIsRate);
	state.counters["frames_per_s"] = benchmark::Counter(double(advanced), benchmark::Counter::kIsRate);

	main->ClearDocument();
	window->Close();
	while (vdp::MessagePump::Shared().PumpOne(false)) { }
	(void)vdp::WindowSystem::Install(nullptr);
}
BENCHMARK(BM_PlaybackTick)->Arg(1)->Arg(0)->ArgName("frame_skipping")->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
