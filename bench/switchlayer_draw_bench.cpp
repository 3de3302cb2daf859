// A switch layer of three full-frame vector children keyed at frames 1, 13 and 25 drawn over 48
// frames at 1920x1080, once with a dissolve of 6 frames on each key and once without: the
// transition frames render both children into buffers and refresh the document twice.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_graphics.h"
#include "support/benchshapes.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr int32_t kFrames = 48;

void BM_DrawSwitchLayer(benchmark::State& state)
{
	const bool transitions = state.range(0) != 0;
	KovoDoc document;
	document.SetDimensions(kWidth, kHeight);
	document.SetStartFrame(1);
	document.SetEndFrame(kFrames);
	auto owned = std::make_unique<SwitchLayer>();
	SwitchLayer* layer = owned.get();
	document.AddLayer(std::move(owned));
	const rgb_color colours[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
	const char* names[] = {"red", "green", "blue"};
	for (int32_t i = 0; i < 3; i++) {
		auto child = std::make_unique<MeshLayer>();
		child->SetName(names[i]);
		benchshapes::Ring ring;
		ring.radius = 0.9f;
		ring.points = 48;
		ring.wobble = 0.1f;
		ring.waves = 6.0f;
		ring.fillColor = colours[i];
		benchshapes::AddRing(*child->Mesh(), ring);
		child->Mesh()->RelinkPointsToCurves();
		layer->AddLayer(std::move(child), true);
	}
	AnimString& keys = *layer->SwitchValues();
	keys.SetValueByID(0, "red");
	const int32_t keyFrames[] = {1, 13, 25, 37};
	for (int32_t i = 0; i < 4; i++) {
		keys.SetValue(keyFrames[i], names[i % 3]);
		InterpSetting interp;
		keys.GetKeyInterp(keyFrames[i], interp);
		interp.interpMode = transitions ? SwitchLayer::kFirstTransitionMode : INTERP_STEP;
		interp.hold = transitions ? 6 : 0;
		keys.SetKeyInterp(keyFrames[i], interp);
	}

	VD_BaseImage target, scratch;
	if (target.Allocate(kWidth, kHeight, 32) != 0) {
		state.SkipWithError("no memory for the frame");
		return;
	}
	VD_Graphics graphics;
	if (graphics.AttachBuffer(target.Buffer()) != 0) {
		state.SkipWithError("no renderer");
		return;
	}
	graphics.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
	graphics.ApplyViewTransform();
	graphics.SetSmoothing(true);
	ExportSettings settings;
	settings.antialiasing = true;

	for (auto _ : state) {
		for (int32_t frame = 1; frame <= kFrames; frame++) {
			document.Refresh(frame, false, false);
			graphics.BeginDraw();
			layer->DrawPass(&document, graphics, *target.Buffer(), scratch, 0, settings);
			graphics.EndDraw();
			benchmark::DoNotOptimize(target.Buffer()->data);
		}
	}
	state.counters["frames"] = benchmark::Counter(
	    double(kFrames) * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_DrawSwitchLayer)->ArgName("transitions")->Arg(0)->Arg(1)->Unit(
    benchmark::kMillisecond);
