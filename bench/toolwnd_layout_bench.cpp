// The Tools panel's layout of the bundled tools (their groups, the four state images of each
// with every icon drawn, the tool bars and the panel's size), at pixel scale 1 and 2: it runs
// whenever the current layer's kind changes the shown tools. Runs on the fake window system.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "panels/tools/toolwnd.h"
#include "scripting/scripthost.h"
#include "scripting/scriptmanager.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_framework.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowsystem.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_widgets/controls/vd_toolbar.h"

namespace {

// The program's own Scripts folder, where the bundled tools live.
class ToolWndBenchHost : public ScriptHost {
public:
	ToolWndBenchHost() { SetScriptHost(this); }
	~ToolWndBenchHost() override { SetScriptHost(nullptr); }
	ToolWndBenchHost(const ToolWndBenchHost&) = delete;
	ToolWndBenchHost& operator=(const ToolWndBenchHost&) = delete;
	VD_Path ApplicationScriptsFolder() override { return VD_Path(KOVO_SHIPPED_SCRIPTS); }
	bool OnInterfaceThread() override { return true; }
};

void BM_LayoutBundledTools(benchmark::State& state)
{
	const auto scale = int32_t(state.range(0));
	vdp::MessagePump::Shared().BindToCurrentThread();
	auto system = std::make_unique<vdp::FakeWindowSystem>();
	if (scale == 2) {
		// A screen past 1080 usable rows reports its dpi.
		vdp::DisplayInfo display;
		display.right = 3840;
		display.bottom = 2160;
		display.workRight = 3840;
		display.workBottom = 2100;
		display.bitsPerPixel = 32;
		display.primary = true;
		system->SetDisplays({display});
		vdp::SetDpiOverride(192);
	}
	(void)vdp::WindowSystem::Install(std::move(system));
	InitFramework();
	InitImageFiles();
	VD_ThemeColors::SetThemeColors(0);
	auto app = std::make_unique<VD_App>("Kovo Bench");
	{
		ToolWndBenchHost host;
		ScriptManager scripts;
		scripts.LoadScripts();
		auto* owner = new VD_Wnd("Owner", VD_Rect(100, 100, 899, 699), false, 0, nullptr);
		if (owner->GetPixelScale() != scale) {
			state.SkipWithError("the window's pixel scale is not the one asked for");
		} else {
			ToolWnd panel(owner, nullptr);
			panel.SetScriptManager(&scripts);
			panel.LayoutToolButtons();
			if (panel.CountGroups() == 0)
				state.SkipWithError("the bundled tools did not load");
			for (auto _ : state) {
				panel.LayoutToolButtons();
				benchmark::DoNotOptimize(panel.ToolBarAt(0));
			}
			state.counters["groups"] = double(panel.CountGroups());
		}
		vdp::NativeWindow::Destroy(owner->GetHWND());
		while (vdp::MessagePump::Shared().PumpOne(false)) { }
	}
	app.reset();
	vdp::SetDpiOverride(0);
	(void)vdp::WindowSystem::Install(nullptr);
}
BENCHMARK(BM_LayoutBundledTools)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
