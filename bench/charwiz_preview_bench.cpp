// One Character Wizard preview rebuild at 300 x 500, rendered: the quick form of a held mouse
// button (one view) and the full form (all five views), milliseconds per rebuild.

#include <benchmark/benchmark.h>

#include <memory>

#include "dialogs/characterwizard/characterwizarddialog.h"
#include "dialogs/previews/layerpreview.h"
#include "lib_kovo/document/kovodoc.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_windowsystem.h"
#include "vd_platform/window/vdp_windowsystemfake.h"

namespace {

void RunCharWizRebuild(benchmark::State& state, bool oneView)
{
	(void)RecordMainThread();
	if (!vdp::WindowSystem::Install(std::make_unique<vdp::FakeWindowSystem>())) {
		state.SkipWithError("no window system");
		return;
	}
	{
		KovoDoc target;
		auto* window = new VD_Wnd("Bench", VD_Rect(0, 0, 1199, 899), false, 4, nullptr);
		auto dialog = std::make_unique<CharacterWizardDialog>(&target, window);
		dialog->UpdateValues(false);
		window->AddLayer(dialog.get(), false, false, false);
		window->Show();
		dialog->DrawViews();
		// The preview must be shown, or a rebuild would render nothing.
		if (dialog->Preview()->GetPixelBuffer() == nullptr)
			state.SkipWithError("the preview is not shown");
		if (oneView)
			dialog->MouseDown(VD_Point(-100, -100), 1, 0, nullptr);
		for (auto _ : state)
			dialog->RebuildPreview();
		if (oneView)
			dialog->MouseUp(VD_Point(-100, -100), 1, 0, nullptr);
		window->RemoveLayer(dialog.get());
		dialog.reset();
		window->Close();
		while (vdp::MessagePump::Shared().PumpOne(false)) { }
	}
	(void)vdp::WindowSystem::Install(nullptr);
}

void BM_CharWizPreviewOneView(benchmark::State& state)
{
	RunCharWizRebuild(state, true);
}
BENCHMARK(BM_CharWizPreviewOneView)->Unit(benchmark::kMillisecond);

void BM_CharWizPreviewAllViews(benchmark::State& state)
{
	RunCharWizRebuild(state, false);
}
BENCHMARK(BM_CharWizPreviewAllViews)->Unit(benchmark::kMillisecond);

} // namespace
