// The menu-state update of the whole menu bar, which runs each time a menu of the bar opens and
// before a menu shortcut is matched: the bundled sample open at its middle frame with the arm's
// layer current, and with no document.

#include <benchmark/benchmark.h>

#include <memory>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/document/kovodoc.h"
#include "mainlayer/mainlayer.h"
#include "samplescene.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_windowsystem.h"
#include "vd_platform/window/vdp_windowsystemfake.h"

namespace {

void Run(benchmark::State& state, bool withDocument)
{
	(void)RecordMainThread();
	if (!vdp::WindowSystem::Install(std::make_unique<vdp::FakeWindowSystem>())) {
		state.SkipWithError("no window system");
		return;
	}
	std::unique_ptr<KovoDoc> document = BuildSampleScene();
	auto* window = new VD_Wnd("Bench", VD_Rect(0, 0, 1279, 799), false, 4, nullptr);
	auto* layer = new MainLayer(VD_Rect(0, 0, 1279, 799));
	window->AddLayer(layer, false, false, false);
	window->Show();
	if (withDocument) {
		layer->SetDocument(document.get());
		auto* rig = static_cast<BoneLayer*>(document->Layer(0));
		document->SetCurrentLayer(rig->Layer(0));
		document->Refresh(36, false, false);
	}
	while (vdp::MessagePump::Shared().PumpOne(false)) { }
	for (auto _ : state)
		layer->UpdateMenuStates();
	window->Close();
	while (vdp::MessagePump::Shared().PumpOne(false)) { }
	(void)vdp::WindowSystem::Install(nullptr);
}

void BM_UpdateMenuStatesSample(benchmark::State& state)
{
	Run(state, true);
}
BENCHMARK(BM_UpdateMenuStatesSample)->Unit(benchmark::kMicrosecond);

void BM_UpdateMenuStatesNoDocument(benchmark::State& state)
{
	Run(state, false);
}
BENCHMARK(BM_UpdateMenuStatesNoDocument)->Unit(benchmark::kMicrosecond);

} // namespace
