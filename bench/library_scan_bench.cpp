// The Library browser opening a folder of 2,000 files: from the double click on the folder to its
// rows merged into the table (the request queued, the scan worker listing the folder, its
// result sent to the interface thread and merged there), and the interface thread's own time
// per merge. Runs on the fake window system; the index update a scan also starts is switched
// off so that only the browser's path is timed. The files are empty documents (their kind comes
// from the extension, so no file is read).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "library/database/kovolibraryindexer.h"
#include "panels/library/librarycontentview.h"
#include "panels/library/librarydockingview.h"
#include "panels/library/libraryitem.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_framework.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowsystem.h"
#include "vd_platform/window/vdp_windowsystemfake.h"

namespace {

constexpr int32_t kLibraryScanBenchFiles = 2000;
// Each timed double click opens a folder never read before: one folder per iteration.
constexpr int32_t kLibraryScanBenchFolders = 8;

struct LibraryScanBenchTree {
	std::string root;
	std::string library;

	LibraryScanBenchTree()
	{
		root = (std::filesystem::temp_directory_path() / "library_scan_bench_XXXXXX").string();
		if (mkdtemp(root.data()) == nullptr) {
			root.clear();
			return;
		}
		library = root + "/Library";
		for (int32_t folder = 0; folder < kLibraryScanBenchFolders; folder++) {
			const std::string path = library + "/many" + std::to_string(folder);
			std::filesystem::create_directories(path);
			for (int32_t i = 0; i < kLibraryScanBenchFiles; i++) {
				char name[32];
				std::snprintf(name, sizeof name, "/item_%04d.kovo", i);
				std::ofstream(path + name);
			}
		}
	}
	~LibraryScanBenchTree()
	{
		if (!root.empty())
			std::filesystem::remove_all(root);
	}
};

void BM_LibraryOpenFolderOf2000Files(benchmark::State& state)
{
	LibraryScanBenchTree tree;
	if (tree.root.empty()) {
		state.SkipWithError("no temporary folder");
		return;
	}
	KovoLibraryIndexerThreadFactory::StopAll();
	vdp::MessagePump::Shared().BindToCurrentThread();
	(void)vdp::WindowSystem::Install(std::make_unique<vdp::FakeWindowSystem>());
	InitFramework();
	InitImageFiles();
	VD_ThemeColors::SetThemeColors(0);
	auto app = std::make_unique<VD_App>("Kovo Bench");
	LibraryBrowserHooks hooks;
	hooks.factoryFolder = [] { return VD_Path(); };
	hooks.userFolder = [&tree] { return VD_Path(tree.library.c_str()); };
	LibraryContentView::SetHooks(hooks);
	const auto pump = [] {
		while (vdp::MessagePump::Shared().PumpOne(false)) { }
	};
	{
		auto* window = new VD_Wnd("Library", VD_Rect(100, 100, 599, 699), false, 0, nullptr);
		auto* layer = new VD_Layer(VD_Layer::FOLLOW_LEFT | VD_Layer::FOLLOW_TOP);
		layer->SetSize(500, 600);
		auto* panel = new LibraryDockingView(nullptr, nullptr);
		layer->AddView(panel);
		window->AddLayer(layer, false, false, false);
		window->Show();
		pump();
		LibraryContentView* browser = panel->Content();
		LibraryItem* user = browser->FolderList().size() > 1 ? browser->FolderList()[1] : nullptr;
		const auto settle = [&](LibraryItem* folder) {
			const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
			while ((folder->refreshing || !folder->HasChildren())
			    && std::chrono::steady_clock::now() < deadline) {
				if (!vdp::MessagePump::Shared().PumpOne(false))
					std::this_thread::yield();
			}
			return !folder->refreshing;
		};
		std::vector<LibraryItem*> folders;
		if (user != nullptr && !user->path.IsEmpty()) {
			panel->ItemSelected(user, true);
			if (settle(user) && user->HasChildren())
				folders = *user->Children();
		}
		if (folders.size() < size_t(kLibraryScanBenchFolders)) {
			state.SkipWithError("the Library folder did not list");
		} else {
			const int64_t mergesBefore = browser->MergeCount();
			const int64_t nanosecondsBefore = browser->MergeNanoseconds();
			size_t next = 0;
			size_t rows = 0;
			for (auto _ : state) {
				state.PauseTiming();
				// Back to the Library folder's level.
				browser->HistoryButtonClicked(0, 0);
				pump();
				LibraryItem* folder = folders[next++];
				state.ResumeTiming();
				panel->ItemSelected(folder, true);
				if (!settle(folder)) {
					state.SkipWithError("the folder's rows did not arrive");
					break;
				}
				rows = folder->Children()->size();
			}
			const int64_t merges = browser->MergeCount() - mergesBefore;
			if (merges > 0) {
				state.counters["merge_ms"] = double(browser->MergeNanoseconds() - nanosecondsBefore)
				    / double(merges) / 1.0e6;
			}
			state.counters["rows"] = double(rows);
		}
		vdp::NativeWindow::Destroy(window->GetHWND());
		pump();
	}
	LibraryContentView::SetHooks(LibraryBrowserHooks {});
	app.reset();
	(void)vdp::WindowSystem::Install(nullptr);
}
BENCHMARK(BM_LibraryOpenFolderOf2000Files)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kLibraryScanBenchFolders);

} // namespace
