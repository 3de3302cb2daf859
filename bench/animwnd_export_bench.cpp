// The bundled sample scene at full HD exported to PNG frames through the Export Animation window
// (its worker, bars and preview on the headless window system) and through the command line, in
// frames per second: the difference is the window's overhead.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "commandline/commandlinerenderer.h"
#include "export/animwnd.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/render/exportformat.h"
#include "lib_kovo/render/exportsettings.h"
#include "samplescene.h"
#include "support/benchfolder.h"
#include "support/benchrender.h"
#include "vd_base/drawing/vd_blendtables.h"
#include "vd_base/drawing/vd_fontlibrary.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_guibase/shell/vd_uifonts.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_windowsystem.h"
#include "vd_platform/window/vdp_windowsystemfake.h"

namespace {

constexpr int32_t kAnimWndBenchWidth = 1920;
constexpr int32_t kAnimWndBenchHeight = 1080;
constexpr int32_t kAnimWndBenchFrames = 24;

void BM_AnimWndExportSample(benchmark::State& state)
{
	const bool multithreaded = state.range(0) != 0;
	(void)RecordMainThread();
	BuildBlendTables();
	if (!InitFontLibrary()) {
		state.SkipWithError("no font library");
		return;
	}
	CreateBuiltinInterfaceFonts();
	VD_ThemeColors::SetThemeColors(0);
	if (!vdp::WindowSystem::Install(std::make_unique<vdp::FakeWindowSystem>())) {
		state.SkipWithError("no window system");
		return;
	}
	BenchFolder folder;
	std::unique_ptr<KovoDoc> sample = BuildSampleScene();
	sample->SetDimensions(kAnimWndBenchWidth, kAnimWndBenchHeight);
	const std::string out = folder.Path() + "/out";
	std::filesystem::create_directories(out);

	for (auto _ : state) {
		auto settings = std::make_unique<ExportSettings>();
		settings->Reset();
		settings->outputFormat = ExportFormat::ParseKey("Image|PNG");
		settings->savePath = VD_Path((out + "/frame.png").c_str());
		settings->startFrame = 1;
		settings->endFrame = kAnimWndBenchFrames;
		settings->overwriteExistingFiles = true;
		settings->enableMultithreading = multithreaded;
		(void)new AnimWnd(VD_Rect(0, 0, 799, 599), *sample, std::move(settings), nullptr, true,
		    false);
		// The window closes itself at the end of the run.
		while (!AnimWnd::LiveWindows().empty())
			(void)vdp::MessagePump::Shared().PumpOne(true);
	}
	state.counters["fps"] = benchmark::Counter(
	    static_cast<double>(state.iterations()) * kAnimWndBenchFrames, benchmark::Counter::kIsRate);
	(void)vdp::WindowSystem::Install(nullptr);
	DestroyInterfaceFonts();
	ShutdownFontLibrary();
}

void BM_AnimWndCommandLineSample(benchmark::State& state)
{
	const bool multithreaded = state.range(0) != 0;
	BenchFolder folder;
	const std::string document = folder.Path() + "/sample.kovoproj";
	const std::string out = folder.Path() + "/out";
	std::filesystem::create_directories(out);
	std::unique_ptr<KovoDoc> sample = BuildSampleScene();
	sample->SetDimensions(kAnimWndBenchWidth, kAnimWndBenchHeight);
	if (!folder.Write("sample.kovoproj", SampleSceneJson(*sample, document.c_str()))) {
		state.SkipWithError("cannot write the sample");
		return;
	}
	const VD_StringList arguments = PngRenderArguments(
	    kAnimWndBenchFrames, out, document, {"-multithread", multithreaded ? "yes" : "no"});
	for (auto _ : state) {
		CommandLineRenderer renderer(arguments, false);
		if (renderer.Run() != 0) {
			state.SkipWithError(renderer.lastError.Buffer());
			return;
		}
	}
	state.counters["fps"] = benchmark::Counter(
	    static_cast<double>(state.iterations()) * kAnimWndBenchFrames, benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_AnimWndExportSample)
    ->ArgName("multithreaded")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_AnimWndCommandLineSample)
    ->ArgName("multithreaded")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
