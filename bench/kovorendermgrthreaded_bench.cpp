// Frames per second of a full-HD image-sequence render on the calling thread against the
// threaded render on as many workers as the machine offers (at most 32). The document is one
// vector layer of 120 filled and outlined shapes that turn from frame to frame; every frame is
// written as a PNG file into a private temporary folder. The "fps" counters of the two runs
// compare directly.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/render/kovorendermgr.h"
#include "lib_kovo/render/kovorendermgrthreaded.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_thread.h"
#include "support/benchshapes.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr int32_t kShapes = 120;
constexpr int32_t kPointsPerShape = 16;
constexpr int32_t kFrames = 96;

void BuildDocument(KovoDoc& document)
{
	document.SetDimensions(kWidth, kHeight);
	document.SetStartFrame(1);
	document.SetEndFrame(kFrames);
	MeshLayer* layer = benchshapes::AddMeshLayer(document);
	benchshapes::RingGrid grid(kShapes, 12, 10,
	    benchshapes::Ring::Wavy(0.07f, kPointsPerShape, 0.2f, 3.0f), 0.85f, 0.45f);
	grid.ring.lineWidth = 0.004f;
	grid.fill = &benchshapes::BlueToRed;
	grid.line = &benchshapes::Black;
	benchshapes::AddRingGrid(*layer->Mesh(), grid);
	layer->fRotationZ.SetValue(1, 0.0f);
	layer->fRotationZ.SetValue(kFrames, 1.0f);
	document.Refresh(0, false, true);
}

std::string NewFolder()
{
	char pattern[] = "/tmp/kovo_render_bench_XXXXXX";
	const char* made = mkdtemp(pattern);
	return made != nullptr ? made : "";
}

template <typename Manager> void RenderAll(benchmark::State& state)
{
	KovoModelState::Instance().maxRenderThreads = ProcessorCount();
	KovoDoc document;
	BuildDocument(document);
	const std::string folder = NewFolder();
	if (folder.empty()) {
		state.SkipWithError("no temporary folder");
		return;
	}
	VD_BaseImage target;
	if (target.Allocate(kWidth, kHeight, 32) != 0) {
		state.SkipWithError("no frame buffer");
		return;
	}
	int64_t frames = 0;
	for (auto _ : state) {
		ExportSettings settings;
		settings.document = &document;
		settings.targetImage = &target;
		settings.antialiasing = true;
		settings.outputFormat = ExportFormat::ParseKey("Image|PNG");
		settings.savePath = VD_Path((folder + "/frame.png").c_str());
		settings.startFrame = 1;
		settings.endFrame = kFrames;
		settings.overwriteExistingFiles = true;
		Manager manager;
		manager.Begin(&settings);
		// The threaded manager's caller only polls, as the export windows do from a timer.
		while (manager.RenderNext()) {
			if (manager.WorkerCount() > 1)
				std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		frames += kFrames;
		state.counters["workers"] = manager.WorkerCount();
		document.Refresh(0, false, true);
	}
	state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
	std::error_code ignored;
	std::filesystem::remove_all(folder, ignored);
}

void BM_RenderSingleThreaded(benchmark::State& state)
{
	RenderAll<KovoRenderMgr>(state);
}

void BM_RenderThreaded(benchmark::State& state)
{
	RenderAll<KovoThreadedRenderMgr>(state);
}

} // namespace

BENCHMARK(BM_RenderSingleThreaded)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderThreaded)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
