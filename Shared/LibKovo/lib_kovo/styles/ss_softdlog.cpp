#include "lib_kovo/styles/ss_softdlog.h"

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/styles/effectunits.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr int32_t kFieldWidth = 48;
constexpr int32_t kColumnSpacing = 4;
constexpr float kMaxRadiusPixels = 256.0f;

} // namespace

SS_SoftDlog::SS_SoftDlog(VD_Wnd* window, KovoDoc* document, rgb_color shapeColor,
    rgb_color backColor, float lineWidth, SS_Soft* edited)
    : StyleDlog(Localize("/Dialogs/Styles/SoftEdge/Title=Soft Edge"), window, document,
        shapeColor, backColor, lineWidth, &fCopy)
    , fEdited(edited)
{
	if (document != nullptr)
		fFileBase.Set(document->FilePath());
	if (edited != nullptr)
		CopyEffect(*edited, fCopy, fActionName.Buffer(), fFileBase.Buffer(), document);
	_BringWorkingCopyToFrame();
}

SS_SoftDlog::~SS_SoftDlog() = default;

void SS_SoftDlog::BuildWidgets(VD_LayoutView* layout)
{
	layout->PushV(VD_View::ALIGN_LEFT, kColumnSpacing);
	layout->AddChild(new VD_StaticText(Localize("/Dialogs/Styles/SoftEdge/BlurRadius=Blur radius")),
	    VD_View::ALIGN_LEFT, 0);
	fRadiusField = new VD_TextControl(kFieldWidth, "", kValueChanged, FIELD_UFLOAT,
	    VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
	layout->AddChild(fRadiusField, VD_View::ALIGN_LEFT, 0);
	fThresholdBox = new VD_CheckBox(Localize("/Dialogs/Styles/Shaded/Threshold=Threshold"),
	    kValueChanged, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
	layout->AddChild(fThresholdBox, VD_View::ALIGN_LEFT, 0);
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
	if (fEdited == nullptr)
		return;
	CopyEffect(fCopy, *fEdited, fActionName.Buffer(), fFileBase.Buffer(), fDocument);
	PropagateEffect(fEdited, fDocument);
}
