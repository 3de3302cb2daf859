#include "lib_kovo/shapeeffects/ss_crayondlog.h"

#include <algorithm>

#include "lib_kovo/document/kovodoc.h"
#include "vd_base/foundation/vd_numeric.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

float CrayonDocHeight(const KovoDoc* document)
{
	return document != nullptr && document->Height() > 0 ? float(document->Height()) : 486.0f;
}

// The density field moves by this much per wheel step or drag step.
constexpr float kDensityStep = 0.025f;

} // namespace

SS_CrayonDlog::SS_CrayonDlog(VD_Wnd* window, KovoDoc* document, rgb_color shapeColor,
    rgb_color backColor, float lineWidth, SS_Crayon* edited)
    : StyleDlog(Localize("/Dialogs/Styles/Crayon/Title=Crayon"), window, document, shapeColor,
        backColor, lineWidth, &fCopy)
    , fEdited(edited)
{
	_CopyFromEdited(edited);
	_BringWorkingCopyToFrame();
}

void SS_CrayonDlog::BuildWidgets(VD_LayoutView* layout)
{
	layout->PushV(VD_View::ALIGN_LEFT, 2);
	layout->AddChild(new VD_StaticText(Localize("/Dialogs/Styles/Crayon/LineWidth=Line width")),
	    VD_View::ALIGN_LEFT, 0);
	fLineWidthField = new VD_TextControl(48, "", kValueChanged, FIELD_UINT);
	layout->AddChild(fLineWidthField, VD_View::ALIGN_LEFT, 0);
	layout->AddChild(new VD_StaticText(Localize("/Dialogs/Styles/Crayon/Density=Density (0-1)")),
	    VD_View::ALIGN_LEFT, 0);
	fDensityField = new VD_TextControl(48, "", kValueChanged, FIELD_UFLOAT);
	fDensityField->SetWheelInc(kDensityStep);
	layout->AddChild(fDensityField, VD_View::ALIGN_LEFT, 0);
	fEraseBox = new VD_CheckBox(
	    Localize("/Dialogs/Styles/Crayon/EraseToBackground=Erase to background"), kValueChanged,
	    VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
	layout->AddChild(fEraseBox, VD_View::ALIGN_LEFT, 0);
	fMinimizeBox = new VD_CheckBox(Localize("/Dialogs/Styles/Crayon/"
	                                        "MinimizeFrameToFrameRandomness=Minimize "
	                                        "frame-to-frame randomness"),
	    kValueChanged, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
	layout->AddChild(fMinimizeBox, VD_View::ALIGN_LEFT, 0);
	layout->Pop();
}

void SS_CrayonDlog::UpdateValues(bool toModel)
{
	if (fLineWidthField == nullptr || fDensityField == nullptr || fEraseBox == nullptr
	    || fMinimizeBox == nullptr)
		return;
	const float height = CrayonDocHeight(fDocument);
	if (toModel) {
		fCopy.fLineWidth.SetValue(
		    fCopy.fLineWidth.GetCurFrame(), float(fLineWidthField->IntValue()) / height);
		fCopy.fDensity.SetValue(fCopy.fDensity.GetCurFrame(), fDensityField->FloatValue());
		fCopy.fClearBackground = fEraseBox->Value();
		fCopy.fReduceRandomization = fMinimizeBox->Value();
		return;
	}
	fLineWidthField->SetValue(
	    Round(std::max(0.0f, height * fCopy.fLineWidth.CurValue())), true, false);
	fDensityField->SetValue(fCopy.fDensity.CurValue(), true, false);
	fEraseBox->SetValue(fCopy.fClearBackground, true, false);
	fMinimizeBox->SetValue(fCopy.fReduceRandomization, true, false);
}

bool SS_CrayonDlog::OnValidate()
{
	if (fLineWidthField == nullptr || fDensityField == nullptr)
		return true;
	const bool width = Validate(fLineWidthField, 1, 128);
	const bool density = Validate(fDensityField, 0.0f, 1.0f);
	return width && density;
}

void SS_CrayonDlog::ApplyToEdited()
{
	_CopyToEdited(fEdited);
}
