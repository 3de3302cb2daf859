#include "lib_kovo/shapeeffects/ss_shadeddlog.h"

#include "vd_widgets/controls/vd_checkbox.h"

namespace {

// The draw moves the copy at least this far too.
constexpr int32_t kSsShadeddlogMinOffsetPixels = 1;

const OffsetCopyDlog::Labels kShadedLabels = {
    "/Dialogs/Styles/Shaded/Title=Shaded",
    "/Dialogs/Styles/Shaded/LightAngle=Light angle",
    "/Dialogs/Styles/Shaded/Offset=Offset",
    "/Dialogs/Styles/Shaded/Blur=Blur",
    "/Dialogs/Styles/Shaded/ShadowColor=Shadow color",
};

} // namespace

SS_ShadedDlog::SS_ShadedDlog(VD_Wnd* window, KovoDoc* document, rgb_color shapeColor,
    rgb_color backColor, float lineWidth, SS_Shaded* edited)
    : OffsetCopyDlog(kShadedLabels, kSsShadeddlogMinOffsetPixels, window, document, shapeColor, backColor,
        lineWidth, &fCopy, edited)
{
	_TakeEdited();
}

SS_ShadedDlog::~SS_ShadedDlog() = default;

void SS_ShadedDlog::_AddOptions(VD_LayoutView* layout)
{
	fShadowOnlyBox = _AddCheckBox(layout, "/Dialogs/Styles/Shaded/ShadowOnly=Shadow only");
}

void SS_ShadedDlog::_UpdateOptions(bool toModel)
{
	if (toModel)
		fCopy.fShadowOnly = fShadowOnlyBox->Value();
	else
		fShadowOnlyBox->SetValue(fCopy.fShadowOnly, true, false);
}
