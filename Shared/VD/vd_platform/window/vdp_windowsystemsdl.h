#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "vd_platform/window/vdp_windowsystem.h"

// The window layer over SDL2. The pump's thread sleeps in SDL's event wait; a wake from another
// thread is one coalesced user event, since SDL's queue is bounded. Runs headless under SDL's
// dummy or offscreen video driver (SDL_VIDEODRIVER), where no dpi is reported.
struct _XDisplay;

namespace vdp {

class SdlWindowSystem : public WindowSystem {
public:
	SdlWindowSystem();
	~SdlWindowSystem() override;

	const char* Name() const override { return "sdl"; }
	int32_t DisplayCount() override;
	// From the displays as last read: read again after a display event, when the count
	// changed, or when older than kDisplayLifetime (the work area moves with the desktop's
	// panels, which SDL reports no event for).
	bool GetDisplay(int32_t index, DisplayInfo& info) override;
	// How long a reading of the displays is used.
	static constexpr std::chrono::milliseconds kDisplayLifetime {1000};
	// The times the displays were read from SDL so far.
	int64_t DisplayReads() const { return fDisplayReads; }
	// The X resource Xft.dpi when an X display answers, else SDL's answer, else 0.
	int32_t ReportedDpi() override;
	bool CursorPosition(int32_t& x, int32_t& y) override;
	// Read from the X display when there is one; false without.
	bool ScreenPixel(int32_t x, int32_t y, uint8_t rgba[4]) override;
	// The same shape again keeps the cursor already made.
	bool ShowCursor(const PointerShape& shape) override;
	// The system's arrow (the cursor theme's, else X's own), made once.
	void ShowStandardCursor() override;
	// SDL's list of touch devices.
	int32_t TouchDeviceCount() override;
	// The X window of a window on SDL's X11 driver; 0 elsewhere.
	uint64_t ServerWindowId(const NativeWindow* window) override;
	// The program's windows are found among the window manager's clients (else the screen's
	// top-level windows) by the process id they carry (_NET_WM_PID). One is raised by making it
	// the active window under a window manager; without one it is raised and given the keys.
	bool AttachProgramWindows(int32_t pid, const NativeWindow* owner) override;
	bool RaiseProgramWindow(int32_t pid) override;

	// Queues the events SDL reports for files (or a text) dropped on the window by another
	// program, as one drop; false when SDL refuses them.
	bool PushOutsideDrop(NativeWindow* window, const std::vector<std::string>& files, bool asText);
	// The SDL events taken from the queue so far, wakes included.
	int64_t EventsHandled() const { return fEventsHandled; }
	// Whether SDL shows windows on a real display: false under its dummy and offscreen drivers,
	// which SDL falls back to by itself when no display answers.
	static bool HasRealDisplay();

protected:
	std::unique_ptr<NativeWindow> _MakeWindow(const WindowParams& params) override;
	bool _Attach(MessagePump& pump) override;
	void _Detach(MessagePump& pump) override;

private:
	class EventSource;
	class Waiter;

	// Reads every display from SDL into fDisplays; under fDisplayMutex.
	void _ReadDisplays(int32_t count);
	void _ForgetDisplays();

	std::unique_ptr<EventSource> fSource;
	std::unique_ptr<Waiter> fWaiter;
	bool fStarted = false;
	int64_t fEventsHandled = 0;
	// The cursor shown last and the shape it was made from; an SDL_Cursor.
	void* fCursor = nullptr;
	PointerShape fPointerShape;
	// The standard arrow once made; an SDL_Cursor. Made once: drivers without cursors refuse.
	void* fArrowCursor = nullptr;
	bool fArrowCursorAsked = false;
	// SDL asks the X server for a display's usable area at every call, a round trip that cost
	// more than drawing a frame when the pixel scale was asked at every copy to the screen.
	std::mutex fDisplayMutex;
	std::vector<DisplayInfo> fDisplays;
	std::vector<bool> fDisplayFound;
	std::chrono::steady_clock::time_point fDisplaysRead {};
	bool fDisplaysValid = false;
	std::atomic<int64_t> fDisplayReads {0};
};

// How long showing a window waits for the window manager to map it. SDL would wait without a
// limit, and a manager that never maps the window (stopped, or one that lost the request) would
// hold the program for good: past the limit the show goes on, the window appears whenever the
// manager maps it, and the window's title is reported.
inline constexpr std::chrono::seconds kSdlMapLimit {10};
// What is told the title of a window the window manager did not map within kSdlMapLimit; an
// empty function (the default) writes a line on stderr.
void SetSdlUnmappedWindowReport(std::function<void(const std::string& title)> report);

// The exit status of a process whose X display went away under it: on X the window system ends
// the process at once, with one line on the standard error saying so, and runs no teardown.
constexpr int kDisplayLostExitStatus = 1;

// The Windows virtual-key code of an SDL key code; 0 for a key without one.
int32_t SdlVirtualKey(int32_t sdlKeycode);

// The framework's button number (1 left, 2 right, 4 middle) of an SDL mouse button; 0 for others.
int32_t SdlMouseButton(int32_t sdlButton);
// Whether a press with SDL's click count completes a double click: every second click does, as
// a third press starts a new one.
bool SdlClickCompletesDouble(int32_t clicks);
// A wheel event's amount in 120ths of a notch, positive up or right whatever the system's
// scrolling direction.
int32_t SdlWheelDelta(int32_t amount, bool flipped);

// The Xft.dpi value of an X resource-manager text ("name:\tvalue" lines), rounded; 0 when it
// holds none or a value out of reason.
int32_t XftDpiFromResources(const char* resources);

// Runs `attempt` until it succeeds, again for about a second and a half while it fails as a
// connection to a busy X server does: a server that cannot accept at once (its queue of waiting
// connections full while many programs start) turns connections away with EAGAIN or a reset.
// A missing server fails otherwise and is not waited for.
bool RetryWhileXServerBusy(const std::function<bool()>& attempt);

// XOpenDisplay, tried again while the server is busy as above; null when it does not answer.
_XDisplay* OpenXDisplay(const char* name);

} // namespace vdp
