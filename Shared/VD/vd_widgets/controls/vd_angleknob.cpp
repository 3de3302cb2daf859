#include "vd_widgets/controls/vd_angleknob.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_number.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr int32_t kAngleknobShift = 1;
constexpr int32_t kAngleknobControl = 2;
constexpr float kDegrees = VD_AngleKnob::kPi / 180.0f;
constexpr float kFineStep = 0.043633234f;
constexpr float kCoarseStep = 0.17453294f;
constexpr float kStep = 0.08726647f;
constexpr int32_t kMissingFontAscent = 12;

float ReadFloat(const char* text)
{
	if (text == nullptr)
		return 0.0f;
	char* end = nullptr;
	const double value = strtod(text, &end);
	if (end == text || !std::isfinite(value))
		return 0.0f;
	return float(value);
}

} // namespace

int32_t GetKnobSize()
{
	VD_Font* font = WidgetFont();
	const int32_t ascent = font != nullptr ? font->Ascent() : kMissingFontAscent;
	return RoundHalfAway(float(ascent) / 11.0f * 30.0f);
}

VD_AngleKnob::VD_AngleKnob()
    : VD_BaseWidget(true, FOLLOW_LEFT | FOLLOW_TOP)
{
	const int32_t size = GetKnobSize();
	SetSize(size, size);
}

VD_AngleKnob::VD_AngleKnob(const VD_AngleKnob& source)
    : VD_AngleKnob()
{
	CopyFrom(source);
}

VD_AngleKnob::~VD_AngleKnob() = default;

const char* VD_AngleKnob::ClassName() const
{
	return "VD_AngleKnob";
}

bool VD_AngleKnob::IsKindOf(const char* name) const
{
	if (name != nullptr && strcmp(name, "VD_AngleKnob") == 0)
		return true;
	return VD_BaseWidget::IsKindOf(name);
}

std::unique_ptr<VD_View> VD_AngleKnob::Clone() const
{
	return std::make_unique<VD_AngleKnob>(*this);
}

void VD_AngleKnob::CopyFrom(const VD_AngleKnob& source)
{
	if (&source == this)
		return;
	VD_BaseWidget::CopyFrom(source);
	fUnbounded = source.fUnbounded;
	fMessage = source.fMessage;
	SetAngle(source.fAngle, true, true);
}

float VD_AngleKnob::Wrap(float angle)
{
	if (!std::isfinite(angle))
		return 0.0f;
	// fmod rather than repeated steps, so a huge value cannot keep the loop going.
	angle = std::fmod(angle, kTwoPi);
	if (angle < 0.0f)
		angle += kTwoPi;
	if (angle >= kTwoPi)
		angle -= kTwoPi;
	return angle;
}

float VD_AngleKnob::Angle() const
{
	if (fUnbounded)
		return fAngle;
	const float wrapped = Wrap(fAngle);
	return std::fmin(std::fmax(wrapped, 0.0f), kTwoPi);
}

void VD_AngleKnob::SetAngle(float angle, bool redraw, bool notify)
{
	fPreviousAngle = fAngle;
	const bool notified = _BeginValueChange(notify);
	fAngle = fUnbounded ? angle : Wrap(angle);
	if (redraw)
		Redraw(true);
	_EndValueChange(notified);
}

bool VD_AngleKnob::HasValueForKey(const char* key) const
{
	return key != nullptr && strcmp(key, kWidgetValueKey) == 0;
}

VD_Message* VD_AngleKnob::ValueForKey(const char* key) const
{
	if (!HasValueForKey(key))
		return nullptr;
	auto* message = new VD_Message();
	message->Set(kWidgetValueKey, Angle());
	return message;
}

VD_Message* VD_AngleKnob::PriorValueForKey(const char* key) const
{
	if (!HasValueForKey(key))
		return nullptr;
	auto* message = new VD_Message();
	message->Set(kWidgetValueKey, fPreviousAngle);
	return message;
}

float VD_AngleKnob::AngleFromObject(VD_Object* object)
{
	if (object == nullptr)
		return 0.0f;
	if (object->IsKindOf("VD_Number")) {
		const float value = static_cast<VD_Number*>(object)->AsFloat();
		return std::isfinite(value) ? value : 0.0f;
	}
	if (object->IsKindOf("VD_String"))
		return ReadFloat(static_cast<VD_String*>(object)->Buffer());
	if (object->IsKindOf("VD_Message")) {
		const char* text = nullptr;
		if (!static_cast<VD_Message*>(object)->FindString(kWidgetValueKey, text))
			return 0.0f;
		return ReadFloat(text);
	}
	return 0.0f;
}

void VD_AngleKnob::SetValueFromObject(VD_Object* object, bool redraw, bool notify)
{
	SetAngle(AngleFromObject(object), redraw, notify);
}

void VD_AngleKnob::SetAngleFromPoint(VD_Point point, int32_t modifiers)
{
	const float W = float(Width() - 1);
	const float H = float(Height() - 1);
	float cx = W / 2.0f;
	float cy = H / 2.0f;
	if (W > H)
		cx = (H + 1.0f) / 2.0f;
	else if (H > W)
		cy = (W + 1.0f) / 2.0f;
	float angle = std::atan2(cy - float(point.y), float(point.x) - cx);
	if (modifiers & kAngleknobShift)
		angle = float(RoundHalfAway(angle / kDegrees / 45.0f)) * 45.0f * kDegrees;
	if (fUnbounded && std::isfinite(fAngle)) {
		// Whole turns towards the current angle, so a drag past 3 o'clock keeps turning.
		if (angle < fAngle - kPi)
			angle += std::ceil((fAngle - kPi - angle) / kTwoPi) * kTwoPi;
		else if (angle > fAngle + kPi)
			angle -= std::ceil((angle - fAngle - kPi) / kTwoPi) * kTwoPi;
	}
	SetAngle(angle, true, true);
}

void VD_AngleKnob::_Track(VD_Point point, int32_t modifiers)
{
	SetAngleFromPoint(point, modifiers);
	Redraw(true);
	SetChanged(true);
	SendMessage(fMessage);
}

void VD_AngleKnob::MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	VD_BaseWidget::MouseDown(point, button, modifiers, event);
	if (IsEnabled())
		_Track(point, modifiers);
}

void VD_AngleKnob::MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event)
{
	VD_BaseWidget::MouseMoved(point, modifiers, event);
	if (IsEnabled() && IsMouseDragging(0))
		_Track(point, modifiers);
}

void VD_AngleKnob::MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	VD_BaseWidget::MouseUp(point, button, modifiers, event);
	if (IsEnabled())
		_Track(point, modifiers);
}

void VD_AngleKnob::MouseWheel(float distance, VD_Point point, int32_t modifiers, VD_Message* event)
{
	VD_BaseWidget::MouseWheel(distance, point, modifiers, event);
	if (!IsEnabled())
		return;
	float step = kStep;
	if ((modifiers & kAngleknobControl) != 0)
		step = (modifiers & kAngleknobShift) != 0 ? kCoarseStep : kFineStep;
	float angle = fAngle + distance * step;
	if (!fUnbounded)
		angle = Wrap(angle);
	SetAngle(angle, true, true);
	SetChanged(true);
	SendMessage(fMessage);
}

void VD_AngleKnob::DrawContent(VD_Graphics* graphics)
{
	const bool enabled = IsEnabled();
	const int32_t W = Width() - 1;
	const int32_t H = Height() - 1;
	const int32_t m = (H + 1) / 2 - 1;
	graphics->SetSmoothing(false);
	if (enabled) {
		graphics->SetColor(VD_ThemeColors::WidgetOutline);
		graphics->DrawLine(0.0f, float(m), float(W), float(m));
		graphics->DrawLine(float(m), 0.0f, float(m), float(H));
	}
	graphics->SetColor(VD_ThemeColors::WidgetShadow);
	graphics->DrawLine(0.0f, float(m + 1), float(W), float(m + 1));
	graphics->DrawLine(float(m + 1), 0.0f, float(m + 1), float(H));

	graphics->SetSmoothing(true);
	const int32_t e = (W + 1) / 8;
	graphics->SetColor(VD_ThemeColors::WidgetShadow);
	graphics->DrawLine(float(e), float(e + 1), float(W - e), float(H - e + 1));
	graphics->DrawLine(float(W - e), float(e + 1), float(e), float(H - e + 1));
	if (enabled) {
		graphics->SetColor(VD_ThemeColors::WidgetOutline);
		graphics->DrawLine(float(e), float(e), float(W - e), float(H - e));
		graphics->DrawLine(float(W - e), float(e), float(e), float(H - e));
	}
	const VD_Rect disc(e, e, W - e, H - e);
	graphics->SetColor(VD_ThemeColors::WidgetFill);
	graphics->FillOval(disc);
	graphics->SetColor(VD_ThemeColors::WidgetShadow);
	graphics->FrameOval(VD_Rect(e, e, W - e - 2, H - e - 2));
	graphics->SetColor(VD_ThemeColors::WidgetHighlight);
	graphics->FrameOval(VD_Rect(e + 2, e + 2, W - e, H - e));
	if (enabled) {
		graphics->SetColor(VD_ThemeColors::WidgetOutline);
		graphics->FrameOval(disc);
	}

	graphics->SetPenWidth(2);
	const float cx = float(W + 1) / 2.0f;
	const float cy = float(H + 1) / 2.0f;
	const float r = float((W + 1) / 2 - e - 1);
	graphics->SetColor(enabled ? VD_ThemeColors::HighlightColor : VD_ThemeColors::WidgetShadow);
	graphics->DrawLine(cx, cy, cx + std::cos(fAngle) * r, cy - std::sin(fAngle) * r);
	graphics->SetPenWidth(1);
}
