#include "vd_widgets/controls/vd_stepper.h"

#include <algorithm>

#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_shellservices.h"
#include "vd_platform/thread/vdp_beep.h"
#include "vd_widgets/controls/vd_controlhelpers_p.h"
#include "vd_widgets/widgets/vd_tooltip.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

using namespace VD_ControlHelpers;

namespace {

constexpr int32_t kArrowInset = 5;
constexpr int32_t kBeepDefault = 0;

} // namespace

VD_Stepper::VD_Stepper(bool vertical, int32_t message, int32_t followFlags)
    : VD_BaseWidget(true, followFlags)
    , fVertical(vertical)
    , fToolTip(std::make_unique<VD_ToolTip>())
    , fMessage(message)
    , fGradient1(VD_ThemeColors::ButtonGradient1)
    , fGradient2(VD_ThemeColors::ButtonGradient2)
    , fOutline1(VD_ThemeColors::WidgetShadow)
    , fOutline2(VD_ThemeColors::WidgetOutline)
{
	const int32_t across = StandardWidgetHeight();
	if (vertical)
		SetSize(across, 2 * across);
	else
		SetSize(2 * across, across);
}

VD_Stepper::~VD_Stepper()
{
	if (fToolTip != nullptr)
		fToolTip->Hide(false);
}

void VD_Stepper::SetValue(int32_t value)
{
	fValue = std::clamp(value, fMinimum, std::max(fMinimum, fMaximum));
	Redraw(true);
}

void VD_Stepper::SetRange(int32_t minimum, int32_t maximum)
{
	fMinimum = minimum;
	fMaximum = maximum;
	SetValue(fValue);
}

void VD_Stepper::SetSteps(int32_t step, int32_t altStep)
{
	fStep = std::max(step, 1);
	fAltStep = std::max(altStep, 1);
}

bool VD_Stepper::_Inside(VD_Point point) const
{
	return Inside(*this, point);
}

bool VD_Stepper::_InFirstHalf(VD_Point point) const
{
	return fVertical ? point.y < Height() / 2 : point.x < Width() / 2;
}

void VD_Stepper::_PressFrom(VD_Point point)
{
	fFirstPressed = false;
	fSecondPressed = false;
	if (!_Inside(point))
		return;
	if (_InFirstHalf(point))
		fFirstPressed = true;
	else
		fSecondPressed = true;
}

void VD_Stepper::MouseDown(VD_Point point, int32_t, int32_t, VD_Message*)
{
	if (!IsEnabled())
		return;
	_PressFrom(point);
	Redraw(true);
}

void VD_Stepper::MouseMoved(VD_Point point, int32_t, VD_Message*)
{
	const bool held = Held(*this);
	if (!held && !fToolTipText.IsEmpty() && fToolTip != nullptr) {
		if (VD_Wnd* window = GetWnd())
			fToolTip->Show(window, ViewToWindow(point), fToolTipText.Buffer(), 0);
	}
	if (!IsEnabled())
		return;
	_PressFrom(point);
	if (held)
		Redraw(true);
}

void VD_Stepper::MouseUp(VD_Point point, int32_t, int32_t modifiers, VD_Message*)
{
	if (!IsEnabled())
		return;
	const bool alt = (modifiers & kAltModifier) != 0;
	const int32_t step = alt ? fAltStep : fStep;
	const bool align = fAlignOnAlt && alt;
	if (_Inside(point)) {
		if (_Increases(_InFirstHalf(point))) {
			if (fValue >= fMaximum) {
				if (fBeepAtLimits)
					vdp::Beep(kBeepDefault);
			} else if (fValue < fMaximum - step) {
				fValue += step - (align && fValue != 0 ? fValue % step : 0);
			} else {
				fValue = fMaximum;
			}
		} else {
			if (fValue <= fMinimum) {
				if (fBeepAtLimits)
					vdp::Beep(kBeepDefault);
			} else if (fValue - step <= fMinimum) {
				fValue = fMinimum;
			} else if (align && fValue != 0) {
				const int32_t rest = fValue % step;
				fValue -= rest != 0 ? rest : step;
			} else {
				fValue -= step;
			}
		}
	}
	fFirstPressed = false;
	fSecondPressed = false;
	fValue = std::clamp(fValue, fMinimum, std::max(fMinimum, fMaximum));
	Redraw(true);
	SetChanged(true);
	SendMessage(fMessage);
}

void VD_Stepper::DrawContent(VD_Graphics* graphics)
{
	const VD_Rect bounds = LocalBounds();
	const float radius = float(GetWidgetRadius());
	graphics->SetSmoothing(true);
	graphics->FillGradientRect(bounds, radius, true, fGradient1, fGradient2);
	graphics->SetColor(fOutline1);
	graphics->FrameRoundRect(bounds, radius);
	graphics->SetColor(fOutline2);
	graphics->FrameRoundRect(bounds, radius);
	graphics->SetColor(VD_ThemeColors::WidgetOutline);
	if (fVertical) {
		graphics->DrawHorizontalLine(float(bounds.left), float(bounds.right), float(Height() / 2));
	} else {
		graphics->DrawVerticalLine(float(bounds.top), float(bounds.bottom), float(Width() / 2));
	}

	VD_Rect inner = bounds;
	inner.Inset(kArrowInset, kArrowInset);
	const float left = float(inner.left);
	const float top = float(inner.top);
	const float right = float(inner.right);
	const float bottom = float(inner.bottom);
	// For each arrow: apex and the two base corners.
	auto triangle = [&](bool first, float points[6]) {
		if (fVertical) {
			const float cx = (left + right) / 2.0f;
			const float depth = (right - left) + 1.0f;
			const float apex = first ? top : bottom;
			const float base = first ? top + depth : bottom - depth;
			const float values[6] = {cx, apex, left, base, right, base};
			std::copy(values, values + 6, points);
		} else {
			const float cy = (top + bottom) / 2.0f;
			const float depth = (bottom - top) + 1.0f;
			const float apex = first ? left : right;
			const float base = first ? left + depth : right - depth;
			const float values[6] = {apex, cy, base, top, base, bottom};
			std::copy(values, values + 6, points);
		}
	};
	for (bool first : {true, false}) {
		float p[6];
		triangle(first, p);
		const bool pressed = (first ? fFirstPressed : fSecondPressed) && IsEnabled();
		rgb_color fill = VD_ThemeColors::WidgetOutline;
		if (!IsEnabled())
			fill = VD_ThemeColors::DisabledText;
		else if (pressed)
			fill = VD_ThemeColors::WidgetHighlight;
		graphics->SetColor(fill);
		graphics->BeginShape();
		graphics->AddLine(p[0], p[1], p[2], p[3]);
		graphics->AddLine(p[2], p[3], p[4], p[5]);
		graphics->AddLine(p[4], p[5], p[0], p[1]);
		(void)graphics->EndShape();
		if (pressed) {
			graphics->SetColor(VD_ThemeColors::WidgetOutline);
			graphics->DrawLine(p[0], p[1], p[2], p[3]);
			graphics->DrawLine(p[2], p[3], p[4], p[5]);
			graphics->DrawLine(p[4], p[5], p[0], p[1]);
		}
	}
	graphics->SetSmoothing(false);
}
