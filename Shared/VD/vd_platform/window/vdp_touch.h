#pragma once

#include <cstdint>

// Touch contacts as the framework's window procedure sees them: each finger a back end reports
// gets a pointer id of its own for as long as it touches, and its down, move and up become
// WM_POINTERDOWN, WM_POINTERUPDATE and WM_POINTERUP sent to the window it went down in (wParam:
// the pointer id in the low word, the pointer flags in the high word; lParam: the screen point,
// signed 16-bit x and y). The contact table answers what the system's pointer queries answer:
// whether an id is a touch contact, and where it touches. A lifted contact stays in the table
// while its WM_POINTERUP is handled. Both back ends feed their finger events through here. The
// pump's thread only.
namespace vdp {

class NativeWindow;

// A contact in screen pixels.
struct TouchContact {
	int32_t pointerId = 0;
	float x = 0;
	float y = 0;
	// Right and bottom edges of the contact's rectangle.
	float right = 0;
	float bottom = 0;
	// Degrees, 0 to 359.
	float orientation = 0;
};

class Touch {
public:
	// Pointer flags of the messages' high word.
	static constexpr uint32_t kFlagNew = 0x0001;
	static constexpr uint32_t kFlagInRange = 0x0002;
	static constexpr uint32_t kFlagInContact = 0x0004;
	static constexpr uint32_t kFlagFirstButton = 0x0010;
	static constexpr uint32_t kFlagPrimary = 0x2000;
	// At most this many fingers are tracked at once; further ones are ignored.
	static constexpr int32_t kMaxContacts = 32;

	// finger: the back end's own identity of the finger; x and y in client pixels of the
	// window the event names (a move or lift without a window keeps the last position). A
	// finger that is down already, or unknown to a move or lift, is ignored.
	static void FingerDown(NativeWindow* window, int64_t finger, float x, float y);
	static void FingerMove(NativeWindow* window, int64_t finger, float x, float y);
	static void FingerUp(NativeWindow* window, int64_t finger, float x, float y);
	// Lifts every finger (their windows get their WM_POINTERUP) and empties the table.
	static void ReleaseAll();

	// The default handling of a pointer message: the primary contact (the first finger of a
	// touch, until every finger is lifted) becomes the left mouse button, as the system's mouse
	// emulation makes it; other contacts do nothing. The press is made once the contact moves
	// beyond a small slop or lifts, so that a second finger can come down before any press.
	static void EmulateMouse(NativeWindow* window, uint32_t message, uintptr_t wParam);

	// The system's pointer queries.
	static bool IsTouchPointer(int32_t pointerId);
	static bool ContactInfo(int32_t pointerId, TouchContact& contact);
	static int32_t CountContacts();
};

} // namespace vdp
