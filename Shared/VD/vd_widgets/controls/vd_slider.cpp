#include "vd_widgets/controls/vd_slider.h"

#include <algorithm>
#include <cstring>

#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_number.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/shell/vd_shellservices.h"
#include "vd_widgets/controls/vd_controlhelpers_p.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

using namespace VD_ControlHelpers;

VD_Slider::VD_Slider(
    int32_t length, bool vertical, bool showTicks, int32_t message, int32_t followFlags)
    : VD_BaseWidget(true, followFlags)
    , fVertical(vertical)
    , fShowTicks(showTicks)
    , fThumbSize(StandardWidgetHeight() - 4)
    , fMessage(message)
{
	if (vertical)
		SetSize(StandardWidgetHeight(), length);
	else
		SetSize(length, StandardWidgetHeight());
}

VD_Slider::VD_Slider(const VD_Slider& source)
    : VD_BaseWidget(source)
    , fVertical(source.fVertical)
    , fShowTicks(source.fShowTicks)
    , fConstantMessages(source.fConstantMessages)
    , fFat(source.fFat)
    , fSnapToTicks(source.fSnapToTicks)
    , fPreviousValue(source.fValue)
    , fThumbSize(source.fThumbSize)
    , fMessage(source.fMessage)
    , fMinimum(source.fMinimum)
    , fMaximum(source.fMaximum)
    , fValue(source.fValue)
    , fNumTicks(source.fNumTicks)
{
}

VD_Slider::~VD_Slider() = default;

const char* VD_Slider::ClassName() const
{
	return "VD_Slider";
}

bool VD_Slider::IsKindOf(const char* name) const
{
	if (name != nullptr && strcmp(name, "VD_Slider") == 0)
		return true;
	return VD_BaseWidget::IsKindOf(name);
}

std::unique_ptr<VD_View> VD_Slider::Clone() const
{
	return std::make_unique<VD_Slider>(*this);
}

bool VD_Slider::HasValueForKey(const char* key) const
{
	return key != nullptr && strcmp(key, kWidgetValueKey) == 0;
}

VD_Message* VD_Slider::ValueForKey(const char* key) const
{
	if (!HasValueForKey(key))
		return nullptr;
	auto* message = new VD_Message();
	message->Set(kWidgetValueKey, fValue);
	return message;
}

VD_Message* VD_Slider::PriorValueForKey(const char* key) const
{
	if (!HasValueForKey(key))
		return nullptr;
	auto* message = new VD_Message();
	message->Set(kWidgetValueKey, fPreviousValue);
	return message;
}

// #pragma mark - Value

int32_t VD_Slider::_Clamp(int32_t value) const
{
	return std::max(fMinimum, std::min(value, fMaximum));
}

float VD_Slider::_Fraction(int32_t value) const
{
	// An empty range keeps the thumb at the start.
	if (fMaximum == fMinimum)
		return 0.0f;
	return float(value - fMinimum) / float(fMaximum - fMinimum);
}

void VD_Slider::SetValue(int32_t value, bool redraw, bool notify)
{
	fPreviousValue = fValue;
	const bool notified = _BeginValueChange(notify);
	fValue = _Clamp(value);
	const int32_t range = fMaximum - fMinimum;
	if (fShowTicks && range != 0 && (fSnapToTicks || (GetModifierKeys() & kAltModifier) != 0)) {
		const int32_t count = (fNumTicks != 0 && fNumTicks < range) ? fNumTicks : range;
		const float spacing = float(range) / float(count);
		// Multiples of the spacing count from 0, not from the minimum.
		fValue = int32_t(float(RoundHalfAway(float(fValue) / spacing)) * spacing);
	}
	if (redraw)
		Redraw(true);
	_EndValueChange(notified);
}

void VD_Slider::SetRange(int32_t minimum, int32_t maximum, bool redraw)
{
	fMinimum = minimum;
	fMaximum = maximum;
	fValue = _Clamp(fValue);
	if (redraw)
		Redraw(true);
}

void VD_Slider::SetShowTicks(bool show)
{
	fShowTicks = show;
	Redraw(true);
}

void VD_Slider::SetSnapToTicks(bool snap)
{
	fSnapToTicks = snap;
	SetValue(fValue, true, true);
}

void VD_Slider::SetValueFromObject(VD_Object* object, bool redraw, bool notify)
{
	int32_t value = 0;
	if (object != nullptr && object->IsKindOf("VD_Number")) {
		value = static_cast<VD_Number*>(object)->AsInt();
	} else if (object != nullptr && object->IsKindOf("VD_String")) {
		value = static_cast<VD_String*>(object)->ToInt();
	} else if (object != nullptr && object->IsKindOf("VD_Message")) {
		auto* message = static_cast<VD_Message*>(object);
		if (message->HasKey(kMinimumKey) && message->HasKey(kMaximumKey))
			SetRange(message->GetInt(kMinimumKey), message->GetInt(kMaximumKey), redraw);
		value = message->GetInt(kWidgetValueKey);
	}
	SetValue(value, redraw, notify);
}

// #pragma mark - Mouse

int32_t VD_Slider::ValueFromPoint(VD_Point point) const
{
	const int32_t c = fThumbSize / 2;
	const int32_t along = fVertical ? point.y : point.x;
	const int32_t span = _AxisLength() - 2 * c;
	if (span <= 0)
		return fMinimum;
	const float value
	    = float(fMaximum - fMinimum) * float(along - c) / float(span) + float(fMinimum);
	return _Clamp(RoundHalfAway(value));
}

int32_t VD_Slider::ThumbPosition() const
{
	const int32_t c = fThumbSize / 2;
	return RoundHalfAway(float(c) + float(_AxisLength() - 2 * c) * _Fraction(fValue));
}

void VD_Slider::_TrackPoint(VD_Point point)
{
	SetValue(ValueFromPoint(point), true, true);
	SetChanged(true);
	if (fConstantMessages)
		SendMessage(fMessage);
}

void VD_Slider::MouseDown(VD_Point point, int32_t, int32_t, VD_Message*)
{
	_HideToolTip();
	if (IsEnabled())
		_TrackPoint(point);
}

void VD_Slider::MouseMoved(VD_Point point, int32_t, VD_Message*)
{
	TrackToolTip(point);
	if (IsEnabled() && Held(*this))
		_TrackPoint(point);
}

void VD_Slider::MouseUp(VD_Point, int32_t, int32_t, VD_Message*)
{
	if (!IsEnabled())
		return;
	SetValue(fValue, true, true);
	SetChanged(true);
	SendMessage(fMessage);
}

// #pragma mark - Face

void VD_Slider::DrawContent(VD_Graphics* graphics)
{
	const int32_t w = Width() - 1;
	const int32_t h = Height() - 1;
	const int32_t c = fThumbSize / 2;
	const VD_Rect track = fVertical ? VD_Rect(w / 2 - 1, c, w / 2 + 2, h - c)
	                                : VD_Rect(c, h / 2 - 1, w - c, h / 2 + 2);
	const int32_t trackStart = fVertical ? track.top : track.left;
	const int32_t trackEnd = fVertical ? track.bottom : track.right;

	if (fShowTicks) {
		const int32_t range = fMaximum - fMinimum;
		int32_t step = 1;
		if (fNumTicks != 0 && range > 0 && fNumTicks < range)
			step = RoundHalfAway(float(range) / float(fNumTicks));
		// A negative count must not keep the loop from advancing.
		step = std::max(step, 1);
		for (int64_t v = fMinimum; v <= fMaximum; v += step) {
			const float at = _Fraction(int32_t(v)) * float((trackEnd - 1) - trackStart);
			const float pos = float(RoundHalfAway(at + float(trackStart)));
			if (fVertical) {
				if (IsEnabled()) {
					graphics->SetColor(VD_ThemeColors::WidgetOutline);
					graphics->DrawLine(float(track.left), pos, float(w), pos);
				}
				graphics->SetColor(VD_ThemeColors::WidgetShadow);
				graphics->DrawLine(float(track.left), pos + 1, float(w), pos + 1);
			} else {
				if (IsEnabled()) {
					graphics->SetColor(VD_ThemeColors::WidgetOutline);
					graphics->DrawLine(pos, float(track.top), pos, float(h));
				}
				graphics->SetColor(VD_ThemeColors::WidgetShadow);
				graphics->DrawLine(pos + 1, float(track.top), pos + 1, float(h));
			}
		}
	}

	graphics->SetSmoothing(true);
	if (fFat) {
		VD_Rect wide = track;
		if (fVertical)
			wide.right += 2;
		else
			wide.bottom += 2;
		const rgb_color window = VD_ThemeColors::WindowBackground;
		const rgb_color dark = {uint8_t(window.r * 3 / 4), uint8_t(window.g * 3 / 4),
		    uint8_t(window.b * 3 / 4), window.a};
		graphics->FillGradientRect(wide, 2.0f, !fVertical, VD_ThemeColors::WidgetHighlight, dark);
		const rgb_color a = VD_ThemeColors::TextBackground;
		const rgb_color b = VD_ThemeColors::WidgetFill;
		graphics->SetColor(rgb_color {
		    uint8_t((a.r + b.r) / 2), uint8_t((a.g + b.g) / 2), uint8_t((a.b + b.b) / 2), a.a});
		if (fVertical) {
			const float x = float(track.left - 1 + wide.Width() / 2);
			graphics->DrawLine(x, float(track.top + 3), x, float(track.bottom - 3));
		} else {
			const float y = float(track.top - 1 + wide.Height() / 2);
			graphics->DrawLine(float(track.left + 3), y, float(track.right - 3), y);
		}
	} else {
		const float radius = float(GetWidgetSpacing());
		graphics->SetColor(VD_ThemeColors::WidgetFill);
		graphics->FrameRoundRect(track, radius);
		graphics->SetColor(VD_ThemeColors::WidgetOutline);
		graphics->FrameRoundRect(track, radius);
	}

	const int32_t pos = ThumbPosition();
	const VD_Rect thumb = fVertical ? VD_Rect(w / 2 - c, pos - c, w / 2 + c, pos + c)
	                                : VD_Rect(pos - c, h / 2 - c, pos + c, h / 2 + c);
	graphics->SetBezierTolerance(1.0f);
	graphics->SetColor(VD_ThemeColors::WidgetFill);
	graphics->FillOval(thumb);
	if (IsEnabled()) {
		graphics->SetColor(VD_ThemeColors::WidgetOutline);
		graphics->FrameOval(thumb);
	}
	graphics->SetSmoothing(false);
}
