#pragma once

#include <cstdint>
#include <functional>

// The mouse as the framework's window procedure sees it: each button, move and wheel event of
// a back end turned into the Win32 message the system would send, with the held buttons and the
// Shift and Control keys in wParam and the point in lParam (signed 16-bit x and y: client pixels
// for buttons and moves, screen pixels for the wheel). A disabled window gets none of them. Both
// back ends feed their mouse events through here. The pump's thread only.
namespace vdp {

class NativeWindow;

class Mouse {
public:
	// Buttons as the framework numbers them.
	static constexpr int32_t kLeft = 1;
	static constexpr int32_t kRight = 2;
	static constexpr int32_t kMiddle = 4;

	// The MK_ bits of the buttons held and of Shift and Control.
	static uintptr_t KeyState();
	// Forgets every button (focus left the program).
	static void ReleaseAll();
	static bool IsDown(int32_t button);

	// doubleClick: the system saw the press complete a double click (its own time and distance
	// rule); the message is then WM_xBUTTONDBLCLK.
	static void ButtonDown(
	    NativeWindow* window, int32_t button, int32_t x, int32_t y, bool doubleClick);
	static void ButtonUp(NativeWindow* window, int32_t button, int32_t x, int32_t y);
	static void Move(NativeWindow* window, int32_t x, int32_t y);
	// delta in 120ths of a notch, positive away from the user (up) or to the right.
	static void Wheel(
	    NativeWindow* window, int32_t delta, bool horizontal, int32_t screenX, int32_t screenY);
	// The pointer left the client area.
	static void Left(NativeWindow* window);

	// Called with a window that takes no input when a button goes down on it, before the window
	// hears of the press: what runs modally over it in another program (a chooser) comes to the
	// front. Answers the hook it replaces; an empty function takes the hook away.
	using BlockedPressHook = std::function<void(NativeWindow* window)>;
	static BlockedPressHook SetBlockedPressHook(BlockedPressHook hook);
};

} // namespace vdp
