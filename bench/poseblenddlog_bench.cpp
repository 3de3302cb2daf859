// One Blend Morphs preview step: the previous preview's snapshot restored, a new snapshot taken,
// twelve morphs blended into a vector layer of 200 four-point shapes at the current frame, and
// the document brought to frame 0 and back so every channel is evaluated again (the view's own
// drawing is not part of it). Milliseconds per step.

#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/vector/meshlayer.h"
#include "panels/smallpanels/poseblenddlog.h"
#include "vd_base/drawing/vd_fontlibrary.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_widgets/controls/vd_slider.h"

namespace {

constexpr int32_t kPoseBlendBenchShapes = 200;
constexpr int32_t kPoseBlendBenchMorphs = 12;

std::unique_ptr<KovoDoc> PoseBlendBenchDocument()
{
	auto document = std::make_unique<KovoDoc>();
	auto owned = std::make_unique<MeshLayer>();
	MeshLayer* layer = owned.get();
	(void)document->AddLayer(std::move(owned));
	K_Mesh& mesh = *layer->Mesh();
	for (int32_t s = 0; s < kPoseBlendBenchShapes; s++) {
		const float x = float(s % 20) * 0.1f - 1.0f;
		const float y = float(s / 20) * 0.1f - 0.5f;
		const VD_Vector2 corners[]
		    = {{x, y}, {x + 0.05f, y}, {x + 0.05f, y + 0.05f}, {x, y + 0.05f}};
		auto curve = std::make_unique<K_Curve>(0);
		for (const VD_Vector2& corner : corners) {
			auto point = std::make_unique<K_Point>(0);
			point->SetPos(corner, 0);
			point->fPos = corner;
			mesh.AddPointObject(std::move(point));
			curve->AppendPoint(mesh.CountPoints() - 1, 0, 0.0f);
		}
		curve->fClosed = true;
		mesh.AddCurve(std::move(curve));
		K_Shape* shape = mesh.AddShape(std::make_unique<K_Shape>(0));
		for (int32_t e = 0; e < 4; e++)
			shape->AddEdge(mesh.CountCurves() - 1, e);
		shape->fHasFill = true;
	}
	mesh.RelinkPointsToCurves();
	// Each morph moves every point its own way.
	for (int32_t m = 0; m < kPoseBlendBenchMorphs; m++) {
		layer->ActivateAction(("Morph " + std::to_string(m + 1)).c_str());
		for (int32_t p = 0; p < mesh.CountPoints(); p++) {
			const VD_Vector2 at = mesh.Point(p)->fPos;
			mesh.Point(p)->fAnimPos.SetValue(
			    1, VD_Vector2(at.x + 0.01f * float(m % 3), at.y + 0.01f * float(m % 4)));
		}
	}
	layer->ActivateAction(nullptr);
	document->SetSelLayer(layer, false, false);
	document->SetCurFrame(12);
	return document;
}

void BM_BlendMorphsPreviewStep(benchmark::State& state)
{
	(void)InitFontLibrary();
	CreateBuiltinInterfaceFonts();
	std::unique_ptr<KovoDoc> document = PoseBlendBenchDocument();
	auto panel = std::make_unique<PoseBlendDlog>(nullptr, document.get());
	if (panel->RowCount() != kPoseBlendBenchMorphs + 1) {
		state.SkipWithError("the morphs were not offered");
		return;
	}
	int32_t step = 0;
	for (auto _ : state) {
		for (int32_t row = 1; row < panel->RowCount(); row++)
			panel->Slider(row)->SetValue((step + row * 7) % 100, false, false);
		panel->ApplyBlend();
		step++;
	}
	panel->Close();
}
BENCHMARK(BM_BlendMorphsPreviewStep)->Unit(benchmark::kMillisecond);

// The parts of a step alone: the snapshot taken and restored, the blend, the frame refresh.
void BM_BlendMorphsStepParts(benchmark::State& state)
{
	std::unique_ptr<KovoDoc> document = PoseBlendBenchDocument();
	KovoLayer* layer = document->CurrentLayer();
	std::vector<std::string> names {""};
	for (int32_t m = 0; m < kPoseBlendBenchMorphs; m++)
		names.push_back("Morph " + std::to_string(m + 1));
	std::vector<const char*> texts;
	for (const std::string& name : names)
		texts.push_back(name.c_str());
	std::vector<float> weights(texts.size(), 0.3f);
	weights[0] = 0.0f;
	const int64_t part = state.range(0);
	for (auto _ : state) {
		if (part == 0) {
			document->PushTempState(layer);
			document->RestoreTempState(false);
		} else if (part == 1) {
			(void)layer->BlendActions(12, PoseBlendDlog::kRelativeMode, int32_t(texts.size()),
			    texts.data(), weights.data(), nullptr);
		} else {
			document->Refresh(0, true, false);
			document->Refresh(12, true, false);
		}
	}
	state.SetLabel(part == 0 ? "snapshot and restore" : part == 1 ? "blend" : "refresh");
}
BENCHMARK(BM_BlendMorphsStepParts)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
