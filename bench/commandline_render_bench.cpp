// The bundled sample scene at full HD rendered from the command line to PNG frames: loading the
// document, rendering a second of animation and writing the files, in frames per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include <unistd.h>

#include "commandline/commandlinerenderer.h"
#include "lib_kovo/document/kovodoc.h"
#include "samplescene.h"
#include "support/benchfolder.h"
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
	{
		std::unique_ptr<KovoDoc> sample = BuildSampleScene();
		sample->SetDimensions(kWidth, kHeight);
		const std::string text = SampleSceneJson(*sample, document.c_str());
		FILE* file = std::fopen(document.c_str(), "wb");
		const bool written
		    = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
		if (file != nullptr)
			std::fclose(file);
		if (!written) {
			state.SkipWithError("cannot write the sample");
			return;
		}
	}

	VD_StringList arguments;
	for (const char* word : {"-render", "-quiet", "-format", "png", "-start", "1", "-end"})
		arguments.Append(word);
	arguments.Append(std::to_string(kFrames).c_str());
	arguments.Append("-multithread");
	arguments.Append(multithreaded ? "yes" : "no");
	arguments.Append("-outfolder");
	arguments.Append(out.c_str());
	arguments.Append(document.c_str());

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
