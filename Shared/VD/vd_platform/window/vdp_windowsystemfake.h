#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "vd_platform/window/vdp_windowsystem.h"

// The window layer's back end for tests: no display is needed. The test describes the displays,
// the reported dpi, the cursor and the screen's pixels, and injects events, which the pump hands
// out on its thread in the order injected, as the system's event queue would. While installed it
// runs the tick count (and so every timer) on a virtual clock that only the test moves.
namespace vdp {

class FakeWindowSystem : public WindowSystem {
public:
	// One primary display of 1920 x 1080 with a 40-pixel task bar at the bottom, 32 bits per
	// pixel, no reported dpi.
	FakeWindowSystem();
	~FakeWindowSystem() override;

	const char* Name() const override { return "fake"; }
	int32_t DisplayCount() override;
	bool GetDisplay(int32_t index, DisplayInfo& info) override;
	int32_t ReportedDpi() override;
	bool CursorPosition(int32_t& x, int32_t& y) override;
	bool ScreenPixel(int32_t x, int32_t y, uint8_t rgba[4]) override;
	// Recorded: the last shape shown and how many were shown.
	bool ShowCursor(const PointerShape& shape) override;
	const PointerShape& ShownCursor() const { return fShownCursor; }
	int32_t CursorsShown() const { return fCursorsShown; }
	// Recorded: whether the standard arrow is what shows now (the last call was this one).
	void ShowStandardCursor() override;
	bool StandardCursorShown() const { return fStandardCursorShown; }

	// A live window's address.
	uint64_t ServerWindowId(const NativeWindow* window) override;
	// Recorded, in order: the programs whose window was to be raised; no program shows one.
	bool RaiseProgramWindow(int32_t pid) override;
	const std::vector<int32_t>& ProgramRaises() const { return fProgramRaises; }

	// None until the test gives some.
	int32_t TouchDeviceCount() override;

	void SetDisplays(std::vector<DisplayInfo> displays);
	void SetTouchDeviceCount(int32_t count);
	void SetReportedDpi(int32_t dpi);
	void SetCursorPosition(int32_t x, int32_t y);
	// Every pixel of the screen answers this colour; false makes the screen unreadable.
	void SetScreenColor(bool readable, uint8_t red, uint8_t green, uint8_t blue);

	// Queues an event from any thread; it runs on the pump's thread.
	void InjectEvent(std::function<void()> event);
	// Input for a window, as the system would report it: keys by virtual-key code and typed
	// text, through the keyboard's translation; a close request; any other message as is.
	// Events for a window that has gone by then are dropped.
	void InjectKeyDown(NativeWindow* window, int32_t virtualKey);
	void InjectKeyUp(NativeWindow* window, int32_t virtualKey);
	void InjectText(NativeWindow* window, const char* utf8);
	void InjectClose(NativeWindow* window);
	// Mouse input through the mouse's translation: buttons 1 left, 2 right, 4 middle, points in
	// client pixels; the wheel's delta in 120ths of a notch at a screen point.
	void InjectMouseDown(
	    NativeWindow* window, int32_t button, int32_t x, int32_t y, bool doubleClick = false);
	void InjectMouseUp(NativeWindow* window, int32_t button, int32_t x, int32_t y);
	void InjectMouseMove(NativeWindow* window, int32_t x, int32_t y);
	void InjectWheel(
	    NativeWindow* window, int32_t delta, bool horizontal, int32_t screenX, int32_t screenY);
	void InjectMessage(NativeWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
	// Touch input through the touch contact table: a finger by an identity of the test's
	// choice, points in client pixels of the window it went down in.
	void InjectFingerDown(NativeWindow* window, int64_t finger, float x, float y);
	void InjectFingerMove(NativeWindow* window, int64_t finger, float x, float y);
	void InjectFingerUp(NativeWindow* window, int64_t finger, float x, float y);
	// Files (UTF-8 paths) or a text dropped on the window from another program at a client
	// point, handed to the window's drop target.
	void InjectFileDrop(NativeWindow* window, std::vector<std::string> paths, int32_t x, int32_t y);
	void InjectTextDrop(NativeWindow* window, const char* utf8, int32_t x, int32_t y);
	int32_t PendingEvents() const;

	// The virtual clock: the tick count while the system is installed. It starts at 1000 ms and
	// moves only here; advancing it wakes the pump, whose next pass ticks the timers now due.
	void AdvanceClock(uint32_t milliseconds);
	static uint32_t ClockTicks();

protected:
	std::unique_ptr<NativeWindow> _MakeWindow(const WindowParams& params) override;
	bool _Attach(MessagePump& pump) override;
	void _Detach(MessagePump& pump) override;

private:
	class EventSource;

	mutable std::mutex fLock;
	std::vector<DisplayInfo> fDisplays;
	int32_t fDpi = 0;
	int32_t fTouchDevices = 0;
	int32_t fCursorX = 0;
	int32_t fCursorY = 0;
	bool fScreenReadable = true;
	uint8_t fScreenColor[4] = {0, 0, 0, 255};
	std::vector<std::function<void()>> fEvents;
	PointerShape fShownCursor;
	int32_t fCursorsShown = 0;
	bool fStandardCursorShown = true;
	std::vector<int32_t> fProgramRaises;
	std::unique_ptr<EventSource> fSource;
	MessagePump* fPump = nullptr;
};

} // namespace vdp
