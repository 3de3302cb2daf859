// The window procedure's pointer messages. Only touch contacts arrive as pointers here (a pen
// arrives as the mouse), so every other pointer gets the default handling.
#include "vd_guibase/shell/vd_wnd.h"

#include "vd_guibase/shell/vd_touchinput.h"
#include "vd_platform/window/vdp_touch.h"
#include "vd_platform/window/vdp_windowmessages.h"

namespace {

constexpr uintptr_t kSecondButtonFlag = 0x20;
constexpr uintptr_t kThirdButtonFlag = 0x40;

// The screen point of a pointer message: signed 16-bit x and y.
VD_Point ScreenPointOf(intptr_t lParam)
{
	return VD_Point(int16_t(uint16_t(lParam & 0xFFFF)), int16_t(uint16_t((lParam >> 16) & 0xFFFF)));
}

} // namespace

intptr_t VD_Wnd::HandlePointerMessage(
    uint32_t message, uintptr_t wParam, intptr_t lParam, bool& callDefault)
{
	const int32_t pointerId = int32_t(wParam & 0xFFFF);
	const uintptr_t flags = (wParam >> 16) & 0xFFFF;
	const VD_Point point = FromPixels(ScreenToClientPixels(ScreenPointOf(lParam)));
	const bool touch = vdp::Touch::IsTouchPointer(pointerId);

	switch (message) {
	case vdp::kWmPointerDown:
		if (flags & kSecondButtonFlag)
			buttonDown = 2;
		else if (flags & kThirdButtonFlag)
			buttonDown = 4;
		else
			buttonDown = 1;
		if (!IgnoresPenButton(point)) {
			PenTakeover = false;
			PenEraser = false;
			callDefault = true;
			return 0;
		}
		PenTakeover = true;
		if (!touch) {
			callDefault = true;
			return 0;
		}
		if (!MultitouchEnabled) {
			PenTakeover = false;
			return 0;
		}
		(void)TakePointerSlot(pointerId);
		if (IsMouseButtonDown())
			return 0;
		callDefault = !HandlePointerTouch(message, wParam, this);
		return 0;

	case vdp::kWmPointerUpdate:
		if (IsMouseButtonDown() && !(PenTakeover && IgnoresPenButton(point))) {
			callDefault = true;
			return 0;
		}
		PenEraser = false;
		if (!touch) {
			callDefault = true;
			return 0;
		}
		if (!MultitouchEnabled)
			return 0;
		if (IsMouseButtonDown())
			return 0;
		callDefault = !HandlePointerTouch(message, wParam, this);
		return 0;

	case vdp::kWmPointerUp:
		if (!(PenTakeover && IgnoresPenButton(point)) || !touch) {
			callDefault = true;
			return 0;
		}
		if (!MultitouchEnabled) {
			PenTakeover = false;
			return 0;
		}
		if (IsMouseButtonDown()) {
			(void)FreePointerSlot(pointerId);
			return 0;
		}
		// The lifted contact is still listed while the touch input describes it.
		callDefault = !HandlePointerTouch(message, wParam, this);
		(void)FreePointerSlot(pointerId);
		return 0;

	default:
		callDefault = true;
		return 0;
	}
}
