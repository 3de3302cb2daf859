// The Timeline panel following playback: ShowCurrentFrame on a timeline of at least 200 rows
// (mesh layers shown in the timeline), in the fake window system. "Strip" is playback, which
// repaints the ruler and the playhead column and presents only the strip the playhead crossed;
// "FullRepaint" shows the same frames as when not playing, a full paint and present. Frames
// per second.

#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/vector/meshlayer.h"
#include "panels/timeline/timelinewnd.h"
#include "vd_base/drawing/vd_blendtables.h"
#include "vd_base/drawing/vd_fontlibrary.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowsystem.h"
#include "vd_platform/window/vdp_windowsystemfake.h"

namespace {

constexpr int32_t kTimelinePlaybackBenchRows = 200;
constexpr int32_t kTimelinePlaybackBenchLayers = 4;
constexpr int32_t kTimelinePlaybackBenchWidth = 1200;
constexpr int32_t kTimelinePlaybackBenchHeight = 800;

struct TimelinePlaybackBenchSetting {
	std::unique_ptr<KovoDoc> document;
	VD_Wnd* window = nullptr;
	TimelineWnd* panel = nullptr;
};

int32_t TimelinePlaybackBenchShownRows(const TimelineWnd& panel)
{
	int32_t shown = 0;
	for (int32_t i = 0; i < panel.CountRows(); i++)
		shown += panel.IsRowShown(i) ? 1 : 0;
	return shown;
}

bool TimelinePlaybackBenchBuild(TimelinePlaybackBenchSetting& setting)
{
	BuildBlendTables();
	if (!InitFontLibrary())
		return false;
	CreateBuiltinInterfaceFonts();
	VD_ThemeColors::SetThemeColors(0);
	if (!vdp::WindowSystem::Install(std::make_unique<vdp::FakeWindowSystem>()))
		return false;
	setting.document = std::make_unique<KovoDoc>();
	KovoLayer* first = nullptr;
	for (int32_t i = 0; i < kTimelinePlaybackBenchLayers; i++) {
		auto layer = std::make_unique<MeshLayer>();
		layer->SetName(("Layer " + std::to_string(i)).c_str());
		layer->SetShownOnTimeline(true);
		for (int32_t f = 6; f < 600; f += 12 + i % 5)
			layer->fTranslation.SetValue(f, VD_Vector3(float(f), 0.0f, 0.0f));
		if (first == nullptr)
			first = layer.get();
		setting.document->AddLayer(std::move(layer));
	}
	setting.document->SetCurrentLayer(first);
	setting.window = new VD_Wnd("Timeline",
	    VD_Rect(0, 0, kTimelinePlaybackBenchWidth - 1, kTimelinePlaybackBenchHeight - 1), false, 0,
	    nullptr);
	auto* layer = new VD_Layer(VD_Layer::FOLLOW_LEFT | VD_Layer::FOLLOW_TOP);
	layer->SetSize(kTimelinePlaybackBenchWidth, kTimelinePlaybackBenchHeight);
	setting.panel = new TimelineWnd(nullptr, setting.document.get());
	setting.panel->SetSize(kTimelinePlaybackBenchWidth - 1, kTimelinePlaybackBenchHeight - 1);
	layer->AddView(setting.panel);
	setting.window->AddLayer(layer, false, false, false);
	setting.window->Show();
	// Every channel a row, keyed or not.
	for (int32_t id = TimelineWnd::kFirstChannelID;
	     id < TimelineWnd::kFirstChannelID + TimelineWnd::kChannelColorCount; id++)
		TimelineWnd::SetChannelDisplayMode(id, TimelineWnd::kShowOn);
	setting.panel->RebuildRows(true);
	return TimelinePlaybackBenchShownRows(*setting.panel) >= kTimelinePlaybackBenchRows;
}

void TimelinePlaybackBenchRun(benchmark::State& state, bool playing)
{
	TimelinePlaybackBenchSetting setting;
	if (!TimelinePlaybackBenchBuild(setting)) {
		state.SkipWithError("the timeline could not be set up with 200 rows");
		return;
	}
	TimelineWnd& panel = *setting.panel;
	panel.ShowCurrentFrame(0, false);
	const int32_t span = panel.LastVisibleFrame() - panel.FirstVisibleFrame() - 4;
	int32_t frame = 0;
	int64_t frames = 0;
	for (auto _ : state) {
		frame++;
		if (frame >= span) {
			state.PauseTiming();
			frame = 1;
			panel.ShowCurrentFrame(0, false);
			state.ResumeTiming();
		}
		panel.ShowCurrentFrame(frame, playing);
		frames++;
	}
	state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
	state.counters["rows"] = double(TimelinePlaybackBenchShownRows(panel));
	for (vdp::NativeWindow* window : vdp::NativeWindow::LiveWindows())
		vdp::NativeWindow::Destroy(window);
	(void)vdp::WindowSystem::Install(nullptr);
	DestroyInterfaceFonts();
	ShutdownFontLibrary();
}

void BM_TimelinePlaybackStrip(benchmark::State& state)
{
	TimelinePlaybackBenchRun(state, true);
}

void BM_TimelinePlaybackFullRepaint(benchmark::State& state)
{
	TimelinePlaybackBenchRun(state, false);
}

} // namespace

BENCHMARK(BM_TimelinePlaybackStrip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimelinePlaybackFullRepaint)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
