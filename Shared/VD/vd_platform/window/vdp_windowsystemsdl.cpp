#include "vd_platform/window/vdp_windowsystemsdl.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>

#include "vd_platform/fs/vdp_savesinprogress.h"
#include "vd_platform/ole/vdp_dragdrop.h"
#include "vd_platform/process/vdp_filechooser.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/pump/vdp_pumpsource.h"
#include "vd_platform/pump/vdp_pumpwaiter.h"
#include "vd_platform/window/vdp_keyboard.h"
#include "vd_platform/window/vdp_mouse.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_sessionend.h"
#include "vd_platform/window/vdp_touch.h"
#include "vd_platform/window/vdp_windowmessages.h"

namespace vdp {

namespace {

// Gives the keys back to a shown window of ours when the window going away took them along.
void RestoreKeyboardFocus(const NativeWindow* gone);
// Notes which window of another program holds the keys when our first window is shown.
void NoteForeignKeyboardFocus(const NativeWindow* showing, SDL_Window* handle);
class SdlNativeWindow;
void GiveKeysOnShow(SdlNativeWindow* window, bool alreadyShown);
void RaiseOwnedWindows(SdlNativeWindow* owner);

// On X the focus changes are taken from the server's own events, in their place among the
// presses and keys: SDL holds each back a moment (to let a grab's flicker pass) and tells it
// after the press that caused it, so a window would hear that it was activated, and drop the
// press under way, after the click that focused it; and the keys typed meanwhile would go to the
// window that had the focus before.
bool sRawFocusEvents = false;
// Our window holding the X keyboard focus as the last of those events said; null for none.
SdlNativeWindow* sKeyHolder = nullptr;

// The name under which an SDL window keeps its NativeWindow.
constexpr char kWindowDataName[] = "vdp";

// On X11: tells the window manager what the caption of a window not yet mapped offers.
void DeclareCaptionFunctions(SDL_Window* window, const WindowParams& params);
// On X11 under a window manager: puts the client area of a window just shown at the corner;
// false when the manager has not yet said how large the frame is (placed once it has).
bool PlaceShownClientArea(SDL_Window* window, int32_t x, int32_t y);
// On X11: maps the window within kSdlMapLimit; false when it is not mapped in time.
bool MapWithinLimit(SDL_Window* window, const std::string& title, bool& overdue);
// On X11: takes back the showing of a window SDL has not seen mapped.
void WithdrawUnshown(SDL_Window* window);

class SdlNativeWindow : public NativeWindow {
public:
	explicit SdlNativeWindow(const WindowParams& params)
	    : NativeWindow(params)
	{
		uint32_t flags = SDL_WINDOW_HIDDEN;
		if (!params.decorated || params.layered)
			flags |= SDL_WINDOW_BORDERLESS;
		if (params.resizable)
			flags |= SDL_WINDOW_RESIZABLE;
		if (params.tool)
			flags |= SDL_WINDOW_UTILITY;
		else if (!params.decorated && !params.standalone && params.owner != nullptr)
			flags |= SDL_WINDOW_POPUP_MENU;
		fWindow = SDL_CreateWindow(params.title != nullptr ? params.title : "", params.x, params.y,
		    Width(), Height(), flags);
		if (fWindow == nullptr) {
			fprintf(stderr, "SDL: %s\n", SDL_GetError());
			return;
		}
		SDL_SetWindowData(fWindow, kWindowDataName, this);
		if (params.decorated && !params.layered)
			DeclareCaptionFunctions(fWindow, params);
		// The window manager keeps an owned window (dialog, palette) above its owner; drivers
		// without a window manager refuse, which changes nothing.
		if (auto* owner = dynamic_cast<SdlNativeWindow*>(params.owner);
		    owner != nullptr && owner->fWindow != nullptr)
			(void)SDL_SetWindowModalFor(fWindow, owner->fWindow);
	}

	~SdlNativeWindow() override
	{
		if (sKeyHolder == this)
			sKeyHolder = nullptr;
		if (fWindow != nullptr) {
			SDL_SetWindowData(fWindow, kWindowDataName, nullptr);
			SDL_DestroyWindow(fWindow);
		}
	}

	bool IsValid() const { return fWindow != nullptr; }
	SDL_Window* Handle() const { return fWindow; }

	// The window manager has said how large the frame is: a window shown before that goes where
	// it was asked to be shown.
	void FrameExtentsKnown()
	{
		if (!fPlaceOnExtents)
			return;
		const std::pair<int32_t, int32_t> at = *fPlaceOnExtents;
		fPlaceOnExtents.reset();
		(void)PlaceShownClientArea(fWindow, at.first, at.second);
	}

	static SdlNativeWindow* FromId(uint32_t id)
	{
		SDL_Window* window = SDL_GetWindowFromID(id);
		if (window == nullptr)
			return nullptr;
		auto* native = static_cast<SdlNativeWindow*>(SDL_GetWindowData(window, kWindowDataName));
		return IsLive(native) ? native : nullptr;
	}

protected:
	bool _FrameBorders(int32_t& top, int32_t& left, int32_t& bottom, int32_t& right) const override
	{
		int sizes[4] = {0, 0, 0, 0};
		if (fWindow == nullptr
		    || SDL_GetWindowBordersSize(fWindow, &sizes[0], &sizes[1], &sizes[2], &sizes[3]) != 0)
			return false;
		// A frame of no size is a window the manager has not framed (or none frames).
		if (sizes[0] + sizes[1] + sizes[2] + sizes[3] == 0)
			return false;
		top = sizes[0];
		left = sizes[1];
		bottom = sizes[2];
		right = sizes[3];
		return true;
	}

	void _Show(bool activate) override
	{
		NoteForeignKeyboardFocus(this, fWindow);
		const bool mapping = (SDL_GetWindowFlags(fWindow) & SDL_WINDOW_SHOWN) == 0;
		// SDL's show waits for the map without a limit; mapped here first, it waits for nothing.
		if (mapping && !MapWithinLimit(fWindow, Title(), fMapOverdue))
			return;
		SDL_ShowWindow(fWindow);
		if (mapping && !PlaceShownClientArea(fWindow, fShowAt.first, fShowAt.second))
			fPlaceOnExtents = fShowAt;
		if (!activate)
			return;
		SDL_RaiseWindow(fWindow);
		RaiseOwnedWindows(this);
		GiveKeysOnShow(this, !mapping);
	}

	void _Hide() override
	{
		// A window manager lets go of the window at its frame's corner: the next showing puts
		// the client area back where it is now.
		fShowAt = {X(), Y()};
		fPlaceOnExtents.reset();
		// SDL leaves alone a window it has not seen mapped, which the window manager would map
		// later all the same.
		if (std::exchange(fMapOverdue, false)
		    && (SDL_GetWindowFlags(fWindow) & SDL_WINDOW_SHOWN) == 0)
			WithdrawUnshown(fWindow);
		SDL_HideWindow(fWindow);
		RestoreKeyboardFocus(this);
	}

	void _SetTitle(const char* text) override { SDL_SetWindowTitle(fWindow, text); }

	void _SetFrame(int32_t x, int32_t y, int32_t width, int32_t height) override
	{
		SDL_SetWindowPosition(fWindow, x, y);
		SDL_SetWindowSize(fWindow, width, height);
		if ((SDL_GetWindowFlags(fWindow) & SDL_WINDOW_SHOWN) == 0)
			fShowAt = {x, y};
		// Moved before the frame's size is known, the frame's corner went there.
		else if (fPlaceOnExtents)
			fPlaceOnExtents = {x, y};
	}

	// The window manager sizes the window; its events report the new frame.
	void _Maximize() override
	{
		if (fWindow != nullptr)
			SDL_MaximizeWindow(fWindow);
	}
	bool _IsMaximized() const override
	{
		return fWindow != nullptr && (SDL_GetWindowFlags(fWindow) & SDL_WINDOW_MAXIMIZED) != 0;
	}

	void _SetSizeLimits(const MinMaxInfo& limits) override
	{
		SDL_SetWindowMinimumSize(fWindow, limits.minWidth, limits.minHeight);
		SDL_SetWindowMaximumSize(fWindow, limits.maxWidth, limits.maxHeight);
	}

	bool _SetIcon(const uint32_t* pixels, int32_t width, int32_t height) override
	{
		if (fWindow == nullptr)
			return false;
		// SDL copies the pixels into the system's icon before it returns.
		SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels),
		    width, height, 32, width * 4, SDL_PIXELFORMAT_ARGB8888);
		if (icon == nullptr)
			return false;
		SDL_SetWindowIcon(fWindow, icon);
		SDL_FreeSurface(icon);
		return true;
	}

	void _Present(const SurfaceRect& rect, const uint32_t* pixels) override
	{
		SDL_Surface* target = SDL_GetWindowSurface(fWindow);
		if (target == nullptr)
			return;
		// The window's own 32-bit pixels take the rows as they are; SDL's blit would convert
		// each pixel.
		const uint32_t format = target->format->format;
		const int32_t right = std::min({rect.right, Width(), target->w});
		const int32_t bottom = std::min({rect.bottom, Height(), target->h});
		SDL_Rect area {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
		if ((format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888)
		    && rect.left >= 0 && rect.top >= 0 && right > rect.left && bottom > rect.top) {
			if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0)
				return;
			for (int32_t y = rect.top; y < bottom; y++) {
				auto* to = static_cast<uint8_t*>(target->pixels) + ptrdiff_t(y) * target->pitch
				    + ptrdiff_t(rect.left) * 4;
				std::memcpy(
				    to, pixels + ptrdiff_t(y) * Width() + rect.left, size_t(right - rect.left) * 4);
			}
			if (SDL_MUSTLOCK(target))
				SDL_UnlockSurface(target);
			area = SDL_Rect {rect.left, rect.top, right - rect.left, bottom - rect.top};
		} else {
			SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels),
			    Width(), Height(), 32, Width() * 4, SDL_PIXELFORMAT_ARGB8888);
			if (source == nullptr)
				return;
			SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
			SDL_Rect destination = area;
			SDL_BlitSurface(source, &area, target, &destination);
			SDL_FreeSurface(source);
		}
		// Each update waits for the display to take the pixels: a batch's areas go in one.
		fAreasToShow.push_back(area);
		if (!_InPresentBatch())
			_FlushPresents();
	}

	void _FlushPresents() override
	{
		if (fAreasToShow.empty())
			return;
		if (SDL_GetWindowSurface(fWindow) != nullptr)
			SDL_UpdateWindowSurfaceRects(fWindow, fAreasToShow.data(), int(fAreasToShow.size()));
		fAreasToShow.clear();
	}

private:
	SDL_Window* fWindow = nullptr;
	// The areas copied to the window's surface that the display does not show yet.
	std::vector<SDL_Rect> fAreasToShow;
	// Where the client area goes when the window is next shown.
	std::pair<int32_t, int32_t> fShowAt {X(), Y()};
	// Shown, but not mapped by the window manager within the limit.
	bool fMapOverdue = false;
	// Shown before the manager said how large its frame is: where the client area goes once it
	// has.
	std::optional<std::pair<int32_t, int32_t>> fPlaceOnExtents;
};

// The X connection and window of an SDL window on the X11 driver; false on other drivers.
bool X11Handles(SDL_Window* window, Display*& display, ::Window& xwindow)
{
	SDL_SysWMinfo info;
	SDL_VERSION(&info.version);
	if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE
	    || info.subsystem != SDL_SYSWM_X11)
		return false;
	display = info.info.x11.display;
	xwindow = info.info.x11.window;
	return display != nullptr;
}

void DeclareCaptionFunctions(SDL_Window* window, const WindowParams& params)
{
	// SDL leaves every function to the manager, which then gives a dialog a close box that
	// its modal run refuses, and a minimise box that would hide it from the window it blocks.
	// The Motif hints name the functions and buttons the window allows.
	Display* display = nullptr;
	::Window xwindow = 0;
	if (!X11Handles(window, display, xwindow))
		return;
	constexpr unsigned long kFunctions = 1ul << 0;
	constexpr unsigned long kDecorations = 1ul << 1;
	constexpr unsigned long kFunctionResize = 1ul << 1;
	constexpr unsigned long kFunctionMove = 1ul << 2;
	constexpr unsigned long kFunctionMinimize = 1ul << 3;
	constexpr unsigned long kFunctionMaximize = 1ul << 4;
	constexpr unsigned long kFunctionClose = 1ul << 5;
	constexpr unsigned long kDecorBorder = 1ul << 1;
	constexpr unsigned long kDecorResizeHandle = 1ul << 2;
	constexpr unsigned long kDecorTitle = 1ul << 3;
	constexpr unsigned long kDecorMenu = 1ul << 4;
	constexpr unsigned long kDecorMinimize = 1ul << 5;
	constexpr unsigned long kDecorMaximize = 1ul << 6;
	// flags, functions, decorations, input mode, status: longs, as 32-bit properties are.
	long hints[5] = {long(kFunctions | kDecorations), long(kFunctionMove),
	    long(kDecorBorder | kDecorTitle), 0, 0};
	if (params.resizable) {
		hints[1] |= long(kFunctionResize);
		hints[2] |= long(kDecorResizeHandle);
		if (params.maximizable) {
			hints[1] |= long(kFunctionMaximize);
			hints[2] |= long(kDecorMaximize);
		}
	}
	if (params.minimizable) {
		hints[1] |= long(kFunctionMinimize);
		hints[2] |= long(kDecorMinimize);
	}
	if (params.closable) {
		hints[1] |= long(kFunctionClose);
		hints[2] |= long(kDecorMenu);
	}
	const Atom atom = XInternAtom(display, "_MOTIF_WM_HINTS", False);
	XChangeProperty(display, xwindow, atom, atom, 32, PropModeReplace,
	    reinterpret_cast<const unsigned char*>(hints), 5);
}

bool PlaceShownClientArea(SDL_Window* window, int32_t x, int32_t y)
{
	// A window manager puts its frame's corner where an unmapped window asks to be (SDL knows
	// the frame's size only once the window is shown and takes it off later moves), so the client
	// area, whose position the window reports and saves, would show a title bar lower at every
	// start. Once framed, the manager says how large its frame is: the frame goes so that the
	// client area lies at the corner asked for. Some managers (fluxbox) say it only a moment
	// after they map the window.
	Display* display = nullptr;
	::Window xwindow = 0;
	if (!X11Handles(window, display, xwindow))
		return true;
	XSync(display, False);
	XWindowAttributes attributes {};
	if (XGetWindowAttributes(display, xwindow, &attributes) == 0 || attributes.override_redirect)
		return true;
	// A window no manager has taken into a frame has no frame to allow for.
	::Window root = 0;
	::Window parent = 0;
	::Window* children = nullptr;
	unsigned int childCount = 0;
	if (XQueryTree(display, xwindow, &root, &parent, &children, &childCount) == 0)
		return true;
	if (children != nullptr)
		XFree(children);
	if (parent == root)
		return true;
	const Atom extentsAtom = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
	Atom type = None;
	int format = 0;
	unsigned long count = 0;
	unsigned long after = 0;
	unsigned char* data = nullptr;
	if (XGetWindowProperty(display, xwindow, extentsAtom, 0, 4, False, XA_CARDINAL, &type, &format,
	        &count, &after, &data)
	    != Success)
		return true;
	if (data == nullptr || type == None) {
		if (data != nullptr)
			XFree(data);
		return false;
	}
	long left = 0;
	long top = 0;
	if (type == XA_CARDINAL && format == 32 && count == 4) {
		const auto* extents = reinterpret_cast<const long*>(data);
		left = extents[0];
		top = extents[2];
	}
	XFree(data);
	int shownX = 0;
	int shownY = 0;
	::Window child = 0;
	XTranslateCoordinates(
	    display, xwindow, DefaultRootWindow(display), 0, 0, &shownX, &shownY, &child);
	if ((left == 0 && top == 0) || (shownX == x && shownY == y))
		return true;
	// The frame's title bar stays on the screen: a client area asked for at its edge comes a title
	// bar lower, and stays there the next time.
	const auto frameEdge = [](int32_t corner, long border) {
		return corner >= 0 ? std::max<long>(corner - border, 0) : corner - border;
	};
	XMoveWindow(display, xwindow, int(frameEdge(x, left)), int(frameEdge(y, top)));
	XFlush(display);
	return true;
}

std::function<void(const std::string&)> sUnmappedWindowReport;

bool MapWithinLimit(SDL_Window* window, const std::string& title, bool& overdue)
{
	Display* display = nullptr;
	::Window xwindow = 0;
	if (!X11Handles(window, display, xwindow))
		return true;
	const auto mapped = [&] {
		XWindowAttributes attributes {};
		return XGetWindowAttributes(display, xwindow, &attributes) != 0
		    && attributes.map_state != IsUnmapped;
	};
	if (!mapped()) {
		XMapRaised(display, xwindow);
		// A window already waited for in vain is asked for again without a wait: each of its
		// activations would hold the program once more.
		const auto end
		    = std::chrono::steady_clock::now() + (overdue ? std::chrono::seconds(0) : kSdlMapLimit);
		while (!mapped()) {
			if (std::chrono::steady_clock::now() >= end) {
				if (!std::exchange(overdue, true)) {
					if (sUnmappedWindowReport)
						sUnmappedWindowReport(title);
					else
						fprintf(stderr,
						    "Kovo: the window manager did not map the window \"%s\" within %d s; "
						    "it appears when the window manager maps it\n",
						    title.c_str(), int(kSdlMapLimit.count()));
				}
				return false;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
	}
	overdue = false;
	return true;
}

void WithdrawUnshown(SDL_Window* window)
{
	Display* display = nullptr;
	::Window xwindow = 0;
	if (!X11Handles(window, display, xwindow))
		return;
	XWithdrawWindow(display, xwindow, DefaultScreen(display));
	XFlush(display);
}

bool IsShownSdlWindow(NativeWindow* window, const NativeWindow* except)
{
	return window != except && NativeWindow::IsLive(window) && window->IsVisible()
	    && dynamic_cast<SdlNativeWindow*>(window) != nullptr;
}

// Whether the X input focus is held by none of our shown windows but the one given: with no
// window manager, a window that had the focus takes it along when it is unmapped, and the
// server then sends keys nowhere.
bool KeyboardFocusLost(SDL_Window* any, const NativeWindow* except)
{
	Display* display = nullptr;
	::Window xwindow = 0;
	if (!X11Handles(any, display, xwindow))
		return false;
	::Window focus = 0;
	int revert = 0;
	XGetInputFocus(display, &focus, &revert);
	if (focus == None || focus == PointerRoot)
		return true;
	for (NativeWindow* window : NativeWindow::LiveWindows()) {
		if (!IsShownSdlWindow(window, except))
			continue;
		Display* ours = nullptr;
		::Window id = 0;
		if (X11Handles(static_cast<SdlNativeWindow*>(window)->Handle(), ours, id) && id == focus)
			return false;
	}
	// Held by the window going away (or by another program's window, which keeps it).
	Display* ours = nullptr;
	::Window id = 0;
	return except != nullptr
	    && X11Handles(static_cast<const SdlNativeWindow*>(except)->Handle(), ours, id)
	    && id == focus;
}

// The window that should hold the keys after the given one goes: its nearest shown owner,
// else the window the framework holds active.
SdlNativeWindow* FocusHeir(const NativeWindow* gone)
{
	for (NativeWindow* owner = gone != nullptr ? gone->Owner() : nullptr; owner != nullptr;
	     owner = owner->Owner()) {
		if (IsShownSdlWindow(owner, gone))
			return static_cast<SdlNativeWindow*>(owner);
	}
	for (NativeWindow* window : NativeWindow::LiveWindows()) {
		if (IsShownSdlWindow(window, gone) && window->IsActive())
			return static_cast<SdlNativeWindow*>(window);
	}
	return nullptr;
}

// The window of another program that held the keys when our first window was shown; 0 for none.
::Window sSdlForeignFocus = 0;
bool sSdlXRequestFailed = false;

int SdlNoteXError(Display*, XErrorEvent*)
{
	sSdlXRequestFailed = true;
	return 0;
}

// Gives the keys to a window of another program while it still exists and is mapped; false,
// rather than the X error that ends the program, when it has gone.
bool SdlFocusForeignWindow(Display* display, ::Window window)
{
	XSync(display, False);
	sSdlXRequestFailed = false;
	const auto previous = XSetErrorHandler(&SdlNoteXError);
	XWindowAttributes attributes {};
	bool given = XGetWindowAttributes(display, window, &attributes) != 0;
	XSync(display, False);
	given = given && !sSdlXRequestFailed && attributes.map_state == IsViewable;
	if (given) {
		XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
		XSync(display, False);
		given = !sSdlXRequestFailed;
	}
	XSetErrorHandler(previous);
	return given;
}

void RestoreKeyboardFocus(const NativeWindow* gone)
{
	auto* hidden = dynamic_cast<const SdlNativeWindow*>(gone);
	if (hidden == nullptr || !KeyboardFocusLost(hidden->Handle(), gone))
		return;
	if (SdlNativeWindow* heir = FocusHeir(gone)) {
		(void)SDL_SetWindowInputFocus(heir->Handle());
		return;
	}
	// None of ours is left to take the keys (the export process's progress window closing over
	// the main window of the program that started it): they go back to the window of the other
	// program that held them when ours came, as a window manager would give them, else to the
	// window under the pointer rather than nowhere.
	Display* display = nullptr;
	::Window xwindow = 0;
	if (!X11Handles(hidden->Handle(), display, xwindow))
		return;
	const ::Window previous = std::exchange(sSdlForeignFocus, 0);
	if (previous == 0 || !SdlFocusForeignWindow(display, previous))
		XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
	XFlush(display);
}

void NoteForeignKeyboardFocus(const NativeWindow* showing, SDL_Window* handle)
{
	for (NativeWindow* window : NativeWindow::LiveWindows()) {
		if (IsShownSdlWindow(window, showing))
			return;
	}
	Display* display = nullptr;
	::Window xwindow = 0;
	if (!X11Handles(handle, display, xwindow))
		return;
	::Window focus = 0;
	int revert = 0;
	XGetInputFocus(display, &focus, &revert);
	// Shown again while it holds the keys, the window keeps what it noted the first time.
	if (focus != xwindow)
		sSdlForeignFocus = focus == None || focus == PointerRoot ? 0 : focus;
}

// Whether the X input focus is on another of our shown windows than the one given.
bool KeyboardFocusOnAnotherOfOurs(const SdlNativeWindow* window)
{
	Display* display = nullptr;
	::Window xwindow = 0;
	if (!X11Handles(window->Handle(), display, xwindow))
		return false;
	::Window focus = 0;
	int revert = 0;
	XGetInputFocus(display, &focus, &revert);
	if (focus == xwindow)
		return false;
	for (NativeWindow* other : NativeWindow::LiveWindows()) {
		if (!IsShownSdlWindow(other, window))
			continue;
		Display* ours = nullptr;
		::Window id = 0;
		if (X11Handles(static_cast<SdlNativeWindow*>(other)->Handle(), ours, id) && id == focus)
			return true;
	}
	return false;
}

// A window made active takes the keys when they are with another of our windows or nowhere, as
// a window manager gives them to a new dialog: a dialog shown over a modal run's disabled
// windows, and a shown window made active again (the window a modal run hands back to as it
// ends). Without a window manager the keys would stay where they were; under one, its
// focus-stealing rule may refuse our request to activate (its time is that of the window's last
// input, older than the dialog's), and as the dialog goes it gives them to the dialog's owner,
// which a modal run may still block. Another program's window keeps them.
//
// A pop-up made active (a menu, a combo list) always takes the keys itself, as it does when no
// window manager runs: a window manager ignores the request to activate a window it does not
// manage, so the keys would stay with the window the pop-up belongs to. SDL grabs the pointer
// for the window holding the keys while a button is down, and would then take the release of a
// click into the pop-up to that other window and report a move there at the pop-up's own
// coordinates.
void GiveKeysOnShow(SdlNativeWindow* window, bool alreadyShown)
{
	if (!window->IsEnabled())
		return;
	if ((SDL_GetWindowFlags(window->Handle()) & SDL_WINDOW_POPUP_MENU) != 0) {
		(void)SDL_SetWindowInputFocus(window->Handle());
		return;
	}
	const NativeWindow* owner = window->Owner();
	const bool overModalRun = owner != nullptr && !owner->IsEnabled();
	if (!overModalRun && !(alreadyShown && window->Params().decorated))
		return;
	Display* display = nullptr;
	::Window xwindow = 0;
	if (!X11Handles(window->Handle(), display, xwindow))
		return;
	::Window focus = 0;
	int revert = 0;
	XGetInputFocus(display, &focus, &revert);
	if (focus == None || focus == PointerRoot || KeyboardFocusOnAnotherOfOurs(window))
		(void)SDL_SetWindowInputFocus(window->Handle());
}

// Whether a window manager runs on the display: it names its check window on the root.
bool WindowManagerRuns(Display* display)
{
	const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
	if (check == None)
		return false;
	Atom type = None;
	int format = 0;
	unsigned long count = 0;
	unsigned long after = 0;
	unsigned char* data = nullptr;
	const bool named = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
	                       XA_WINDOW, &type, &format, &count, &after, &data)
	        == Success
	    && type == XA_WINDOW && count == 1;
	if (data != nullptr)
		XFree(data);
	return named;
}

bool OwnedBy(const NativeWindow* window, const NativeWindow* owner)
{
	for (const NativeWindow* up = window->Owner(); up != nullptr; up = up->Owner()) {
		if (up == owner)
			return true;
	}
	return false;
}

// A window manager keeps the windows a window owns (its palettes and dialogs) above it; without
// one, raising the owner (a click on the main window, the keys handed back after a dialog)
// would cover them, and the next click meant for a palette would reach the main window. They
// are raised after it, in the order they were made.
void RaiseOwnedWindows(SdlNativeWindow* owner)
{
	Display* display = nullptr;
	::Window xwindow = 0;
	if (!X11Handles(owner->Handle(), display, xwindow) || WindowManagerRuns(display))
		return;
	for (NativeWindow* window : NativeWindow::LiveWindows()) {
		if (!IsShownSdlWindow(window, owner) || !OwnedBy(window, owner))
			continue;
		Display* ours = nullptr;
		::Window id = 0;
		if (X11Handles(static_cast<SdlNativeWindow*>(window)->Handle(), ours, id))
			XRaiseWindow(ours, id);
	}
	XFlush(display);
}

// A click into one of our windows gives it the keys, as a window manager's click-to-focus
// would, when no window holds them or another of ours does: with no window manager a window
// shown last (a floating palette) keeps them even after a click raises the main window over it.
void FocusOnClick(SdlNativeWindow* window)
{
	if (window->Params().decorated && window->IsEnabled()
	    && (KeyboardFocusLost(window->Handle(), nullptr) || KeyboardFocusOnAnotherOfOurs(window)))
		(void)SDL_SetWindowInputFocus(window->Handle());
}

// The window of a modal run: the last shown one still taking input over an owner the run has
// disabled; null when none runs.
SdlNativeWindow* BlockingWindow()
{
	SdlNativeWindow* blocking = nullptr;
	for (NativeWindow* window : NativeWindow::LiveWindows()) {
		if (IsShownSdlWindow(window, nullptr) && window->IsEnabled() && window->Owner() != nullptr
		    && !window->Owner()->IsEnabled())
			blocking = static_cast<SdlNativeWindow*>(window);
	}
	return blocking;
}

// Where a key goes: our window holding the X focus (SDL names the window it last told of, which
// lags behind), else the window SDL names, else (SDL holds no keyboard focus) the window the
// framework holds active, so no key is lost while one of ours is active. A key the server sent
// to a window a modal run has since disabled (typed at once after the key that opened the
// dialog, before the dialog could take the keys) goes to the dialog, the active window, as keys
// typed ahead reach the window that holds the focus when they are read.
SdlNativeWindow* KeyTarget(uint32_t windowId)
{
	SdlNativeWindow* named = NativeWindow::IsLive(sKeyHolder) && sKeyHolder->IsVisible()
	    ? sKeyHolder
	    : SdlNativeWindow::FromId(windowId);
	if (named != nullptr && named->IsEnabled())
		return named;
	if (SdlNativeWindow* modal = BlockingWindow())
		return modal;
	for (NativeWindow* window : NativeWindow::LiveWindows()) {
		if (IsShownSdlWindow(window, nullptr) && window->IsActive() && window->IsEnabled())
			return static_cast<SdlNativeWindow*>(window);
	}
	return named;
}

// The Windows virtual key of an SDL key; 0 for keys the framework has no use for.
int32_t VirtualKeyOf(SDL_Keycode key)
{
	if (key >= SDLK_a && key <= SDLK_z)
		return 'A' + (key - SDLK_a);
	if (key >= SDLK_0 && key <= SDLK_9)
		return '0' + (key - SDLK_0);
	if (key >= SDLK_F1 && key <= SDLK_F12)
		return kVkF1 + (key - SDLK_F1);
	if (key >= SDLK_F13 && key <= SDLK_F24)
		return kVkF1 + 12 + (key - SDLK_F13);
	if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
		return kVkNumpad0 + 1 + (key - SDLK_KP_1);
	switch (key) {
	case SDLK_BACKSPACE:
		return kVkBack;
	case SDLK_TAB:
		return kVkTab;
	case SDLK_RETURN:
	case SDLK_KP_ENTER:
		return kVkReturn;
	case SDLK_LSHIFT:
	case SDLK_RSHIFT:
		return kVkShift;
	case SDLK_LCTRL:
	case SDLK_RCTRL:
		return kVkControl;
	case SDLK_LALT:
	case SDLK_RALT:
		return kVkMenu;
	case SDLK_PAUSE:
		return kVkPause;
	case SDLK_CAPSLOCK:
		return kVkCapital;
	case SDLK_ESCAPE:
		return kVkEscape;
	case SDLK_SPACE:
		return kVkSpace;
	case SDLK_PAGEUP:
		return kVkPrior;
	case SDLK_PAGEDOWN:
		return kVkNext;
	case SDLK_END:
		return kVkEnd;
	case SDLK_HOME:
		return kVkHome;
	case SDLK_LEFT:
		return kVkLeft;
	case SDLK_UP:
		return kVkUp;
	case SDLK_RIGHT:
		return kVkRight;
	case SDLK_DOWN:
		return kVkDown;
	case SDLK_INSERT:
		return kVkInsert;
	case SDLK_DELETE:
		return kVkDelete;
	case SDLK_KP_0:
		return kVkNumpad0;
	case SDLK_KP_MULTIPLY:
		return kVkMultiply;
	case SDLK_KP_PLUS:
		return kVkAdd;
	case SDLK_KP_MINUS:
		return kVkSubtract;
	case SDLK_KP_PERIOD:
		return kVkDecimal;
	case SDLK_KP_DIVIDE:
		return kVkDivide;
	case SDLK_SEMICOLON:
		return kVkOem1;
	case SDLK_EQUALS:
		return kVkOemPlus;
	case SDLK_COMMA:
		return kVkOemComma;
	case SDLK_MINUS:
		return kVkOemMinus;
	case SDLK_PERIOD:
		return kVkOemPeriod;
	case SDLK_SLASH:
		return kVkOem2;
	case SDLK_BACKQUOTE:
		return kVkOem3;
	case SDLK_LEFTBRACKET:
		return kVkOem4;
	case SDLK_BACKSLASH:
		return kVkOem5;
	case SDLK_RIGHTBRACKET:
		return kVkOem6;
	case SDLK_QUOTE:
		return kVkOem7;
	default:
		return 0;
	}
}

// Our window that is the given X window; null for none.
SdlNativeWindow* SdlWindowOfX(Display* display, ::Window xwindow)
{
	for (NativeWindow* window : NativeWindow::LiveWindows()) {
		auto* sdl = dynamic_cast<SdlNativeWindow*>(window);
		Display* ours = nullptr;
		::Window id = 0;
		if (sdl != nullptr && X11Handles(sdl->Handle(), ours, id) && ours == display
		    && id == xwindow)
			return sdl;
	}
	return nullptr;
}

// A window manager started while our windows are shown (one restarted after it was killed)
// takes them in one by one and stacks a palette it finds already mapped as it finds it, below its
// owner for good, whatever owner the palette names then. An owner named again once the manager
// has taken the palette in is read anew, and the manager then keeps the palette above its owner.
// So as the manager marks each window as its own (WM_STATE), it and the windows it owns state
// their owner again.
void RestateOwners(const XPropertyEvent& event)
{
	// Each display numbers its atoms its own way (Xlib keeps the names it has asked for).
	if (event.state != PropertyNewValue
	    || event.atom != XInternAtom(event.display, "WM_STATE", False))
		return;
	SdlNativeWindow* managed = SdlWindowOfX(event.display, event.window);
	if (managed == nullptr)
		return;
	bool restated = false;
	for (NativeWindow* window : NativeWindow::LiveWindows()) {
		auto* sdl = dynamic_cast<SdlNativeWindow*>(window);
		auto* owner = dynamic_cast<SdlNativeWindow*>(window->Owner());
		Display* display = nullptr;
		::Window id = 0;
		::Window ownerId = 0;
		::Window named = 0;
		if (sdl == nullptr || owner == nullptr || (window != managed && owner != managed)
		    || !X11Handles(sdl->Handle(), display, id) || display != event.display
		    || !X11Handles(owner->Handle(), display, ownerId)
		    || XGetTransientForHint(display, id, &named) == 0 || named != ownerId)
			continue;
		XSetTransientForHint(display, id, ownerId);
		restated = true;
	}
	if (restated)
		XFlush(event.display);
}

// The window manager has said how large the frame of one of our windows is.
void NoteFrameExtents(const XPropertyEvent& event)
{
	// Each display numbers its atoms its own way (Xlib keeps the names it has asked for).
	if (event.state != PropertyNewValue
	    || event.atom != XInternAtom(event.display, "_NET_FRAME_EXTENTS", False))
		return;
	if (SdlNativeWindow* window = SdlWindowOfX(event.display, event.window))
		window->FrameExtentsKnown();
}

// Whether the X input focus is on one of our shown windows now.
bool KeyboardFocusOnOurs(Display* display)
{
	::Window focus = 0;
	int revert = 0;
	XGetInputFocus(display, &focus, &revert);
	if (focus == None || focus == PointerRoot)
		return false;
	SdlNativeWindow* holder = SdlWindowOfX(display, focus);
	return holder != nullptr && IsShownSdlWindow(holder, nullptr);
}

// Tells a focus change the server reports, in its place among the presses and keys.
void DispatchFocusChange(const XFocusChangeEvent& event)
{
	// A grab's own focus changes (a global shortcut's) and those of windows inside ours or
	// under the pointer are no change of the window holding the keys.
	if (event.mode == NotifyGrab || event.mode == NotifyUngrab || event.detail == NotifyInferior
	    || event.detail == NotifyPointer)
		return;
	SdlNativeWindow* window = SdlWindowOfX(event.display, event.window);
	if (window == nullptr)
		return;
	if (event.type == FocusIn) {
		// A window manager gives the focus to the window clicked, which a modal run may block
		// (the click on the main window that closes the welcome picture): the run's window
		// takes the keys and stays on top, as a blocked window's activation goes to its dialog.
		if (!window->IsEnabled()) {
			if (SdlNativeWindow* modal = BlockingWindow()) {
				(void)SDL_SetWindowInputFocus(modal->Handle());
				SDL_RaiseWindow(modal->Handle());
				window = modal;
			}
		}
		sKeyHolder = window;
		window->SystemActivated(true, nullptr);
		return;
	}
	if (sKeyHolder == window)
		sKeyHolder = nullptr;
	// Keys and buttons let go of while another program had the focus would otherwise stay down.
	// The focus gone to another of our windows keeps them: a press in the main window takes it
	// from a palette while the button is still down, and the release comes to us.
	if (!KeyboardFocusOnOurs(event.display)) {
		Keyboard::ReleaseAll();
		Mouse::ReleaseAll();
	}
	window->SystemActivated(false, nullptr);
}

void DispatchWindowEvent(const SDL_WindowEvent& event)
{
	SdlNativeWindow* window = SdlNativeWindow::FromId(event.windowID);
	if (window == nullptr)
		return;
	switch (event.event) {
	case SDL_WINDOWEVENT_CLOSE:
		NativeWindow::RequestClose(window);
		break;
	case SDL_WINDOWEVENT_EXPOSED:
		window->Invalidate({0, 0, window->Width(), window->Height()});
		break;
	case SDL_WINDOWEVENT_MOVED:
		// A window manager lets go of a hidden window at its frame's corner, a title bar above
		// and a border left of its client area: that is no place of the window's, which is
		// saved as the client area's and shown there again.
		if (window->IsVisible())
			window->SystemMoved(event.data1, event.data2);
		break;
	case SDL_WINDOWEVENT_SIZE_CHANGED:
		window->SystemResized(event.data1, event.data2);
		break;
	case SDL_WINDOWEVENT_FOCUS_GAINED:
		if (!sRawFocusEvents)
			window->SystemActivated(true, nullptr);
		break;
	case SDL_WINDOWEVENT_FOCUS_LOST:
		if (sRawFocusEvents)
			break;
		// Keys released while another program had the focus would otherwise stay down.
		Keyboard::ReleaseAll();
		Mouse::ReleaseAll();
		window->SystemActivated(false, nullptr);
		break;
	case SDL_WINDOWEVENT_LEAVE:
		Mouse::Left(window);
		break;
	default:
		break;
	}
}


// Calls `each(sdlButton, state)` for each of the first three buttons up in the state a pointer
// move or entry on one of our windows carries (as the buttons were just before it). SDL numbers
// them as the server does.
template <typename Each>
void ForEachButtonUpOnOurs(const XEvent& raw, const Each& each)
{
	if (SdlWindowOfX(raw.xany.display, raw.xany.window) == nullptr)
		return;
	const unsigned int state = raw.type == MotionNotify ? raw.xmotion.state : raw.xcrossing.state;
	for (int32_t sdlButton = SDL_BUTTON_LEFT; sdlButton <= SDL_BUTTON_RIGHT; sdlButton++) {
		if ((state & (Button1Mask << (sdlButton - 1))) == 0)
			each(sdlButton, state);
	}
}

// A button let go of where none of our windows hears it (over another program's window, after
// the window it was pressed on went, which ends the server's grab of the pointer for it) is up
// in the state of the next pointer event on one of ours. Held on here, every move would drag.
void LetGoOfButtonsReleasedElsewhere(const XEvent& raw)
{
	if ((Mouse::KeyState() & (kMkLButton | kMkRButton | kMkMButton)) == 0)
		return;
	ForEachButtonUpOnOurs(raw, [](int32_t sdlButton, unsigned int) {
		const int32_t button = SdlMouseButton(sdlButton);
		if (Mouse::IsDown(button))
			Mouse::ButtonUp(nullptr, button, 0, 0);
	});
}

// The SDL buttons whose release SDL was handed, next in line to be read, and the one whose
// release it is reading now (see FilterSdlEvent). Each lasts only until SDL reads its next X
// event, so none outlives the release it stands for to take a real one.
uint32_t sReleasesGivenBack = 0;
uint32_t sReleaseBeingRead = 0;

// SDL holds on to a button let go of where none of our windows hears it, whatever our own state
// says (the keys gone to another program let go of everything here, not in SDL), and would take
// the next press of it for none: the release it missed is put first in the display's queue, so
// SDL reads it before anything the server sent after the pointer event that showed it.
void GiveSdlReleasesMissed(const XEvent& raw)
{
	const uint32_t sdlHeld = SDL_GetMouseState(nullptr, nullptr);
	if ((sdlHeld & (SDL_BUTTON_LMASK | SDL_BUTTON_MMASK | SDL_BUTTON_RMASK)) == 0)
		return;
	ForEachButtonUpOnOurs(raw, [&](int32_t sdlButton, unsigned int state) {
		if ((sdlHeld & SDL_BUTTON(sdlButton)) == 0)
			return;
		XEvent release = raw;
		release.type = ButtonRelease;
		release.xbutton.send_event = True;
		release.xbutton.state = state | (Button1Mask << (sdlButton - 1));
		release.xbutton.button = unsigned(sdlButton);
		if (raw.type == MotionNotify) {
			release.xbutton.x = raw.xmotion.x;
			release.xbutton.y = raw.xmotion.y;
			release.xbutton.x_root = raw.xmotion.x_root;
			release.xbutton.y_root = raw.xmotion.y_root;
			release.xbutton.time = raw.xmotion.time;
		} else {
			release.xbutton.x = raw.xcrossing.x;
			release.xbutton.y = raw.xcrossing.y;
			release.xbutton.x_root = raw.xcrossing.x_root;
			release.xbutton.y_root = raw.xcrossing.y_root;
			release.xbutton.time = raw.xcrossing.time;
		}
		release.xbutton.same_screen = True;
		XPutBackEvent(raw.xany.display, &release);
		sReleasesGivenBack |= SDL_BUTTON(sdlButton);
	});
}

// SDL's filter sees each event as SDL makes it; an X event's comes before SDL takes the X event
// in, so SDL's state is then the one as of that event. The release handed to SDL, and the button
// event SDL makes of it, reach no window.
int SDLCALL FilterSdlEvent(void* /*userData*/, SDL_Event* event)
{
	if (event->type == SDL_MOUSEBUTTONUP) {
		const bool givenBack = event->button.button >= 1 && event->button.button <= 3
		    && (sReleaseBeingRead & SDL_BUTTON(event->button.button)) != 0;
		sReleaseBeingRead = 0;
		return givenBack ? 0 : 1;
	}
	if (event->type != SDL_SYSWMEVENT || event->syswm.msg == nullptr
	    || event->syswm.msg->subsystem != SDL_SYSWM_X11)
		return 1;
	const XEvent& raw = event->syswm.msg->msg.x11.event;
	sReleaseBeingRead = 0;
	if (raw.type == ButtonRelease && raw.xbutton.send_event == True && raw.xbutton.button >= 1
	    && raw.xbutton.button <= 3 && (sReleasesGivenBack & SDL_BUTTON(raw.xbutton.button)) != 0) {
		sReleasesGivenBack &= ~SDL_BUTTON(raw.xbutton.button);
		sReleaseBeingRead = SDL_BUTTON(raw.xbutton.button);
		return 0;
	}
	sReleasesGivenBack = 0;
	if (raw.type == MotionNotify || raw.type == EnterNotify)
		GiveSdlReleasesMissed(raw);
	return 1;
}

void DispatchMouseEvent(const SDL_Event& event)
{
	switch (event.type) {
	case SDL_MOUSEMOTION:
		if (SdlNativeWindow* window = SdlNativeWindow::FromId(event.motion.windowID)) {
			// As the system does, the window may set the cursor before it hears of the move.
			if (event.motion.x >= 0 && event.motion.y >= 0 && event.motion.x < window->Width()
			    && event.motion.y < window->Height() && window->IsEnabled())
				NativeWindow::Send(
				    window, kWmSetCursor, 0, kHitClient | (intptr_t(kWmMouseMove) << 16));
			if (NativeWindow::IsLive(window))
				Mouse::Move(window, event.motion.x, event.motion.y);
		}
		break;
	case SDL_MOUSEBUTTONDOWN:
	case SDL_MOUSEBUTTONUP: {
		SdlNativeWindow* window = SdlNativeWindow::FromId(event.button.windowID);
		const int32_t button = SdlMouseButton(event.button.button);
		if (window == nullptr || button == 0)
			break;
		if (event.type == SDL_MOUSEBUTTONUP) {
			Mouse::ButtonUp(window, button, event.button.x, event.button.y);
			break;
		}
		FocusOnClick(window);
		// The system's own double-click rule counts the clicks.
		Mouse::ButtonDown(window, button, event.button.x, event.button.y,
		    SdlClickCompletesDouble(event.button.clicks));
		break;
	}
	case SDL_MOUSEWHEEL: {
		SdlNativeWindow* window = SdlNativeWindow::FromId(event.wheel.windowID);
		if (window == nullptr)
			break;
		const bool flipped = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED;
		int x = 0;
		int y = 0;
		(void)SDL_GetGlobalMouseState(&x, &y);
		if (event.wheel.y != 0)
			Mouse::Wheel(window, SdlWheelDelta(event.wheel.y, flipped), false, x, y);
		if (event.wheel.x != 0)
			Mouse::Wheel(window, SdlWheelDelta(event.wheel.x, flipped), true, x, y);
		break;
	}
	default:
		break;
	}
}

// Fingers of a direct touch screen arrive normalised to the window they touch.
void DispatchFingerEvent(const SDL_TouchFingerEvent& event)
{
	// One identity from the device and the finger: finger ids are per device.
	const int64_t finger = int64_t(uint64_t(event.fingerId) * 1000003u ^ uint64_t(event.touchId));
	SdlNativeWindow* window = SdlNativeWindow::FromId(event.windowID);
	const float x = window != nullptr ? event.x * float(window->Width()) : 0;
	const float y = window != nullptr ? event.y * float(window->Height()) : 0;
	switch (event.type) {
	case SDL_FINGERDOWN:
		if (window != nullptr)
			Touch::FingerDown(window, finger, x, y);
		break;
	case SDL_FINGERMOTION:
		if (window != nullptr)
			Touch::FingerMove(window, finger, x, y);
		break;
	case SDL_FINGERUP:
		Touch::FingerUp(window, finger, x, y);
		break;
	default:
		break;
	}
}

// Files and texts dropped from other programs, gathered between the begin and the end of one
// drop and handed to the window's drop target at the pointer.
class OutsideDrop {
public:
	void Begin(uint32_t windowId)
	{
		fWindowId = windowId;
		fFiles.clear();
		fTexts.clear();
		fOpen = true;
	}

	void Add(const SDL_DropEvent& event)
	{
		if (event.file == nullptr)
			return;
		if (!fOpen)
			Begin(event.windowID);
		if (event.type == SDL_DROPFILE)
			fFiles.emplace_back(event.file);
		else
			fTexts.emplace_back(event.file);
		SDL_free(event.file);
	}

	void Complete()
	{
		fOpen = false;
		SdlNativeWindow* window = SdlNativeWindow::FromId(fWindowId);
		if (window == nullptr)
			return;
		int32_t x = 0;
		int32_t y = 0;
		(void)SDL_GetGlobalMouseState(&x, &y);
		x -= window->X();
		y -= window->Y();
		if (!fFiles.empty())
			(void)DropFromOutside(window, CF_HDROP, FileDropBlock(fFiles, x, y), x, y);
		for (const std::string& text : fTexts)
			(void)DropFromOutside(window, CF_UNICODETEXT, UnicodeTextBlock(text.c_str()), x, y);
		fFiles.clear();
		fTexts.clear();
	}

private:
	uint32_t fWindowId = 0;
	bool fOpen = false;
	std::vector<std::string> fFiles;
	std::vector<std::string> fTexts;
};

// Drags from other programs on their way over our windows. SDL answers the drag protocol's
// messages itself (XdndStatus and the rest) and reports only the drop; the raw messages it hands
// on show when a drag enters, moves over and leaves a window, which our drop targets are told
// of here. The drop itself still arrives through SDL's drop events, after the leave.
class XdndWatch {
public:
	void Handle(const XEvent& event)
	{
		if (event.type != ClientMessage || event.xclient.format != 32)
			return;
		const XClientMessageEvent& message = event.xclient;
		_Intern(message.display);
		const ::Window source = ::Window(message.data.l[0]);
		if (message.message_type == fEnter) {
			_Leave();
			fSource = source;
			fFormat = _Format(message);
			return;
		}
		if (source == None || source != fSource)
			return;
		if (message.message_type == fPosition) {
			SdlNativeWindow* window = SdlWindowOfX(message.display, message.window);
			if (window == nullptr || fFormat == 0)
				return;
			const int32_t x = int32_t((message.data.l[2] >> 16) & 0xFFFF) - window->X();
			const int32_t y = int32_t(message.data.l[2] & 0xFFFF) - window->Y();
			if (fEntered && OutsideDragWindow() == window)
				OutsideDragMove(x, y);
			else
				fEntered = OutsideDragEnter(window, fFormat, x, y);
		} else if (message.message_type == fLeave || message.message_type == fDrop) {
			_Leave();
			fSource = None;
		}
	}

private:
	void _Intern(Display* display)
	{
		if (display == fDisplay)
			return;
		fDisplay = display;
		fEnter = XInternAtom(display, "XdndEnter", False);
		fPosition = XInternAtom(display, "XdndPosition", False);
		fLeave = XInternAtom(display, "XdndLeave", False);
		fDrop = XInternAtom(display, "XdndDrop", False);
		fTypeList = XInternAtom(display, "XdndTypeList", False);
		fUriList = XInternAtom(display, "text/uri-list", False);
		fUtf8Text = XInternAtom(display, "text/plain;charset=utf-8", False);
		fUtf8String = XInternAtom(display, "UTF8_STRING", False);
		fPlainText = XInternAtom(display, "text/plain", False);
	}

	void _Leave()
	{
		if (fEntered)
			OutsideDragLeave();
		fEntered = false;
	}

	// Files when the drag offers a list of them, else text when it offers text, else 0.
	uint32_t _Format(const XClientMessageEvent& message) const
	{
		std::vector<Atom> types;
		for (int i = 2; i <= 4; i++) {
			if (message.data.l[i] != None)
				types.push_back(Atom(message.data.l[i]));
		}
		// More than three types: the source lists them on its window.
		if ((message.data.l[1] & 1) != 0) {
			Atom actual = None;
			int format = 0;
			unsigned long count = 0;
			unsigned long after = 0;
			unsigned char* listed = nullptr;
			constexpr long kMostTypes = 64;
			if (XGetWindowProperty(message.display, ::Window(message.data.l[0]), fTypeList, 0,
			        kMostTypes, False, XA_ATOM, &actual, &format, &count, &after, &listed)
			        == Success
			    && listed != nullptr && actual == XA_ATOM && format == 32) {
				const auto* atoms = reinterpret_cast<const Atom*>(listed);
				types.assign(atoms, atoms + count);
			}
			if (listed != nullptr)
				XFree(listed);
		}
		bool text = false;
		for (Atom type : types) {
			if (type == fUriList)
				return CF_HDROP;
			if (type == fUtf8Text || type == fUtf8String || type == fPlainText)
				text = true;
		}
		return text ? CF_UNICODETEXT : 0;
	}

	Display* fDisplay = nullptr;
	Atom fEnter = None;
	Atom fPosition = None;
	Atom fLeave = None;
	Atom fDrop = None;
	Atom fTypeList = None;
	Atom fUriList = None;
	Atom fUtf8Text = None;
	Atom fUtf8String = None;
	Atom fPlainText = None;
	::Window fSource = None;
	uint32_t fFormat = 0;
	bool fEntered = false;
};

} // namespace

int32_t SdlMouseButton(int32_t sdlButton)
{
	switch (sdlButton) {
	case SDL_BUTTON_LEFT:
		return Mouse::kLeft;
	case SDL_BUTTON_RIGHT:
		return Mouse::kRight;
	case SDL_BUTTON_MIDDLE:
		return Mouse::kMiddle;
	default:
		return 0;
	}
}

bool SdlClickCompletesDouble(int32_t clicks)
{
	return clicks >= 2 && clicks % 2 == 0;
}

int32_t SdlWheelDelta(int32_t amount, bool flipped)
{
	return (flipped ? -amount : amount) * kWheelDelta;
}

int32_t SdlVirtualKey(int32_t sdlKeycode)
{
	return VirtualKeyOf(SDL_Keycode(sdlKeycode));
}

// Sleeps until the display has something to read or a wake comes. On X it waits on the
// display's connection itself: SDL's wait first reads the connection over again, as the pass
// before the sleep has just done, which at every tick of a playing window's timer cost more than
// the tick. Elsewhere it sleeps in SDL's wait, which window events end as well as wakes do.
class SdlWindowSystem::Waiter : public PumpWaiter {
public:
	explicit Waiter(uint32_t wakeEvent)
	    : fWakeEvent(wakeEvent)
	    , fWakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
	{
	}

	~Waiter() override
	{
		if (fWakeFd >= 0)
			close(fWakeFd);
	}

	bool Wait(int32_t timeoutMs) override
	{
		Display* display = _Display();
		if (display == nullptr || fWakeFd < 0) {
			// SDL answers 0 when the time ran out with its queue empty and nothing to read
			// from the display.
			if (timeoutMs < 0)
				return SDL_WaitEvent(nullptr) == 1;
			return SDL_WaitEventTimeout(nullptr, timeoutMs) == 1;
		}
		// What SDL or Xlib already took from the connection is not on it any more: no sleep.
		if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE
		    || XEventsQueued(display, QueuedAlready) > 0)
			return true;
		// Requests made since the last flush go out first, or the answers to them would never
		// come; a flush reads the connection too, so one with nothing to send is left out.
		if (NextRequest(display) != fFlushedAt) {
			XFlush(display);
			fFlushedAt = NextRequest(display);
		}
		pollfd watched[2] = {{ConnectionNumber(display), POLLIN, 0}, {fWakeFd, POLLIN, 0}};
		const int ready = poll(watched, 2, timeoutMs < 0 ? -1 : timeoutMs);
		if (ready > 0 && (watched[1].revents & POLLIN) != 0) {
			uint64_t count = 0;
			(void)!read(fWakeFd, &count, sizeof(count));
		}
		// A signal ending the sleep counts as something arrived: the pass looks.
		return ready != 0;
	}

	void Wake() override
	{
		// One wake event in the queue at a time; it stays there until the source takes it, so a
		// wake that comes while nobody waits ends the next wait at once.
		if (fWakePending.exchange(true, std::memory_order_acq_rel))
			return;
		SDL_Event event {};
		event.type = fWakeEvent;
		if (SDL_PushEvent(&event) != 1)
			fWakePending.store(false, std::memory_order_release);
		if (fWakeFd >= 0) {
			const uint64_t one = 1;
			(void)!write(fWakeFd, &one, sizeof(one));
		}
	}

	uint32_t WakeEvent() const { return fWakeEvent; }
	void WakeTaken() { fWakePending.store(false, std::memory_order_release); }

	// Whether SDL's queue, Xlib's queue or the X connection holds anything; true off X.
	bool MayHaveEvents()
	{
		Display* display = _Display();
		if (display == nullptr || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE
		    || XEventsQueued(display, QueuedAlready) > 0)
			return true;
		pollfd connection {ConnectionNumber(display), POLLIN, 0};
		return poll(&connection, 1, 0) != 0;
	}

private:
	// The X connection of the windows, found through one of them; null on other drivers and
	// while there is no window.
	Display* _Display()
	{
		if (fDisplay != nullptr)
			return fDisplay;
		for (NativeWindow* window : NativeWindow::LiveWindows()) {
			auto* sdl = dynamic_cast<SdlNativeWindow*>(window);
			::Window xwindow = 0;
			if (sdl != nullptr && X11Handles(sdl->Handle(), fDisplay, xwindow))
				return fDisplay;
		}
		fDisplay = nullptr;
		return nullptr;
	}

	uint32_t fWakeEvent;
	int fWakeFd;
	Display* fDisplay = nullptr;
	unsigned long fFlushedAt = 0;
	std::atomic<bool> fWakePending {false};
};

class SdlWindowSystem::EventSource : public PumpSource {
public:
	EventSource(SdlWindowSystem& system, Waiter& waiter)
	    : fSystem(system)
	    , fWaiter(waiter)
	{
	}

	bool DispatchPending() override
	{
		// SDL's look reads the display connection over and over; with nothing queued or to
		// read there is nothing for it to find, but for its own timed work (a focus change it
		// holds back, the screen saver kept off), which a look now and then keeps going.
		const auto now = std::chrono::steady_clock::now();
		if (now - fLastLook < kLookAtLeastEvery && !fWaiter.MayHaveEvents())
			return false;
		fLastLook = now;
		bool handled = false;
		SDL_Event event;
		while (SDL_PollEvent(&event) == 1) {
			fSystem.fEventsHandled++;
			if (event.type == fWaiter.WakeEvent()) {
				fWaiter.WakeTaken();
				continue;
			}
			// Every X event comes this way too; only the focus changes, the pointer's moves, a
			// window manager taking our windows in and the drag messages matter here.
			if (event.type == SDL_SYSWMEVENT) {
				if (event.syswm.msg != nullptr && event.syswm.msg->subsystem == SDL_SYSWM_X11) {
					const XEvent& raw = event.syswm.msg->msg.x11.event;
					if (raw.type == FocusIn || raw.type == FocusOut)
						DispatchFocusChange(raw.xfocus);
					else if (raw.type == MotionNotify || raw.type == EnterNotify)
						LetGoOfButtonsReleasedElsewhere(raw);
					else {
						if (raw.type == PropertyNotify) {
							RestateOwners(raw.xproperty);
							NoteFrameExtents(raw.xproperty);
						}
						fDrag.Handle(raw);
					}
				}
				continue;
			}
			handled = true;
			switch (event.type) {
			case SDL_DISPLAYEVENT:
				fSystem._ForgetDisplays();
				break;
			case SDL_WINDOWEVENT:
				if (event.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED)
					fSystem._ForgetDisplays();
				DispatchWindowEvent(event.window);
				break;
			case SDL_KEYDOWN:
			case SDL_KEYUP:
				if (SdlNativeWindow* window = KeyTarget(event.key.windowID)) {
					const int32_t key = VirtualKeyOf(event.key.keysym.sym);
					if (event.type == SDL_KEYDOWN)
						Keyboard::KeyDown(window, key);
					else
						Keyboard::KeyUp(window, key);
				}
				break;
			case SDL_MOUSEMOTION:
			case SDL_MOUSEBUTTONDOWN:
			case SDL_MOUSEBUTTONUP:
			case SDL_MOUSEWHEEL:
				DispatchMouseEvent(event);
				break;
			case SDL_FINGERDOWN:
			case SDL_FINGERMOTION:
			case SDL_FINGERUP:
				DispatchFingerEvent(event.tfinger);
				break;
			case SDL_TEXTINPUT:
				if (SdlNativeWindow* window = KeyTarget(event.text.windowID))
					Keyboard::Text(window, event.text.text);
				break;
			case SDL_DROPBEGIN:
				fDrop.Begin(event.drop.windowID);
				break;
			case SDL_DROPFILE:
			case SDL_DROPTEXT:
				fDrop.Add(event.drop);
				break;
			case SDL_DROPCOMPLETE:
				fDrop.Complete();
				break;
			case SDL_QUIT:
				(void)EndSession();
				break;
			default:
				// The system's own bookkeeping (display and device changes), which SDL has
				// already applied.
				break;
			}
		}
		return handled;
	}

private:
	static constexpr std::chrono::milliseconds kLookAtLeastEvery {100};

	SdlWindowSystem& fSystem;
	Waiter& fWaiter;
	std::chrono::steady_clock::time_point fLastLook;
	OutsideDrop fDrop;
	XdndWatch fDrag;
};

namespace {

using XErrorHandlerFn = int (*)(Display*, XErrorEvent*);

XErrorHandlerFn sOuterXErrorHandler = nullptr;
bool sXErrorHandlerInstalled = false;

// Whether a refused request is one a window manager's timing or another program's going can
// cause: a window or pixmap gone before the request reached the server, or the keys given to a
// window the manager has not mapped yet or is unmapping. Any other refusal (a BadMatch or
// BadValue of a property change, a sent event or a configure among them) is a request built
// wrong.
bool XErrorFromWindowTiming(const XErrorEvent& error)
{
	if (error.error_code == BadWindow || error.error_code == BadDrawable)
		return true;
	return error.error_code == BadMatch && error.request_code == X_SetInputFocus;
}

// The request codes refused and told so far: each is told once, so that a request made again
// on every frame or move does not flood the standard error.
std::atomic<bool> sXRequestTold[256];

// Xlib's default handler ends the process on any refused request, unsaved documents and all,
// and the teardown that runs then waits on the connection for ever; SDL makes requests about
// windows (the keys to a window just shown, a clipboard answer to a requester that quit) without
// guarding them. No refused request ends the program: those a window manager's timing or
// another program's going cause pass without a word, any other is written to the standard
// error, once per request code. A lost connection is no such error: it ends through
// SdlEndOnLostDisplay.
int SdlLetXErrorsPass(Display* display, XErrorEvent* error)
{
	if (XErrorFromWindowTiming(*error) || sXRequestTold[error->request_code].exchange(true))
		return 0;
	char text[256] = "";
	XGetErrorText(display, error->error_code, text, sizeof text);
	char line[512];
	const int length = std::snprintf(line, sizeof line,
	    "%s: the X server refused a request (%s; request %d.%d); going on.\n",
	    program_invocation_short_name, text, int(error->request_code), int(error->minor_code));
	if (length > 0)
		(void)!write(STDERR_FILENO, line, std::min(size_t(length), sizeof line - 1));
	return 0;
}

void SdlInstallXErrorHandler()
{
	const char* driver = SDL_GetCurrentVideoDriver();
	if (sXErrorHandlerInstalled || driver == nullptr || std::strcmp(driver, "x11") != 0)
		return;
	sOuterXErrorHandler = XSetErrorHandler(SdlLetXErrorsPass);
	sXErrorHandlerInstalled = true;
}

// After SDL's video has quit: a handler set since by someone else (SDL may put back the one it
// found as it quits) stands.
void SdlRemoveXErrorHandler()
{
	if (!sXErrorHandlerInstalled)
		return;
	const XErrorHandlerFn current = XSetErrorHandler(sOuterXErrorHandler);
	if (current != SdlLetXErrorsPass)
		(void)XSetErrorHandler(current);
	sOuterXErrorHandler = nullptr;
	sXErrorHandlerInstalled = false;
}

using XIOErrorHandlerFn = int (*)(Display*);

XIOErrorHandlerFn sOuterXIOErrorHandler = nullptr;
bool sXIOErrorHandlerInstalled = false;

// How long a save already writing when the display goes may take to put its file in place.
constexpr std::chrono::seconds kSaveGraceOnLostDisplay {5};
// How long the application may take to keep its unsaved work before the process ends anyway.
constexpr std::chrono::seconds kKeepGraceOnLostDisplay {60};

// The display went away: its server ended, a remote or virtual display closed. Xlib's own
// handler calls exit(), whose handlers take the window system down over the dead connection and
// hang there, still holding the instance lock and socket. Nothing may talk to the server again:
// the process ends here as a crash would, its locks going with it and the autosaved documents
// staying for the next start. A save writing on a worker meanwhile (an autosave, the person's
// own) is let finish first, or its copy would be lost half written; the thread that is here
// stays here, so nothing reaches the server while it waits. Saves never pump the display
// between their write and rename, so none is cut short on this thread. Then the application
// keeps what changed since its last autosave (KeepWork, on the pump's thread, bounded in time:
// the process ends whatever it does), and the choosers it started go with it.
[[noreturn]] int SdlEndOnLostDisplay(Display* display)
{
	const char* name = display != nullptr ? DisplayString(display) : nullptr;
	char line[512];
	const int length = std::snprintf(line, sizeof line,
	    "%s: lost the connection to the X display \"%s\"; ending.\n",
	    program_invocation_short_name, name != nullptr ? name : "");
	if (length > 0)
		(void)!write(STDERR_FILENO, line, std::min(size_t(length), sizeof line - 1));
	(void)WaitForSavesInProgress(kSaveGraceOnLostDisplay);
	EndRunningChoosers();
	try {
		std::thread([] {
			std::this_thread::sleep_for(kKeepGraceOnLostDisplay);
			_exit(kDisplayLostExitStatus);
		}).detach();
		(void)KeepWork();
	} catch (...) {
		// Without a bound the work is not kept: the end must come. Nothing may leave this
		// handler, which Xlib calls.
	}
	_exit(kDisplayLostExitStatus);
}

void SdlInstallXIOErrorHandler()
{
	const char* driver = SDL_GetCurrentVideoDriver();
	if (sXIOErrorHandlerInstalled || driver == nullptr || std::strcmp(driver, "x11") != 0)
		return;
	sOuterXIOErrorHandler = XSetIOErrorHandler(SdlEndOnLostDisplay);
	sXIOErrorHandlerInstalled = true;
}

void SdlRemoveXIOErrorHandler()
{
	if (!sXIOErrorHandlerInstalled)
		return;
	(void)XSetIOErrorHandler(sOuterXIOErrorHandler);
	sOuterXIOErrorHandler = nullptr;
	sXIOErrorHandlerInstalled = false;
}

void SdlNoteBrokenPipe(int) {}

// A write to an X connection whose server has gone (or that the server closed at once) raises
// SIGPIPE, which would end the process with no word; caught, the write fails instead and the
// lost display is reported as such. A handler rather than SIG_IGN: programs started from here
// get the default back at exec. A disposition set by someone else stands.
void SdlCatchBrokenPipes()
{
	struct sigaction current {};
	if (sigaction(SIGPIPE, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0
	    || current.sa_handler != SIG_DFL)
		return;
	struct sigaction caught {};
	caught.sa_handler = SdlNoteBrokenPipe;
	sigemptyset(&caught.sa_mask);
	caught.sa_flags = SA_RESTART;
	(void)sigaction(SIGPIPE, &caught, nullptr);
}

// SDL's video and events, with the X display the environment names when it answers. SDL takes
// a server that turns a connection away for none and falls back to a driver without a screen,
// where the interface refuses to start: while the display answers a connection of our own, SDL
// is asked again, for a time rather than a number of times: a process short of CPU (a loaded
// machine) may see several tries in a row fail. With no display there, or another driver asked
// for, SDL's choice stands.
bool StartSdlVideo()
{
	constexpr uint32_t kSystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS;
	// Ten seconds of tries, a twentieth of a second apart: a display that answers us is worth
	// the wait, and one that turns us away too ends the tries at once.
	constexpr auto kLimit = std::chrono::seconds(10);
	constexpr auto kPause = std::chrono::milliseconds(50);
	const auto start = [] { return SDL_InitSubSystem(kSystems) == 0; };
	if (!RetryWhileXServerBusy(start))
		return false;
	const char* display = std::getenv("DISPLAY");
	if (display == nullptr || display[0] == '\0' || SDL_GetHint(SDL_HINT_VIDEODRIVER) != nullptr)
		return true;
	const auto end = std::chrono::steady_clock::now() + kLimit;
	while (!SdlWindowSystem::HasRealDisplay() && std::chrono::steady_clock::now() < end) {
		Display* probe = OpenXDisplay(nullptr);
		if (probe == nullptr)
			break;
		XCloseDisplay(probe);
		SDL_QuitSubSystem(kSystems);
		std::this_thread::sleep_for(kPause);
		if (!RetryWhileXServerBusy(start))
			return false;
	}
	return true;
}

// Set by an exit handler registered once the window system has started: the process ends
// through exit() with the window system still in place (Xlib's own handler of a refused request,
// anyone's fatal error), maybe from inside an X call on SDL's connection.
std::atomic<bool> sEndingThroughExit {false};

void SdlNoteEndingThroughExit()
{
	sEndingThroughExit.store(true);
}

} // namespace

SdlWindowSystem::SdlWindowSystem() = default;

SdlWindowSystem::~SdlWindowSystem()
{
	// SDL's teardown would talk over a connection that may be in the middle of a request, and
	// wait there for ever for an answer it reads in vain: the server takes the windows down with
	// the process.
	if (fStarted && sEndingThroughExit.load())
		return;
	if (fCursor != nullptr)
		SDL_FreeCursor(static_cast<SDL_Cursor*>(fCursor));
	if (fArrowCursor != nullptr)
		SDL_FreeCursor(static_cast<SDL_Cursor*>(fArrowCursor));
	sRawFocusEvents = false;
	sKeyHolder = nullptr;
	if (fStarted) {
		SDL_SetEventFilter(nullptr, nullptr);
		// Both handlers stay while SDL takes its windows down: a window the manager is still
		// mapping may refuse a request, and a display lost meanwhile still ends here.
		SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
		SdlRemoveXErrorHandler();
		SdlRemoveXIOErrorHandler();
	}
}

bool SdlWindowSystem::_Attach(MessagePump& pump)
{
	// A closed last window must not turn into a quit of our own loop; the application decides.
	SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
	SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
	// The primary finger's mouse input comes from the window procedure's default handling of
	// its pointer messages, as the system's emulation does, not from SDL.
	SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
	// The click that gives one of our windows the focus is a click like any other: SDL drops a
	// press that comes right after the focus did, and under a window manager that focuses on a
	// press it is always so (the first click on the menu bar after one in a palette).
	SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
	// The window's pixels go to the X server as they are, through shared memory where the
	// server offers it, and only the rectangles that changed. SDL's default draws the whole
	// window through its OpenGL renderer at every update, which on a software OpenGL costs
	// more than the frame. The environment's SDL_FRAMEBUFFER_ACCELERATION still decides.
	SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
	SdlCatchBrokenPipes();
	if (!StartSdlVideo()) {
		fprintf(stderr, "SDL: %s\n", SDL_GetError());
		return false;
	}
	fStarted = true;
	static const bool sExitNoted = std::atexit(SdlNoteEndingThroughExit) == 0;
	(void)sExitNoted;
	SdlInstallXErrorHandler();
	SdlInstallXIOErrorHandler();
	// Files and texts dropped from other programs reach the windows' drop targets.
	(void)SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
	(void)SDL_EventState(SDL_DROPTEXT, SDL_ENABLE);
	(void)SDL_EventState(SDL_DROPBEGIN, SDL_ENABLE);
	(void)SDL_EventState(SDL_DROPCOMPLETE, SDL_ENABLE);
	// On X, the raw events show drags from other programs on their way (XdndWatch) and the
	// focus changes in their place among the input.
	if (const char* driver = SDL_GetCurrentVideoDriver();
	    driver != nullptr && std::strcmp(driver, "x11") == 0) {
		(void)SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
		sRawFocusEvents = true;
		// Set before any window shows: SDL drops the events queued when a filter is set.
		sReleasesGivenBack = sReleaseBeingRead = 0;
		SDL_SetEventFilter(&FilterSdlEvent, nullptr);
	}
	uint32_t wakeEvent = SDL_RegisterEvents(1);
	if (wakeEvent == uint32_t(-1)) {
		fprintf(stderr, "SDL: no user event left\n");
		return false;
	}
	fWaiter = std::make_unique<Waiter>(wakeEvent);
	fSource = std::make_unique<EventSource>(*this, *fWaiter);
	pump.AddSource(fSource.get());
	pump.SetWaiter(fWaiter.get());
	return true;
}

std::unique_ptr<NativeWindow> SdlWindowSystem::_MakeWindow(const WindowParams& params)
{
	if (!fStarted)
		return nullptr;
	auto window = std::make_unique<SdlNativeWindow>(params);
	if (!window->IsValid())
		return nullptr;
	return window;
}

void SdlWindowSystem::_Detach(MessagePump& pump)
{
	if (fSource == nullptr)
		return;
	pump.SetWaiter(nullptr);
	pump.RemoveSource(fSource.get());
	fSource.reset();
	fWaiter.reset();
}

bool SdlWindowSystem::HasRealDisplay()
{
	const char* driver = SDL_GetCurrentVideoDriver();
	return driver != nullptr && std::strcmp(driver, "dummy") != 0
	    && std::strcmp(driver, "offscreen") != 0;
}

int32_t SdlWindowSystem::DisplayCount()
{
	int count = SDL_GetNumVideoDisplays();
	return count > 0 ? count : 0;
}

bool SdlWindowSystem::GetDisplay(int32_t index, DisplayInfo& info)
{
	const int32_t count = DisplayCount();
	if (index < 0 || index >= count)
		return false;
	std::lock_guard<std::mutex> lock(fDisplayMutex);
	const auto now = std::chrono::steady_clock::now();
	if (!fDisplaysValid || int32_t(fDisplays.size()) != count
	    || now - fDisplaysRead >= kDisplayLifetime) {
		_ReadDisplays(count);
		fDisplaysRead = now;
		fDisplaysValid = true;
	}
	if (!fDisplayFound[size_t(index)])
		return false;
	info = fDisplays[size_t(index)];
	return true;
}

void SdlWindowSystem::_ReadDisplays(int32_t count)
{
	fDisplayReads++;
	fDisplays.assign(size_t(count), DisplayInfo());
	fDisplayFound.assign(size_t(count), false);
	for (int32_t index = 0; index < count; index++) {
		SDL_Rect bounds;
		SDL_Rect usable;
		SDL_DisplayMode mode;
		if (SDL_GetDisplayBounds(index, &bounds) != 0
		    || SDL_GetCurrentDisplayMode(index, &mode) != 0)
			continue;
		if (SDL_GetDisplayUsableBounds(index, &usable) != 0)
			usable = bounds;
		DisplayInfo& info = fDisplays[size_t(index)];
		info.left = bounds.x;
		info.top = bounds.y;
		info.right = bounds.x + bounds.w;
		info.bottom = bounds.y + bounds.h;
		info.workLeft = usable.x;
		info.workTop = usable.y;
		info.workRight = usable.x + usable.w;
		info.workBottom = usable.y + usable.h;
		info.bitsPerPixel = int32_t(SDL_BITSPERPIXEL(mode.format));
		// SDL numbers the primary display 0.
		info.primary = index == 0;
		fDisplayFound[size_t(index)] = true;
	}
}

void SdlWindowSystem::_ForgetDisplays()
{
	std::lock_guard<std::mutex> lock(fDisplayMutex);
	fDisplaysValid = false;
}

int32_t XftDpiFromResources(const char* resources)
{
	if (resources == nullptr)
		return 0;
	constexpr char kName[] = "Xft.dpi:";
	for (const char* line = resources; *line != '\0';) {
		const char* end = std::strchr(line, '\n');
		if (std::strncmp(line, kName, sizeof(kName) - 1) == 0) {
			const double dpi = std::strtod(line + sizeof(kName) - 1, nullptr);
			// Desktops set it from 72 up; anything outside this is a damaged resource.
			if (dpi >= 24 && dpi <= 2400)
				return int32_t(dpi + 0.5);
			return 0;
		}
		if (end == nullptr)
			break;
		line = end + 1;
	}
	return 0;
}

void SetSdlUnmappedWindowReport(std::function<void(const std::string& title)> report)
{
	sUnmappedWindowReport = std::move(report);
}

bool RetryWhileXServerBusy(const std::function<bool()>& attempt)
{
	constexpr int kTries = 7; // waits of 25 ms doubling: 1.6 s in all
	auto wait = std::chrono::milliseconds(25);
	for (int tried = 1;; ++tried) {
		errno = 0;
		if (attempt())
			return true;
		const int error = errno;
		if (tried == kTries || (error != EAGAIN && error != ECONNRESET && error != EINTR))
			return false;
		std::this_thread::sleep_for(wait);
		wait *= 2;
	}
}

Display* OpenXDisplay(const char* name)
{
	Display* display = nullptr;
	(void)RetryWhileXServerBusy([&] {
		display = XOpenDisplay(name);
		return display != nullptr;
	});
	return display;
}

namespace {

// Read once: the desktop sets it at login.
int32_t XResourceDpi()
{
	static std::once_flag sOnce;
	static int32_t sDpi = 0;
	std::call_once(sOnce, [] {
		const char* name = std::getenv("DISPLAY");
		if (name == nullptr || *name == '\0')
			return;
		Display* display = OpenXDisplay(nullptr);
		if (display == nullptr)
			return;
		sDpi = XftDpiFromResources(XResourceManagerString(display));
		XCloseDisplay(display);
	});
	return sDpi;
}

} // namespace

int32_t SdlWindowSystem::ReportedDpi()
{
	if (int32_t dpi = XResourceDpi(); dpi > 0)
		return dpi;
	float vertical = 0;
	if (DisplayCount() == 0 || SDL_GetDisplayDPI(0, nullptr, nullptr, &vertical) != 0
	    || vertical <= 0)
		return 0;
	return int32_t(vertical + 0.5f);
}

int32_t SdlWindowSystem::TouchDeviceCount()
{
	return std::max(SDL_GetNumTouchDevices(), 0);
}

bool SdlWindowSystem::CursorPosition(int32_t& x, int32_t& y)
{
	int mouseX = 0;
	int mouseY = 0;
	SDL_GetGlobalMouseState(&mouseX, &mouseY);
	x = mouseX;
	y = mouseY;
	return true;
}

bool SdlWindowSystem::PushOutsideDrop(
    NativeWindow* window, const std::vector<std::string>& files, bool asText)
{
	auto* sdlWindow = dynamic_cast<SdlNativeWindow*>(window);
	if (!fStarted || sdlWindow == nullptr || sdlWindow->Handle() == nullptr)
		return false;
	const uint32_t id = SDL_GetWindowID(sdlWindow->Handle());
	SDL_Event event {};
	event.drop.windowID = id;
	event.type = SDL_DROPBEGIN;
	bool pushed = SDL_PushEvent(&event) == 1;
	for (const std::string& file : files) {
		event = SDL_Event {};
		event.type = asText ? SDL_DROPTEXT : SDL_DROPFILE;
		event.drop.windowID = id;
		event.drop.file = SDL_strdup(file.c_str());
		if (SDL_PushEvent(&event) != 1) {
			SDL_free(event.drop.file);
			pushed = false;
		}
	}
	event = SDL_Event {};
	event.type = SDL_DROPCOMPLETE;
	event.drop.windowID = id;
	return SDL_PushEvent(&event) == 1 && pushed;
}

bool SdlWindowSystem::ShowCursor(const PointerShape& shape)
{
	if (!PointerShapeFits(shape) || !fStarted)
		return false;
	if (fCursor != nullptr && shape.width == fPointerShape.width
	    && shape.height == fPointerShape.height && shape.hotX == fPointerShape.hotX
	    && shape.hotY == fPointerShape.hotY && shape.andMask == fPointerShape.andMask
	    && shape.xorMask == fPointerShape.xorMask) {
		// Set again only when another shows: each setting goes to every window on the server.
		if (SDL_GetCursor() != fCursor)
			SDL_SetCursor(static_cast<SDL_Cursor*>(fCursor));
		return true;
	}
	// SDL's bits: mask set where the pixel is drawn (AND clear); data set for black and for
	// inverted pixels, where AND and XOR agree.
	const size_t bytes = size_t(shape.width / 8) * size_t(shape.height);
	std::vector<uint8_t> data(bytes);
	std::vector<uint8_t> mask(bytes);
	for (size_t i = 0; i < bytes; i++) {
		mask[i] = uint8_t(~shape.andMask[i]);
		data[i] = uint8_t(~(shape.andMask[i] ^ shape.xorMask[i]));
	}
	const int hotX = std::clamp(shape.hotX, 0, shape.width - 1);
	const int hotY = std::clamp(shape.hotY, 0, shape.height - 1);
	SDL_Cursor* made
	    = SDL_CreateCursor(data.data(), mask.data(), shape.width, shape.height, hotX, hotY);
	if (made == nullptr)
		return false;
	SDL_SetCursor(made);
	if (fCursor != nullptr)
		SDL_FreeCursor(static_cast<SDL_Cursor*>(fCursor));
	fCursor = made;
	fPointerShape = shape;
	return true;
}

void SdlWindowSystem::ShowStandardCursor()
{
	if (!fStarted)
		return;
	// SDL's default cursor is none of its own on X: the windows would show whatever the root
	// shows, which without a window manager is X's cross.
	if (!fArrowCursorAsked) {
		fArrowCursorAsked = true;
		fArrowCursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
	}
	if (fArrowCursor != nullptr && SDL_GetCursor() != fArrowCursor)
		SDL_SetCursor(static_cast<SDL_Cursor*>(fArrowCursor));
}

namespace {

// The windows another program shows: the window manager's clients, else (no window manager) the
// screen's top-level windows.
std::vector<::Window> SdlTopLevelWindows(Display* display)
{
	std::vector<::Window> windows;
	const ::Window root = DefaultRootWindow(display);
	const Atom clientList = XInternAtom(display, "_NET_CLIENT_LIST", True);
	if (clientList != None && WindowManagerRuns(display)) {
		Atom type = None;
		int format = 0;
		unsigned long count = 0;
		unsigned long after = 0;
		unsigned char* data = nullptr;
		constexpr long kMostClients = 4096;
		if (XGetWindowProperty(display, root, clientList, 0, kMostClients, False, XA_WINDOW, &type,
		        &format, &count, &after, &data)
		        == Success
		    && data != nullptr && type == XA_WINDOW && format == 32) {
			const auto* listed = reinterpret_cast<const unsigned long*>(data);
			windows.assign(listed, listed + count);
		}
		if (data != nullptr)
			XFree(data);
		return windows;
	}
	::Window rootReturn = 0;
	::Window parent = 0;
	::Window* children = nullptr;
	unsigned int count = 0;
	if (XQueryTree(display, root, &rootReturn, &parent, &children, &count) != 0
	    && children != nullptr)
		windows.assign(children, children + count);
	if (children != nullptr)
		XFree(children);
	return windows;
}

// The shown top-level windows of the process, in the order the window manager lists them. The
// program's windows may go at any moment: requests about one that has gone are let pass.
std::vector<::Window> SdlProgramWindows(Display* display, int32_t pid)
{
	std::vector<::Window> found;
	const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
	if (pid <= 0 || pidAtom == None)
		return found;
	XSync(display, False);
	sSdlXRequestFailed = false;
	const auto previous = XSetErrorHandler(&SdlNoteXError);
	for (::Window window : SdlTopLevelWindows(display)) {
		Atom type = None;
		int format = 0;
		unsigned long count = 0;
		unsigned long after = 0;
		unsigned char* data = nullptr;
		const bool ours = XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL,
		                      &type, &format, &count, &after, &data)
		        == Success
		    && data != nullptr && type == XA_CARDINAL && format == 32 && count == 1
		    && *reinterpret_cast<const unsigned long*>(data) == static_cast<unsigned long>(pid);
		if (data != nullptr)
			XFree(data);
		XWindowAttributes attributes {};
		if (ours && XGetWindowAttributes(display, window, &attributes) != 0
		    && attributes.map_state == IsViewable)
			found.push_back(window);
	}
	XSync(display, False);
	XSetErrorHandler(previous);
	return found;
}

} // namespace

uint64_t SdlWindowSystem::ServerWindowId(const NativeWindow* window)
{
	const auto* sdl = dynamic_cast<const SdlNativeWindow*>(window);
	Display* display = nullptr;
	::Window xwindow = 0;
	if (!NativeWindow::IsLive(window) || sdl == nullptr
	    || !X11Handles(sdl->Handle(), display, xwindow))
		return 0;
	return uint64_t(xwindow);
}

bool SdlWindowSystem::AttachProgramWindows(int32_t pid, const NativeWindow* owner)
{
	const auto* sdl = dynamic_cast<const SdlNativeWindow*>(owner);
	Display* display = nullptr;
	::Window ownerWindow = 0;
	if (!NativeWindow::IsLive(owner) || sdl == nullptr
	    || !X11Handles(sdl->Handle(), display, ownerWindow))
		return false;
	const std::vector<::Window> windows = SdlProgramWindows(display, pid);
	XSync(display, False);
	sSdlXRequestFailed = false;
	const auto previous = XSetErrorHandler(&SdlNoteXError);
	for (::Window window : windows) {
		// A window the program made the transient of another of its own (a question over its
		// chooser) keeps it.
		::Window parent = 0;
		if (XGetTransientForHint(display, window, &parent) == 0 || parent == None)
			XSetTransientForHint(display, window, ownerWindow);
	}
	XSync(display, False);
	XSetErrorHandler(previous);
	return !windows.empty();
}

bool SdlWindowSystem::RaiseProgramWindow(int32_t pid)
{
	Display* display = nullptr;
	::Window any = 0;
	for (NativeWindow* window : NativeWindow::LiveWindows()) {
		auto* sdl = dynamic_cast<SdlNativeWindow*>(window);
		if (sdl != nullptr && X11Handles(sdl->Handle(), display, any))
			break;
		display = nullptr;
	}
	if (display == nullptr)
		return false;
	const std::vector<::Window> windows = SdlProgramWindows(display, pid);
	if (windows.empty())
		return false;
	// The last one listed: a question the program put over its chooser comes after the chooser.
	const ::Window target = windows.back();
	if (WindowManagerRuns(display)) {
		// Asked as a pager asks (source 2): a window manager's focus-stealing rule lets it pass.
		XEvent event {};
		event.xclient.type = ClientMessage;
		event.xclient.window = target;
		event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
		event.xclient.format = 32;
		event.xclient.data.l[0] = 2;
		event.xclient.data.l[1] = CurrentTime;
		XSendEvent(display, DefaultRootWindow(display), False,
		    SubstructureRedirectMask | SubstructureNotifyMask, &event);
		XFlush(display);
		return true;
	}
	XRaiseWindow(display, target);
	return SdlFocusForeignWindow(display, target);
}

bool SdlWindowSystem::ScreenPixel(int32_t x, int32_t y, uint8_t rgba[4])
{
	// Only our own windows' images are read, never other programs' pixels.
	return OwnWindowPixel(x, y, rgba);
}

} // namespace vdp
