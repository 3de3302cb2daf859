// The Render window's redraw of a 1920 x 1080 frame, zoomed out to 0.5 and in to 2 (panned over
// the overhang): redraws per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "export/renderlayer.h"
#include "export/renderview.h"
#include "export/renderwnd.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/render/kovorendermgrbase.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_blendtables.h"
#include "vd_base/drawing/vd_fontlibrary.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_windowsystem.h"
#include "vd_platform/window/vdp_windowsystemfake.h"

namespace {

// Paints the frame half opaque, half transparent in one step.
class RenderWndBenchManager : public KovoRenderMgrBase {
public:
	int32_t Begin(ExportSettings* settings) override
	{
		fTarget = settings->targetImage;
		return 0;
	}
	bool RenderNext() override
	{
		if (fTarget != nullptr && fTarget->HasPixels())
			fTarget->Buffer()->FillRect(
			    VD_Rect(0, 0, fTarget->Width() / 2, fTarget->Height() - 1), rgb_color {200, 40, 40, 255});
		return false;
	}
	int32_t CurrentFrame() const override { return 0; }
	int32_t WrittenFrame() const override { return 0; }
	int32_t WorkerCount() const override { return 1; }
	float RenderedFraction(int32_t) const override { return 1.0f; }
	float WrittenFraction() const override { return 1.0f; }
	void Stop() override { }

private:
	VD_BaseImage* fTarget = nullptr;
};

void BM_RenderWndRedraw(benchmark::State& state)
{
	const float zoom = float(state.range(0)) / 100.0f;
	(void)RecordMainThread();
	BuildBlendTables();
	if (!InitFontLibrary()) {
		state.SkipWithError("no font library");
		return;
	}
	CreateBuiltinInterfaceFonts();
	VD_ThemeColors::SetThemeColors(0);
	if (!vdp::WindowSystem::Install(std::make_unique<vdp::FakeWindowSystem>())) {
		state.SkipWithError("no window system");
		return;
	}
	RenderView::SetRenderManagerFactory([] { return std::make_unique<RenderWndBenchManager>(); });
	{
		KovoDoc document;
		document.SetShape(1920, 1080);
		auto* window = new RenderWnd(&document, true, nullptr);
		(void)window->DoModal();
		RenderView* view = window->View();
		window->ShowZoom(zoom);
		view->SetPanOffset(VD_Point(40, 30));
		for (auto _ : state)
			view->UpdateScreen();
		state.counters["redraws"]
		    = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
		state.counters["viewWidth"] = double(view->Width());
		state.counters["viewHeight"] = double(view->Height());
		window->Close();
		for (int32_t i = 0; i < 10; i++)
			(void)vdp::MessagePump::Shared().PumpOne(false);
	}
	RenderView::SetRenderManagerFactory(nullptr);
	(void)vdp::WindowSystem::Install(nullptr);
	DestroyInterfaceFonts();
	ShutdownFontLibrary();
}

} // namespace

BENCHMARK(BM_RenderWndRedraw)->ArgName("zoomPercent")->Arg(50)->Arg(200)->UseRealTime();
