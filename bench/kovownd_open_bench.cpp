// Opening the bundled sample in the main window, from the call to OpenFile to its installed tab:
// the readability checks, the controller's open task with its progress window, the checks on
// the loaded document, the recent files and the tab bar. Runs on the fake window system.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "application/appprefs.h"
#include "lib_kovo/document/kovodoc.h"
#include "mainwindow/documenttabwnd.h"
#include "mainwindow/kovownd.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_framework.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowsystem.h"
#include "vd_platform/window/vdp_windowsystemfake.h"

namespace {

// A private folder of the run holding copies of the sample, one per document slot: a path that
// is already open would only be selected.
std::vector<std::string> SampleCopies()
{
	std::string folder = "/tmp/kovo-bench-XXXXXX";
	if (mkdtemp(folder.data()) == nullptr)
		return {};
	setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
	std::ifstream in(KOVO_SAMPLE, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf();
	std::vector<std::string> copies;
	for (int32_t i = 0; i < KovoWnd::kMaxDocuments; i++) {
		copies.push_back(folder + "/sample" + std::to_string(i) + ".kovoproj");
		std::ofstream(copies.back(), std::ios::binary) << text.str();
	}
	return copies;
}

void Pump()
{
	while (vdp::MessagePump::Shared().PumpOne(false)) { }
}

KovoWnd* NewMainWindow()
{
	auto* window = new KovoWnd(nullptr);
	window->Show();
	window->SendMessage(KovoWnd::kShowDocumentTabs);
	Pump();
	return window;
}

void BM_OpenFileToItsTab(benchmark::State& state)
{
	const std::vector<std::string> copies = SampleCopies();
	if (copies.empty()) {
		state.SkipWithError("no temporary folder");
		return;
	}
	vdp::MessagePump::Shared().BindToCurrentThread();
	(void)vdp::WindowSystem::Install(std::make_unique<vdp::FakeWindowSystem>());
	InitFramework();
	VD_ThemeColors::SetThemeColors(0);
	auto app = std::make_unique<VD_App>("Kovo Bench");
	SetDefaultPrefs();
	KovoWnd* window = NewMainWindow();
	size_t next = 0;
	for (auto _ : state) {
		if (next == copies.size()) {
			state.PauseTiming();
			vdp::NativeWindow::Destroy(window->GetHWND());
			Pump();
			window = NewMainWindow();
			next = 0;
			state.ResumeTiming();
		}
		window->OpenFile(copies[next++].c_str(), false);
		if (window->TabBar() == nullptr
		    || window->TabBar()->CountDocuments() != static_cast<int32_t>(next)) {
			state.SkipWithError("the sample did not open in a tab");
			break;
		}
	}
	vdp::NativeWindow::Destroy(window->GetHWND());
	Pump();
	app.reset();
	(void)vdp::WindowSystem::Install(nullptr);
	std::error_code ignored;
	std::filesystem::remove_all(std::filesystem::path(copies.front()).parent_path(), ignored);
}
BENCHMARK(BM_OpenFileToItsTab)->Unit(benchmark::kMillisecond);

} // namespace
