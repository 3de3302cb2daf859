#include "lib_kovo/shapeeffects/offsetcopydlog.h"

#include <algorithm>

#include "lib_kovo/shapeeffects/effectunits.h"
#include "lib_kovo/shapeeffects/k_offsetcopystyle.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/color/vd_colorswatch.h"
#include "vd_widgets/controls/vd_anglewidget.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr int32_t kColumnSpacing = 4;
// The effects' drawing clamps the offset to this many pixels too.
constexpr int32_t kOffsetcopydlogMaxOffsetPixels = 256;
constexpr float kMaxBlurPixels = 256.0f;

} // namespace

OffsetCopyDlog::OffsetCopyDlog(const Labels& labels, int32_t minOffsetPixels, VD_Wnd* window,
    KovoDoc* document, rgb_color shapeColor, rgb_color backColor, float lineWidth,
    K_OffsetCopyStyle* copy, K_OffsetCopyStyle* edited)
    : StyleDlog(Localize(labels.title), window, document, shapeColor, backColor, lineWidth, copy)
    , fLabels(labels)
    , fMinOffsetPixels(minOffsetPixels)
    , fOffsetCopy(copy)
    , fEdited(edited)
{
}

OffsetCopyDlog::~OffsetCopyDlog() = default;

void OffsetCopyDlog::_TakeEdited()
{
	_CopyFromEdited(fEdited);
	_BringWorkingCopyToFrame();
}

void OffsetCopyDlog::BuildWidgets(VD_LayoutView* layout)
{
	layout->PushV(VD_View::ALIGN_LEFT, kColumnSpacing);
	_AddLabel(layout, fLabels.lightAngle);
	fAngleControl = new VD_AngleWidget(kValueChanged, false);
	layout->AddChild(fAngleControl, VD_View::ALIGN_LEFT, 0);
	_AddLabel(layout, fLabels.offset);
	fOffsetField = _AddNumberField(layout, FIELD_UINT);
	_AddLabel(layout, fLabels.blur);
	fBlurField = _AddNumberField(layout, FIELD_UFLOAT);
	_AddLabel(layout, fLabels.color);
	fColorSwatch = _AddColorSwatch(layout, fOffsetCopy->fColor.CurRGB());
	_AddOptions(layout);
	fThresholdBox = _AddCheckBox(layout, "/Dialogs/Styles/Shaded/Threshold=Threshold");
	layout->Pop();
}

void OffsetCopyDlog::UpdateValues(bool toModel)
{
	if (fAngleControl == nullptr || fOffsetField == nullptr || fBlurField == nullptr
	    || fColorSwatch == nullptr || !_OptionsBuilt() || fThresholdBox == nullptr)
		return;
	const float height = EffectDocumentHeight(fDocument);
	K_OffsetCopyStyle& copy = *fOffsetCopy;
	if (!toModel) {
		fAngleControl->SetValue(copy.fAngle.CurValue(), true, false);
		float offset = height * copy.fOffset.CurValue();
		if (fMinOffsetPixels > 0)
			offset = std::max(float(fMinOffsetPixels), offset);
		fOffsetField->SetValue(EffectRound(offset), true, false);
		fBlurField->SetValue(height * copy.fBlur.CurValue(), true, false);
		fColorSwatch->SetValue(copy.fColor.CurRGB(), true, false);
		_UpdateOptions(false);
		fThresholdBox->SetValue(copy.fThreshold, true, false);
		return;
	}
	const int32_t frame = copy.fAngle.GetCurFrame();
	copy.fAngle.SetValue(frame, fAngleControl->Value());
	copy.fOffset.SetValue(frame, float(fOffsetField->IntValue()) / height);
	copy.fBlur.SetValue(frame, fBlurField->FloatValue() / height);
	copy.fColor.SetValue(frame, fColorSwatch->Value());
	_UpdateOptions(true);
	copy.fThreshold = fThresholdBox->Value();
}

bool OffsetCopyDlog::OnValidate()
{
	const bool offset = Validate(fOffsetField, fMinOffsetPixels, kOffsetcopydlogMaxOffsetPixels);
	const bool blur = Validate(fBlurField, 0.0f, kMaxBlurPixels);
	return offset && blur;
}

void OffsetCopyDlog::ApplyToEdited()
{
	_CopyToEdited(fEdited);
}
