#pragma once

#include <cstdint>

// A window's taskbar button progress. The desktop here has no such display: the requests are
// recorded per window (for tests and diagnostics) and have no other effect. Pump's thread only.
namespace vdp {

class NativeWindow;

enum class TaskbarState { kNone, kNormal };

struct TaskbarProgress {
	TaskbarState state = TaskbarState::kNone;
	int32_t value = 0;
	int32_t total = 0;
};

// Nothing for a window that is not live.
void SetTaskbarState(NativeWindow* window, TaskbarState state);
void SetTaskbarValue(NativeWindow* window, int32_t value, int32_t total);
// The last requests for the window; false when none was made (or the window went since).
bool TaskbarProgressOf(const NativeWindow* window, TaskbarProgress& progress);
// Drops the window's record; called when the window is destroyed.
void ForgetTaskbar(const NativeWindow* window);

} // namespace vdp
