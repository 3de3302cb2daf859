#include "vd_widgets/controls/vd_tristatecheckbox.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_number.h"
#include "vd_widgets/controls/vd_controlhelpers_p.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

using namespace VD_ControlHelpers;

namespace {

constexpr int32_t kLabelGap = 4;
constexpr int32_t kExtraWidth = 8;

int32_t _BoxSize()
{
	const int32_t height = StandardWidgetHeight();
	return height / 6 + height / 2;
}

// "%d" read from the start of a text; 0 when no number starts it.
int32_t _ReadInt(const char* text)
{
	int32_t value = 0;
	if (text == nullptr || sscanf(text, "%d", &value) != 1)
		return 0;
	return value;
}

} // namespace

VD_TriStateCheckbox::VD_TriStateCheckbox(const char* label)
    : VD_BaseWidget(true, FOLLOW_LEFT | FOLLOW_TOP)
    , fLabel(label != nullptr ? label : "")
    , fBoxSize(_BoxSize())
{
	SetSize(fBoxSize + _TextWidth(fLabel.Buffer()) + kExtraWidth, StandardWidgetHeight());
}

VD_TriStateCheckbox::VD_TriStateCheckbox()
    : VD_BaseWidget(true, FOLLOW_LEFT | FOLLOW_TOP)
    , fBoxSize(_BoxSize())
{
	SetSize(fBoxSize, StandardWidgetHeight());
}

VD_TriStateCheckbox::VD_TriStateCheckbox(const VD_TriStateCheckbox& source)
    : VD_BaseWidget(source)
    , fValue(source.fValue)
    , fPreviousValue(source.fPreviousValue)
    , fLabel(source.fLabel)
    , fMessage(source.fMessage)
    , fBoxSize(source.fBoxSize)
{
}

VD_TriStateCheckbox::~VD_TriStateCheckbox() = default;

const char* VD_TriStateCheckbox::ClassName() const
{
	return "VD_TriStateCheckbox";
}

bool VD_TriStateCheckbox::IsKindOf(const char* name) const
{
	if (name != nullptr && strcmp(name, "VD_TriStateCheckbox") == 0)
		return true;
	return VD_BaseWidget::IsKindOf(name);
}

std::unique_ptr<VD_View> VD_TriStateCheckbox::Clone() const
{
	return std::make_unique<VD_TriStateCheckbox>(*this);
}

void VD_TriStateCheckbox::SetValue(int32_t value, bool redraw, bool notify)
{
	fPreviousValue = fValue;
	const bool notified = _BeginValueChange(notify);
	fValue = std::clamp(value, int32_t(kOff), int32_t(kOn));
	if (redraw)
		Redraw(true);
	_EndValueChange(notified);
}

void VD_TriStateCheckbox::SetValueFromObject(VD_Object* object, bool redraw, bool notify)
{
	int32_t value = 0;
	if (object != nullptr && object->IsKindOf("VD_Number"))
		value = static_cast<VD_Number*>(object)->AsInt();
	else if (object != nullptr && object->IsKindOf("VD_String"))
		value = _ReadInt(static_cast<VD_String*>(object)->Buffer());
	else if (object != nullptr && object->IsKindOf("VD_Message"))
		value = _ReadInt(static_cast<VD_Message*>(object)->GetString(kWidgetValueKey).Buffer());
	SetValue(value, redraw, notify);
}

bool VD_TriStateCheckbox::HasValueForKey(const char* key) const
{
	return key != nullptr && strcmp(key, kWidgetValueKey) == 0;
}

VD_Message* VD_TriStateCheckbox::ValueForKey(const char* key) const
{
	if (!HasValueForKey(key))
		return nullptr;
	auto* message = new VD_Message();
	message->Set(kWidgetValueKey, fValue);
	return message;
}

VD_Message* VD_TriStateCheckbox::PriorValueForKey(const char* key) const
{
	if (!HasValueForKey(key))
		return nullptr;
	auto* message = new VD_Message();
	message->Set(kWidgetValueKey, fPreviousValue);
	return message;
}

void VD_TriStateCheckbox::MouseDown(VD_Point, int32_t, int32_t, VD_Message*)
{
	_HideToolTip();
	PressDown(*this, fPressed);
}

void VD_TriStateCheckbox::MouseMoved(VD_Point point, int32_t, VD_Message*)
{
	PressMoved(*this, point, fPressed);
}

void VD_TriStateCheckbox::MouseUp(VD_Point point, int32_t, int32_t, VD_Message*)
{
	if (!IsEnabled())
		return;
	fPressed = false;
	if (!Inside(*this, point)) {
		Redraw(true);
		return;
	}
	SetValue(fValue == kOn ? kOff : kOn, true, true);
	SetChanged(true);
	SendMessage(fMessage);
}

void VD_TriStateCheckbox::DrawContent(VD_Graphics* graphics)
{
	const bool held = Held(*this) && fPressed;
	DrawCheckBox(graphics, *this, fBoxSize, held, fValue, VD_ThemeColors::HighlightColor);
	DrawSideLabel(graphics, *this, fLabel.Buffer(), fBoxSize + kLabelGap);
}
