// The bundled sample scene at full HD rendered from the command line to PNG frames: loading the
// document, rendering a second of animation and writing the files, in frames per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "commandline/commandlinerenderer.h"
#include "lib_kovo/document/kovodoc.h"
#include "samplescene.h"
#include "support/benchfolder.h"
#include "support/benchrender.h"
#include "vd_base/foundation/vd_stringlist.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr int32_t kFrames = 24;

void BM_CommandLineRenderSample(benchmark::State& state)
{
	const bool multithreaded = state.range(0) != 0;
	BenchFolder folder;
	if (folder.Path().empty()) {
		state.SkipWithError("no temporary folder");
		return;
	}
	const std::string document = folder.Path() + "/sample.kovoproj";
	const std::string out = folder.Path() + "/out";
	std::filesystem::create_directories(out);
	std::unique_ptr<KovoDoc> sample = BuildSampleScene();
	sample->SetDimensions(kWidth, kHeight);
	if (!folder.Write("sample.kovoproj", SampleSceneJson(*sample, document.c_str()))) {
		state.SkipWithError("cannot write the sample");
		return;
	}
	const VD_StringList arguments = PngRenderArguments(
	    kFrames, out, document, {"-multithread", multithreaded ? "yes" : "no"});

	for (auto _ : state) {
		CommandLineRenderer renderer(arguments, false);
		if (renderer.Run() != 0) {
			state.SkipWithError(renderer.lastError.Buffer());
			return;
		}
	}
	state.counters["fps"] = benchmark::Counter(
	    static_cast<double>(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
}

} // namespace

// On the calling thread, then on one worker per processor.
BENCHMARK(BM_CommandLineRenderSample)
    ->ArgName("multithreaded")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
