#pragma once

#include <cstdint>

// The keyboard as the framework's window procedure sees it: the state of every virtual key, and
// each key press turned into the Win32 messages the system would send for it. Both back ends feed
// their key and text events through here, so a key reads the same whatever the system.
//
// A key press while Alt alone is held is a WM_SYSKEYDOWN, else a WM_KEYDOWN. Keys that type
// control characters (Backspace, Tab, Return, Escape, and Control with a letter, "[", "\" or "]")
// get their WM_CHAR here, since the systems type no text for them; printable text arrives
// through Text, as WM_SYSCHAR while Alt alone is held. The pump's thread only.
namespace vdp {

class NativeWindow;

class Keyboard {
public:
	// Whether the key is down, as GetKeyState and GetAsyncKeyState read it.
	static bool IsDown(int32_t virtualKey);
	// Modifier bits of the keyboard state: 1 Shift, 2 Control, 4 Alt.
	static int32_t Modifiers();
	// Forgets every key (focus left the program).
	static void ReleaseAll();

	// Sends the messages of a key going down (again, for a repeat) or up to the window.
	static void KeyDown(NativeWindow* window, int32_t virtualKey);
	static void KeyUp(NativeWindow* window, int32_t virtualKey);
	// Sends one character message per UTF-16 unit of UTF-8 text the system typed. Text typed
	// while Control is held without Alt is dropped: its characters came with the key.
	static void Text(NativeWindow* window, const char* utf8);

	// The control character the key types with the modifiers, 0 when it types none that the
	// system would not report as text.
	static int32_t ControlCharacter(int32_t virtualKey, int32_t modifiers);
};

} // namespace vdp
