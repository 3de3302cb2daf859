// Frames per second of a full-HD image-sequence render on the calling thread against the
// threaded render on as many workers as the machine offers (at most 32). The document is one
// vector layer of 120 filled and outlined shapes that turn from frame to frame; every frame is
// written as a PNG file into a private temporary folder. The "fps" counters of the two runs
// compare directly.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "lib_kovo/exportsettings.h"
#include "lib_kovo/k_curve.h"
#include "lib_kovo/k_mesh.h"
#include "lib_kovo/k_point.h"
#include "lib_kovo/k_shape.h"
#include "lib_kovo/kovodoc.h"
#include "lib_kovo/kovomodelstate.h"
#include "lib_kovo/kovorendermgr.h"
#include "lib_kovo/kovorendermgrthreaded.h"
#include "lib_kovo/meshlayer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_thread.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr int32_t kShapes = 120;
constexpr int32_t kPointsPerShape = 16;
constexpr int32_t kFrames = 32;

void AddBlob(K_Mesh& mesh, float cx, float cy, float radius, int32_t index)
{
	auto curve = std::make_unique<K_Curve>(0);
	for (int32_t i = 0; i < kPointsPerShape; i++) {
		const float angle = 6.2831855f * float(i) / float(kPointsPerShape);
		const float r = radius * (1.0f + 0.2f * std::sin(3.0f * angle + float(index)));
		const VD_Vector2 at(cx + r * std::cos(angle), cy + r * std::sin(angle));
		auto point = std::make_unique<K_Point>(0);
		point->SetPos(at, 0);
		point->fPos = at;
		mesh.AddPointObject(std::move(point));
		curve->AppendPoint(mesh.CountPoints() - 1, 0, 0.3f);
	}
	curve->fClosed = true;
	mesh.AddCurve(std::move(curve));
	K_Shape* shape = mesh.AddShape(std::make_unique<K_Shape>(0));
	for (int32_t s = 0; s < kPointsPerShape; s++)
		shape->AddEdge(mesh.CountCurves() - 1, s);
	shape->fHasFill = true;
	shape->fHasOutline = true;
	shape->fMyStyle.fLineWidth = 0.004f;
	const rgb_color fill {uint8_t(40 + index % 200), 120, uint8_t(200 - index % 150), 255};
	shape->fMyStyle.fFillCol.SetValue(0, fill);
	shape->fMyStyle.fFillCol.SetCurValue(AnimColor::FromRGB(fill));
	shape->fMyStyle.fLineCol.SetCurValue(AnimColor::FromRGB(rgb_color {0, 0, 0, 255}));
}

void BuildDocument(KovoDoc& document)
{
	document.SetDimensions(kWidth, kHeight);
	document.SetStartFrame(1);
	document.SetEndFrame(kFrames);
	auto owned = std::make_unique<MeshLayer>();
	MeshLayer* layer = owned.get();
	document.AddLayer(std::move(owned));
	K_Mesh& mesh = *layer->Mesh();
	for (int32_t i = 0; i < kShapes; i++) {
		const float x = -0.85f + 1.7f * float(i % 12) / 11.0f;
		const float y = -0.45f + 0.9f * float(i / 12) / 9.0f;
		AddBlob(mesh, x, y, 0.07f, i);
	}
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
