// The copy an autosave takes of the current document on the interface thread: the window waits
// for it before the background task writes the file. A document of 200 filled and outlined
// shapes with 5,000 points in all, in milliseconds per copy.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "document/kovodoccontroller.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/vector/meshlayer.h"
#include "support/benchshapes.h"

namespace {

constexpr int32_t kShapes = 200;
constexpr int32_t kPointsPerShape = 25;

void BM_AutosaveCopy(benchmark::State& state)
{
	KovoDoc document;
	document.SetDimensions(1920, 1080);
	MeshLayer* layer = benchshapes::AddMeshLayer(document);
	benchshapes::AddWavyOutlinedRings(*layer->Mesh(), kShapes, kPointsPerShape);
	document.MarkModified();

	for (auto _ : state) {
		std::shared_ptr<KovoDoc> copy = KovoDocController::CopyForAutosave(&document);
		benchmark::DoNotOptimize(copy.get());
	}
	state.counters["shapes"] = double(kShapes);
}

} // namespace

BENCHMARK(BM_AutosaveCopy)->Unit(benchmark::kMillisecond);
