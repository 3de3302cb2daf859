// The SDL window system on a display of a test's own: its messages pumped until a state holds,
// and its windows let go of at the end.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowsystem.h"

// Xlib last: its macros would clash with names in the headers above.
#include <X11/Xlib.h>

namespace sdltest {

// Pumps the window system's messages, the display's answers to the test's own requests first,
// until the condition holds; false once the time has passed.
inline bool PumpUntil(Display* display, const std::function<bool()>& condition,
    std::chrono::seconds limit)
{
	const auto deadline = std::chrono::steady_clock::now() + limit;
	while (!condition()) {
		if (std::chrono::steady_clock::now() > deadline)
			return false;
		XSync(display, False);
		while (vdp::MessagePump::Shared().PumpOne(false)) { }
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	return true;
}

// Destroys the windows left, hears the last of them and takes the window system down.
inline void UninstallWindowSystem()
{
	for (vdp::NativeWindow* window : vdp::NativeWindow::LiveWindows())
		vdp::NativeWindow::Destroy(window);
	while (vdp::MessagePump::Shared().PumpOne(false)) { }
	(void)vdp::WindowSystem::Install(nullptr);
}

} // namespace sdltest
