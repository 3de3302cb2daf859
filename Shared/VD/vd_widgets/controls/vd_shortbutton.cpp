#include "vd_widgets/controls/vd_shortbutton.h"

#include <cstring>

#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_widgets/controls/vd_controlhelpers_p.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

using namespace VD_ControlHelpers;

VD_ShortButton::VD_ShortButton(const char* label, int32_t message, int32_t followFlags)
    : VD_BaseWidget(true, followFlags)
    , fLabel(label != nullptr ? label : "")
    , fMessage(message)
{
	SetFont(ButtonFont());
	const int32_t height = StandardWidgetHeight();
	SetSize(height + _TextWidth(fLabel.Buffer()), height);
}

VD_ShortButton::VD_ShortButton(const VD_ShortButton& source)
    : VD_BaseWidget(source)
    , fLabel(source.fLabel)
    , fMessage(source.fMessage)
{
}

VD_ShortButton::~VD_ShortButton() = default;

const char* VD_ShortButton::ClassName() const
{
	return "VD_ShortButton";
}

bool VD_ShortButton::IsKindOf(const char* name) const
{
	if (name != nullptr && strcmp(name, "VD_ShortButton") == 0)
		return true;
	return VD_BaseWidget::IsKindOf(name);
}

std::unique_ptr<VD_View> VD_ShortButton::Clone() const
{
	return std::make_unique<VD_ShortButton>(*this);
}

void VD_ShortButton::MouseDown(VD_Point, int32_t, int32_t, VD_Message*)
{
	_HideToolTip();
	PressDown(*this, fPressed);
}

void VD_ShortButton::MouseMoved(VD_Point point, int32_t, VD_Message*)
{
	PressMoved(*this, point, fPressed);
}

void VD_ShortButton::MouseUp(VD_Point point, int32_t, int32_t, VD_Message*)
{
	if (!IsEnabled())
		return;
	fPressed = false;
	Redraw(true);
	if (Inside(*this, point))
		SendMessage(fMessage);
}

void VD_ShortButton::DrawContent(VD_Graphics* graphics)
{
	const float radius = float(GetWidgetSpacing());
	const bool pressedLook = Held(*this) && fPressed;
	const VD_Rect rect = LocalBounds();
	graphics->SetSmoothing(true);
	if (pressedLook) {
		graphics->FillGradientRect(
		    rect, radius, true, VD_ThemeColors::FaintHighlight, VD_ThemeColors::FaintHighlight);
	} else {
		graphics->FillGradientRect(
		    rect, radius, true, VD_ThemeColors::ButtonGradient1, VD_ThemeColors::ButtonGradient2);
	}
	if (IsEnabled()) {
		graphics->SetColor(
		    pressedLook ? VD_ThemeColors::HighlightColor : VD_ThemeColors::WidgetOutline);
		graphics->FrameRoundRect(rect, radius);
	}
	VD_Rect content = rect;
	if (pressedLook)
		content.Offset(1, 1);
	content.top -= 1;
	content.bottom -= 1;
	if (!fLabel.IsEmpty()) {
		graphics->SetColor(IsEnabled() ? VD_ThemeColors::Text : VD_ThemeColors::DisabledText);
		graphics->DrawTextInRect(fLabel.Buffer(), content, 4, 4);
	}
	graphics->SetSmoothing(false);
}
