// The batch export window's folder text for a destination path of 4,000 characters: the path
// is shortened in its middle, two characters at a try, until it fits beside its label.
// Milliseconds per UpdateFolderText.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "export/batchexportwnd.h"
#include "vd_base/drawing/vd_fontlibrary.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_windowsystem.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_widgets/controls/vd_dynamictext.h"

namespace {

// Nested folders whose whole path is about 4,000 characters long.
std::string BatchFolderBenchPath(const std::string& root)
{
	std::string path = root;
	while (path.size() + 241 < 4000) {
		path.push_back('/');
		path.append(240, 'f');
	}
	path.push_back('/');
	path.append(4000 - path.size(), 'g');
	std::filesystem::create_directories(path);
	return path;
}

void BM_UpdateFolderText(benchmark::State& state)
{
	char pattern[] = "/tmp/kovo-batchfolder-XXXXXX";
	if (mkdtemp(pattern) == nullptr) {
		state.SkipWithError("no temporary folder");
		return;
	}
	const std::string root = pattern;
	setenv("XDG_CONFIG_HOME", root.c_str(), 1);
	(void)InitFontLibrary();
	CreateBuiltinInterfaceFonts();
	if (!vdp::WindowSystem::Install(std::make_unique<vdp::FakeWindowSystem>())) {
		state.SkipWithError("no window system");
		return;
	}
	{
		VD_App app("Kovo Bench");
		const std::string folder = BatchFolderBenchPath(root);
		auto* window = new BatchExportWnd(VD_Rect(100, 100, 499, 399), nullptr, false);
		window->Show();
		while (vdp::MessagePump::Shared().PumpOne(false)) { }
		VD_Message chosen(BatchExportWnd::kDestination);
		chosen.Set("path", folder.c_str());
		window->HandleMessage(&chosen);
		if (window->DestinationFolder().Length() != 4000) {
			state.SkipWithError("the folder was not taken");
		} else {
			for (auto _ : state) {
				window->UpdateFolderText();
				benchmark::DoNotOptimize(window->FolderText()->Value());
			}
		}
		window->Close();
		while (vdp::MessagePump::Shared().PumpOne(false)) { }
	}
	(void)vdp::WindowSystem::Install(nullptr);
	std::filesystem::remove_all(root);
}
BENCHMARK(BM_UpdateFolderText)->Unit(benchmark::kMillisecond);

} // namespace
