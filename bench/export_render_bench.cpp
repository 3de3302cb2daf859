// Renders through the program as a person runs it (`kovo -r`), each in a process of its own:
// the bundled sample exported as an MP4 movie, and a 48-frame render of an image layer showing a
// sequence of 48 pictures of 64 x 64 against the same render of one still picture. Wall time per
// run, and the CPU time of the program as the counter "cpu_s".
//
// KOVO_BENCH_PROGRAM names another build's program to measure the same runs with (a build from
// before a change); by default the program of this build runs.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/image/imagelayer.h"
#include "samplescene.h"
#include "support/benchfolder.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_media/pictures/vd_imagefiles.h"

extern char** environ;

namespace {

constexpr int32_t kSequenceFrames = 48;

std::string Program()
{
	const char* other = std::getenv("KOVO_BENCH_PROGRAM");
	return other != nullptr && other[0] != '\0' ? other : KOVO_PROGRAM;
}

// Runs the program's words with its output thrown away; false when it did not end with 0. The
// CPU seconds it took (its own and its children's) are added to cpu.
bool RunProgram(const std::vector<std::string>& words, double& cpu)
{
	std::vector<char*> argv;
	for (const std::string& word : words)
		argv.push_back(const_cast<char*>(word.c_str()));
	argv.push_back(nullptr);
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
	pid_t child = 0;
	const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	if (spawned != 0)
		return false;
	int status = 0;
	rusage usage {};
	if (wait4(child, &status, 0, &usage) != child)
		return false;
	// The program's own time and that of the children it waited for (a decoding process).
	cpu += double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) / 1e6
	    + double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6;
	return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Run(benchmark::State& state, const std::vector<std::string>& words)
{
	double cpu = 0.0;
	for (auto _ : state) {
		if (!RunProgram(words, cpu)) {
			state.SkipWithError("the program failed");
			return;
		}
	}
	state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}

// The bundled sample, 72 frames at 640 x 360, exported as an MP4 movie.
void BM_ExportSampleMp4(benchmark::State& state)
{
	BenchFolder folder;
	if (folder.Path().empty()) {
		state.SkipWithError("no temporary folder");
		return;
	}
	Run(state, {Program(), "-r", KOVO_SAMPLE, "-format", "mp4", "-o", folder.Path() + "/sample.mp4"});
}

// A 640 x 360 document of 48 frames whose image layer shows 48 pictures of 64 x 64 in turn, or
// the first of them all along.
void BM_RenderImageLayer(benchmark::State& state)
{
	const bool sequence = state.range(0) != 0;
	BenchFolder folder;
	if (folder.Path().empty()) {
		state.SkipWithError("no temporary folder");
		return;
	}
	InitImageFiles();
	std::string source;
	for (int32_t i = 0; i < kSequenceFrames; i++) {
		VD_BaseImage picture;
		if (picture.Allocate(64, 64, 32) != 0) {
			state.SkipWithError("no memory for a picture");
			return;
		}
		picture.Fill(rgb_color {uint8_t(i * 5), uint8_t(255 - i * 5), 90, 255});
		char name[32];
		std::snprintf(name, sizeof(name), "/shot_%03d.png", i);
		const std::string path = folder.Path() + name;
		if (SaveImageFile(path.c_str(), &picture) != 0) {
			state.SkipWithError("cannot write a picture");
			return;
		}
		if (sequence || i == 0)
			source += (source.empty() ? "" : "|") + path;
	}
	const std::string path = folder.Path() + "/layer.kovoproj";
	{
		KovoDoc document;
		document.SetDimensions(640, 360);
		document.SetStartFrame(1);
		document.SetEndFrame(kSequenceFrames);
		document.SetFps(24.0f);
		auto layer = std::make_unique<ImageLayer>();
		ImageLayer* image = layer.get();
		document.AddLayer(std::move(layer));
		image->SetSourceImage(source.c_str());
		if (!folder.Write("layer.kovoproj", SampleSceneJson(document, path.c_str()))) {
			state.SkipWithError("cannot write the document");
			return;
		}
	}
	const std::string out = folder.Path() + "/frames";
	std::filesystem::create_directories(out);
	Run(state, {Program(), "-r", path, "-format", "png", "-start", "1", "-end",
	               std::to_string(kSequenceFrames), "-outfolder", out});
}

} // namespace

BENCHMARK(BM_ExportSampleMp4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RenderImageLayer)
    ->ArgName("sequence")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
