#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// The window layer: one narrow interface over the system's displays, input and event queue, with
// two back ends, a fake one for tests (nothing on screen, everything set by the test) and SDL.
// One system is installed at a time, on the interface thread; it plugs its event queue into the
// message pump and answers the screen queries.
namespace vdp {

class MessagePump;
class NativeWindow;
struct WindowParams;

// A display in device pixels; right and bottom lie one beyond the last pixel.
struct DisplayInfo {
	int32_t left = 0;
	int32_t top = 0;
	int32_t right = 0;
	int32_t bottom = 0;
	// The part not covered by task bars and docks.
	int32_t workLeft = 0;
	int32_t workTop = 0;
	int32_t workRight = 0;
	int32_t workBottom = 0;
	int32_t bitsPerPixel = 0;
	bool primary = false;
};

// A mouse cursor as the system builds one from two 1-bit masks, rows of width / 8 bytes with
// the first pixel in a byte's high bit: where the AND bit is clear the pixel is black, or white
// where the XOR bit is set; where it is set the screen shows through (inverted where the XOR
// bit is set too).
struct PointerShape {
	int32_t width = 0;
	int32_t height = 0;
	int32_t hotX = 0;
	int32_t hotY = 0;
	std::vector<uint8_t> andMask;
	std::vector<uint8_t> xorMask;
};

class WindowSystem {
public:
	WindowSystem() = default;
	WindowSystem(const WindowSystem&) = delete;
	WindowSystem& operator=(const WindowSystem&) = delete;
	virtual ~WindowSystem() = default;

	// The installed system; null when there is none.
	static WindowSystem* Current();
	// Makes the calling thread the pump's thread and plugs the system into the pump, after
	// taking out and destroying the one installed before. False (nothing installed) when the
	// system cannot start; null just takes the current one out.
	[[nodiscard]] static bool Install(std::unique_ptr<WindowSystem> system);

	// "fake" or "sdl".
	virtual const char* Name() const = 0;

	virtual int32_t DisplayCount() = 0;
	// False for an index outside 0 to DisplayCount() - 1 or a display that cannot be described.
	virtual bool GetDisplay(int32_t index, DisplayInfo& info) = 0;
	// The displays' vertical dots per inch as the system reports them; 0 when it reports none.
	virtual int32_t ReportedDpi() = 0;
	// The mouse position in device pixels of the virtual screen.
	virtual bool CursorPosition(int32_t& x, int32_t& y) = 0;
	// The colour of a screen pixel as red, green, blue and alpha; false when the screen cannot
	// be read. Back ends on a real display read only the program's own windows.
	virtual bool ScreenPixel(int32_t x, int32_t y, uint8_t rgba[4]) = 0;
	// Shows the cursor over the program's windows; false when the shape is not a whole number
	// of bytes wide, its masks are short, or the system cannot make it.
	virtual bool ShowCursor(const PointerShape& shape) = 0;
	// Shows the system's standard arrow over the program's windows.
	virtual void ShowStandardCursor() = 0;
	// How many touch devices (screens or pads that report fingers) the system knows now.
	virtual int32_t TouchDeviceCount() = 0;

	// The window's id on the display server (an X window id), which another program is given to
	// keep its window above ours (a chooser attached to the window it serves); 0 where windows
	// have none.
	virtual uint64_t ServerWindowId(const NativeWindow* window)
	{
		(void)window;
		return 0;
	}
	// Makes the shown top-level windows of a program we started (by its process id) that serve no
	// window yet the transients of the owner, so that a window manager keeps them above it; false
	// while the program shows none.
	virtual bool AttachProgramWindows(int32_t pid, const NativeWindow* owner)
	{
		(void)pid;
		(void)owner;
		return false;
	}
	// Brings a shown top-level window of a program we started to the front with the keys; false
	// when it shows none.
	virtual bool RaiseProgramWindow(int32_t pid)
	{
		(void)pid;
		return false;
	}

protected:
	friend class WindowSystemInstaller;
	friend class NativeWindow;

	// A new hidden window; null when the system cannot make one.
	virtual std::unique_ptr<NativeWindow> _MakeWindow(const WindowParams& params) = 0;

	// Start the system and plug its event source and waiter into the pump; false when it cannot.
	virtual bool _Attach(MessagePump& pump) = 0;
	// Take them out again; called before the system is destroyed.
	virtual void _Detach(MessagePump& pump) = 0;
};

// The colour at a point of the virtual screen as our own shown windows' images hold it (the
// window made last on top); false where none of them lies.
bool OwnWindowPixel(int32_t x, int32_t y, uint8_t rgba[4]);

// The shape is a whole number of bytes wide, at least 1 by 1, with masks that cover it.
bool PointerShapeFits(const PointerShape& shape);

// The screen's dots per inch: the system's answer, else the override, else 96.
int32_t ScreenDpi();
// For headless runs, where the system reports no dpi; 0 takes the override away.
void SetDpiOverride(int32_t dpi);

// For headless runs: the primary display's work area in device pixels, used in place of the
// system's; false when none is set.
void SetWorkAreaOverride(int32_t left, int32_t top, int32_t right, int32_t bottom);
void ClearWorkAreaOverride();
bool WorkAreaOverride(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom);

} // namespace vdp
