// The Layers panel's Layer Settings dialog: opening it for the current layer (after asking about
// a text layer's missing font), bringing it forward, closing it and forgetting it when it goes.
#include "panels/layers/layerwnd.h"

#include "dialogs/layersettings/layersettings.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/import/inserttextparams.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/text/textlayer.h"
#include "mainlayer/mainlayer.h"
#include "mainwindow/kovownd.h"
#include "vd_base/drawing/vd_installedfonts.h"
#include "vd_base/foundation/vd_alerthook.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_media/sounds/vd_audiomixer.h"

bool LayerWnd::SettingsShown() const
{
	return fSettings != nullptr;
}

bool LayerWnd::HandleLayerSettingsMessage(VD_Message* message)
{
	switch (message->fWhat) {
	case kLayerSettings:
		OpenLayerSettings();
		return true;
	case kCloseLayerSettings:
		CloseLayerSettings();
		return true;
	case kDialogClosed:
		// The window still refers to the dialog while it goes: it is freed later.
		if (fSettings == nullptr || message->GetPtr("Dialog") != fSettings.get())
			return false;
		fClosedSettings = std::move(fSettings);
		return true;
	default:
		return false;
	}
}

void LayerWnd::CloseLayerSettings()
{
	if (fSettings == nullptr)
		return;
	LayerDlog* dialog = fSettings.get();
	fClosedSettings = std::move(fSettings);
	dialog->AcceptAndClose();
}

void LayerWnd::ShowLayerSettings()
{
	if (fSettings != nullptr) {
		if (VD_Wnd* window = fSettings->DialogWindow()) {
			window->Show();
			window->Focus();
		}
		return;
	}
	if (fDoc == nullptr || fDoc->CurrentLayer() == nullptr)
		return;
	MainLayer* mainLayer = fOwner != nullptr ? fOwner->GetMainLayer() : nullptr;
	if (VD_AudioMixer* mixer = mainLayer != nullptr ? mainLayer->AudioMixer() : nullptr)
		mixer->RemoveAllTracks();
	// The previous dialog's window has gone by now.
	fClosedSettings.reset();
	fSettings = std::make_unique<LayerDlog>(GetWnd(), fDoc, fDoc->CurrentLayer());
	fSettings->DoModeless(false);
}

bool LayerWnd::LayerSettingsFontAccepted(KovoLayer* layer)
{
	if (layer == nullptr || layer->LayerType() != LT_TEXT)
		return true;
	const VD_String font(static_cast<TextLayer*>(layer)->GetTextSettings().FontName);
	if (font.Length() == 0 || FontExists(font.Buffer()))
		return true;
	const VD_String text(
	    Localize("/Windows/Layers/TextLayer/FontMissing=The font %s, specified for "
	             "this text layer, could not be found."),
	    font.Buffer());
	const VD_String informative(Localize("/Windows/Layers/TextLayer/FontWillBeLost=If you edit "
	                                     "this layer the original font selection will be lost."));
	const VD_String detail(Localize("/Windows/Layers/TextLayer/ContinueAnyway=Continue anyway?"));
	const VD_String no(Localize("/Strings/No=No"));
	const VD_String yes(Localize("/Strings/Yes=Yes"));
	return ShowAlert(nullptr, 2, text.Buffer(), informative.Buffer(), detail.Buffer(), no.Buffer(),
	           yes.Buffer())
	    == 1;
}
