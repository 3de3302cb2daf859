// A vector layer of 200 filled and outlined shapes with 5,000 points in all, drawn shape by shape
// into a full-HD frame in software, as the render passes of a document draw it; range(0) 0 leaves
// the outlines off, so that only opaque fills are drawn.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_graphics.h"
#include "support/benchshapes.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr int32_t kShapes = 200;
constexpr int32_t kPointsPerShape = 25;

void BM_DrawVectorLayer(benchmark::State& state)
{
	KovoDoc document;
	document.SetDimensions(kWidth, kHeight);
	MeshLayer* layer = benchshapes::AddMeshLayer(document);
	layer->SetImmuneToCamera(true);
	// Closed, slightly wavy rings of points, each one filled and outlined shape.
	benchshapes::AddWavyOutlinedRings(*layer->Mesh(), kShapes, kPointsPerShape);
	for (int32_t i = 0; state.range(0) == 0 && i < layer->Mesh()->CountShapes(); i++)
		layer->Mesh()->Shape(i)->fHasOutline = false;

	VD_BaseImage target, working, scratch;
	if (target.Allocate(kWidth, kHeight, 32) != 0 || working.Allocate(kWidth, kHeight, 32) != 0) {
		state.SkipWithError("no memory for the frame");
		return;
	}
	VD_Graphics graphics;
	if (graphics.AttachBuffer(working.Buffer()) != 0) {
		state.SkipWithError("no renderer");
		return;
	}
	graphics.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
	graphics.ApplyViewTransform();
	graphics.SetSmoothing(true);
	graphics.SetHighQuality(true);
	ExportSettings settings;
	settings.antialiasing = true;

	for (auto _ : state) {
		graphics.BeginDraw();
		for (int32_t i = 0; i < layer->CountDrawPasses(); i++)
			layer->DrawPass(&document, graphics, *target.Buffer(), scratch, i, settings);
		graphics.EndDraw();
		benchmark::DoNotOptimize(target.Buffer()->data);
	}
	state.counters["shapes"] = double(kShapes);
	state.counters["points"] = double(layer->Mesh()->CountPoints());
}

} // namespace

BENCHMARK(BM_DrawVectorLayer)->ArgName("outlined")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
