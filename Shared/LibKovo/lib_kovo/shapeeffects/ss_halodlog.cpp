#include "lib_kovo/shapeeffects/ss_halodlog.h"

#include "lib_kovo/shapeeffects/effectunits.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/color/vd_colorswatch.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr int32_t kSsHalodlogColumnSpacing = 4;
// The inset is searched by square windows whose cost grows with the radius.
constexpr int32_t kMinInsetPixels = 1;
constexpr int32_t kMaxInsetPixels = 30;
constexpr float kSsHalodlogMaxBlurPixels = 256.0f;

} // namespace

SS_HaloDlog::SS_HaloDlog(VD_Wnd* window, KovoDoc* document, rgb_color shapeColor,
    rgb_color backColor, float lineWidth, SS_Halo* edited)
    : StyleDlog(Localize("/Dialogs/Styles/Halo/Title=Halo"), window, document, shapeColor,
        backColor, lineWidth, &fCopy)
    , fEdited(edited)
{
	_CopyFromEdited(edited);
	_BringWorkingCopyToFrame();
}

SS_HaloDlog::~SS_HaloDlog() = default;

void SS_HaloDlog::BuildWidgets(VD_LayoutView* layout)
{
	layout->PushV(VD_View::ALIGN_LEFT, kSsHalodlogColumnSpacing);
	_AddLabel(layout, "/Dialogs/Styles/Halo/InsetRadius=Inset radius");
	fInsetField = _AddNumberField(layout, FIELD_UINT);
	_AddLabel(layout, "/Dialogs/Styles/Halo/BlurRadius=Blur radius");
	fBlurField = _AddNumberField(layout, FIELD_UFLOAT);
	_AddLabel(layout, "/Dialogs/Styles/Halo/HaloColor=Halo color");
	fColorSwatch = _AddColorSwatch(layout, fCopy.fHaloColor.CurRGB());
	fHaloOnlyBox = _AddCheckBox(layout, "/Dialogs/Styles/Halo/HaloOnly=Halo only");
	layout->Pop();
}

void SS_HaloDlog::UpdateValues(bool toModel)
{
	if (fInsetField == nullptr || fBlurField == nullptr || fColorSwatch == nullptr
	    || fHaloOnlyBox == nullptr)
		return;
	const float height = EffectDocumentHeight(fDocument);
	if (!toModel) {
		fInsetField->SetValue(EffectRound(height * fCopy.fHaloRadius.CurValue()), true, false);
		fBlurField->SetValue(height * fCopy.fBlurRadius.CurValue(), true, false);
		fColorSwatch->SetValue(fCopy.fHaloColor.CurRGB(), true, false);
		fHaloOnlyBox->SetValue(fCopy.fHaloOnly, true, false);
		return;
	}
	const int32_t frame = fCopy.fHaloRadius.GetCurFrame();
	fCopy.fHaloRadius.SetValue(frame, float(fInsetField->IntValue()) / height);
	fCopy.fBlurRadius.SetValue(frame, fBlurField->FloatValue() / height);
	fCopy.fHaloColor.SetValue(frame, fColorSwatch->Value());
	fCopy.fHaloOnly = fHaloOnlyBox->Value();
}

bool SS_HaloDlog::OnValidate()
{
	const bool inset = Validate(fInsetField, kMinInsetPixels, kMaxInsetPixels);
	const bool blur = Validate(fBlurField, 0.0f, kSsHalodlogMaxBlurPixels);
	return inset && blur;
}

void SS_HaloDlog::ApplyToEdited()
{
	_CopyToEdited(fEdited);
}
