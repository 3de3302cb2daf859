// Renders through the program as a person runs it (`kovo -r`), each in a process of its own:
// the bundled sample exported as an MP4 movie, and a 48-frame render of an image layer showing a
// sequence of 48 pictures of 64 x 64 against the same render of one still picture, and a
// one-letter text layer rendered with fontconfig's sans-serif as on a default desktop and as on a
// Japanese one (Noto Sans CJK JP, a 19 MB collection, for every interface font). Wall time per
// run, the CPU time of the program as the counter "cpu_s", its peak resident size as "peak_mb".
//
// KOVO_BENCH_PROGRAM names another build's program to measure the same runs with (a build from
// before a change); by default the program of this build runs.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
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
#include "support/benchprogram.h"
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

void Run(benchmark::State& state, const std::vector<std::string>& words,
    const std::vector<std::string>& settings = {})
{
	ProgramCost cost;
	for (auto _ : state) {
		if (!RunMeasuredProgram(words, cost, settings)) {
			state.SkipWithError("the program failed");
			return;
		}
	}
	state.counters["cpu_s"]
	    = benchmark::Counter(cost.cpuSeconds, benchmark::Counter::kAvgIterations);
	state.counters["peak_mb"] = cost.peakMib;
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

// A 640 x 240 frame of one letter in DejaVu Sans; with cjk set, fontconfig's sans-serif is
// Noto Sans CJK JP (fonts-noto-cjk), the interface fonts' face.
void BM_RenderOneLetter(benchmark::State& state)
{
	const bool cjk = state.range(0) != 0;
	constexpr const char* kCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
	BenchFolder folder;
	if (folder.Path().empty()) {
		state.SkipWithError("no temporary folder");
		return;
	}
	if (cjk && !std::filesystem::is_regular_file(kCjk)) {
		state.SkipWithError("fonts-noto-cjk is not installed");
		return;
	}
	const bool written = folder.Write("fonts.conf",
	    "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
	    "<include ignore_missing=\"no\">/etc/fonts/fonts.conf</include>\n"
	    "<match target=\"pattern\"><test qual=\"any\" name=\"family\"><string>sans-serif"
	    "</string></test><edit name=\"family\" mode=\"prepend\" binding=\"strong\">"
	    "<string>Noto Sans CJK JP</string></edit></match>\n</fontconfig>\n");
	const std::string path = folder.Path() + "/letter.kovoproj";
	if (!written
	    || !folder.Write("letter.kovoproj",
	        R"({"mime_type": "application/x-vnd.vd_kovodoc", "version": 1040, "major_version": 1,
"rev_version": 0, "project_data": {"width": 640, "height": 240, "start_frame": 1, "end_frame": 1,
"fps": 24.0}, "layers": [{"type": "TextLayer", "name": "A", "text": "A",
"font": "DejaVu Sans Book", "fill": true, "stroke": false, "textsize": 72, "visible": true}]})")) {
		state.SkipWithError("cannot write the document");
		return;
	}
	const std::string out = folder.Path() + "/frames";
	std::filesystem::create_directories(out);
	std::vector<std::string> settings;
	if (cjk)
		settings.push_back("FONTCONFIG_FILE=" + folder.Path() + "/fonts.conf");
	Run(state,
	    {Program(), "-r", path, "-format", "png", "-start", "1", "-end", "1", "-outfolder", out},
	    settings);
}

} // namespace

BENCHMARK(BM_RenderOneLetter)
    ->ArgName("cjk")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);
BENCHMARK(BM_ExportSampleMp4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RenderImageLayer)
    ->ArgName("sequence")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
