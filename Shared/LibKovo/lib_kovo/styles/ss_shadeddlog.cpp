#include "lib_kovo/styles/ss_shadeddlog.h"

#include <algorithm>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/styles/effectunits.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/color/vd_colorswatch.h"
#include "vd_widgets/controls/vd_anglewidget.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr int32_t kFieldWidth = 48;
constexpr int32_t kColumnSpacing = 4;
constexpr int32_t kFollowLeftTop = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
// The draw clamps the offset to this range too.
constexpr int32_t kMinOffsetPixels = 1;
constexpr int32_t kMaxOffsetPixels = 256;
constexpr float kMaxBlurPixels = 256.0f;

void AddShadedLabel(VD_LayoutView* layout, const char* key)
{
	layout->AddChild(new VD_StaticText(Localize(key)), VD_View::ALIGN_LEFT, 0);
}

} // namespace

SS_ShadedDlog::SS_ShadedDlog(VD_Wnd* window, KovoDoc* document, rgb_color shapeColor,
    rgb_color backColor, float lineWidth, SS_Shaded* edited)
    : StyleDlog(Localize("/Dialogs/Styles/Shaded/Title=Shaded"), window, document, shapeColor,
        backColor, lineWidth, &fCopy)
    , fEdited(edited)
{
	if (document != nullptr)
		fFileBase.Set(document->FilePath());
	if (edited != nullptr)
		CopyEffect(*edited, fCopy, fActionName.Buffer(), fFileBase.Buffer(), document);
	_BringWorkingCopyToFrame();
}

SS_ShadedDlog::~SS_ShadedDlog() = default;

void SS_ShadedDlog::BuildWidgets(VD_LayoutView* layout)
{
	layout->PushV(VD_View::ALIGN_LEFT, kColumnSpacing);
	AddShadedLabel(layout, "/Dialogs/Styles/Shaded/LightAngle=Light angle");
	fAngleControl = new VD_AngleWidget(kValueChanged, false);
	layout->AddChild(fAngleControl, VD_View::ALIGN_LEFT, 0);
	AddShadedLabel(layout, "/Dialogs/Styles/Shaded/Offset=Offset");
	fOffsetField = new VD_TextControl(kFieldWidth, "", kValueChanged, FIELD_UINT, kFollowLeftTop);
	layout->AddChild(fOffsetField, VD_View::ALIGN_LEFT, 0);
	AddShadedLabel(layout, "/Dialogs/Styles/Shaded/Blur=Blur");
	fBlurField = new VD_TextControl(kFieldWidth, "", kValueChanged, FIELD_UFLOAT, kFollowLeftTop);
	layout->AddChild(fBlurField, VD_View::ALIGN_LEFT, 0);
	AddShadedLabel(layout, "/Dialogs/Styles/Shaded/ShadowColor=Shadow color");
	fColorSwatch = new VD_ColorSwatch(fCopy.fColor.CurRGB(), kValueChanged, true);
	fColorSwatch->SetConstantMessages(true);
	layout->AddChild(fColorSwatch, VD_View::ALIGN_LEFT, 0);
	fShadowOnlyBox = new VD_CheckBox(
	    Localize("/Dialogs/Styles/Shaded/ShadowOnly=Shadow only"), kValueChanged, kFollowLeftTop);
	layout->AddChild(fShadowOnlyBox, VD_View::ALIGN_LEFT, 0);
	fThresholdBox = new VD_CheckBox(
	    Localize("/Dialogs/Styles/Shaded/Threshold=Threshold"), kValueChanged, kFollowLeftTop);
	layout->AddChild(fThresholdBox, VD_View::ALIGN_LEFT, 0);
	layout->Pop();
}

void SS_ShadedDlog::UpdateValues(bool toModel)
{
	if (fAngleControl == nullptr || fOffsetField == nullptr || fBlurField == nullptr
	    || fColorSwatch == nullptr || fShadowOnlyBox == nullptr || fThresholdBox == nullptr)
		return;
	const float height = EffectDocumentHeight(fDocument);
	if (!toModel) {
		fAngleControl->SetValue(fCopy.fAngle.CurValue(), true, false);
		fOffsetField->SetValue(
		    EffectRound(std::max(1.0f, height * fCopy.fOffset.CurValue())), true, false);
		fBlurField->SetValue(height * fCopy.fBlur.CurValue(), true, false);
		fColorSwatch->SetValue(fCopy.fColor.CurRGB(), true, false);
		fShadowOnlyBox->SetValue(fCopy.fShadowOnly, true, false);
		fThresholdBox->SetValue(fCopy.fThreshold, true, false);
		return;
	}
	const int32_t frame = fCopy.fAngle.GetCurFrame();
	fCopy.fAngle.SetValue(frame, fAngleControl->Value());
	fCopy.fOffset.SetValue(frame, float(fOffsetField->IntValue()) / height);
	fCopy.fBlur.SetValue(frame, fBlurField->FloatValue() / height);
	fCopy.fColor.SetValue(frame, fColorSwatch->Value());
	fCopy.fShadowOnly = fShadowOnlyBox->Value();
	fCopy.fThreshold = fThresholdBox->Value();
}

bool SS_ShadedDlog::OnValidate()
{
	const bool offset = Validate(fOffsetField, kMinOffsetPixels, kMaxOffsetPixels);
	const bool blur = Validate(fBlurField, 0.0f, kMaxBlurPixels);
	return offset && blur;
}

void SS_ShadedDlog::ApplyToEdited()
{
	if (fEdited == nullptr)
		return;
	CopyEffect(fCopy, *fEdited, fActionName.Buffer(), fFileBase.Buffer(), fDocument);
	PropagateEffect(fEdited, fDocument);
}
