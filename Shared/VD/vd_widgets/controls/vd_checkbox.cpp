#include "vd_widgets/controls/vd_checkbox.h"

#include <cstring>

#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_widgets/controls/vd_controlhelpers_p.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

using namespace VD_ControlHelpers;

namespace {

constexpr int32_t kLabelGap = 4;
constexpr int32_t kExtraWidth = 8;
constexpr int32_t kImageOffAlpha = -220;

int32_t _BoxSize()
{
	const int32_t height = StandardWidgetHeight();
	return height / 6 + height / 2;
}

} // namespace

VD_CheckBox::VD_CheckBox(const char* label, int32_t message, int32_t followFlags)
    : VD_BaseWidget(true, followFlags)
    , fLabel(label != nullptr ? label : "")
    , fMessage(message)
    , fBoxSize(_BoxSize())
{
	SetSize(fBoxSize + _TextWidth(fLabel.Buffer()) + kExtraWidth, StandardWidgetHeight());
}

VD_CheckBox::VD_CheckBox()
    : VD_BaseWidget(true, FOLLOW_LEFT | FOLLOW_TOP)
    , fBoxSize(_BoxSize())
{
	SetSize(fBoxSize, StandardWidgetHeight());
}

VD_CheckBox::VD_CheckBox(const VD_CheckBox& source)
    : VD_BaseWidget(source)
    , fValue(source.fValue)
    , fLabel(source.fLabel)
    , fHasMarkColor(source.fHasMarkColor)
    , fMarkColor(source.fMarkColor)
    , fImage(source.fImage)
    , fMessage(source.fMessage)
    , fBoxSize(source.fBoxSize)
{
}

VD_CheckBox::~VD_CheckBox() = default;

const char* VD_CheckBox::ClassName() const
{
	return "VD_CheckBox";
}

bool VD_CheckBox::IsKindOf(const char* name) const
{
	if (name != nullptr && strcmp(name, "VD_CheckBox") == 0)
		return true;
	return VD_BaseWidget::IsKindOf(name);
}

std::unique_ptr<VD_View> VD_CheckBox::Clone() const
{
	return std::make_unique<VD_CheckBox>(*this);
}

void VD_CheckBox::SetMarkColor(rgb_color color)
{
	fHasMarkColor = true;
	fMarkColor = color;
}

void VD_CheckBox::SetValue(bool value, bool redraw, bool notify)
{
	const bool notified = _BeginValueChange(notify);
	fValue = value;
	if (redraw)
		Redraw(true);
	_EndValueChange(notified);
}

void VD_CheckBox::SetValueFromObject(VD_Object* object, bool redraw, bool notify)
{
	bool found = false;
	SetValue(BoolFromObject(object, found), redraw, notify);
}

bool VD_CheckBox::HasValueForKey(const char* key) const
{
	return key != nullptr && strcmp(key, kWidgetValueKey) == 0;
}

VD_Message* VD_CheckBox::ValueForKey(const char* key) const
{
	if (!HasValueForKey(key))
		return nullptr;
	auto* message = new VD_Message();
	message->Set(kWidgetValueKey, fValue);
	return message;
}

VD_Message* VD_CheckBox::PriorValueForKey(const char* key) const
{
	if (!HasValueForKey(key))
		return nullptr;
	auto* message = new VD_Message();
	message->Set(kWidgetValueKey, !fValue);
	return message;
}

void VD_CheckBox::MouseDown(VD_Point, int32_t, int32_t, VD_Message*)
{
	_HideToolTip();
	PressDown(*this, fPressed);
}

void VD_CheckBox::MouseMoved(VD_Point point, int32_t, VD_Message*)
{
	PressMoved(*this, point, fPressed);
}

void VD_CheckBox::MouseUp(VD_Point point, int32_t, int32_t, VD_Message*)
{
	if (!IsEnabled())
		return;
	fPressed = false;
	if (!Inside(*this, point)) {
		Redraw(true);
		return;
	}
	SetValue(!fValue, true, true);
	SetChanged(true);
	SendMessage(fMessage);
}

void VD_CheckBox::DrawContent(VD_Graphics* graphics)
{
	const bool held = Held(*this) && fPressed;
	// A check box with an image bevels the other way round.
	const bool swap = fImage != nullptr ? !held : held;
	const rgb_color markColor = fHasMarkColor ? fMarkColor : VD_ThemeColors::HighlightColor;
	DrawCheckBox(graphics, *this, fBoxSize, swap, fImage == nullptr && fValue ? 2 : 0, markColor);
	if (fImage != nullptr) {
		if (fValue)
			graphics->CompositeImage(fImage, 1.0f, 1.0f, false);
		else
			graphics->BlendImage(fImage, 1.0f, 1.0f, kImageOffAlpha);
		return;
	}
	DrawSideLabel(graphics, *this, fLabel.Buffer(), fBoxSize + kLabelGap);
}
