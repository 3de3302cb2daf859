#include "vd_widgets/controls/vd_radiobutton.h"

#include <cstring>

#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_widgets/controls/vd_controlhelpers_p.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

using namespace VD_ControlHelpers;

namespace {

constexpr int32_t kRadiobuttonLabelGap = 4;
constexpr int32_t kRadiobuttonExtraWidth = 8;

} // namespace

VD_RadioButton::VD_RadioButton(const char* label, int32_t message)
    : VD_BaseWidget(true, FOLLOW_LEFT | FOLLOW_TOP)
    , fLabel(label != nullptr ? label : "")
    , fMessage(message)
{
	const int32_t height = StandardWidgetHeight();
	fCircleSize = height / 6 + height / 2;
	SetSize(fCircleSize + _TextWidth(fLabel.Buffer()) + kRadiobuttonExtraWidth, height);
}

VD_RadioButton::VD_RadioButton(const VD_RadioButton& source)
    : VD_BaseWidget(source)
    , fValue(source.fValue)
    , fLabel(source.fLabel)
    , fMessage(source.fMessage)
    , fCircleSize(source.fCircleSize)
{
}

VD_RadioButton::~VD_RadioButton() = default;

const char* VD_RadioButton::ClassName() const
{
	return "VD_RadioButton";
}

bool VD_RadioButton::IsKindOf(const char* name) const
{
	if (name != nullptr && strcmp(name, "VD_RadioButton") == 0)
		return true;
	return VD_BaseWidget::IsKindOf(name);
}

std::unique_ptr<VD_View> VD_RadioButton::Clone() const
{
	return std::make_unique<VD_RadioButton>(*this);
}

void VD_RadioButton::SetValue(bool value, bool redraw, bool notify)
{
	const bool notified = _BeginValueChange(notify);
	fValue = value;
	if (redraw)
		Redraw(true);
	_EndValueChange(notified);
	if (!value || Parent() == nullptr)
		return;
	VD_View* group = Parent();
	for (int32_t i = 0; i < group->CountChildren(); i++) {
		VD_View* sibling = group->ChildAt(i);
		if (sibling != this && sibling->IsKindOf("VD_RadioButton"))
			sibling->SendMessage(kRadioOffMessage);
	}
}

void VD_RadioButton::HandleMessage(VD_Message* message)
{
	if (message != nullptr && message->fWhat == kRadioOffMessage) {
		if (fValue)
			SetValue(false, true, true);
		return;
	}
	VD_BaseWidget::HandleMessage(message);
}

void VD_RadioButton::SetValueFromObject(VD_Object* object, bool redraw, bool notify)
{
	bool found = false;
	SetValue(BoolFromObject(object, found), redraw, notify);
}

bool VD_RadioButton::HasValueForKey(const char* key) const
{
	return key != nullptr && strcmp(key, kWidgetValueKey) == 0;
}

VD_Message* VD_RadioButton::ValueForKey(const char* key) const
{
	if (!HasValueForKey(key))
		return nullptr;
	auto* message = new VD_Message();
	message->Set(kWidgetValueKey, fValue);
	return message;
}

VD_Message* VD_RadioButton::PriorValueForKey(const char* key) const
{
	if (!HasValueForKey(key))
		return nullptr;
	auto* message = new VD_Message();
	message->Set(kWidgetValueKey, !fValue);
	return message;
}

void VD_RadioButton::MouseDown(VD_Point, int32_t, int32_t, VD_Message*)
{
	_HideToolTip();
	PressDown(*this, fPressed);
}

void VD_RadioButton::MouseMoved(VD_Point point, int32_t, VD_Message*)
{
	PressMoved(*this, point, fPressed);
}

void VD_RadioButton::MouseUp(VD_Point point, int32_t, int32_t, VD_Message*)
{
	if (!IsEnabled())
		return;
	fPressed = false;
	if (!Inside(*this, point)) {
		Redraw(true);
		return;
	}
	SetValue(true, true, true);
	SetChanged(true);
	SendMessage(fMessage);
}

void VD_RadioButton::DrawContent(VD_Graphics* graphics)
{
	const bool held = Held(*this) && fPressed;
	const int32_t size = fCircleSize;
	const int32_t top = MarkTop(*this, size);
	const VD_Rect circle(0, top, size - 1, top + size - 1);
	graphics->SetSmoothing(true);
	graphics->SetColor(VD_ThemeColors::WidgetFill);
	graphics->FillOval(circle);
	graphics->SetColor(held ? VD_ThemeColors::WidgetHighlight : VD_ThemeColors::WidgetShadow);
	graphics->FrameOval(VD_Rect(circle.left, circle.top, circle.right - 2, circle.bottom - 2));
	graphics->SetColor(held ? VD_ThemeColors::WidgetShadow : VD_ThemeColors::WidgetHighlight);
	graphics->FrameOval(VD_Rect(circle.left + 2, circle.top + 2, circle.right, circle.bottom));
	if (IsEnabled()) {
		graphics->SetColor(VD_ThemeColors::WidgetOutline);
		graphics->FrameOval(circle);
	}
	if (fValue) {
		const rgb_color mark = VD_ThemeColors::HighlightColor;
		graphics->SetColor(IsEnabled() ? mark : WithAlpha(mark, 128));
		graphics->FillOval(
		    VD_Rect(circle.left + 3, circle.top + 3, circle.right - 3, circle.bottom - 3));
	}
	graphics->SetSmoothing(false);
	DrawSideLabel(graphics, *this, fLabel.Buffer(), size + kRadiobuttonLabelGap);
}
