#include "lib_kovo/shapeeffects/ss_gradientdlog.h"

#include "lib_kovo/document/kovodoc.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/color/vd_colorswatch.h"
#include "vd_widgets/controls/vd_anglewidget.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_statictext.h"

SS_GradientDlog::SS_GradientDlog(VD_Wnd* window, KovoDoc* document, rgb_color shapeColor,
    rgb_color backColor, float lineWidth, SS_Gradient* edited)
    : StyleDlog(Localize("/Dialogs/Styles/Gradient/Title=Gradient"), window, document,
        shapeColor, backColor, lineWidth, &fCopy)
    , fEdited(edited)
{
	// This effect's channels never switch to an action.
	if (edited != nullptr)
		CopyEffect(*edited, fCopy, nullptr, fFileBase.Buffer(), document);
}

int32_t SS_GradientDlog::_Frame() const
{
	return fDocument != nullptr ? fDocument->CurFrame() : 0;
}

void SS_GradientDlog::BuildWidgets(VD_LayoutView* layout)
{
	layout->PushV(VD_View::ALIGN_LEFT, 2);
	layout->AddChild(new VD_StaticText(Localize("/Dialogs/Styles/Gradient/Angle=Angle")),
	    VD_View::ALIGN_LEFT, 0);
	fAngle = new VD_AngleWidget(kValueChanged, true);
	layout->AddChild(fAngle, VD_View::ALIGN_LEFT, 0);
	layout->AddChild(new VD_StaticText(Localize("/Dialogs/Styles/Gradient/Color1=Color 1")),
	    VD_View::ALIGN_LEFT, 0);
	fColor1 = new VD_ColorSwatch(rgb_color {255, 255, 255, 255}, kValueChanged, true);
	layout->AddChild(fColor1, VD_View::ALIGN_LEFT, 0);
	layout->AddChild(new VD_StaticText(Localize("/Dialogs/Styles/Gradient/Color2=Color 2")),
	    VD_View::ALIGN_LEFT, 0);
	fColor2 = new VD_ColorSwatch(rgb_color {0, 0, 0, 255}, kValueChanged, true);
	layout->AddChild(fColor2, VD_View::ALIGN_LEFT, 0);
	fRadialBox = new VD_CheckBox(Localize("/Dialogs/Styles/Gradient/RadialGradient=Radial gradient"),
	    kValueChanged, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
	layout->AddChild(fRadialBox, VD_View::ALIGN_LEFT, 0);
	layout->Pop();
}

void SS_GradientDlog::UpdateValues(bool toModel)
{
	if (fAngle == nullptr || fColor1 == nullptr || fColor2 == nullptr || fRadialBox == nullptr)
		return;
	const int32_t frame = _Frame();
	if (toModel) {
		fCopy.fAngle.SetValue(frame, fAngle->Value());
		fCopy.fColor1.SetValue(frame, fColor1->Value());
		fCopy.fColor2.SetValue(frame, fColor2->Value());
		fCopy.fRadial = fRadialBox->Value();
		return;
	}
	fAngle->SetValue(fCopy.fAngle.GetValue(frame), true, false);
	fColor1->SetValue(AnimColor::ToRGB(fCopy.fColor1.GetValue(frame)), true, false);
	fColor2->SetValue(AnimColor::ToRGB(fCopy.fColor2.GetValue(frame)), true, false);
	fRadialBox->SetValue(fCopy.fRadial, true, false);
}

void SS_GradientDlog::ApplyToEdited()
{
	if (fEdited == nullptr)
		return;
	CopyEffect(fCopy, *fEdited, nullptr, fFileBase.Buffer(), fDocument);
	PropagateEffect(fEdited, fDocument);
}
