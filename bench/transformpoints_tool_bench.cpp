// The bundled "VD_TransformPoints" tool moving 5,000 selected points: mouse-move events handled
// per second, each with a fresh script interface as the document view hands them out.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/vector/meshlayer.h"
#include "scripting/interface/scriptinterface.h"
#include "scripting/mouseevent.h"
#include "scripting/scripthost.h"
#include "scripting/scriptmanager.h"
#include "scripting/toolscript.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_vector2.h"

namespace {

constexpr int32_t kPoints = 5000;
// Points per curve: long curves, as a detailed drawing has them.
constexpr int32_t kCurveLength = 50;

// The program's own Scripts folder, where the bundled tools live.
class BundledScriptsHost : public ScriptHost {
public:
	BundledScriptsHost() { SetScriptHost(this); }
	~BundledScriptsHost() override { SetScriptHost(nullptr); }
	BundledScriptsHost(const BundledScriptsHost&) = delete;
	BundledScriptsHost& operator=(const BundledScriptsHost&) = delete;
	VD_Path ApplicationScriptsFolder() override { return VD_Path(KOVO_SHIPPED_SCRIPTS); }
	bool OnInterfaceThread() override { return true; }
};

void BM_TransformPointsMouseMoves(benchmark::State& state)
{
	BundledScriptsHost host;
	ScriptManager manager;
	manager.LoadScripts();
	ToolScript* tool = manager.FindToolScript("VD_TransformPoints");
	if (tool == nullptr) {
		state.SkipWithError("VD_TransformPoints did not load");
		return;
	}
	KovoDoc document;
	document.SetDimensions(640, 480);
	auto owned = std::make_unique<MeshLayer>();
	MeshLayer* layer = owned.get();
	(void)document.AddLayer(std::move(owned));
	document.SetCurrentLayer(layer);
	K_Mesh& mesh = *layer->Mesh();
	for (int32_t i = 0; i < kPoints; i++) {
		const VD_Vector2 position(float(i % 100) * 0.01f - 0.5f, float(i / 100) * 0.01f - 0.25f);
		if (i % kCurveLength == 0)
			mesh.AddLonePoint(position, 0);
		else
			mesh.AppendPoint(position, 0);
	}
	mesh.SelectAll();
	document.Refresh(0, false, true);

	MouseEvent event;
	event.vec = VD_Vector2(0.0f, 0.0f);
	event.drawingVec = event.vec;
	event.startVec = event.vec;
	event.drawingStartVec = event.vec;
	{
		ScriptInterface si(&document, nullptr);
		tool->OnMouseDown(si, event);
	}
	int64_t step = 0;
	for (auto _ : state) {
		const float offset = float(step++ % 64) * 0.002f;
		event.vec = VD_Vector2(offset, -offset);
		event.drawingVec = event.vec;
		ScriptInterface si(&document, nullptr);
		tool->OnMouseMoved(si, event);
	}
	state.SetItemsProcessed(state.iterations());
	state.counters["points"] = kPoints;
	ScriptInterface si(&document, nullptr);
	tool->OnMouseUp(si, event);
}
BENCHMARK(BM_TransformPointsMouseMoves)->Unit(benchmark::kMicrosecond);

} // namespace
