// The Insert Text dialog and its maker for the main layer's command.
#include "dialogs/text/textdlog.h"

#include "dialogs/text/textoptionsview.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "mainlayer/mainlayerdialogs.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr int32_t kTextDlogButtonWidth = 64;

} // namespace

TextDlog::TextDlog(KovoDoc* document, VD_Wnd* parent, bool textLayerMode, bool noVectorLayer)
    : VD_Dialog(Localize("/Dialogs/InsertText/Title=Insert Text"), parent)
{
	SetWindowName("TextDlog");
	InsertTextParams& settings = KovoModelState::Instance().insertText;
	settings.InheritedStyle1.Set("");
	settings.InheritedStyle2.Set("");
	fView = new TextOptionsView(document, nullptr, textLayerMode, noVectorLayer);
	// The buttons sit inside the view, so that OK and Cancel reach it on their way up.
	fView->PushH(VD_View::ALIGN_RIGHT, 8);
	auto* ok = new VD_Button(Localize("/Strings/OK=OK"), MSG_OK, kTextDlogButtonWidth, true);
	auto* cancel
	    = new VD_Button(Localize("/Strings/Cancel=Cancel"), MSG_CANCEL, kTextDlogButtonWidth, false);
	fView->AddChild(ok, VD_View::ALIGN_CENTER, 0);
	fView->AddChild(cancel, VD_View::ALIGN_CENTER, 0);
	fView->Pop();
	SetDefaultButtons(ok, cancel);
	AddView(fView);
}

TextDlog::~TextDlog() = default;

void TextDlog::UpdateValues(bool store)
{
	fView->UpdateValues(store);
	if (!store && !fFocused) {
		fFocused = true;
		SetInitialFocus(fView->TextEntry());
		fView->FocusText();
	}
}

bool TextDlog::OnValidate()
{
	return fView->Validate();
}

VD_Dialog* TextDlog::Make(const mainlayerdialog::Request& request)
{
	const bool textLayerOnly = (request.flags & mainlayerdialog::kTextLayerOnly) != 0;
	const bool textLayerMode = (request.flags & mainlayerdialog::kTextLayerMode) != 0;
	return new TextDlog(request.document, request.window, textLayerMode, textLayerOnly);
}

void TextDlog::RegisterMaker()
{
	mainlayerdialog::SetMaker(mainlayerdialog::kInsertText, &TextDlog::Make);
}
