// Command-line PNG renders (`kovo -render`), each in a process of its own, single-threaded
// (`-multithread no`) and with the default workers: the reference scene's 48 frames, the
// reference scene with 1,000 shapes over 4 frames, and a wide document of many small vector
// layers over 4 frames, where a worker's copy of the document costs more than its frames. Wall time per run, the program's CPU seconds as "cpu_s" and its peak
// resident memory as "peak_mib".
//
// KOVO_BENCH_PROGRAM names another build's program to measure the same runs with (a build from
// before a change); by default the program of this build runs.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/vector/meshlayer.h"
#include "samplescene.h"
#include "support/benchfolder.h"
#include "support/benchprogram.h"
#include "support/benchrender.h"
#include "support/benchshapes.h"
#include "support/referencescene.h"

namespace {

constexpr int32_t kWideFrames = 4;

std::string Program()
{
	const char* other = std::getenv("KOVO_BENCH_PROGRAM");
	return other != nullptr && other[0] != '\0' ? other : KOVO_PROGRAM;
}

// Runs the program of the build measured with the arguments.
bool RunProgram(const VD_StringList& arguments, ProgramCost& cost)
{
	std::vector<std::string> words {Program()};
	for (int32_t i = 0; i < arguments.Count(); i++)
		words.emplace_back(arguments.StringAt(i));
	return RunMeasuredProgram(words, cost);
}

// Builds the document and saves it in a child process of its own: the program's peak memory is
// read from its resource use, which counts the peak of the process it was started from.
template <typename Build> bool SaveDocument(Build&& build, const std::string& path)
{
	const pid_t child = fork();
	if (child < 0)
		return false;
	if (child == 0) {
		KovoDoc document;
		build(document);
		document.Refresh(0, false, true);
		const std::string text = SampleSceneJson(document, path.c_str());
		FILE* file = std::fopen(path.c_str(), "wb");
		bool written
		    = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
		if (file != nullptr)
			written = std::fclose(file) == 0 && written;
		_exit(written ? 0 : 1);
	}
	int status = 0;
	return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Renders the saved document's first `frames` frames, as often as the benchmark asks; range(0)
// 0 renders on one thread.
template <typename Build>
void RenderDocument(benchmark::State& state, Build&& build, int32_t frames)
{
	BenchFolder folder;
	const std::string path = folder.Path() + "/scene.kovoproj";
	if (folder.Path().empty() || !SaveDocument(build, path)) {
		state.SkipWithError("cannot write the document");
		return;
	}
	const std::string out = folder.Path() + "/frames";
	std::filesystem::create_directories(out);
	const bool workers = state.range(0) != 0;
	const VD_StringList arguments = workers
	    ? PngRenderArguments(frames, out, path)
	    : PngRenderArguments(frames, out, path, {"-multithread", "no"});
	ProgramCost cost;
	for (auto _ : state) {
		if (!RunProgram(arguments, cost)) {
			state.SkipWithError("the program failed");
			return;
		}
	}
	state.counters["cpu_s"]
	    = benchmark::Counter(cost.cpuSeconds, benchmark::Counter::kAvgIterations);
	state.counters["peak_mib"] = cost.peakMib;
}

void BM_ReferenceScene(benchmark::State& state)
{
	RenderDocument(
	    state, [](KovoDoc& document) { referencescene::Build(document); }, referencescene::kFrames);
}

// The reference scene with range(1) shapes over its first 4 frames: frames that cost more than
// the reference's, a range too short for many copies to pay.
void BM_ManyShapes(benchmark::State& state)
{
	const int32_t shapes = int32_t(state.range(1));
	RenderDocument(
	    state, [shapes](KovoDoc& document) { referencescene::Build(document, shapes); },
	    kWideFrames);
}

// range(1) vector layers of one small outlined ring each, side by side over the frame.
void BM_WideDocument(benchmark::State& state)
{
	const int32_t layers = int32_t(state.range(1));
	const auto build = [layers](KovoDoc& document) {
		document.SetDimensions(referencescene::kWidth, referencescene::kHeight);
		document.SetStartFrame(1);
		document.SetEndFrame(kWideFrames);
		for (int32_t i = 0; i < layers; i++) {
			MeshLayer* layer = benchshapes::AddMeshLayer(document);
			benchshapes::Ring ring = benchshapes::Ring::Wavy(0.01f, 8, 0.2f, 3.0f);
			ring.cx = -1.6f + 3.2f * float(i % 100) / 100.0f;
			ring.cy = -0.9f + 1.8f * float(i / 100 % 100) / 100.0f;
			ring.fillColor = benchshapes::BlueToRed(i);
			benchshapes::AddRing(*layer->Mesh(), ring);
			layer->Mesh()->RelinkPointsToCurves();
		}
	};
	RenderDocument(state, build, kWideFrames);
}

} // namespace

BENCHMARK(BM_ReferenceScene)
    ->ArgName("workers")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_ManyShapes)
    ->ArgNames({"workers", "shapes"})
    ->Args({0, 1000})
    ->Args({1, 1000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_WideDocument)
    ->ArgNames({"workers", "layers"})
    ->Args({0, 10000})
    ->Args({1, 10000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
