#include "lib_kovo/styles/ss_halodlog.h"

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/styles/effectunits.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/color/vd_colorswatch.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr int32_t kFieldWidth = 48;
constexpr int32_t kColumnSpacing = 4;
constexpr int32_t kFollowLeftTop = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
// The inset is searched by square windows whose cost grows with the radius.
constexpr int32_t kMinInsetPixels = 1;
constexpr int32_t kMaxInsetPixels = 30;
constexpr float kMaxBlurPixels = 256.0f;

void AddHaloLabel(VD_LayoutView* layout, const char* key)
{
	layout->AddChild(new VD_StaticText(Localize(key)), VD_View::ALIGN_LEFT, 0);
}

} // namespace

SS_HaloDlog::SS_HaloDlog(VD_Wnd* window, KovoDoc* document, rgb_color shapeColor,
    rgb_color backColor, float lineWidth, SS_Halo* edited)
    : StyleDlog(Localize("/Dialogs/Styles/Halo/Title=Halo"), window, document, shapeColor,
        backColor, lineWidth, &fCopy)
    , fEdited(edited)
{
	if (document != nullptr)
		fFileBase.Set(document->FilePath());
	if (edited != nullptr)
		CopyEffect(*edited, fCopy, fActionName.Buffer(), fFileBase.Buffer(), document);
	_BringWorkingCopyToFrame();
}

SS_HaloDlog::~SS_HaloDlog() = default;

void SS_HaloDlog::BuildWidgets(VD_LayoutView* layout)
{
	layout->PushV(VD_View::ALIGN_LEFT, kColumnSpacing);
	AddHaloLabel(layout, "/Dialogs/Styles/Halo/InsetRadius=Inset radius");
	fInsetField = new VD_TextControl(kFieldWidth, "", kValueChanged, FIELD_UINT, kFollowLeftTop);
	layout->AddChild(fInsetField, VD_View::ALIGN_LEFT, 0);
	AddHaloLabel(layout, "/Dialogs/Styles/Halo/BlurRadius=Blur radius");
	fBlurField = new VD_TextControl(kFieldWidth, "", kValueChanged, FIELD_UFLOAT, kFollowLeftTop);
	layout->AddChild(fBlurField, VD_View::ALIGN_LEFT, 0);
	AddHaloLabel(layout, "/Dialogs/Styles/Halo/HaloColor=Halo color");
	fColorSwatch = new VD_ColorSwatch(fCopy.fHaloColor.CurRGB(), kValueChanged, true);
	fColorSwatch->SetConstantMessages(true);
	layout->AddChild(fColorSwatch, VD_View::ALIGN_LEFT, 0);
	fHaloOnlyBox = new VD_CheckBox(
	    Localize("/Dialogs/Styles/Halo/HaloOnly=Halo only"), kValueChanged, kFollowLeftTop);
	layout->AddChild(fHaloOnlyBox, VD_View::ALIGN_LEFT, 0);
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
	const bool blur = Validate(fBlurField, 0.0f, kMaxBlurPixels);
	return inset && blur;
}

void SS_HaloDlog::ApplyToEdited()
{
	if (fEdited == nullptr)
		return;
	CopyEffect(fCopy, *fEdited, fActionName.Buffer(), fFileBase.Buffer(), fDocument);
	PropagateEffect(fEdited, fDocument);
}
