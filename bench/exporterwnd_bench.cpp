// The bundled sample document dropped on the Kovo Exporter window, one row each time: the
// document is loaded, its compositions listed and its row added to the queue table. The queue is
// emptied, untimed, every 50 rows, so that the figure is for a short queue. Milliseconds per row.
// Apart, a saved queue of 100 and 1,000 rows opened at once: the time per row should not grow
// with the queue.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "export/exporterwnd.h"
#include "export/exportqueuetable.h"
#include "lib_kovo/render/exportformat.h"
#include "lib_kovo/render/exportprofile.h"
#include "lib_kovo/render/exportsettings.h"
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

// The window on the fake window system, with the fonts, images and settings folder it needs.
class ExporterBench {
public:
	explicit ExporterBench(benchmark::State& state)
	{
		(void)RecordMainThread();
		BuildBlendTables();
		if (!InitFontLibrary()) {
			state.SkipWithError("no font library");
			return;
		}
		fFonts = true;
		CreateBuiltinInterfaceFonts();
		VD_ThemeColors::SetThemeColors(0);
		if (!vdp::WindowSystem::Install(std::make_unique<vdp::FakeWindowSystem>())) {
			state.SkipWithError("no window system");
			return;
		}
		// The exporter's settings file goes to this run's folder.
		setenv("XDG_CONFIG_HOME", fFolder.Path().c_str(), 1);
		VD_ResourceImages::Folders images;
		images.images = VD_Path(KOVO_IMAGES_DIR);
		fResources = std::make_unique<VD_ResourceImages>(images);
		SetCurrentResourceImages(fResources.get());
		fWindow = new ExporterWnd(VD_Rect(0, 0, 799, 359), nullptr, false);
		fWindow->Show();
	}
	ExporterBench(const ExporterBench&) = delete;
	ExporterBench& operator=(const ExporterBench&) = delete;
	~ExporterBench()
	{
		if (fWindow != nullptr) {
			fWindow->Close();
			while (vdp::MessagePump::Shared().PumpOne(false)) { }
			SetCurrentResourceImages(nullptr);
		}
		(void)vdp::WindowSystem::Install(nullptr);
		if (fFonts) {
			DestroyInterfaceFonts();
			ShutdownFontLibrary();
		}
	}

	ExporterWnd* Window() const { return fWindow; }
	const BenchFolder& Folder() const { return fFolder; }

private:
	BenchFolder fFolder;
	std::unique_ptr<VD_ResourceImages> fResources;
	ExporterWnd* fWindow = nullptr;
	bool fFonts = false;
};

void BM_ExporterWndAddSample(benchmark::State& state)
{
	ExporterBench bench(state);
	ExporterWnd* window = bench.Window();
	if (window == nullptr)
		return;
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
}

// A saved queue of as many rows of the sample dropped on an empty window. Rows per second.
void BM_ExporterWndOpenProfile(benchmark::State& state)
{
	ExporterBench bench(state);
	ExporterWnd* window = bench.Window();
	if (window == nullptr)
		return;
	const int32_t count = int32_t(state.range(0));
	ExportProfile profile;
	const std::string path = bench.Folder().Path() + "/queue.kovoexport";
	profile.Set(path.c_str());
	ExportSettings settings;
	settings.Reset();
	settings.outputFormat = ExportFormat::ParseKey("Image|PNG");
	for (int32_t i = 0; i < count; i++)
		profile.AddEntry(KOVO_SAMPLE_DOCUMENT, settings, nullptr, nullptr);
	if (!profile.Write()) {
		state.SkipWithError("the profile could not be written");
		return;
	}
	VD_StringList dropped;
	dropped.Append(path.c_str());
	for (auto _ : state) {
		window->DropPaths(dropped);
		if (window->Table()->RowCount() != count) {
			state.SkipWithError("the profile's rows were not added");
			return;
		}
		state.PauseTiming();
		window->Table()->RemoveAllItems();
		state.ResumeTiming();
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

} // namespace

BENCHMARK(BM_ExporterWndAddSample)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExporterWndOpenProfile)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
