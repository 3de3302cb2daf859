#include "vd_widgets/controls/vd_anglewidget.h"

#include <cmath>
#include <cstring>

#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_angleknob.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr float kWheelDegrees = 5.0f;

} // namespace

VD_AngleWidget::VD_AngleWidget(int32_t message, bool horizontal)
    : VD_BaseWidget(false, FOLLOW_LEFT | FOLLOW_TOP)
    , fMessage(message)
{
	auto* layout
	    = new VD_LayoutView(horizontal ? 0 : 1, 0, VD_Point(0, 0), FOLLOW_LEFT | FOLLOW_TOP);
	fKnob = new VD_AngleKnob();
	layout->AddChild(fKnob, ALIGN_CENTER, 0);
	fField = new VD_TextControl(
	    2 * GetKnobSize(), "0.00", kFieldMessage, FIELD_UFLOAT, FOLLOW_LEFT | FOLLOW_TOP);
	fField->SetWheelInc(kWheelDegrees);
	fField->SetConstantMessages(true);
	layout->AddChild(fField, ALIGN_CENTER, 0);
	AddChild(layout);
	const VD_Point size = layout->PreferredSize();
	layout->SetSize(size.x, size.y);
	layout->Layout();
	SetSize(size.x, size.y);
}

VD_AngleWidget::VD_AngleWidget(const VD_AngleWidget& source)
    : VD_BaseWidget(false, FOLLOW_LEFT | FOLLOW_TOP)
    , fMessage(source.fMessage)
{
	CopyFrom(source);
}

VD_AngleWidget::~VD_AngleWidget() = default;

const char* VD_AngleWidget::ClassName() const
{
	return "VD_AngleWidget";
}

bool VD_AngleWidget::IsKindOf(const char* name) const
{
	if (name != nullptr && strcmp(name, "VD_AngleWidget") == 0)
		return true;
	return VD_BaseWidget::IsKindOf(name);
}

std::unique_ptr<VD_View> VD_AngleWidget::Clone() const
{
	return std::make_unique<VD_AngleWidget>(*this);
}

void VD_AngleWidget::_FindParts()
{
	fKnob = nullptr;
	fField = nullptr;
	if (CountChildren() == 0)
		return;
	const VD_View* row = ChildAt(0);
	if (row->CountChildren() >= 2) {
		VD_View* first = row->ChildAt(0);
		VD_View* second = row->ChildAt(1);
		if (first->IsKindOf("VD_AngleKnob"))
			fKnob = static_cast<VD_AngleKnob*>(first);
		if (second->IsKindOf("VD_TextControl"))
			fField = static_cast<VD_TextControl*>(second);
	}
}

void VD_AngleWidget::CopyFrom(const VD_AngleWidget& source)
{
	if (&source == this)
		return;
	const bool notified = _BeginValueChange(true);
	VD_BaseWidget::CopyFrom(source);
	fUnbounded = source.fUnbounded;
	fMessage = source.fMessage;
	_FindParts();
	_EndValueChange(notified);
}

bool VD_AngleWidget::HasValueForKey(const char* key) const
{
	return key != nullptr && strcmp(key, kWidgetValueKey) == 0;
}

VD_Message* VD_AngleWidget::ValueForKey(const char* key) const
{
	return fKnob != nullptr ? fKnob->ValueForKey(key) : nullptr;
}

VD_Message* VD_AngleWidget::PriorValueForKey(const char* key) const
{
	return fKnob != nullptr ? fKnob->PriorValueForKey(key) : nullptr;
}

float VD_AngleWidget::Value() const
{
	return fKnob != nullptr ? fKnob->Angle() : 0.0f;
}

void VD_AngleWidget::SetValue(float radians, bool redraw, bool notify)
{
	if (fKnob == nullptr || fField == nullptr)
		return;
	const bool notified = _BeginValueChange(notify);
	float angle = radians;
	if (!fUnbounded)
		angle = VD_AngleKnob::Wrap(angle);
	fKnob->SetAngle(angle, redraw, true);
	const double degrees = double(angle) * 180.0 / double(VD_AngleKnob::kPi);
	const float shown = float(std::round(degrees * 100.0) / 100.0);
	// A field that already reads as this number keeps the text being typed ("12." while the
	// user goes on to "12.5"); constant messages would otherwise eat the decimal point.
	const bool same = fFromField
	    && VD_TextControl::FormatFloat(
	           FIELD_UFLOAT, VD_TextControl::ParseFloat(fField->Text().Buffer()))
	        == VD_TextControl::FormatFloat(FIELD_UFLOAT, shown);
	if (!same)
		fField->SetValue(shown, redraw, notify);
	_EndValueChange(notified);
}

void VD_AngleWidget::SetValueFromObject(VD_Object* object, bool redraw, bool notify)
{
	SetValue(VD_AngleKnob::AngleFromObject(object), redraw, notify);
}

void VD_AngleWidget::SetChanged(bool changed)
{
	VD_BaseWidget::SetChanged(changed);
	if (fKnob != nullptr)
		fKnob->SetChanged(changed);
	if (fField != nullptr)
		fField->SetChanged(changed);
}

bool VD_AngleWidget::IsChanged() const
{
	return (fKnob != nullptr && fKnob->IsChanged()) || (fField != nullptr && fField->IsChanged());
}

void VD_AngleWidget::HandleMessage(VD_Message* message)
{
	if (message != nullptr && fField != nullptr && message->fWhat == kFieldMessage) {
		fFromField = true;
		SetValue(fField->FloatValue() * VD_AngleKnob::kPi / 180.0f, true, true);
		fFromField = false;
		SendMessage(fMessage);
		return;
	}
	if (message != nullptr && fKnob != nullptr && message->fWhat == VD_AngleKnob::kDefaultMessage) {
		SetValue(fKnob->Angle(), true, true);
		SendMessage(fMessage);
		return;
	}
	VD_BaseWidget::HandleMessage(message);
}
