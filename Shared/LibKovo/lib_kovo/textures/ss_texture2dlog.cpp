#include "lib_kovo/textures/ss_texture2dlog.h"

#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_widgets/controls/vd_checkbox.h"

namespace {

// Told after each change of the edited effect.
constexpr int32_t kEffectChangedNotification = -101000;
// The movie kinds the chooser offers besides the pictures.
constexpr const char* kMoviePatterns = "*.mov;*.qt;*.avi;*.mp4;*.m4v;*.mpg;*.mpeg;*.wmv;*.asf;*.gif";

const TextureDlog::Labels kTexture2Labels = {
    "/Dialogs/Styles/Texture2/Title=Texture",
    "/Dialogs/Styles/Texture2/SelectImage=Select Texture...",
    "/Dialogs/Styles/Texture2/FillMode=Fill mode:",
    "/Dialogs/Styles/Texture2/Tile=Tile",
    "/Dialogs/Styles/Texture2/DontRepeat=Don't Repeat",
};

} // namespace

SS_Texture2Dlog::SS_Texture2Dlog(SS_Texture2* edited, VD_Wnd* window, KovoDoc* document,
    rgb_color shapeColor, rgb_color backColor, float lineWidth)
    : TextureDlog(kTexture2Labels, window, document, shapeColor, backColor, lineWidth, &fCopy)
    , fEdited(edited)
{
	if (fEdited == nullptr)
		return;
	fEdited->FreePicture();
	fCopy.SetFilePath(fEdited->fPath.Buffer());
	fCopy.fFillMode = fEdited->fFillMode;
	fCopy.fThroughAlpha = fEdited->fThroughAlpha;
}

void SS_Texture2Dlog::_AddOptions(VD_LayoutView* layout)
{
	fThrough = _AddCheckBox(
	    layout, "/Dialogs/Styles/Texture2/ThroughTransparency=Through transparency");
}

VD_String SS_Texture2Dlog::_FilePatterns() const
{
	VD_String patterns = TextureDlog::_FilePatterns();
	patterns.Append(";");
	patterns.Append(kMoviePatterns);
	return patterns;
}

void SS_Texture2Dlog::_SetFile(const char* path)
{
	fCopy.SetFilePath(path);
	fCopy.FreePicture();
}

void SS_Texture2Dlog::UpdateValues(bool store)
{
	_ShowFileName(fCopy.fPath);
	if (store) {
		_StoreFillMode(fCopy.fFillMode, SS_Texture2::kTile, SS_Texture2::kDontRepeat);
		if (fThrough != nullptr)
			fCopy.fThroughAlpha = fThrough->Value();
		return;
	}
	_ShowFillMode(fCopy.fFillMode == SS_Texture2::kTile);
	if (fThrough != nullptr)
		fThrough->SetValue(fCopy.fThroughAlpha, true, false);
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
