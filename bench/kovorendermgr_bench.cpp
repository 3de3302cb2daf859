// One frame rendered on the calling thread into memory, no file written: plain, with effects
// (64-pixel margins) and with effects at extra quality (256-pixel margins), so the cost of the
// margins shows against the drawing itself; and the 512-pixel preview render that document
// thumbnails use. The document is one vector layer of 60 filled shapes at 1280 x 720.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "lib_kovo/render/exportformat.h"
#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/render/kovorendermgr.h"
#include "lib_kovo/render/kovorenderoutput.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "support/benchshapes.h"

namespace {

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
constexpr int32_t kShapes = 60;
constexpr int32_t kPointsPerShape = 12;

void BuildDocument(KovoDoc& document)
{
	document.SetDimensions(kWidth, kHeight);
	benchshapes::Ring ring;
	ring.radius = 0.08f;
	ring.points = kPointsPerShape;
	benchshapes::RingGrid grid(kShapes, 10, 6, ring, 0.85f, 0.45f);
	grid.fill = [](int32_t i) { return rgb_color {uint8_t(40 + i * 3), 120, uint8_t(200 - i * 2), 255}; };
	benchshapes::AddRingGrid(*benchshapes::AddMeshLayer(document)->Mesh(), grid);
}

// Argument: 0 plain, 1 effects, 2 effects at extra quality.
void BM_RenderFrame(benchmark::State& state)
{
	KovoDoc document;
	BuildDocument(document);
	VD_BaseImage target;
	if (target.Allocate(kWidth, kHeight, 32) != 0) {
		state.SkipWithError("no target image");
		return;
	}
	const int64_t mode = state.range(0);
	for (auto _ : state) {
		ExportSettings settings;
		settings.Reset();
		settings.outputFormat = ExportFormat::ParseKey("Image|PNG");
		settings.document = &document;
		settings.targetImage = &target;
		settings.shapeEffects = mode > 0;
		settings.layerEffects = mode > 0;
		settings.extraImageQuality = mode > 1;
		settings.startFrame = settings.endFrame = 1;
		KovoRenderMgr manager;
		manager.Begin(&settings);
		while (manager.RenderNext()) { }
		benchmark::DoNotOptimize(target.Buffer());
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_RenderDocumentImage(benchmark::State& state)
{
	KovoDoc document;
	BuildDocument(document);
	VD_BaseImage image;
	for (auto _ : state) {
		if (RenderDocumentImage(&document, 1, &image, 512) != 0) {
			state.SkipWithError("no image");
			return;
		}
		benchmark::DoNotOptimize(image.Buffer());
	}
}
BENCHMARK(BM_RenderDocumentImage)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
