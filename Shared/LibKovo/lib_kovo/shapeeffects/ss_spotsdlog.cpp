#include "lib_kovo/shapeeffects/ss_spotsdlog.h"

#include "lib_kovo/document/kovodoc.h"
#include "vd_base/foundation/vd_numeric.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/color/vd_colorswatch.h"
#include "vd_widgets/controls/vd_anglewidget.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

float SpotsDocHeight(const KovoDoc* document)
{
	return document != nullptr && document->Height() > 0 ? float(document->Height()) : 486.0f;
}

constexpr const char* kSpotsFieldKeys[4] = {
    "/Dialogs/Styles/Spots/SpotLength=Spot length",
    "/Dialogs/Styles/Spots/SpotWidth=Spot width",
    "/Dialogs/Styles/Spots/LengthSpacing=Length spacing",
    "/Dialogs/Styles/Spots/WidthSpacing=Width spacing",
};
// Whole document pixels the fields accept.
constexpr int32_t kSpotsFieldMinimum[4] = {2, 2, 4, 4};
constexpr int32_t kSpotsFieldMaximum = 1024;

} // namespace

SS_SpotsDlog::SS_SpotsDlog(VD_Wnd* window, KovoDoc* document, rgb_color shapeColor,
    rgb_color backColor, float lineWidth, SS_Spots* edited)
    : StyleDlog(Localize("/Dialogs/Styles/Spots/Title=Spots"), window, document, shapeColor,
        backColor, lineWidth, &fCopy)
    , fEdited(edited)
{
	if (edited != nullptr)
		fCopy = *edited;
}

VD_TextControl* SS_SpotsDlog::Field(int32_t index) const
{
	return index >= 0 && index < 4 ? fFields[index] : nullptr;
}

void SS_SpotsDlog::BuildWidgets(VD_LayoutView* layout)
{
	layout->PushV(VD_View::ALIGN_LEFT, 2);
	for (int32_t i = 0; i < 4; i++) {
		layout->AddChild(new VD_StaticText(Localize(kSpotsFieldKeys[i])), VD_View::ALIGN_LEFT, 0);
		fFields[i] = new VD_TextControl(48, "", kValueChanged, FIELD_UINT);
		layout->AddChild(fFields[i], VD_View::ALIGN_LEFT, 0);
	}
	layout->AddChild(new VD_StaticText(Localize("/Dialogs/Styles/Spots/Angle=Angle")),
	    VD_View::ALIGN_LEFT, 0);
	fAngle = new VD_AngleWidget(kValueChanged, true);
	layout->AddChild(fAngle, VD_View::ALIGN_LEFT, 0);
	layout->AddChild(new VD_StaticText(Localize("/Dialogs/Styles/Spots/SpotColor=Spot color")),
	    VD_View::ALIGN_LEFT, 0);
	fColor = new VD_ColorSwatch(fCopy.fSpotColor, kValueChanged, true);
	fColor->SetConstantMessages(true);
	layout->AddChild(fColor, VD_View::ALIGN_LEFT, 0);
	layout->Pop();
}

void SS_SpotsDlog::UpdateValues(bool toModel)
{
	if (fFields[0] == nullptr || fAngle == nullptr || fColor == nullptr)
		return;
	const float height = SpotsDocHeight(fDocument);
	float* values[4]
	    = {&fCopy.fSpotLength, &fCopy.fSpotWidth, &fCopy.fLengthSpacing, &fCopy.fWidthSpacing};
	if (toModel) {
		for (int32_t i = 0; i < 4; i++)
			*values[i] = float(fFields[i]->IntValue()) / height;
		fCopy.fAngle = fAngle->Value();
		fCopy.fSpotColor = fColor->Value();
		return;
	}
	for (int32_t i = 0; i < 4; i++)
		fFields[i]->SetValue(Round(height * *values[i]), true, false);
	fAngle->SetValue(fCopy.fAngle, true, false);
	fColor->SetValue(fCopy.fSpotColor, true, false);
}

bool SS_SpotsDlog::OnValidate()
{
	bool valid = true;
	for (int32_t i = 0; i < 4; i++) {
		if (fFields[i] != nullptr && !Validate(fFields[i], kSpotsFieldMinimum[i], kSpotsFieldMaximum))
			valid = false;
	}
	return valid;
}

void SS_SpotsDlog::ApplyToEdited()
{
	if (fEdited == nullptr)
		return;
	*fEdited = fCopy;
	PropagateEffect(fEdited, fDocument);
}
