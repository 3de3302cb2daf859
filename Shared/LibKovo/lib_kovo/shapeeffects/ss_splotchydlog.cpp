#include "lib_kovo/shapeeffects/ss_splotchydlog.h"

#include <algorithm>

#include "lib_kovo/document/kovodoc.h"
#include "vd_base/foundation/vd_numeric.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

// Without a document lengths are shown at the default document height.
float SplotchyDocHeight(const KovoDoc* document)
{
	return document != nullptr && document->Height() > 0 ? float(document->Height()) : 486.0f;
}

} // namespace

SS_SplotchyDlog::SS_SplotchyDlog(VD_Wnd* window, KovoDoc* document, rgb_color shapeColor,
    rgb_color backColor, float lineWidth, SS_Splotchy* edited)
    : StyleDlog(Localize("/Dialogs/Styles/Splotchy/Title=Splotchy"), window, document, shapeColor,
        backColor, lineWidth, &fCopy)
    , fEdited(edited)
{
	if (edited != nullptr)
		fCopy = *edited;
}

void SS_SplotchyDlog::BuildWidgets(VD_LayoutView* layout)
{
	layout->PushV(VD_View::ALIGN_LEFT, 2);
	layout->AddChild(new VD_StaticText(Localize("/Dialogs/Styles/Splotchy/Magnitude=Magnitude")),
	    VD_View::ALIGN_LEFT, 0);
	fMagnitude = new VD_TextControl(48, "", kValueChanged, FIELD_UINT);
	layout->AddChild(fMagnitude, VD_View::ALIGN_LEFT, 0);
	layout->AddChild(new VD_StaticText(Localize("/Dialogs/Styles/Splotchy/Scale=Scale")),
	    VD_View::ALIGN_LEFT, 0);
	fScale = new VD_TextControl(48, "", kValueChanged, FIELD_UINT);
	layout->AddChild(fScale, VD_View::ALIGN_LEFT, 0);
	fMono = new VD_CheckBox(Localize("/Dialogs/Styles/Splotchy/Monochrome=Monochrome"),
	    kValueChanged, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
	layout->AddChild(fMono, VD_View::ALIGN_LEFT, 0);
	layout->Pop();
}

void SS_SplotchyDlog::UpdateValues(bool toModel)
{
	if (fMagnitude == nullptr || fScale == nullptr || fMono == nullptr)
		return;
	const float height = SplotchyDocHeight(fDocument);
	if (toModel) {
		fCopy.fAmp = fMagnitude->IntValue();
		fCopy.fScale = float(fScale->IntValue()) / height;
		fCopy.fMono = fMono->Value();
		return;
	}
	fMagnitude->SetValue(fCopy.fAmp, true, false);
	fScale->SetValue(Round(std::max(1.0f, height * fCopy.fScale)), true, false);
	fMono->SetValue(fCopy.fMono, true, false);
}

bool SS_SplotchyDlog::OnValidate()
{
	if (fMagnitude == nullptr || fScale == nullptr)
		return true;
	// Both fields are checked, so both get their bounds back at once.
	const bool magnitude = Validate(fMagnitude, 1, 128);
	const bool scale = Validate(fScale, 1, 256);
	return magnitude && scale;
}

void SS_SplotchyDlog::ApplyToEdited()
{
	if (fEdited == nullptr)
		return;
	*fEdited = fCopy;
	PropagateEffect(fEdited, fDocument);
}
