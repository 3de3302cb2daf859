#include "lib_kovo/styles/ss_texture2dlog.h"

#include <string>

#include "lib_kovo/document/kovodoc.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_guibase/shell/vd_filedialogs.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_guibase/views/vd_view.h"
#include "vd_media/media/vd_imagefiles.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_radiobutton.h"
#include "vd_widgets/controls/vd_statictext.h"

namespace {

// Told after each change of the edited effect.
constexpr int32_t kEffectChangedNotification = -101000;
constexpr int32_t kRadioIndent = 16;
constexpr int32_t kButtonWidth = 64;
// The movie kinds the chooser offers besides the pictures.
constexpr const char* kMoviePatterns = "*.mov;*.qt;*.avi;*.mp4;*.m4v;*.mpg;*.mpeg;*.wmv;*.asf;*.gif";

} // namespace

SS_Texture2Dlog::SS_Texture2Dlog(SS_Texture2* edited, VD_Wnd* window, KovoDoc* document,
    rgb_color shapeColor, rgb_color backColor, float lineWidth)
    : StyleDlog(Localize("/Dialogs/Styles/Texture2/Title=Texture"), window, document, shapeColor,
        backColor, lineWidth, &fCopy)
    , fEdited(edited)
{
	if (fEdited == nullptr)
		return;
	fEdited->FreePicture();
	fCopy.SetFilePath(fEdited->fPath.Buffer());
	fCopy.fFillMode = fEdited->fFillMode;
	fCopy.fThroughAlpha = fEdited->fThroughAlpha;
}

void SS_Texture2Dlog::BuildWidgets(VD_LayoutView* layout)
{
	if (layout == nullptr)
		return;
	layout->PushV(VD_View::ALIGN_LEFT, 2);
	fSelect = new VD_Button(Localize("/Dialogs/Styles/Texture2/SelectImage=Select Texture..."),
	    kSelectImage, kButtonWidth, false);
	layout->AddChild(fSelect, VD_View::ALIGN_CENTER, 0);
	layout->AddChild(new VD_StaticText(Localize("/Dialogs/Styles/Texture2/FillMode=Fill mode:")),
	    VD_View::ALIGN_LEFT, 0);
	layout->Indent(kRadioIndent);
	fTileButton = new VD_RadioButton(Localize("/Dialogs/Styles/Texture2/Tile=Tile"), kTile);
	layout->AddChild(fTileButton, VD_View::ALIGN_LEFT, 0);
	fDontRepeatButton = new VD_RadioButton(
	    Localize("/Dialogs/Styles/Texture2/DontRepeat=Don't Repeat"), kDontRepeat);
	layout->AddChild(fDontRepeatButton, VD_View::ALIGN_LEFT, 0);
	layout->Indent(-kRadioIndent);
	fThrough = new VD_CheckBox(
	    Localize("/Dialogs/Styles/Texture2/ThroughTransparency=Through transparency"),
	    kValueChanged, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
	layout->AddChild(fThrough, VD_View::ALIGN_LEFT, 0);
	layout->Pop();
	UpdateValues(false);
}

void SS_Texture2Dlog::_ShowFileName()
{
	if (fSelect == nullptr || fCopy.fPath.IsEmpty())
		return;
	fSelect->SetLabel(fCopy.fPath.FileName().Buffer(), false);
}

void SS_Texture2Dlog::UpdateValues(bool store)
{
	_ShowFileName();
	if (store) {
		if (fTileButton != nullptr)
			fCopy.fFillMode = fTileButton->Value() ? SS_Texture2::kTile : SS_Texture2::kDontRepeat;
		if (fThrough != nullptr)
			fCopy.fThroughAlpha = fThrough->Value();
		return;
	}
	const bool dontRepeat = fCopy.fFillMode != SS_Texture2::kTile;
	if (fTileButton != nullptr)
		fTileButton->SetValue(!dontRepeat, true, false);
	if (fDontRepeatButton != nullptr)
		fDontRepeatButton->SetValue(dontRepeat, true, false);
	if (fThrough != nullptr)
		fThrough->SetValue(fCopy.fThroughAlpha, true, false);
}

void SS_Texture2Dlog::HandleMessage(VD_Message* message)
{
	if (message == nullptr) {
		StyleDlog::HandleMessage(message);
		return;
	}
	VD_Message changed(kValueChanged);
	switch (message->fWhat) {
	case kTile:
	case kDontRepeat: {
		VD_RadioButton* other = message->fWhat == kTile ? fDontRepeatButton : fTileButton;
		if (other != nullptr)
			other->SetValue(false, true, false);
		StyleDlog::HandleMessage(&changed);
		return;
	}
	case kSelectImage: {
		VD_String path;
		if (!message->FindString("path", path)) {
			VD_String pattern = ImageFileFilter();
			pattern.Append(";");
			pattern.Append(kMoviePatterns);
			(void)OpenFile(nullptr, "Open", this, kSelectImage, nullptr, pattern.Buffer(), nullptr,
			    false);
			return;
		}
		fCopy.SetFilePath(path.Buffer());
		fCopy.FreePicture();
		StyleDlog::HandleMessage(&changed);
		return;
	}
	default:
		StyleDlog::HandleMessage(message);
		return;
	}
}

void SS_Texture2Dlog::ApplyToEdited()
{
	fCopy.FreePicture();
	if (fEdited == nullptr)
		return;
	fEdited->FreePicture();
	fEdited->SetFilePath(fCopy.fPath.Buffer());
	fEdited->fFillMode = fCopy.fFillMode;
	fEdited->fThroughAlpha = fCopy.fThroughAlpha;
	PropagateEffect(fEdited, fDocument);
	VD_NotificationCenter::Get()->NotifyCode(kEffectChangedNotification);
}

void SS_Texture2::EditSettings(
    rgb_color shapeColor, rgb_color backColor, float lineWidth, VD_Wnd* window, KovoDoc* document)
{
	SS_Texture2Dlog dialog(this, window, document, shapeColor, backColor, lineWidth);
	(void)dialog.DoModal();
}
