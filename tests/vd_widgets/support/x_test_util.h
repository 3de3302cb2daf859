#pragma once

// What a test that talks to X itself needs to survive the windows it looks at: another process's
// window (the program's splash, a dialog closing) can go between the moment it is found and the
// moment it is asked about, and Xlib's default error handler then ends the test program. Include
// after the framework's headers: it brings in Xlib.

#include <chrono>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace xtest {

// While it lives, X errors about windows and drawables that have gone are noted, not fatal;
// every other error goes to the handler that was there before. Requests are synchronised
// around it so that an error is seen by the scope that made the request.
class VanishedWindowsTolerated {
public:
	explicit VanishedWindowsTolerated(Display* display)
	    : fDisplay(display)
	{
		XSync(fDisplay, False);
		Failed() = false;
		fPrevious = XSetErrorHandler(&VanishedWindowsTolerated::_Note);
		Previous() = fPrevious;
	}
	~VanishedWindowsTolerated()
	{
		XSync(fDisplay, False);
		(void)XSetErrorHandler(fPrevious);
	}
	VanishedWindowsTolerated(const VanishedWindowsTolerated&) = delete;
	VanishedWindowsTolerated& operator=(const VanishedWindowsTolerated&) = delete;

	// Whether a request since the scope began (or since the last call) met a window that had
	// gone.
	bool MetAVanishedWindow()
	{
		XSync(fDisplay, False);
		const bool failed = Failed();
		Failed() = false;
		return failed;
	}

private:
	using Handler = int (*)(Display*, XErrorEvent*);
	static bool& Failed()
	{
		static bool sFailed = false;
		return sFailed;
	}
	static Handler& Previous()
	{
		static Handler sPrevious = nullptr;
		return sPrevious;
	}
	static int _Note(Display* display, XErrorEvent* error)
	{
		if (error->error_code == BadWindow || error->error_code == BadDrawable
		    || error->error_code == BadMatch) {
			Failed() = true;
			return 0;
		}
		return Previous() != nullptr ? Previous()(display, error) : 0;
	}

	Display* fDisplay;
	Handler fPrevious = nullptr;
};

// The window's attributes; false when it has gone (or never was).
inline bool WindowAttributes(Display* display, Window window, XWindowAttributes& attributes)
{
	if (window == 0)
		return false;
	VanishedWindowsTolerated tolerated(display);
	const bool answered = XGetWindowAttributes(display, window, &attributes) != 0;
	return answered && !tolerated.MetAVanishedWindow();
}

// The top-left corner of the window's client area on the screen; false when it has gone.
inline bool ClientCorner(Display* display, Window window, int& x, int& y)
{
	VanishedWindowsTolerated tolerated(display);
	Window child = 0;
	const bool answered = XTranslateCoordinates(
	                          display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child)
	    != 0;
	return answered && !tolerated.MetAVanishedWindow();
}

// Whether a window manager runs on the display: it names its check window on the root.
inline bool WindowManagerRuns(Display* display)
{
	const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
	Atom type = None;
	int format = 0;
	unsigned long count = 0;
	unsigned long after = 0;
	unsigned char* data = nullptr;
	const bool named = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
	                       XA_WINDOW, &type, &format, &count, &after, &data)
	        == Success
	    && count == 1;
	if (data != nullptr)
		XFree(data);
	return named;
}

// Waits until a window manager runs, however slowly a loaded machine starts it.
inline bool WaitForWindowManager(Display* display, std::chrono::seconds limit = std::chrono::seconds(60))
{
	const auto end = std::chrono::steady_clock::now() + limit;
	while (!WindowManagerRuns(display)) {
		if (std::chrono::steady_clock::now() > end)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	}
	return true;
}

} // namespace xtest
