// A vector layer of 200 filled and outlined shapes with 5,000 points in all, drawn shape by shape
// into a full-HD frame in software, as the render passes of a document draw it.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/geometry/k_mesh.h"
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
	K_Mesh& mesh = *layer->Mesh();
	for (int32_t i = 0; i < kShapes; i++) {
		// A closed, slightly wavy ring of points, as one filled and outlined shape.
		benchshapes::Ring ring;
		ring.cx = -0.8f + 1.6f * float(i % 20) / 19.0f;
		ring.cy = -0.4f + 0.8f * float(i / 20) / 9.0f;
		ring.radius = 0.06f;
		ring.points = kPointsPerShape;
		ring.wobble = 0.15f;
		ring.waves = 5.0f;
		ring.phase = float(i);
		ring.outline = true;
		ring.lineWidth = 0.004f;
		ring.fillColor = rgb_color {uint8_t(40 + i % 200), 120, uint8_t(200 - i % 150), 255};
		ring.lineColor = rgb_color {0, 0, 0, 255};
		benchshapes::AddRing(mesh, ring);
	}
	mesh.RelinkPointsToCurves();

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
	state.counters["points"] = double(mesh.CountPoints());
}

} // namespace

BENCHMARK(BM_DrawVectorLayer)->Unit(benchmark::kMillisecond);
