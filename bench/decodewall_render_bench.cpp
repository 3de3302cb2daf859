// The program's own command-line renders of what the decode wall used to make slow: the bundled
// sample exported as MP4, and 48 frames of an image layer showing a sequence of 48 PNGs of 64 x 64
// against the same layer showing one of them still. Each render runs the program as a person
// does ("kovo -r"). KOVO_BENCH_OTHER_PROGRAM names another build's program to render the same
// beside it (a build from before a change), for the figures side by side. One render a run;
// --benchmark_repetitions gives more.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_media/pictures/vd_pngwriter.h"

extern char** environ;

namespace {

constexpr int32_t kSequenceFrames = 48;

// A folder with the sequence's pictures and the two documents, made once.
const std::string& Folder()
{
	static const std::string sFolder = [] {
		char pattern[] = "/tmp/kovo-decodewall-render-XXXXXX";
		const std::string folder = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
		std::filesystem::create_directories(folder + "/frames");
		for (int32_t frame = 1; frame <= kSequenceFrames; frame++) {
			VD_BaseImage image;
			if (image.Allocate(64, 64, 32) != 0)
				std::abort();
			for (int32_t y = 0; y < 64; y++) {
				auto* row = reinterpret_cast<uint32_t*>(image.RowAddress(y));
				for (int32_t x = 0; x < 64; x++)
					row[x] = 0xFF000000u | uint32_t((x * 4 + frame * 5) & 255) << 16
					    | uint32_t((y * 4) & 255) << 8 | uint32_t((frame * 9) & 255);
			}
			char name[64];
			std::snprintf(name, sizeof name, "/frames/f_%02d.png", frame);
			if (WritePngFile((folder + name).c_str(), *image.Buffer()) != 0)
				std::abort();
		}
		// The corpus document's first layer, an image layer with a list of pictures, alone.
		std::ifstream in(KOVO_IMAGE_LAYERS_DOCUMENT);
		std::stringstream text;
		text << in.rdbuf();
		const std::string source = text.str();
		const size_t listStart = source.find("\"images\":[");
		const size_t listEnd = source.find("]", listStart);
		const size_t layersStart = source.find("\"layers\":[") + 10;
		const size_t secondLayer = source.find(",{\"type\":\"ImageLayer\"", layersStart);
		if (listStart == std::string::npos || secondLayer == std::string::npos)
			std::abort();
		const auto write = [&](const std::string& name, int32_t pictures) {
			std::string list = "\"images\":[";
			for (int32_t frame = 1; frame <= pictures; frame++) {
				char path[64];
				std::snprintf(path, sizeof path, "frames/f_%02d.png", frame);
				list += std::string(frame > 1 ? "," : "") + "{\"relativeTo\":\"Project\",\"path\":\""
				    + path + "\"}";
			}
			std::string document = source.substr(0, listStart) + list
			    + source.substr(listEnd, secondLayer - listEnd) + "]}";
			const size_t end = document.find("\"end_frame\":240");
			if (end != std::string::npos)
				document.replace(end, 15, "\"end_frame\":48");
			std::ofstream(folder + "/" + name) << document;
		};
		write("sequence.kovoproj", kSequenceFrames);
		write("still.kovoproj", 1);
		return folder;
	}();
	return sFolder;
}

// Runs program with words, output to /dev/null; its exit status.
int Run(const std::string& program, const std::vector<std::string>& words)
{
	std::vector<std::string> all = {program};
	all.insert(all.end(), words.begin(), words.end());
	std::vector<char*> argv;
	for (std::string& word : all)
		argv.push_back(word.data());
	argv.push_back(nullptr);
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
	pid_t pid = -1;
	const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	if (failed != 0)
		return -1;
	int status = 0;
	while (waitpid(pid, &status, 0) < 0) {
	}
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The program range(0) names: this build's, or KOVO_BENCH_OTHER_PROGRAM.
std::string Program(benchmark::State& state)
{
	if (state.range(0) == 0) {
		state.SetLabel("this build");
		return KOVO_PROGRAM;
	}
	const char* other = std::getenv("KOVO_BENCH_OTHER_PROGRAM");
	state.SetLabel(other != nullptr ? other : "");
	return other != nullptr ? other : "";
}

void RenderEach(benchmark::State& state, const std::vector<std::string>& words)
{
	const std::string program = Program(state);
	if (program.empty()) {
		state.SkipWithError("KOVO_BENCH_OTHER_PROGRAM is not set");
		return;
	}
	for (auto _ : state) {
		const std::string out = Folder() + "/out";
		std::filesystem::remove_all(out);
		std::filesystem::create_directories(out);
		std::vector<std::string> all = words;
		all.push_back("-outfolder");
		all.push_back(out);
		if (Run(program, all) != 0) {
			state.SkipWithError("the render failed");
			return;
		}
	}
}

void BM_RenderSampleAsMp4(benchmark::State& state)
{
	RenderEach(state, {"-r", KOVO_SAMPLE_DOCUMENT, "-format", "mp4"});
}

void BM_RenderSequenceOf48Pictures(benchmark::State& state)
{
	RenderEach(state, {"-r", Folder() + "/sequence.kovoproj", "-format", "png", "-start", "1", "-end", "48"});
}

void BM_RenderOnePictureStill(benchmark::State& state)
{
	RenderEach(state, {"-r", Folder() + "/still.kovoproj", "-format", "png", "-start", "1", "-end", "48"});
}

} // namespace

BENCHMARK(BM_RenderSampleAsMp4)->ArgName("other")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_RenderSequenceOf48Pictures)->ArgName("other")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_RenderOnePictureStill)->ArgName("other")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
