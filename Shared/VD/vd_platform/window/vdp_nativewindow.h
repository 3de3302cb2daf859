#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A native window of the window layer, in the shape the framework's window code expects of a
// Win32 window: a handle with one window procedure and one user-data word, created hidden, fed
// with Win32-numbered messages (vdp_windowmessages.h) on the pump's thread, destroyed with a
// WM_DESTROY sent to its procedure. Its client area is a surface of 32-bit pixels (0xAARRGGBB,
// top row first) that the framework draws into and then presents.
namespace vdp {

class NativeWindow;

using WindowProcedure
    = intptr_t (*)(NativeWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Frames are client areas in device pixels of the virtual screen.
struct WindowParams {
	const char* title = "";
	int32_t x = 0;
	int32_t y = 0;
	int32_t width = 1;
	int32_t height = 1;
	// A caption and a border; without, a borderless pop-up.
	bool decorated = true;
	// Borderless and owned, yet a window of its own rather than a pop-up of its owner's (a menu,
	// a list): a window manager stacks and focuses it like the others, so that the dialogs it
	// raises come above it.
	bool standalone = false;
	bool resizable = false;
	// What the caption offers besides moving (a resizable window may also be maximised where
	// maximizable): a close box with its system menu, a minimise box, a maximise box.
	bool closable = true;
	bool minimizable = true;
	bool maximizable = true;
	// A tool window: no task bar entry.
	bool tool = false;
	// Per-pixel transparency; its pixels are pushed whole, never painted.
	bool layered = false;
	bool acceptFiles = false;
	NativeWindow* owner = nullptr;
	WindowProcedure procedure = nullptr;
};

struct SurfaceRect {
	int32_t left = 0;
	int32_t top = 0;
	// One beyond the last column and row.
	int32_t right = 0;
	int32_t bottom = 0;

	bool IsEmpty() const { return right <= left || bottom <= top; }
};

// The answer to WM_GETMINMAXINFO (lParam points to one): the client sizes the user may size the
// window to, device pixels.
struct MinMaxInfo {
	int32_t minWidth = 1;
	int32_t minHeight = 1;
	int32_t maxWidth = 16384;
	int32_t maxHeight = 16384;
};

class NativeWindow {
public:
	NativeWindow(const NativeWindow&) = delete;
	NativeWindow& operator=(const NativeWindow&) = delete;
	virtual ~NativeWindow();

	// Made hidden by the installed window system; null without one or when the system refuses.
	// The procedure gets no message before this returns.
	static NativeWindow* Create(const WindowParams& params);
	// Destroys the windows it owns first, then sends WM_DESTROY to its procedure, purges the
	// messages posted to it and deletes it. Nothing for a window that is not live.
	static void Destroy(NativeWindow* window);
	static bool IsLive(const NativeWindow* window);
	// Calls the procedure at once; 0 for a window that is not live.
	static intptr_t Send(NativeWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
	// Queues the message to be handled after the present one; dropped when the window goes
	// first. Like every call here, on the pump's thread only: other threads hand their work
	// over through the message pump.
	static void Post(NativeWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
	// A close the user or the window manager asks for (the close box, WM_DELETE_WINDOW): WM_CLOSE
	// at once, except for a window a modal run keeps from taking input, whose close waits until
	// the runs have ended (ModalRun).
	static void RequestClose(NativeWindow* window);
	// What a window does with a message its procedure passes on: WM_CLOSE destroys the window,
	// WM_SYSCHAR beeps, the rest is answered 0.
	static intptr_t DefaultProcedure(
	    NativeWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
	// The live windows in creation order.
	static std::vector<NativeWindow*> LiveWindows();

	// Starts, or restarts with the new period, the window's timer of that id: a WM_TIMER with
	// the id as wParam every period, at most one pending at a time, until it is killed or the
	// window goes. The timer also goes when the object it concerns is purged from the pump;
	// dropped is then called. False for a window that is not live.
	[[nodiscard]] static bool SetTimer(NativeWindow* window, uint32_t id, uint32_t periodMs,
	    const void* concerns = nullptr, std::function<void()> dropped = {});
	// False when the window has no such timer.
	static bool KillTimer(NativeWindow* window, uint32_t id);

	void SetUserData(void* data) { fUserData = data; }
	void* UserData() const { return fUserData; }
	NativeWindow* Owner() const { return fOwner; }
	const WindowParams& Params() const { return fParams; }

	void Show(bool activate);
	void Hide();
	// Makes a visible window the active one, the one that gets the keys.
	void Activate();
	bool IsVisible() const { return fVisible; }
	// A disabled window gets no mouse or keyboard input.
	void Enable(bool enabled) { fEnabled = enabled; }
	bool IsEnabled() const { return fEnabled; }
	bool IsActive() const { return fActive; }
	void SetTitle(const char* text);
	const std::string& Title() const { return fTitle; }
	// The client area's position and size on the screen, device pixels.
	void SetFrame(int32_t x, int32_t y, int32_t width, int32_t height);
	int32_t X() const { return fX; }
	int32_t Y() const { return fY; }
	int32_t Width() const { return fWidth; }
	int32_t Height() const { return fHeight; }
	// Shows the window filling the work area of its display, as the system's maximise does.
	// The state lasts until the window is moved or sized.
	void Maximize();
	bool IsMaximized() const { return _IsMaximized(); }
	// The frame the system draws around the shown client area (title bar, borders), device
	// pixels; false while it has not said (no window manager, not framed yet).
	bool FrameBorders(int32_t& top, int32_t& left, int32_t& bottom, int32_t& right) const
	{
		return _FrameBorders(top, left, bottom, right);
	}

	// The client area's pixels; rows of Width() words.
	uint32_t* Surface() { return fSurface.data(); }
	const uint32_t* Surface() const { return fSurface.data(); }
	// Shows the part of the surface on the screen (clipped to the client area), with the
	// overlay over it.
	void Present(SurfaceRect rect);
	// The presents between the two calls reach the screen together at the outermost end, in
	// one update of the screen instead of one each: a window system pays its round trip to
	// the display once. PresentBatch pairs the calls.
	void BeginPresents();
	void EndPresents();
	// A picture shown over the client area without changing the surface (the image that
	// follows the pointer during a drag): premultiplied 0xAARRGGBB words, rows of width, its
	// top-left at client pixel (x, y). The parts it leaves and covers are presented again. A
	// picture whose pixels do not fill width by height clears the overlay.
	void SetOverlay(
	    std::vector<uint32_t> pixels, int32_t width, int32_t height, int32_t x, int32_t y);
	void MoveOverlay(int32_t x, int32_t y);
	void ClearOverlay();
	bool HasOverlay() const { return !fOverlay.empty(); }
	// The overlay's place on the client area; empty without one.
	SurfaceRect OverlayRect() const;
	// Marks a part as needing a WM_PAINT; one paint message is pending at a time.
	void Invalidate(SurfaceRect rect);
	// The part to paint, which is then valid again; false when nothing is invalid.
	bool TakeInvalidRect(SurfaceRect& rect);
	// The limits the procedure gave when the window was last shown.
	const MinMaxInfo& SizeLimits() const { return fLimits; }
	// Messages a beep would have sounded for (the default handling of WM_SYSCHAR).
	int32_t Beeps() const { return fBeeps; }
	// The picture the system shows for the window (caption, task bar, window switcher):
	// straight-alpha 0xAARRGGBB words, rows of width, top row first. False when the pixels do
	// not fill width by height or the system refuses.
	bool SetIcon(const uint32_t* pixels, int32_t width, int32_t height);

	// Called by the back end when the system moved, resized, activated or deactivated the
	// window on its own: updates the record and sends the matching message.
	void SystemMoved(int32_t x, int32_t y);
	void SystemResized(int32_t width, int32_t height);
	void SystemActivated(bool active, NativeWindow* other);

protected:
	explicit NativeWindow(const WindowParams& params);

	virtual void _Show(bool activate) = 0;
	virtual void _Hide() = 0;
	virtual void _SetTitle(const char* text) = 0;
	virtual void _SetFrame(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
	// Shows the rectangle of the pixels, which are laid out as the surface. Within a batch
	// the back end may only take the pixels and show them all at _FlushPresents.
	virtual void _Present(const SurfaceRect& rect, const uint32_t* pixels) = 0;
	virtual void _FlushPresents() {}
	bool _InPresentBatch() const { return fPresentBatches > 0; }
	virtual void _SetSizeLimits(const MinMaxInfo& limits) = 0;
	// The pixels fill width by height.
	virtual bool _SetIcon(const uint32_t* pixels, int32_t width, int32_t height) = 0;
	// By default the window takes the work area of the display that holds its top-left corner
	// (else the primary one's) and remembers that it did.
	virtual void _Maximize();
	virtual bool _IsMaximized() const { return fMaximized; }
	virtual bool _FrameBorders(int32_t&, int32_t&, int32_t&, int32_t&) const { return false; }

private:
	void _ResizeSurface(int32_t width, int32_t height);
	// The surface with the overlay over it, in fComposed, for the rectangle.
	const uint32_t* _Compose(const SurfaceRect& rect);

	WindowParams fParams;
	std::string fTitle;
	NativeWindow* fOwner;
	WindowProcedure fProcedure;
	void* fUserData = nullptr;
	bool fVisible = false;
	bool fActive = false;
	bool fEnabled = true;
	bool fDestroying = false;
	bool fMaximized = false;
	int32_t fX;
	int32_t fY;
	int32_t fWidth = 0;
	int32_t fHeight = 0;
	std::vector<uint32_t> fSurface;
	std::vector<uint32_t> fOverlay;
	int32_t fOverlayX = 0;
	int32_t fOverlayY = 0;
	int32_t fOverlayWidth = 0;
	int32_t fOverlayHeight = 0;
	// The presented picture while an overlay is shown; laid out as the surface.
	std::vector<uint32_t> fComposed;
	int32_t fPresentBatches = 0;
	SurfaceRect fInvalid;
	bool fPaintPending = false;
	int32_t fBeeps = 0;
	MinMaxInfo fLimits;
};

// Batches the window's presents for the guard's life; a window destroyed meanwhile is let be.
class PresentBatch {
public:
	explicit PresentBatch(NativeWindow* window);
	~PresentBatch();
	PresentBatch(const PresentBatch&) = delete;
	PresentBatch& operator=(const PresentBatch&) = delete;

private:
	NativeWindow* fWindow;
};

} // namespace vdp
