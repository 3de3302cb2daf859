#include "lib_kovo/shapeeffects/ss_sketchydlog.h"

#include <algorithm>

#include "lib_kovo/shapeeffects/effectunits.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr int32_t kFieldWidth = 48;
constexpr int32_t kColumnSpacing = 4;
constexpr float kMinRadiusPixels = 0.1f;
constexpr float kMaxRadiusPixels = 8.0f;

} // namespace

SS_SketchyDlog::SS_SketchyDlog(VD_Wnd* window, KovoDoc* document, rgb_color shapeColor,
    rgb_color backColor, float lineWidth, SS_Sketchy* edited)
    : StyleDlog(Localize("/Dialogs/Styles/Sketchy/Title=Sketchy"), window, document, shapeColor,
        backColor, lineWidth, &fCopy)
    , fEdited(edited)
{
	if (edited != nullptr)
		fCopy.fRadius = edited->fRadius;
}

SS_SketchyDlog::~SS_SketchyDlog() = default;

void SS_SketchyDlog::BuildWidgets(VD_LayoutView* layout)
{
	layout->PushV(VD_View::ALIGN_LEFT, kColumnSpacing);
	layout->AddChild(new VD_StaticText(Localize("/Dialogs/Styles/Sketchy/Radius=Radius")),
	    VD_View::ALIGN_LEFT, 0);
	fRadiusField = new VD_TextControl(kFieldWidth, "", kValueChanged, FIELD_UFLOAT,
	    VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
	layout->AddChild(fRadiusField, VD_View::ALIGN_LEFT, 0);
	layout->Pop();
}

void SS_SketchyDlog::UpdateValues(bool toModel)
{
	if (fRadiusField == nullptr)
		return;
	const float height = EffectDocumentHeight(fDocument);
	if (!toModel)
		fRadiusField->SetValue(std::max(kMinRadiusPixels, height * fCopy.fRadius), true, false);
	else
		fCopy.fRadius = fRadiusField->FloatValue() / height;
}

bool SS_SketchyDlog::OnValidate()
{
	return Validate(fRadiusField, kMinRadiusPixels, kMaxRadiusPixels);
}

void SS_SketchyDlog::ApplyToEdited()
{
	if (fEdited == nullptr)
		return;
	fEdited->fRadius = fCopy.fRadius;
	PropagateEffect(fEdited, fDocument);
}
