#pragma once

#include <cstdint>

class VD_Wnd;

// Multitouch input: while two or more fingers touch, the pointer messages of a window's touch
// contacts become multitouch messages (code kMultitouchMessage) describing every contact at
// once. They are queued and handed, one at a time, by a delivery thread to frameworkMainWindow
// as user window messages; moves that pile up meanwhile are thinned to the newest. A touch of a
// single finger is left to the mouse emulation.

inline constexpr int32_t kMultitouchMessage = -1016;
// Notified through the notification centre when touch input starts with a touch device.
inline constexpr int32_t kTouchInputStartedNotification = -100987;
// Touch states of a contact and of a touch sequence.
inline constexpr int32_t kTouchDown = 1;
inline constexpr int32_t kTouchHeld = 2;
inline constexpr int32_t kTouchLifted = 3;

// The touch-available flag: a touch device was found when touch input started. The window
// procedure hands touch pointer messages to the touch input only while it is on; the application
// clears it when the user turns touch support off.
extern bool MultitouchEnabled;

// One WM_POINTERDOWN, WM_POINTERUPDATE or WM_POINTERUP of a touch contact (wParam's low word the
// pointer id) that the window received. True when the multitouch path took the message over.
// Interface thread only.
bool HandlePointerTouch(uint32_t kind, uintptr_t wParam, VD_Wnd* window);

// Switch the facility on and off; both may be called in either state. Starting sets
// MultitouchEnabled and notifies kTouchInputStartedNotification when the window system knows a
// touch device. Stopping deletes what waits for
// delivery. Interface thread only.
void StartTouchInput();
void StopTouchInput();
bool IsTouchInputRunning();

// Lets the delivery thread post the next message: called when a multitouch message was
// handled (a delivered or dropped message of the touch input does it itself).
void ClearTouchDeliveryPending();
// The number of messages waiting for delivery.
int32_t CountQueuedTouchMessages();
