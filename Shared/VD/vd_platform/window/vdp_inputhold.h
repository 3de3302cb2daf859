#pragma once

#include <cstdint>

// Input held back while a long operation on the interface thread pumps for paints and timers
// only: while a hold is in force, mouse, pointer, key and close messages meant for a window
// procedure are kept in arrival order instead of delivered, and they reach their windows once
// the last hold ends (those of windows that went meanwhile are dropped). Holds nest. Interface
// thread only.
namespace vdp {

void HoldInput();
// Ends one hold; the last one delivers what was kept.
void ReleaseInput();
bool InputHeld();
// Messages kept and not yet delivered.
int32_t HeldInputCount();
// Mouse, pointer, key, character and close messages.
bool IsHeldInputMessage(uint32_t message);

class NativeWindow;
// True when the message was kept for later (NativeWindow::Send asks before it delivers).
bool KeepHeldInput(NativeWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// A hold for the length of a scope.
class InputHoldScope {
public:
	InputHoldScope() { HoldInput(); }
	~InputHoldScope() { ReleaseInput(); }
	InputHoldScope(const InputHoldScope&) = delete;
	InputHoldScope& operator=(const InputHoldScope&) = delete;
};

} // namespace vdp
