#pragma once

#include <cstdint>

#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_point.h"
#include "vd_guibase/views/vd_view.h"
#include "vd_widgets/widgets/vd_basewidget.h"

class VD_Graphics;
class VD_Object;

// Shared pieces of the clickable controls; internal to the widget set.
namespace VD_ControlHelpers {

constexpr int32_t kAltModifier = 4;
constexpr int32_t kRepeatMessage = -1004;
constexpr int32_t kRadioOffMessage = -1015;

// 0 <= x <= width - 1 and 0 <= y <= height - 1 in the view's coordinates.
inline bool Inside(const VD_View& view, VD_Point point)
{
	return point.x >= 0 && point.y >= 0 && point.x <= view.Width() - 1
	    && point.y <= view.Height() - 1;
}

// A mouse button that went down on the view is still down.
inline bool Held(const VD_View& view)
{
	return view.IsMouseDragging(0);
}

inline rgb_color WithAlpha(rgb_color color, uint8_t alpha)
{
	color.a = alpha;
	return color;
}

// The press and move halves of a two-state control: a press shows it pressed, a move while
// the button is held shows it pressed only over the control. Disabled controls keep still.
inline void PressDown(VD_BaseWidget& widget, bool& pressed)
{
	if (!widget.IsEnabled())
		return;
	pressed = true;
	widget.Redraw(true);
}

inline void PressMoved(VD_BaseWidget& widget, VD_Point point, bool& pressed)
{
	widget.TrackToolTip(point);
	if (!widget.IsEnabled())
		return;
	pressed = Inside(widget, point);
	if (Held(widget))
		widget.Redraw(true);
}

// A boolean read from a value object: a VD_Number, the number of a VD_String, or kWidgetValueKey
// of a VD_Message; false for anything else. found tells whether the object was one of the three.
bool BoolFromObject(VD_Object* object, bool& found);

// The down-pointing mark of a pop-up control at its right end, for a face width by height;
// one unit down and right while pressed, dimmed when disabled.
void DrawPopupMark(
    VD_Graphics* graphics, int32_t width, int32_t height, bool pressed, bool enabled);

// The label of a check box or radio button: from x, vertically centred on the control.
void DrawSideLabel(
    VD_Graphics* graphics, const VD_BaseWidget& view, const char* label, int32_t x);

// The square of a check box or radio button: at x 0, vertically centred.
inline int32_t MarkTop(const VD_View& view, int32_t size)
{
	return view.Height() / 2 - size / 2;
}

// The box of a check box: filled, framed when enabled, bevelled (colours swapped when
// swapBevel), then the mark: 2 the check mark, 1 the mixed bar, 0 none; the mark's alpha is 128
// when the control is disabled.
void DrawCheckBox(VD_Graphics* graphics, const VD_View& view, int32_t boxSize, bool swapBevel,
    int32_t mark, rgb_color markColor);

} // namespace VD_ControlHelpers
