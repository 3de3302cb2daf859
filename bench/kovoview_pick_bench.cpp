// Microseconds per PickGlobalShape in a 1920 x 1080 document view over a document of 200
// filled, outlined shapes (one vector layer): a pick over the topmost shape of the middle, and
// one over empty canvas, which must still draw every shape.

#include <benchmark/benchmark.h>

#include <memory>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainlayer/kovoview.h"
#include "support/benchshapes.h"
#include "vd_base/drawing/xgraphics.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr int32_t kShapes = 200;
constexpr int32_t kPointsPerShape = 12;

void PickGlobalShape(benchmark::State& state, float x, float y, bool expectHit)
{
	KovoDoc document;
	document.SetDimensions(kWidth, kHeight);
	MeshLayer* layer = benchshapes::AddMeshLayer(document);
	benchshapes::AddWavyOutlinedRings(*layer->Mesh(), kShapes, kPointsPerShape);
	document.SetCurrentLayer(layer);
	KovoView view(VD_Rect(0, 0, kWidth - 1, kHeight - 1), &document, 15, false);
	view.ResetView(2);
	VD_Point point;
	if (!view.Graphics().WorldToScreen(VD_Vector2(x, y), point)) {
		state.SkipWithError("the point is not in the view");
		return;
	}
	if ((view.PickGlobalShape(point) != nullptr) != expectHit) {
		state.SkipWithError("the pick does not answer as the scene was built");
		return;
	}
	for (auto _ : state)
		benchmark::DoNotOptimize(view.PickGlobalShape(point));
}

void BM_PickGlobalShapeHit(benchmark::State& state)
{
	PickGlobalShape(state, 0.0f, 0.0f, true);
}
BENCHMARK(BM_PickGlobalShapeHit)->Unit(benchmark::kMicrosecond);

void BM_PickGlobalShapeMiss(benchmark::State& state)
{
	PickGlobalShape(state, 1.6f, 0.95f, false);
}
BENCHMARK(BM_PickGlobalShapeMiss)->Unit(benchmark::kMicrosecond);

} // namespace
