#include "lib_kovo/textures/ss_texturedlog.h"

#include "vd_base/foundation/vd_notificationcenter.h"

namespace {

// Told after each change of the edited effect.
constexpr int32_t kSsTexturedlogEffectChangedNotification = -101000;

const TextureDlog::Labels kTextureLabels = {
    "/Dialogs/Styles/Texture/Title=Texture",
    "/Dialogs/Styles/Texture/SelectImage=Select Texture...",
    "/Dialogs/Styles/Texture/FillMode=Fill mode:",
    "/Dialogs/Styles/Texture/Tile=Tile",
    "/Dialogs/Styles/Texture/Stretch=Stretch",
};

} // namespace

SS_TextureDlog::SS_TextureDlog(SS_Texture* edited, VD_Wnd* window, KovoDoc* document,
    rgb_color shapeColor, rgb_color backColor, float lineWidth)
    : TextureDlog(kTextureLabels, window, document, shapeColor, backColor, lineWidth, &fCopy)
    , fEdited(edited)
{
	if (fEdited == nullptr)
		return;
	fEdited->FreePicture();
	fCopy.SetFilePath(fEdited->fPath.Buffer());
	fCopy.fFillMode = fEdited->fFillMode;
}

void SS_TextureDlog::_SetFile(const char* path)
{
	fCopy.SetFilePath(path);
	fCopy.FreePicture();
}

void SS_TextureDlog::UpdateValues(bool store)
{
	_ShowFileName(fCopy.fPath);
	if (store)
		_StoreFillMode(fCopy.fFillMode, SS_Texture::kTile, SS_Texture::kStretch);
	else
		_ShowFillMode(fCopy.fFillMode == SS_Texture::kTile);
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
	VD_NotificationCenter::Get()->NotifyCode(kSsTexturedlogEffectChangedNotification);
}

void SS_Texture::EditSettings(
    rgb_color shapeColor, rgb_color backColor, float lineWidth, VD_Wnd* window, KovoDoc* document)
{
	SS_TextureDlog dialog(this, window, document, shapeColor, backColor, lineWidth);
	(void)dialog.DoModal();
}
