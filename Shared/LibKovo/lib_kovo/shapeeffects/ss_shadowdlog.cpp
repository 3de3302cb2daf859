#include "lib_kovo/shapeeffects/ss_shadowdlog.h"

namespace {

const OffsetCopyDlog::Labels kShadowLabels = {
    "/Dialogs/Styles/Shadow/Title=Shadow",
    "/Dialogs/Styles/Shadow/LightAngle=Light angle",
    "/Dialogs/Styles/Shadow/Offset=Offset",
    "/Dialogs/Styles/Shadow/Blur=Blur",
    "/Dialogs/Styles/Shadow/ShadowColor=Shadow color",
};

} // namespace

SS_ShadowDlog::SS_ShadowDlog(VD_Wnd* window, KovoDoc* document, rgb_color shapeColor,
    rgb_color backColor, float lineWidth, SS_Shadow* edited)
    : OffsetCopyDlog(kShadowLabels, 0, window, document, shapeColor, backColor, lineWidth, &fCopy,
        edited)
{
	_TakeEdited();
}

SS_ShadowDlog::~SS_ShadowDlog() = default;
