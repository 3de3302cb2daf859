// The cost of a command-line frame: 200 closed 24-point shapes, each filled and outlined (about
// 10 px), turning and drifting over 48 frames at 1920 x 1080. Reports CPU milliseconds per frame
// for drawing alone (into memory), for PNG encoding alone (of frames drawn beforehand), and for
// the whole PNG render single-threaded, on the default workers and on four, with the wall time
// of each, and the scaling of four workers against one taken in turn. Apart, what a worker's
// copy of the document costs and what stepping through a frame costs. The label "pixels" is a
// hash of every drawn frame, so that a faster build can show it draws the same frames;
// "png_bytes" is the mean size of a written frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/document/rootedpathset.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/render/kovorendermgr.h"
#include "lib_kovo/render/kovorendermgrthreaded.h"
#include "support/referencescene.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_error.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

constexpr int32_t kWidth = referencescene::kWidth;
constexpr int32_t kHeight = referencescene::kHeight;
constexpr int32_t kFrames = referencescene::kFrames;

void BuildDocument(KovoDoc& document)
{
	referencescene::Build(document);
}

double ProcessCpuSeconds()
{
	timespec now {};
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
	return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

std::string NewFolder()
{
	char pattern[] = "/tmp/kovo_frame_cost_XXXXXX";
	const char* made = mkdtemp(pattern);
	return made != nullptr ? made : "";
}

// The scene, a frame to draw it into and, when asked, a temporary folder for the written files,
// which goes with the scene.
struct Scene {
	KovoDoc document;
	VD_BaseImage target;
	std::string folder;

	~Scene()
	{
		std::error_code ignored;
		if (!folder.empty())
			std::filesystem::remove_all(folder, ignored);
	}

	// False, with the benchmark told why, when the frame or the folder cannot be had.
	bool Prepare(benchmark::State& state, bool withFolder)
	{
		BuildDocument(document);
		if (target.Allocate(kWidth, kHeight, 32) != 0) {
			state.SkipWithError("no frame buffer");
			return false;
		}
		if (withFolder && (folder = NewFolder()).empty()) {
			state.SkipWithError("no temporary folder");
			return false;
		}
		return true;
	}
};

uint64_t HashFrame(uint64_t hash, const VD_BaseImage& image)
{
	const VD_PixelBuffer& buffer = *const_cast<VD_BaseImage&>(image).Buffer();
	for (int32_t y = 0; y < buffer.height; y++) {
		const uint8_t* row = static_cast<const uint8_t*>(buffer.data) + size_t(y) * buffer.rowBytes;
		for (int32_t x = 0; x < buffer.width * 4; x++)
			hash = (hash ^ row[x]) * 1099511628211ull;
	}
	return hash;
}

ExportSettings FrameSettings(KovoDoc& document, VD_BaseImage& target, const std::string& savePath,
    int32_t first, int32_t last)
{
	// The command line's settings: shape and layer effects on, at extra quality.
	ExportSettings settings;
	settings.Reset();
	settings.document = &document;
	settings.targetImage = &target;
	settings.antialiasing = true;
	settings.outputFormat = ExportFormat::ParseKey("Image|PNG");
	if (!savePath.empty())
		settings.savePath = VD_Path(savePath.c_str());
	settings.startFrame = first;
	settings.endFrame = last;
	settings.overwriteExistingFiles = true;
	return settings;
}

// Renders the whole range into files; the number of workers.
template <typename Manager> int32_t RenderRange(KovoDoc& document, VD_BaseImage& target, const std::string& savePath)
{
	ExportSettings settings = FrameSettings(document, target, savePath, 1, kFrames);
	Manager manager;
	manager.Begin(&settings);
	// The threaded manager's caller only polls, as the export windows do from a timer.
	while (manager.RenderNext()) {
		if (manager.WorkerCount() > 1)
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	document.Refresh(0, false, true);
	return manager.WorkerCount();
}

// Draws the range into memory on the calling thread and hands each finished frame to onFrame:
// the target holds a frame from the call that finishes it until the next call starts the next.
template <typename OnFrame> void DrawFrames(KovoDoc& document, VD_BaseImage& target, OnFrame&& onFrame)
{
	ExportSettings settings = FrameSettings(document, target, "", 1, kFrames);
	KovoRenderMgr manager;
	manager.Begin(&settings);
	int32_t frame = manager.CurrentFrame();
	for (;;) {
		const bool more = manager.RenderNext();
		if (!more || manager.CurrentFrame() != frame) {
			onFrame(target);
			frame = manager.CurrentFrame();
		}
		if (!more)
			break;
	}
	document.Refresh(0, false, true);
}

void ReportPerFrame(benchmark::State& state, double cpu, double wall, int64_t frames)
{
	state.counters["cpu_ms_per_frame"] = 1000.0 * cpu / double(frames);
	state.counters["wall_ms_per_frame"] = 1000.0 * wall / double(frames);
}

double Now()
{
	return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
	    .count();
}

void BM_Draw(benchmark::State& state)
{
	Scene scene;
	if (!scene.Prepare(state, false))
		return;
	double cpu = 0.0;
	double wall = 0.0;
	int64_t frames = 0;
	uint64_t hash = 14695981039346656037ull;
	for (auto _ : state) {
		hash = 14695981039346656037ull;
		const double cpu0 = ProcessCpuSeconds();
		const double wall0 = Now();
		// Hashing is kept out of the figures.
		double hashing = 0.0;
		DrawFrames(scene.document, scene.target, [&](const VD_BaseImage& frame) {
			const double h0 = ProcessCpuSeconds();
			hash = HashFrame(hash, frame);
			hashing += ProcessCpuSeconds() - h0;
		});
		cpu += ProcessCpuSeconds() - cpu0 - hashing;
		wall += Now() - wall0 - hashing;
		frames += kFrames;
	}
	ReportPerFrame(state, cpu, wall, frames);
	char label[32];
	std::snprintf(label, sizeof(label), "pixels %016llx", static_cast<unsigned long long>(hash));
	state.SetLabel(label);
}

void BM_EncodePng(benchmark::State& state)
{
	Scene scene;
	if (!scene.Prepare(state, true))
		return;
	std::vector<VD_BaseImage> drawn(kFrames);
	int32_t index = 0;
	DrawFrames(scene.document, scene.target, [&](const VD_BaseImage& frame) {
		if (index < kFrames)
			drawn[index].CopyFrom(const_cast<VD_BaseImage&>(frame));
		index++;
	});
	if (index != kFrames) {
		state.SkipWithError("not every frame drawn");
		return;
	}
	double cpu = 0.0;
	double wall = 0.0;
	int64_t frames = 0;
	uintmax_t bytes = 0;
	for (auto _ : state) {
		bytes = 0;
		for (int32_t i = 0; i < kFrames; i++) {
			const std::string path = scene.folder + "/frame" + std::to_string(i) + ".png";
			const double cpu0 = ProcessCpuSeconds();
			const double wall0 = Now();
			if (SaveImageFile(path.c_str(), &drawn[i]) != 0) {
				state.SkipWithError("not written");
				return;
			}
			cpu += ProcessCpuSeconds() - cpu0;
			wall += Now() - wall0;
			std::error_code ignored;
			bytes += std::filesystem::file_size(path, ignored);
		}
		frames += kFrames;
	}
	ReportPerFrame(state, cpu, wall, frames);
	state.counters["png_bytes"] = double(bytes) / kFrames;
}

template <typename Manager> void RenderPng(benchmark::State& state)
{
	// Argument: the most workers, 0 for as many as the machine has.
	const int32_t most = state.range(0) > 0 ? int32_t(state.range(0)) : ProcessorCount();
	KovoModelState::Instance().maxRenderThreads = most;
	Scene scene;
	if (!scene.Prepare(state, true))
		return;
	double cpu = 0.0;
	double wall = 0.0;
	int64_t frames = 0;
	for (auto _ : state) {
		const double cpu0 = ProcessCpuSeconds();
		const double wall0 = Now();
		state.counters["workers"]
		    = RenderRange<Manager>(scene.document, scene.target, scene.folder + "/frame.png");
		cpu += ProcessCpuSeconds() - cpu0;
		wall += Now() - wall0;
		frames += kFrames;
	}
	ReportPerFrame(state, cpu, wall, frames);
	std::error_code ignored;
	int32_t files = 0;
	for (const auto& entry : std::filesystem::directory_iterator(scene.folder, ignored))
		files += entry.path().extension() == ".png" ? 1 : 0;
	state.counters["files"] = files;
}

void BM_RenderPngSingleThreaded(benchmark::State& state)
{
	RenderPng<KovoRenderMgr>(state);
}

void BM_RenderPngThreaded(benchmark::State& state)
{
	RenderPng<KovoThreadedRenderMgr>(state);
}

double Median(std::vector<double> values)
{
	if (values.empty())
		return 0.0;
	std::sort(values.begin(), values.end());
	const size_t middle = values.size() / 2;
	return values.size() % 2 != 0 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

// The wall time of four workers against one, the two renders taken in turn so that a machine
// whose speed drifts over the run weighs on both alike; the ratio of each pair, and their median.
void BM_FourWorkerScaling(benchmark::State& state)
{
	Scene scene;
	if (!scene.Prepare(state, true))
		return;
	KovoModelState::Instance().maxRenderThreads = 4;
	std::vector<double> single;
	std::vector<double> threaded;
	std::vector<double> ratios;
	for (auto _ : state) {
		const double t0 = Now();
		(void)RenderRange<KovoRenderMgr>(
		    scene.document, scene.target, scene.folder + "/single.png");
		const double t1 = Now();
		if (RenderRange<KovoThreadedRenderMgr>(
		        scene.document, scene.target, scene.folder + "/threaded.png")
		    != 4) {
			state.SkipWithError("not four workers");
			break;
		}
		const double t2 = Now();
		single.push_back(t1 - t0);
		threaded.push_back(t2 - t1);
		ratios.push_back((t2 - t1) / (t1 - t0));
	}
	if (!ratios.empty()) {
		state.counters["ratio_median"] = Median(ratios);
		state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
		state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
		state.counters["single_wall_ms_per_frame"] = 1000.0 * Median(single) / kFrames;
		state.counters["four_wall_ms_per_frame"] = 1000.0 * Median(threaded) / kFrames;
	}
}

// What the threaded render pays before its workers after the first can draw: the snapshot the
// caller writes and parses, and the copy each of those workers reads from it.
void BM_CopyDocument(benchmark::State& state)
{
	KovoDoc document;
	BuildDocument(document);
	double writing = 0.0;
	double parsing = 0.0;
	double reading = 0.0;
	size_t bytes = 0;
	for (auto _ : state) {
		const double t0 = Now();
		KovoDocWriter writer;
		(void)document.WriteJson(writer, "temp file - render animation", false, nullptr, 1040);
		const char* text = writer.OutputText();
		bytes = writer.OutputLength();
		const double t1 = Now();
		KovoDocReader reader(document.SearchRoots(), nullptr);
		VD_Error* error = nullptr;
		if (!reader.Parse(text, bytes, &error)) {
			delete error;
			state.SkipWithError("snapshot not parsed");
			return;
		}
		reader.SetInMemoryCopy(true);
		const double t2 = Now();
		auto copy = std::make_unique<KovoDoc>();
		copy->SetLoading(true);
		copy->ReadJson(reader, false);
		copy->SetLoading(false);
		copy->ResetLayerState();
		const double t3 = Now();
		copy.reset();
		writing += t1 - t0;
		parsing += t2 - t1;
		reading += t3 - t2;
	}
	const double n = double(state.iterations());
	state.counters["write_ms"] = 1000.0 * writing / n;
	state.counters["parse_ms"] = 1000.0 * parsing / n;
	state.counters["read_ms"] = 1000.0 * reading / n;
	state.counters["bytes"] = double(bytes);
}

// What a worker pays for each frame it steps through without drawing it.
void BM_StepFrame(benchmark::State& state)
{
	KovoDoc document;
	BuildDocument(document);
	int32_t frame = 1;
	for (auto _ : state) {
		document.Refresh(frame, true, false);
		frame = frame % kFrames + 1;
	}
}

} // namespace

BENCHMARK(BM_FourWorkerScaling)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(7);
BENCHMARK(BM_StepFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyDocument)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Draw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_EncodePng)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_RenderPngSingleThreaded)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_RenderPngThreaded)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

int main(int argc, char** argv)
{
	InitImageFiles();
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
