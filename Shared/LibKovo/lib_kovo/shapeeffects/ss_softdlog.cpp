#include "lib_kovo/shapeeffects/ss_softdlog.h"

#include "lib_kovo/shapeeffects/effectunits.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr int32_t kSsSoftdlogColumnSpacing = 4;
constexpr float kMaxRadiusPixels = 256.0f;

} // namespace

SS_SoftDlog::SS_SoftDlog(VD_Wnd* window, KovoDoc* document, rgb_color shapeColor,
    rgb_color backColor, float lineWidth, SS_Soft* edited)
    : StyleDlog(Localize("/Dialogs/Styles/SoftEdge/Title=Soft Edge"), window, document,
        shapeColor, backColor, lineWidth, &fCopy)
    , fEdited(edited)
{
	_CopyFromEdited(edited);
	_BringWorkingCopyToFrame();
}

SS_SoftDlog::~SS_SoftDlog() = default;

void SS_SoftDlog::BuildWidgets(VD_LayoutView* layout)
{
	layout->PushV(VD_View::ALIGN_LEFT, kSsSoftdlogColumnSpacing);
	_AddLabel(layout, "/Dialogs/Styles/SoftEdge/BlurRadius=Blur radius");
	fRadiusField = _AddNumberField(layout, FIELD_UFLOAT);
	fThresholdBox = _AddCheckBox(layout, "/Dialogs/Styles/Shaded/Threshold=Threshold");
	layout->Pop();
}

void SS_SoftDlog::UpdateValues(bool toModel)
{
	if (fRadiusField == nullptr || fThresholdBox == nullptr)
		return;
	const float height = EffectDocumentHeight(fDocument);
	if (!toModel) {
		const float pixels = height * fCopy.fBlurRadius.CurValue();
		fRadiusField->SetValue(pixels < 1e-6f ? 0.0f : pixels, true, false);
		fThresholdBox->SetValue(fCopy.fThreshold, true, false);
		return;
	}
	fCopy.fBlurRadius.SetValue(
	    fCopy.fBlurRadius.GetCurFrame(), fRadiusField->FloatValue() / height);
	fCopy.fThreshold = fThresholdBox->Value();
}

bool SS_SoftDlog::OnValidate()
{
	return Validate(fRadiusField, 0.0f, kMaxRadiusPixels);
}

void SS_SoftDlog::ApplyToEdited()
{
	_CopyToEdited(fEdited);
}
