#include "vd_widgets/scrolling/vd_scrollbar.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_number.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

int32_t GetScrollBarThickness()
{
	return ScrollBarThicknessFor(StandardWidgetHeight());
}

int32_t ScrollBarThicknessFor(int32_t standardHeight)
{
	return RoundHalfAway(float(standardHeight) * 0.889f);
}

VD_ScrollBar::VD_ScrollBar(int32_t length, bool vertical, int32_t message, int32_t followFlags)
    : VD_BaseWidget(true, followFlags)
    , fVertical(vertical)
    , fMessage(message)
{
	const int32_t thickness = GetScrollBarThickness();
	if (vertical)
		SetSize(thickness, length);
	else
		SetSize(length, thickness);
}

VD_ScrollBar::VD_ScrollBar(const VD_ScrollBar& source)
    : VD_BaseWidget(source)
    , fVertical(source.fVertical)
    , fSquareEnds(source.fSquareEnds)
    , fMessage(source.fMessage)
    , fMinimum(source.fMinimum)
    , fMaximum(source.fMaximum)
    , fValue(source.fValue)
    , fLineStep(source.fLineStep)
    , fPageStep(source.fPageStep)
    , fPreviousValue(source.fValue)
{
}

VD_ScrollBar::~VD_ScrollBar()
{
	_StopRepeat();
}

const char* VD_ScrollBar::ClassName() const
{
	return "VD_ScrollBar";
}

bool VD_ScrollBar::IsKindOf(const char* name) const
{
	if (name != nullptr && strcmp(name, "VD_ScrollBar") == 0)
		return true;
	return VD_BaseWidget::IsKindOf(name);
}

std::unique_ptr<VD_View> VD_ScrollBar::Clone() const
{
	return std::make_unique<VD_ScrollBar>(*this);
}

bool VD_ScrollBar::HasValueForKey(const char* key) const
{
	return key != nullptr && strcmp(key, kWidgetValueKey) == 0;
}

VD_Message* VD_ScrollBar::ValueForKey(const char* key) const
{
	if (!HasValueForKey(key))
		return nullptr;
	auto* message = new VD_Message();
	message->Set(kWidgetValueKey, fValue);
	return message;
}

VD_Message* VD_ScrollBar::PriorValueForKey(const char* key) const
{
	if (!HasValueForKey(key))
		return nullptr;
	auto* message = new VD_Message();
	message->Set(kWidgetValueKey, fPreviousValue);
	return message;
}

// #pragma mark - Value

int32_t VD_ScrollBar::_Clamp(int32_t value) const
{
	if (value < fMinimum)
		return fMinimum;
	return std::min(value, fMaximum);
}

void VD_ScrollBar::_ChangeValue(int32_t value, bool redraw, bool notify, int32_t message)
{
	fPreviousValue = fValue;
	const bool notified = _BeginValueChange(notify);
	fValue = _Clamp(value);
	if (redraw)
		Redraw(true);
	if (message != 0)
		SendMessage(message);
	_EndValueChange(notified);
}

void VD_ScrollBar::SetValue(int32_t value, bool redraw, bool notify)
{
	_ChangeValue(value, redraw, notify, 0);
}

void VD_ScrollBar::SetValueWithMessage(int32_t value)
{
	_ChangeValue(value, true, true, fMessage);
}

void VD_ScrollBar::SetRange(int32_t minimum, int32_t maximum, bool redraw)
{
	fMinimum = minimum;
	fMaximum = maximum;
	fValue = _Clamp(fValue);
	if (redraw)
		Redraw(true);
}

void VD_ScrollBar::GetRange(int32_t& minimum, int32_t& maximum) const
{
	minimum = fMinimum;
	maximum = fMaximum;
}

void VD_ScrollBar::SetSteps(int32_t lineStep, int32_t pageStep)
{
	fLineStep = lineStep;
	fPageStep = pageStep;
}

void VD_ScrollBar::Step(bool forward, bool page, bool withMessage)
{
	const int32_t amount = page ? fPageStep : fLineStep;
	const int32_t target = forward ? fValue + amount : fValue - amount;
	if (withMessage)
		SetValueWithMessage(target);
	else
		SetValue(target, true, true);
}

void VD_ScrollBar::SetSquareEnds()
{
	fSquareEnds = true;
	Redraw(true);
}

void VD_ScrollBar::SetValueFromObject(VD_Object* object, bool redraw, bool notify)
{
	int32_t value = 0;
	if (object != nullptr && object->IsKindOf("VD_Number"))
		value = static_cast<VD_Number*>(object)->AsInt();
	else if (object != nullptr && object->IsKindOf("VD_String"))
		value = static_cast<VD_String*>(object)->ToInt();
	else if (object != nullptr && object->IsKindOf("VD_Message"))
		value = static_cast<VD_Message*>(object)->GetInt(kWidgetValueKey);
	SetValue(value, redraw, notify);
}

// #pragma mark - Geometry

VD_Rect VD_ScrollBar::_Span(int32_t start, int32_t end) const
{
	const int32_t across = _Thickness() - 1;
	return fVertical ? VD_Rect(0, start, across, end) : VD_Rect(start, 0, end, across);
}

VD_Rect VD_ScrollBar::FirstArrowRect() const
{
	return _Span(0, _Thickness() - 1);
}

VD_Rect VD_ScrollBar::SecondArrowRect() const
{
	return _Span(_Length() - _Thickness(), _Length() - 1);
}

VD_Rect VD_ScrollBar::TrackRect() const
{
	const int32_t t = _Thickness();
	return _Span(2 * t, _Length() - 1 - 2 * t);
}

VD_Rect VD_ScrollBar::ThumbRect() const
{
	const int32_t t = _Thickness();
	const int32_t start = 2 * t;
	const int32_t end = _Length() - 1 - 2 * t;
	// An empty range keeps the thumb at the start.
	float f = 0.0f;
	if (fMaximum != fMinimum)
		f = float(double(fValue - fMinimum) / double(fMaximum - fMinimum));
	f = std::clamp(f, 0.0f, 1.0f);
	const int32_t centre = RoundHalfAway(float(start) + f * float(end + 1 - start));
	return _Span(centre - t, centre + t - 1);
}

int32_t VD_ScrollBar::HitTest(VD_Point point) const
{
	if (point.x < 0 || point.y < 0 || point.x > Width() - 1 || point.y > Height() - 1)
		return kPartNone;
	if (FirstArrowRect().Contains(point))
		return kPartFirstArrow;
	if (SecondArrowRect().Contains(point))
		return kPartSecondArrow;
	const VD_Rect thumb = ThumbRect();
	if (thumb.Contains(point))
		return kPartThumb;
	const int32_t along = _Along(point);
	const int32_t thumbStart = fVertical ? thumb.top : thumb.left;
	return along < thumbStart ? kPartTrackBefore : kPartTrackAfter;
}

int32_t VD_ScrollBar::ValueFromPoint(VD_Point point) const
{
	const int32_t t = _Thickness();
	const int32_t span = _Length() - 1 - 4 * t;
	// Too short for arrows and thumb: no position maps to a value.
	if (span <= 0)
		return fMinimum;
	const float value
	    = float(fMinimum) + float(_Along(point) - 2 * t) / float(span) * float(fMaximum - fMinimum);
	return _Clamp(RoundHalfAway(value));
}

// #pragma mark - Mouse

void VD_ScrollBar::_StopRepeat()
{
	if (fRepeatTimer == 0)
		return;
	if (VD_Wnd* window = GetWnd())
		window->StopTimer(fRepeatTimer);
	fRepeatTimer = 0;
}

void VD_ScrollBar::DetachedFromWindow()
{
	// The timer belongs to the window being left; it must not reach the bar afterwards.
	_StopRepeat();
	VD_BaseWidget::DetachedFromWindow();
}

void VD_ScrollBar::EnabledChanged(bool enabled)
{
	if (!enabled) {
		_StopRepeat();
		fPressedPart = kPartNone;
	}
	VD_BaseWidget::EnabledChanged(enabled);
}

void VD_ScrollBar::MouseDown(VD_Point point, int32_t, int32_t, VD_Message*)
{
	_HideToolTip();
	if (!IsEnabled())
		return;
	const int32_t part = HitTest(point);
	fPressedPart = part;
	fHotPart = part;
	fLastMousePoint = point;
	SendMessage(kRepeatMessage);
	if (part == kPartFirstArrow || part == kPartSecondArrow || part == kPartTrackBefore
	    || part == kPartTrackAfter) {
		_StopRepeat();
		if (VD_Wnd* window = GetWnd())
			fRepeatTimer = window->StartTimer(kRepeatSeconds, this, kRepeatMessage, nullptr);
	}
}

void VD_ScrollBar::MouseMoved(VD_Point point, int32_t, VD_Message*)
{
	TrackToolTip(point);
	if (!IsEnabled())
		return;
	const int32_t part = HitTest(point);
	fLastMousePoint = point;
	if (fPressedPart == kPartThumb) {
		fHotPart = part;
		_ChangeValue(ValueFromPoint(point), true, true, fMessage);
		return;
	}
	if (part != fHotPart) {
		fHotPart = part;
		Redraw(true);
	}
}

void VD_ScrollBar::MouseUp(VD_Point point, int32_t, int32_t, VD_Message*)
{
	if (!IsEnabled())
		return;
	fPressedPart = kPartNone;
	fLastMousePoint = point;
	Redraw(true);
	_StopRepeat();
}

void VD_ScrollBar::HandleMessage(VD_Message* message)
{
	if (message == nullptr || message->fWhat != kRepeatMessage) {
		VD_BaseWidget::HandleMessage(message);
		return;
	}
	if (fPressedPart != kPartThumb)
		fHotPart = HitTest(fLastMousePoint);
	if (fPressedPart != fHotPart) {
		Redraw(true);
		return;
	}
	int32_t target = fValue;
	switch (fPressedPart) {
	case kPartFirstArrow:
		target -= fLineStep;
		break;
	case kPartSecondArrow:
		target += fLineStep;
		break;
	case kPartTrackBefore:
		target -= fPageStep;
		break;
	case kPartTrackAfter:
		target += fPageStep;
		break;
	default:
		return;
	}
	SetValue(target, true, true);
	SendMessage(fMessage);
}

// #pragma mark - Face

void VD_ScrollBar::_DrawArrow(VD_Graphics* graphics, const VD_Rect& square, bool first)
{
	const int32_t t = _Thickness();
	const int32_t d = t / 2;
	const int32_t part = first ? kPartFirstArrow : kPartSecondArrow;
	const bool held = fPressedPart == part && fHotPart == part;
	const rgb_color g1 = VD_ThemeColors::ButtonGradient1;
	const rgb_color g2 = VD_ThemeColors::ButtonGradient2;
	const float radius = fSquareEnds ? 0.0f : float(GetWidgetSpacing());

	// Only the outer end is rounded: the rounded piece stops D short of the track side, the
	// square piece D - 2 short of the bar's end.
	VD_Rect rounded = square;
	VD_Rect straight = square;
	if (fVertical) {
		if (first) {
			rounded.bottom -= d;
			straight.top += d - 2;
		} else {
			rounded.top += d;
			straight.bottom -= d - 2;
		}
	} else {
		if (first) {
			rounded.right -= d;
			straight.left += d - 2;
		} else {
			rounded.left += d;
			straight.right -= d - 2;
		}
	}
	graphics->SetClipRect(rounded);
	graphics->FillGradientRect(square, radius, true, held ? g2 : g1, held ? g1 : g2);
	graphics->SetColor(VD_ThemeColors::WidgetOutline);
	graphics->FrameRoundRect(square, radius);
	graphics->SetClipRect(straight);
	graphics->FillGradientRect(square, 0.0f, true, held ? g2 : g1, held ? g1 : g2);
	graphics->SetColor(VD_ThemeColors::WidgetOutline);
	graphics->FrameRect(square);
	graphics->ResetClip();

	float cx = float(square.left) + float(t) / 2.0f - 0.5f;
	float cy = float(square.top) + float(t) / 2.0f - 0.5f;
	if (held) {
		cx += 1.0f;
		cy += 1.0f;
	}
	const float a = float(t) / 7.0f;
	float x[3];
	float y[3];
	if (fVertical && first) { // up
		x[0] = cx - a, y[0] = cy + a, x[1] = cx, y[1] = cy - a, x[2] = cx + a, y[2] = cy + a;
	} else if (fVertical) { // down
		x[0] = cx - a, y[0] = cy - a, x[1] = cx, y[1] = cy + a, x[2] = cx + a, y[2] = cy - a;
	} else if (first) { // left
		x[0] = cx + a, y[0] = cy - a, x[1] = cx - a, y[1] = cy, x[2] = cx + a, y[2] = cy + a;
	} else { // right
		x[0] = cx - a, y[0] = cy - a, x[1] = cx + a, y[1] = cy, x[2] = cx - a, y[2] = cy + a;
	}
	graphics->SetColor(IsEnabled() ? VD_ThemeColors::WidgetMark : VD_ThemeColors::DisabledText);
	graphics->BeginShape();
	graphics->AddLine(x[0], y[0], x[1], y[1]);
	graphics->AddLine(x[1], y[1], x[2], y[2]);
	graphics->AddLine(x[2], y[2], x[0], y[0]);
	(void)graphics->EndShape();
}

void VD_ScrollBar::DrawContent(VD_Graphics* graphics)
{
	const int32_t t = _Thickness();
	const int32_t length = _Length();
	const int32_t d = t / 2;
	const float r = float(GetWidgetSpacing());
	const bool across = !fVertical; // horizontal bars run their gradients top to bottom

	const VD_Rect track = _Span(d, length - 1 - d);
	graphics->FillGradientRect(
	    track, r, across, VD_ThemeColors::ButtonGradient2, VD_ThemeColors::ButtonGradient1);
	const VD_Rect thumb = ThumbRect();
	if (fPressedPart == fHotPart
	    && (fPressedPart == kPartTrackBefore || fPressedPart == kPartTrackAfter)) {
		const int32_t thumbStart = fVertical ? thumb.top : thumb.left;
		const int32_t thumbEnd = fVertical ? thumb.bottom : thumb.right;
		graphics->SetColor(VD_ThemeColors::ThumbGradient1);
		if (fPressedPart == kPartTrackBefore)
			graphics->FillRect(_Span(d, thumbStart));
		else
			graphics->FillRect(_Span(thumbEnd, length - 1 - d));
	}

	graphics->SetSmoothing(true);
	_DrawArrow(graphics, FirstArrowRect(), true);
	_DrawArrow(graphics, SecondArrowRect(), false);

	if (IsEnabled()) {
		graphics->FillGradientRect(
		    thumb, 0.0f, across, VD_ThemeColors::ThumbGradient1, VD_ThemeColors::ThumbGradient2);
		graphics->SetColor(VD_ThemeColors::WidgetOutline);
		graphics->FrameRect(thumb);
	}

	graphics->SetSmoothing(false);
	graphics->SetColor(VD_ThemeColors::WidgetOutline);
	const float from = float(t);
	const float to = float(length - 1 - t);
	if (fVertical) {
		graphics->DrawVerticalLine(from, to, 0.0f);
		graphics->DrawVerticalLine(from, to, float(t - 1));
	} else {
		graphics->DrawHorizontalLine(from, to, 0.0f);
		graphics->DrawHorizontalLine(from, to, float(t - 1));
	}
}
