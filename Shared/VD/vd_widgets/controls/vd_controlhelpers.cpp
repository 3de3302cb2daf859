#include "vd_widgets/controls/vd_controlhelpers_p.h"

#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_number.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace VD_ControlHelpers {

bool BoolFromObject(VD_Object* object, bool& found)
{
	found = true;
	if (object != nullptr && object->IsKindOf("VD_Number"))
		return static_cast<VD_Number*>(object)->AsBool();
	if (object != nullptr && object->IsKindOf("VD_String"))
		return static_cast<VD_String*>(object)->ToInt() != 0;
	if (object != nullptr && object->IsKindOf("VD_Message"))
		return static_cast<VD_Message*>(object)->GetBool(kWidgetValueKey);
	found = false;
	return false;
}

void DrawPopupMark(VD_Graphics* graphics, int32_t width, int32_t height, bool pressed, bool enabled)
{
	const float o = float(height + 1);
	float x = float(width) - o / 2.0f;
	float y = o / 2.0f;
	if (pressed) {
		x += 1;
		y += 1;
	}
	const float s = o / 7.0f;
	graphics->SetColor(enabled ? VD_ThemeColors::WidgetMark : VD_ThemeColors::DisabledText);
	graphics->BeginShape();
	graphics->AddLine(x - s, y - s, x, y + s);
	graphics->AddLine(x, y + s, x + s, y - s);
	graphics->AddLine(x + s, y - s, x - s, y - s);
	(void)graphics->EndShape();
}

void DrawSideLabel(
    VD_Graphics* graphics, const VD_BaseWidget& view, const char* label, int32_t x)
{
	if (label == nullptr || *label == '\0')
		return;
	// On a selected row (a list's or a table's) the label reads in the selection's text colour.
	if (!view.IsEnabled())
		graphics->SetColor(VD_ThemeColors::DisabledText);
	else
		graphics->SetColor(
		    view.IsHighlighted() ? VD_ThemeColors::ListSelectionText : VD_ThemeColors::Text);
	graphics->DrawTextInRect(label, VD_Rect(x, 0, view.Width() - 1, view.Height() - 1), 0, 4);
}

void DrawCheckBox(VD_Graphics* graphics, const VD_View& view, int32_t boxSize, bool swapBevel,
    int32_t mark, rgb_color markColor)
{
	const int32_t g = boxSize;
	const int32_t x0 = 0;
	const int32_t y0 = MarkTop(view, g);
	const VD_Rect box(x0, y0, x0 + g - 1, y0 + g - 1);
	graphics->SetColor(VD_ThemeColors::WidgetFill);
	graphics->FillRect(box);
	if (view.IsEnabled()) {
		graphics->SetColor(VD_ThemeColors::WidgetOutline);
		graphics->FrameRect(box);
	}
	const float l = float(box.left + 1);
	const float t = float(box.top + 1);
	const float r = float(box.right - 1);
	const float b = float(box.bottom - 1);
	graphics->SetColor(swapBevel ? VD_ThemeColors::WidgetHighlight : VD_ThemeColors::WidgetShadow);
	graphics->DrawLine(l, b, r, b);
	graphics->DrawLine(r, t, r, b);
	graphics->SetColor(swapBevel ? VD_ThemeColors::WidgetShadow : VD_ThemeColors::WidgetHighlight);
	graphics->DrawLine(l, t, l, b);
	graphics->DrawLine(l, t, r, t);

	const rgb_color color = view.IsEnabled() ? markColor : WithAlpha(markColor, 128);
	if (mark == 2) {
		const VD_Point p1(x0 + 2, y0 + g / 2 - 2);
		const VD_Point p2(x0 + g / 3 + 1, y0 + g - 2);
		const VD_Point p3(x0 + g - 2, y0 + 1);
		const VD_Point p4(x0 + g / 2, y0 + g - g / 3 - 1);
		graphics->SetSmoothing(true);
		graphics->SetColor(color);
		graphics->BeginShape();
		graphics->AddLine(float(p1.x), float(p1.y), float(p2.x), float(p2.y));
		graphics->AddLine(float(p2.x), float(p2.y), float(p3.x), float(p3.y));
		graphics->AddLine(float(p3.x), float(p3.y), float(p4.x), float(p4.y));
		graphics->AddLine(float(p4.x), float(p4.y), float(p1.x), float(p1.y));
		(void)graphics->EndShape();
		graphics->SetSmoothing(false);
	} else if (mark == 1) {
		const float middle = float(box.top + g / 2);
		graphics->SetColor(color);
		graphics->SetPenWidth(2);
		graphics->DrawLine(float(x0 + 3), middle, float(box.right - 3), middle);
		graphics->SetPenWidth(1);
	}
}

} // namespace VD_ControlHelpers
