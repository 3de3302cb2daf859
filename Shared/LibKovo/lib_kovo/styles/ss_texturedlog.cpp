#include "lib_kovo/styles/ss_texturedlog.h"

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
#include "vd_widgets/controls/vd_radiobutton.h"
#include "vd_widgets/controls/vd_statictext.h"

namespace {

// Told after each change of the edited effect.
constexpr int32_t kEffectChangedNotification = -101000;
constexpr int32_t kRadioIndent = 16;
constexpr int32_t kButtonWidth = 64;

} // namespace

SS_TextureDlog::SS_TextureDlog(SS_Texture* edited, VD_Wnd* window, KovoDoc* document,
    rgb_color shapeColor, rgb_color backColor, float lineWidth)
    : StyleDlog(Localize("/Dialogs/Styles/Texture/Title=Texture"), window, document, shapeColor,
        backColor, lineWidth, &fCopy)
    , fEdited(edited)
{
	if (fEdited == nullptr)
		return;
	fEdited->FreePicture();
	fCopy.SetFilePath(fEdited->fPath.Buffer());
	fCopy.fFillMode = fEdited->fFillMode;
}

void SS_TextureDlog::BuildWidgets(VD_LayoutView* layout)
{
	if (layout == nullptr)
		return;
	layout->PushV(VD_View::ALIGN_LEFT, 2);
	fSelect = new VD_Button(Localize("/Dialogs/Styles/Texture/SelectImage=Select Texture..."),
	    kSelectImage, kButtonWidth, false);
	layout->AddChild(fSelect, VD_View::ALIGN_CENTER, 0);
	layout->AddChild(new VD_StaticText(Localize("/Dialogs/Styles/Texture/FillMode=Fill mode:")),
	    VD_View::ALIGN_LEFT, 0);
	layout->Indent(kRadioIndent);
	fTileButton = new VD_RadioButton(Localize("/Dialogs/Styles/Texture/Tile=Tile"), kTile);
	layout->AddChild(fTileButton, VD_View::ALIGN_LEFT, 0);
	fStretchButton = new VD_RadioButton(
	    Localize("/Dialogs/Styles/Texture/Stretch=Stretch"), kStretch);
	layout->AddChild(fStretchButton, VD_View::ALIGN_LEFT, 0);
	layout->Indent(-kRadioIndent);
	layout->Pop();
	UpdateValues(false);
}

void SS_TextureDlog::_ShowFileName()
{
	if (fSelect == nullptr || fCopy.fPath.IsEmpty())
		return;
	fSelect->SetLabel(fCopy.fPath.FileName().Buffer(), false);
}

void SS_TextureDlog::UpdateValues(bool store)
{
	_ShowFileName();
	if (store) {
		if (fTileButton != nullptr)
			fCopy.fFillMode = fTileButton->Value() ? SS_Texture::kTile : SS_Texture::kStretch;
		return;
	}
	const bool stretch = fCopy.fFillMode != SS_Texture::kTile;
	if (fTileButton != nullptr)
		fTileButton->SetValue(!stretch, true, false);
	if (fStretchButton != nullptr)
		fStretchButton->SetValue(stretch, true, false);
}

void SS_TextureDlog::HandleMessage(VD_Message* message)
{
	if (message == nullptr) {
		StyleDlog::HandleMessage(message);
		return;
	}
	VD_Message changed(kValueChanged);
	switch (message->fWhat) {
	case kTile:
	case kStretch: {
		VD_RadioButton* other = message->fWhat == kTile ? fStretchButton : fTileButton;
		if (other != nullptr)
			other->SetValue(false, true, false);
		StyleDlog::HandleMessage(&changed);
		return;
	}
	case kSelectImage: {
		VD_String path;
		if (!message->FindString("path", path)) {
			(void)OpenFile(nullptr, "Open", this, kSelectImage, nullptr, ImageFileFilter().Buffer(),
			    nullptr, false);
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

void SS_TextureDlog::ApplyToEdited()
{
	fCopy.FreePicture();
	if (fEdited == nullptr)
		return;
	// A new file must show: the edited effect's old picture goes too.
	fEdited->FreePicture();
	fEdited->SetFilePath(fCopy.fPath.Buffer());
	fEdited->fFillMode = fCopy.fFillMode;
	PropagateEffect(fEdited, fDocument);
	VD_NotificationCenter::Get()->NotifyCode(kEffectChangedNotification);
}

void SS_Texture::EditSettings(
    rgb_color shapeColor, rgb_color backColor, float lineWidth, VD_Wnd* window, KovoDoc* document)
{
	SS_TextureDlog dialog(this, window, document, shapeColor, backColor, lineWidth);
	(void)dialog.DoModal();
}
