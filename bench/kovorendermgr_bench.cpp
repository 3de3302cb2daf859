// One frame rendered on the calling thread into memory, no file written: plain, with effects
// (64-pixel margins) and with effects at extra quality (256-pixel margins), so the cost of the
// margins shows against the drawing itself; and the 512-pixel preview render that document
// thumbnails use. The document is one vector layer of 60 filled shapes at 1280 x 720.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "lib_kovo/exportformat.h"
#include "lib_kovo/exportsettings.h"
#include "lib_kovo/k_curve.h"
#include "lib_kovo/k_mesh.h"
#include "lib_kovo/k_point.h"
#include "lib_kovo/k_shape.h"
#include "lib_kovo/kovodoc.h"
#include "lib_kovo/kovorendermgr.h"
#include "lib_kovo/kovorenderoutput.h"
#include "lib_kovo/meshlayer.h"
#include "vd_base/drawing/vd_baseimage.h"

namespace {

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
constexpr int32_t kShapes = 60;
constexpr int32_t kPointsPerShape = 12;

void AddBlob(K_Mesh& mesh, float cx, float cy, float radius, int32_t index)
{
	auto curve = std::make_unique<K_Curve>(0);
	for (int32_t i = 0; i < kPointsPerShape; i++) {
		const float angle = 6.2831855f * float(i) / float(kPointsPerShape);
		const VD_Vector2 at(cx + radius * std::cos(angle), cy + radius * std::sin(angle));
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
	const rgb_color fill {uint8_t(40 + index * 3), 120, uint8_t(200 - index * 2), 255};
	shape->fMyStyle.fFillCol.SetValue(0, fill);
	shape->fMyStyle.fFillCol.SetCurValue(AnimColor::FromRGB(fill));
}

void BuildDocument(KovoDoc& document)
{
	document.SetDimensions(kWidth, kHeight);
	auto owned = std::make_unique<MeshLayer>();
	MeshLayer* layer = owned.get();
	document.AddLayer(std::move(owned));
	K_Mesh& mesh = *layer->Mesh();
	for (int32_t i = 0; i < kShapes; i++) {
		const float x = -0.85f + 1.7f * float(i % 10) / 9.0f;
		const float y = -0.45f + 0.9f * float(i / 10) / 5.0f;
		AddBlob(mesh, x, y, 0.08f, i);
	}
	mesh.RelinkPointsToCurves();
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
