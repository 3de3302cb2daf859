// Edit > Preferences: the dialog run over the main window, and the refresh after it.
#include <vector>

#include "application/appprefs.h"
#include "dialogs/preferences/prefsdlog.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "mainlayer/statusbar.h"
#include "scripting/toolscript.h"
#include "mainlayer/kovoview.h"
#include "mainlayer/mainlayer.h"
#include "mainlayer/mainlayer_p.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layer.h"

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

	if (result == VD_Dialog::MSG_OK) {
		// Every window shows the new colours and settings, not only this one.
		std::vector<VD_Wnd*> windows(fOpenWindows);
		if (window != nullptr)
			windows.insert(windows.begin(), window);
		for (VD_Wnd* shown : windows) {
			for (int32_t i = 0; i < shown->CountLayers(); i++) {
				if (VD_Layer* layer = shown->GetLayer(i))
					layer->DrawViews();
			}
			shown->Invalidate();
		}
	}
	// The rest follows Cancel too: the dialog may have stored before it was cancelled.
	const bool gpuDisabled = AppPrefs().disableAllOpenGL;
	if (gpuDisabled != gpuWasDisabled) {
		// The cached images were made for the other drawing path.
		if (fDoc != nullptr)
			fDoc->FreeCachedImages();
		for (int32_t slot = 0; slot < kMainPrefsViewportSlots; slot++) {
			if (KovoView* view = Viewport(slot); view != nullptr)
				view->SetUseOpenGL(!gpuDisabled);
		}
	}
	// The status bar shows the tool's description, asked again, above or below the document area
	// as "TopStatusBar" now says.
	if (fCurrentTool != nullptr)
		fCurrentTool->Description();
	if (fStatusBar != nullptr) {
		fStatusBar->SetFollowFlags(VD_View::FOLLOW_LEFT | VD_View::FOLLOW_RIGHT
		    | (KovoModelState::Instance().topStatusBar ? VD_View::FOLLOW_TOP
		                                               : VD_View::FOLLOW_BOTTOM));
		fStatusBar->SetText(fCurrentTool != nullptr ? fCurrentTool->description.Buffer() : "");
	}
	ArrangePanels();
	FitViewports();
	DrawViews();
	VD_Message redraw(kRedrawAll);
	HandleMessage(&redraw);
	VD_Message panels(kPanelsUpdate);
	HandleMessage(&panels);
	if (window != nullptr)
		window->Invalidate();
}
