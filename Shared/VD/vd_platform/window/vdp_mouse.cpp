#include "vd_platform/window/vdp_mouse.h"

#include <utility>

#include "vd_platform/window/vdp_keyboard.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowmessages.h"

namespace vdp {

namespace {

// Buttons held, as MK_ bits.
uintptr_t sButtons = 0;
Mouse::BlockedPressHook sBlockedPressHook;

uintptr_t ButtonBit(int32_t button)
{
	switch (button) {
	case Mouse::kLeft:
		return kMkLButton;
	case Mouse::kRight:
		return kMkRButton;
	case Mouse::kMiddle:
		return kMkMButton;
	default:
		return 0;
	}
}

intptr_t PointParam(int32_t x, int32_t y)
{
	return intptr_t((uint32_t(uint16_t(y)) << 16) | uint32_t(uint16_t(x)));
}

bool TakesInput(NativeWindow* window)
{
	return NativeWindow::IsLive(window) && window->IsEnabled();
}

} // namespace

uintptr_t Mouse::KeyState()
{
	uintptr_t state = sButtons;
	if (Keyboard::IsDown(kVkShift))
		state |= kMkShift;
	if (Keyboard::IsDown(kVkControl))
		state |= kMkControl;
	return state;
}

void Mouse::ReleaseAll()
{
	sButtons = 0;
}

bool Mouse::IsDown(int32_t button)
{
	return (sButtons & ButtonBit(button)) != 0;
}

void Mouse::ButtonDown(NativeWindow* window, int32_t button, int32_t x, int32_t y, bool doubleClick)
{
	const uintptr_t bit = ButtonBit(button);
	if (bit == 0)
		return;
	sButtons |= bit;
	if (!NativeWindow::IsLive(window))
		return;
	uint32_t message = 0;
	switch (button) {
	case kLeft:
		message = doubleClick ? kWmLButtonDblClk : kWmLButtonDown;
		break;
	case kRight:
		message = doubleClick ? kWmRButtonDblClk : kWmRButtonDown;
		break;
	default:
		message = doubleClick ? kWmMButtonDblClk : kWmMButtonDown;
		break;
	}
	// A window that takes no input hears of the press as the system tells it: a cursor
	// question naming the press, over no part of the window.
	if (!window->IsEnabled()) {
		if (sBlockedPressHook) {
			const BlockedPressHook hook = sBlockedPressHook;
			hook(window);
			if (!NativeWindow::IsLive(window))
				return;
		}
		NativeWindow::Send(window, kWmSetCursor, 0,
		    intptr_t(uint16_t(int16_t(kHitError))) | (intptr_t(message) << 16));
		return;
	}
	NativeWindow::Send(window, message, KeyState(), PointParam(x, y));
}

void Mouse::ButtonUp(NativeWindow* window, int32_t button, int32_t x, int32_t y)
{
	const uintptr_t bit = ButtonBit(button);
	if (bit == 0)
		return;
	sButtons &= ~bit;
	if (!TakesInput(window))
		return;
	const uint32_t message
	    = button == kLeft ? kWmLButtonUp : (button == kRight ? kWmRButtonUp : kWmMButtonUp);
	NativeWindow::Send(window, message, KeyState(), PointParam(x, y));
}

void Mouse::Move(NativeWindow* window, int32_t x, int32_t y)
{
	if (TakesInput(window))
		NativeWindow::Send(window, kWmMouseMove, KeyState(), PointParam(x, y));
}

void Mouse::Wheel(
    NativeWindow* window, int32_t delta, bool horizontal, int32_t screenX, int32_t screenY)
{
	if (!TakesInput(window))
		return;
	const uintptr_t wParam = (uintptr_t(uint16_t(int16_t(delta))) << 16) | KeyState();
	NativeWindow::Send(
	    window, horizontal ? kWmMouseHWheel : kWmMouseWheel, wParam, PointParam(screenX, screenY));
}

void Mouse::Left(NativeWindow* window)
{
	if (NativeWindow::IsLive(window))
		NativeWindow::Send(window, kWmNcMouseMove, 0, 0);
}

Mouse::BlockedPressHook Mouse::SetBlockedPressHook(BlockedPressHook hook)
{
	return std::exchange(sBlockedPressHook, std::move(hook));
}

} // namespace vdp
