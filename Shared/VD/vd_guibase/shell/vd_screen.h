#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_rect.h"

struct rgb_color;

// The screens as the framework's windows, menus and pop-ups see them: the dots per inch, the
// integer pixel scale derived from it (device pixels are layout units times the scale), the
// monitors in layout units, and the keep-awake requests of long work. The answers come from
// the installed window system; without one there is one screen of no size at 96 dpi.

// One monitor; a new record is all zero but its dpi of 96.
struct MonitorInfo {
	// The monitor and its work area (without task bars and docks) in layout units; right and
	// bottom are the system's values (one beyond the last pixel) divided by the scale.
	VD_Rect frame;
	VD_Rect workArea;
	int32_t bitsPerPixel = 0;
	// 1 for 8 bits, 2 for 15 or 16, 3 for 24, 4 for anything else.
	int32_t depthClass = 0;
	int32_t dpi = 96;
	bool primary = false;
	bool valid = false;

	// The pixel-scale rule on this record's dpi.
	int32_t PixelScale() const;
};

// 96 while the primary screen's usable height is at most 1080 pixels, else the screen's dpi.
int32_t GetScreenDpi();
// 1 below 96 dpi, else dpi / 96 + 0.01 rounded half up: 96 and 120 give 1, 144 and 192 give 2,
// 240 gives 3. Worked out on the interface thread; other threads get the last answer.
int32_t GetScreenPixelScale();
int32_t PixelScaleForDpi(int32_t dpi);

int32_t GetMonitorCount();
// False when the index is outside 0 to GetMonitorCount() - 1 or the monitor cannot be
// described.
bool GetMonitorFrame(int32_t index, MonitorInfo& info);
// The usable area of the primary screen in layout units, 16 device pixels kept free at the
// right and 40 at the bottom.
VD_Rect ScreenWorkArea();
// The screen's colour under the mouse with alpha 255; false, the colour untouched, when the
// screen cannot be read.
bool GetScreenColorAtCursor(rgb_color& color);

// The calling thread asks the system to stay awake until it withdraws the request or ends; the
// display may still turn off. Answers the thread's previous execution state.
uint32_t KeepSystemAwake();
void AllowSystemSleep();
