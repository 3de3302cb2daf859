#pragma once

// What a test that talks to X itself needs to survive the windows it looks at: another process's
// window (the program's splash, a dialog closing) can go between the moment it is found and the
// moment it is asked about, and Xlib's default error handler then ends the test program. Include
// after the framework's headers: it brings in Xlib.

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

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

// The first count values of the window's 32-bit CARDINAL property of that name; false when the
// window has none of that many (the values are then left as they were).
inline bool CardinalProperty(
    Display* display, Window window, const char* name, long* values, unsigned long count)
{
	VanishedWindowsTolerated tolerated(display);
	const Atom atom = XInternAtom(display, name, True);
	Atom type = None;
	int format = 0;
	unsigned long found = 0;
	unsigned long after = 0;
	unsigned char* data = nullptr;
	const bool read = atom != None
	    && XGetWindowProperty(display, window, atom, 0, long(count), False, XA_CARDINAL, &type,
	           &format, &found, &after, &data)
	        == Success
	    && data != nullptr && format == 32 && found == count;
	if (read)
		std::memcpy(values, data, count * sizeof(long));
	if (data != nullptr)
		XFree(data);
	return read && !tolerated.MetAVanishedWindow();
}

// The window property's 32-bit items; empty when it has none or the window has gone.
inline std::vector<unsigned long> Property32(
    Display* display, Window window, const char* name, Atom kind)
{
	VanishedWindowsTolerated tolerated(display);
	std::vector<unsigned long> items;
	Atom type = None;
	int format = 0;
	unsigned long count = 0;
	unsigned long after = 0;
	unsigned char* data = nullptr;
	if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 4096, False, kind,
	        &type, &format, &count, &after, &data)
	        == Success
	    && data != nullptr && type == kind && format == 32) {
		const auto* values = reinterpret_cast<const unsigned long*>(data);
		items.assign(values, values + count);
	}
	if (data != nullptr)
		XFree(data);
	return items;
}

// The window's parent; 0 when the window has gone.
inline Window ParentOf(Display* display, Window window)
{
	VanishedWindowsTolerated tolerated(display);
	Window root = 0;
	Window parent = 0;
	Window* children = nullptr;
	unsigned int count = 0;
	const bool answered = XQueryTree(display, window, &root, &parent, &children, &count) != 0;
	if (children != nullptr)
		XFree(children);
	return answered && !tolerated.MetAVanishedWindow() ? parent : 0;
}

// The window of that title below the window given, down to the depth (a window manager's frame
// holds a client a level down); 0 when none. A window that goes while it is looked at is passed
// over.
inline Window WindowNamed(Display* display, const char* title, Window under = 0, int depth = 2)
{
	if (under == 0)
		under = DefaultRootWindow(display);
	Window root = 0;
	Window parent = 0;
	Window* children = nullptr;
	unsigned int count = 0;
	{
		VanishedWindowsTolerated tolerated(display);
		if (XQueryTree(display, under, &root, &parent, &children, &count) == 0
		    || tolerated.MetAVanishedWindow()) {
			if (children != nullptr)
				XFree(children);
			return 0;
		}
	}
	Window found = 0;
	for (unsigned int i = 0; i < count && found == 0; i++) {
		char* name = nullptr;
		VanishedWindowsTolerated tolerated(display);
		if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
			if (std::strcmp(name, title) == 0)
				found = children[i];
			XFree(name);
		}
		if (found == 0 && depth > 0)
			found = WindowNamed(display, title, children[i], depth - 1);
	}
	if (children != nullptr)
		XFree(children);
	return found;
}

// Whether the window is among the clients the window manager lists on the root.
inline bool ListedAsClient(Display* display, Window window)
{
	const Atom list = XInternAtom(display, "_NET_CLIENT_LIST", False);
	Atom type = None;
	int format = 0;
	unsigned long count = 0;
	unsigned long after = 0;
	unsigned char* data = nullptr;
	bool listed = false;
	if (XGetWindowProperty(display, DefaultRootWindow(display), list, 0, 4096, False, XA_WINDOW,
	        &type, &format, &count, &after, &data)
	        == Success
	    && data != nullptr && format == 32) {
		const auto* windows = reinterpret_cast<const unsigned long*>(data);
		for (unsigned long i = 0; i < count && !listed; i++)
			listed = windows[i] == window;
	}
	if (data != nullptr)
		XFree(data);
	return listed;
}

// Waits, however slowly a loaded machine starts it, until a window manager runs and frames the
// windows mapped: a probe window is mapped and must come back reparented into a frame and shown,
// then it goes and the manager lets go of it. The check window the manager names on the root
// is not enough: openbox names it before it handles the windows being mapped, and a map request
// it takes in while it starts stays unhandled until the next event reaches it, so a window
// mapped then never appears (and an SDL show waits for it without end). The wait stirs the
// manager with a property change on the root now and then, which makes it handle what it holds.
// Empty once the manager frames windows, else what did not happen in the time.
inline std::string WaitUntilWindowManagerFrames(
    Display* display, std::chrono::seconds limit = std::chrono::seconds(60))
{
	const auto end = std::chrono::steady_clock::now() + limit;
	while (!WindowManagerRuns(display)) {
		if (std::chrono::steady_clock::now() > end)
			return "the window manager did not name its check window on the root within "
			    + std::to_string(limit.count()) + " s";
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	const Window root = DefaultRootWindow(display);
	const Atom stir = XInternAtom(display, "KOVO_TEST_WINDOW_MANAGER_PROBE", False);
	int32_t stirs = 0;
	const auto stirManager = [&] {
		const long value = ++stirs;
		XChangeProperty(display, root, stir, XA_CARDINAL, 32, PropModeReplace,
		    reinterpret_cast<const unsigned char*>(&value), 1);
		XFlush(display);
	};
	// Waits for the condition, stirring the manager every tenth of a second.
	const auto waitFor = [&](const auto& condition) {
		for (int32_t round = 1; !condition(); round++) {
			if (std::chrono::steady_clock::now() > end)
				return false;
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
			if (round % 10 == 0)
				stirManager();
		}
		return true;
	};
	const Window probe = XCreateSimpleWindow(display, root, 0, 0, 32, 32, 0, 0, 0);
	XStoreName(display, probe, "Kovo window manager probe");
	XMapWindow(display, probe);
	XSync(display, False);
	const bool framed = waitFor([&] {
		XWindowAttributes attributes {};
		const Window parent = ParentOf(display, probe);
		return parent != 0 && parent != root && WindowAttributes(display, probe, attributes)
		    && attributes.map_state == IsViewable;
	});
	XDestroyWindow(display, probe);
	XSync(display, False);
	const bool released = framed && waitFor([&] { return !ListedAsClient(display, probe); });
	XDeleteProperty(display, root, stir);
	XSync(display, False);
	if (!framed)
		return "the window manager did not frame a window mapped within "
		    + std::to_string(limit.count()) + " s";
	if (!released)
		return "the window manager did not let go of a window destroyed within "
		    + std::to_string(limit.count()) + " s";
	return std::string();
}

// Whether a window manager runs and frames windows within the time (see above).
inline bool WaitForWindowManager(
    Display* display, std::chrono::seconds limit = std::chrono::seconds(60))
{
	return WaitUntilWindowManagerFrames(display, limit).empty();
}

} // namespace xtest
