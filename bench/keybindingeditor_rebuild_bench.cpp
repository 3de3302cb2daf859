// The Keyboard Shortcuts dialog's list rebuild (KeyBindingEditor::RebuildList) over the full
// shipped shortcut set, as every filter keystroke and every set change rebuilds it: with the
// default set (plain shortcut texts) and with a user set (a shortcut field and a conflict count
// per action). Milliseconds per rebuild.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "application/appprefs.h"
#include "keyboardshortcuts/keybindingeditor.h"
#include "vd_base/drawing/vd_fontlibrary.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_guibase/views/vd_keybindings.h"
#include "vd_guibase/views/vd_keybindingsfile.h"
#include "vd_widgets/dialogs/vd_alert.h"
#include "vd_widgets/lists/vd_listview.h"

namespace {

int32_t KbeBenchNoAlert(VD_Wnd*, VD_AlertInfo&)
{
	return -1;
}

void KbeBenchRebuild(benchmark::State& state, bool userSet)
{
	(void)InitFontLibrary();
	CreateBuiltinInterfaceFonts();
	char folderTemplate[] = "/tmp/kovo_kbebench_XXXXXX";
	if (mkdtemp(folderTemplate) == nullptr) {
		state.SkipWithError("no temporary folder");
		return;
	}
	const std::filesystem::path folder = folderTemplate;
	const std::string defaults = KOVO_SHIPPED_BINDINGS;
	std::filesystem::copy_file(defaults, folder / "Mine.json");
	const int32_t version = ReadKeyBindingsFileVersion(defaults.c_str());
	if (!VD_KeyBindings::Create(defaults.c_str(), version)) {
		state.SkipWithError("the shipped shortcuts do not load");
		return;
	}
	KeyBindingEditor::SetAlertRunner(&KbeBenchNoAlert);
	KeyBindingEditor::SetToolShortcutHooks([](VD_KeyBindingNode*) {}, [](VD_KeyBindings*) {});
	KeyBindingEditor::SetFoldersForTesting("", defaults.c_str());
	AppPrefs().keyBindingsFileName.Set(userSet ? "Mine.json" : "");
	{
		auto editor = std::make_unique<KeyBindingEditor>(nullptr, folder.c_str());
		if (editor->SelectedSet() != (userSet ? 1 : 0)) {
			state.SkipWithError("the set is not in use");
		} else {
			for (auto _ : state) {
				editor->RebuildList();
				benchmark::DoNotOptimize(editor->CountRows());
			}
			state.counters["rows"] = double(editor->CommandList()->CountEntries());
		}
	}
	AppPrefs().keyBindingsFileName.Set("");
	KeyBindingEditor::SetAlertRunner(nullptr);
	KeyBindingEditor::SetToolShortcutHooks(nullptr, nullptr);
	KeyBindingEditor::SetFoldersForTesting(nullptr, nullptr);
	VD_KeyBindings::Destroy();
	std::filesystem::remove_all(folder);
}

void BM_RebuildDefaultSet(benchmark::State& state)
{
	KbeBenchRebuild(state, false);
}
BENCHMARK(BM_RebuildDefaultSet)->Unit(benchmark::kMillisecond);

void BM_RebuildUserSet(benchmark::State& state)
{
	KbeBenchRebuild(state, true);
}
BENCHMARK(BM_RebuildUserSet)->Unit(benchmark::kMillisecond);

} // namespace
