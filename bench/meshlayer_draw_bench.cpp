// A vector layer of 200 filled and outlined shapes with 5,000 points in all, drawn shape by shape
// into a full-HD frame in software, as the render passes of a document draw it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "lib_kovo/exportsettings.h"
#include "lib_kovo/k_curve.h"
#include "lib_kovo/k_mesh.h"
#include "lib_kovo/k_point.h"
#include "lib_kovo/k_shape.h"
#include "lib_kovo/kovodoc.h"
#include "lib_kovo/meshlayer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_graphics.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr int32_t kShapes = 200;
constexpr int32_t kPointsPerShape = 25;

// A closed, slightly wavy ring of points at the centre, as one filled and outlined shape.
void AddBlob(K_Mesh& mesh, float cx, float cy, float radius, int32_t index)
{
	auto curve = std::make_unique<K_Curve>(0);
	for (int32_t i = 0; i < kPointsPerShape; i++) {
		const float angle = 6.2831855f * float(i) / float(kPointsPerShape);
		const float r = radius * (1.0f + 0.15f * std::sin(5.0f * angle + float(index)));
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

void BM_DrawVectorLayer(benchmark::State& state)
{
	KovoDoc document;
	document.SetDimensions(kWidth, kHeight);
	auto owned = std::make_unique<MeshLayer>();
	MeshLayer* layer = owned.get();
	document.AddLayer(std::move(owned));
	layer->SetImmuneToCamera(true);
	K_Mesh& mesh = *layer->Mesh();
	for (int32_t i = 0; i < kShapes; i++) {
		const float x = -0.8f + 1.6f * float(i % 20) / 19.0f;
		const float y = -0.4f + 0.8f * float(i / 20) / 9.0f;
		AddBlob(mesh, x, y, 0.06f, i);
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
