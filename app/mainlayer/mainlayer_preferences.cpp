// Edit > Preferences: the dialog run over the main window, and the refresh after it.
#include "application/appprefs.h"
#include "dialogs/prefsdlog.h"
#include "lib_kovo/document/kovodoc.h"
#include "mainlayer/kovoview.h"
#include "mainlayer/mainlayer.h"
#include "mainlayer/mainlayer_p.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_wnd.h"

namespace {

constexpr int32_t kMainPrefsViewportSlots = 4;

} // namespace

void MainLayer::_PreferencesCommand(int32_t /*code*/, const CommandContext& context)
{
	const bool gpuWasDisabled = AppPrefs().disableAllOpenGL;
	auto* dialog = new PrefsDlog(window);
	int32_t tab = 0;
	if (context.message != nullptr && context.message->FindInt("ActivateTab", tab))
		dialog->SelectTab(tab);
	const int32_t result = RunDialog(dialog);

	if (result == VD_Dialog::MSG_OK && window != nullptr) {
		DrawViews();
		window->Invalidate();
	}
	// The rest follows Cancel too: the dialog may have stored before it was cancelled.
	const bool gpuDisabled = AppPrefs().disableAllOpenGL;
	if (gpuDisabled != gpuWasDisabled) {
		for (int32_t slot = 0; slot < kMainPrefsViewportSlots; slot++) {
			if (KovoView* view = Viewport(slot); view != nullptr)
				view->SetUseOpenGL(!gpuDisabled);
		}
	}
	// The main layer's own layout places the status bar where "TopStatusBar" now says.
	const VD_Point size(Bounds().Width(), Bounds().Height());
	Resized(size, size);
	DrawViews();
	VD_Message redraw(kRedrawAll);
	HandleMessage(&redraw);
	VD_Message panels(kPanelsUpdate);
	HandleMessage(&panels);
	if (window != nullptr)
		window->Invalidate();
}
