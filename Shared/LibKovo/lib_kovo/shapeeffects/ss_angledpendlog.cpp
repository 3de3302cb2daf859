#include "lib_kovo/shapeeffects/ss_angledpendlog.h"

#include <algorithm>

#include "lib_kovo/document/kovodoc.h"
#include "vd_base/foundation/vd_numeric.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_anglewidget.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

float PenDocHeight(const KovoDoc* document)
{
	return document != nullptr && document->Height() > 0 ? float(document->Height()) : 486.0f;
}

} // namespace

SS_AngledPenDlog::SS_AngledPenDlog(VD_Wnd* window, KovoDoc* document, rgb_color shapeColor,
    rgb_color backColor, float lineWidth, SS_AngledPen* edited)
    : StyleDlog(Localize("/Dialogs/Styles/AngledPen/Title=Angled Pen"), window, document,
        shapeColor, backColor, lineWidth, &fCopy)
    , fEdited(edited)
{
	if (edited != nullptr)
		fCopy = *edited;
}

void SS_AngledPenDlog::BuildWidgets(VD_LayoutView* layout)
{
	layout->PushV(VD_View::ALIGN_LEFT, 2);
	layout->AddChild(new VD_StaticText(Localize("/Dialogs/Styles/AngledPen/Radius=Radius")),
	    VD_View::ALIGN_LEFT, 0);
	fRadius = new VD_TextControl(48, "", kValueChanged, FIELD_UINT);
	layout->AddChild(fRadius, VD_View::ALIGN_LEFT, 0);
	layout->AddChild(new VD_StaticText(Localize("/Dialogs/Styles/AngledPen/Angle=Angle")),
	    VD_View::ALIGN_LEFT, 0);
	fAngle = new VD_AngleWidget(kValueChanged, true);
	layout->AddChild(fAngle, VD_View::ALIGN_LEFT, 0);
	layout->Pop();
}

void SS_AngledPenDlog::UpdateValues(bool toModel)
{
	if (fRadius == nullptr || fAngle == nullptr)
		return;
	const float height = PenDocHeight(fDocument);
	if (toModel) {
		fCopy.fBlurRadius = float(fRadius->IntValue()) / height;
		fCopy.fAngle = fAngle->Value();
		return;
	}
	fRadius->SetValue(Round(std::max(1.0f, height * fCopy.fBlurRadius)), true, false);
	fAngle->SetValue(fCopy.fAngle, true, false);
}

bool SS_AngledPenDlog::OnValidate()
{
	return fRadius == nullptr || Validate(fRadius, 1, 8);
}

void SS_AngledPenDlog::ApplyToEdited()
{
	if (fEdited == nullptr || fEdited == &fCopy)
		return;
	*fEdited = fCopy;
	PropagateEffect(fEdited, fDocument);
}
