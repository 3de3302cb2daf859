// The bundled sample document dropped on the Kovo Exporter window, one row each time: the
// document is loaded, its compositions listed and its row added to the queue table. The queue is
// emptied, untimed, every 50 rows, so that the figure is for a short queue. Milliseconds per row.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "export/exporterwnd.h"
#include "export/exportqueuetable.h"
#include "support/benchfolder.h"
#include "vd_base/drawing/vd_blendtables.h"
#include "vd_base/drawing/vd_fontlibrary.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_windowsystem.h"
#include "vd_platform/window/vdp_windowsystemfake.h"

namespace {

constexpr int32_t kExporterWndBenchRows = 50;

void BM_ExporterWndAddSample(benchmark::State& state)
{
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
	BenchFolder folder;
	// The exporter's settings file goes to this run's folder.
	setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1);
	VD_ResourceImages::Folders images;
	images.images = VD_Path(KOVO_IMAGES_DIR);
	auto resources = std::make_unique<VD_ResourceImages>(images);
	SetCurrentResourceImages(resources.get());
	auto* window = new ExporterWnd(VD_Rect(0, 0, 799, 359), nullptr, false);
	window->Show();
	VD_StringList sample;
	sample.Append(KOVO_SAMPLE_DOCUMENT);
	int64_t rows = 0;
	for (auto _ : state) {
		window->DropPaths(sample);
		rows++;
		if (window->Table()->RowCount() >= kExporterWndBenchRows) {
			state.PauseTiming();
			window->Table()->RemoveAllItems();
			state.ResumeTiming();
		}
	}
	if (rows > 0 && window->Table()->RowCount() == 0 && rows % kExporterWndBenchRows != 0)
		state.SkipWithError("the sample was not added");
	state.SetItemsProcessed(rows);
	window->Close();
	while (vdp::MessagePump::Shared().PumpOne(false)) { }
	SetCurrentResourceImages(nullptr);
	(void)vdp::WindowSystem::Install(nullptr);
	DestroyInterfaceFonts();
	ShutdownFontLibrary();
}

} // namespace

BENCHMARK(BM_ExporterWndAddSample)->Unit(benchmark::kMillisecond)->UseRealTime();
