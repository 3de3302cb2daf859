#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_point.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_string.h"

class DragInfo;
class VD_ArrayList;
class VD_Cursor;
class VD_DragDescription;
class VD_PlatformImage;
class WinDropTarget;
struct MonitorInfo;
class VD_DC;
class VD_Layer;
class VD_Message;
class VD_View;

namespace vdp {
class ModalRun;
class NativeWindow;
}

// Called on each tick of a window timer in place of sending the timer's code to its target.
using VD_TimerCallback = std::function<void(VD_Handler* target, int32_t id)>;

// One running timer of a window.
struct TimerRecord {
	// Unique among the window's timers, never 0.
	int32_t id = 0;
	float seconds = 0;
	// Not owned: the timer is dropped when the target goes.
	VD_Handler* target = nullptr;
	int32_t code = 0;
	VD_TimerCallback callback;
};

// The framework's native window: one top-level system window per object, holding a stack of up
// to 16 layers that fill it with drawn content and up to 16 pop-up layers shown in little windows
// of its own, an integer pixel scale, and a mutex held while the window handles a message. Every
// window of the program derives from it. The window procedure (WindowProc) turns the system's
// messages into calls of the virtual operations below.
//
// A window is deleted through its native window's destruction (Close, or a WM_CLOSE it accepts):
// the procedure deletes the object on WM_DESTROY.
class VD_Wnd : public VD_Handler {
public:
	static constexpr int32_t kMaxLayers = 16;
	static constexpr int32_t kPointerSlots = 20;

	// Notifications broadcast through the notification centre, "Window" the address.
	static constexpr int32_t MSG_WINDOW_MODAL = -100981;
	static constexpr int32_t MSG_WINDOW_ACTIVATED = -100986;
	static constexpr int32_t MSG_WINDOW_RETITLED = -100988;
	static constexpr int32_t MSG_WINDOW_HIDDEN = -100989;
	static constexpr int32_t MSG_WINDOW_SHOWN = -100990;
	static constexpr int32_t MSG_CANCEL = -1008;

	// Win32 styles by window kind.
	static constexpr uint32_t WS_POPUP = 0x80000000;
	static constexpr uint32_t WS_CAPTION = 0x00C00000;
	static constexpr uint32_t WS_SYSMENU = 0x00080000;
	static constexpr uint32_t WS_THICKFRAME = 0x00040000;
	static constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;
	static constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000;
	static constexpr uint32_t WS_EX_TOOLWINDOW = 0x00000080;
	static constexpr uint32_t WS_EX_ACCEPTFILES = 0x00000010;
	static constexpr uint32_t WS_EX_LAYERED = 0x00080000;

	// title is UTF-8; frame is the client area in layout units (its left and top the screen
	// position). The native window is made at once, hidden.
	VD_Wnd(const char* title, const VD_Rect& frame, bool resizable, int32_t kind, VD_Wnd* owner);
	~VD_Wnd() override;
	VD_Wnd(const VD_Wnd&) = delete;
	VD_Wnd& operator=(const VD_Wnd&) = delete;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	// The modal broadcast of other windows; every other message climbs to the owner, else to
	// the application object under its mutex.
	void HandleMessage(VD_Message* message) override;
	void HandleModalBroadcast(VD_Message* message);

	// The window procedure of every framework window.
	static intptr_t WindowProc(
	    vdp::NativeWindow* hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam);
	static VD_Wnd* FromHWND(vdp::NativeWindow* hwnd);

	// Hands a message to the window procedure as WM_USER from any thread: it goes to the
	// handler named in its "handler" parameter ("%lld"), else to the window, on the interface
	// thread, and is deleted there. With wait set the caller waits for the delivery. False when
	// the message was purged undelivered (the window or the handler went first) or there is no
	// window.
	static bool PostUserMessage(VD_Wnd* window, std::unique_ptr<VD_Message> message, bool wait);

	// Virtual operations, in the order of the design.
	virtual void Show();
	virtual void Moved(int32_t value);
	virtual void AddLayer(
	    VD_Layer* layer, bool ownWindow, bool showWithoutActivating, bool layered);
	virtual void RemoveLayer(VD_Layer* layer);
	virtual void WillOpen();
	virtual bool CanClose();
	virtual void WindowDestroyed();
	virtual void GetSizeLimits(VD_Point& minimum, VD_Point& maximum);
	virtual void PlaceOwnedLayerWindows();
	virtual void Resized(VD_Point oldSize, VD_Point newSize);
	virtual void KeyDown(int32_t key, int32_t modifiers, int32_t extra);
	virtual void KeyUp(int32_t key, int32_t modifiers, int32_t extra);
	virtual bool AnswersTrue();
	virtual VD_View* GetTouchTarget();
	virtual void Activated();
	virtual void Deactivated();
	virtual void HandleCopyData(const void* bytes, int32_t length);
	virtual void RestoreShape();

	// Mouse input, points in client layout units. The event message describes the input and
	// goes to every layer that gets it; the press and release write its "doubleclick".
	void DispatchMouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event);
	void DispatchMouseMoved(VD_Point point, int32_t modifiers, VD_Message* event);
	void DispatchMouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event);
	// Every open menu of every window closes, as Escape closes it: a window, a chooser or an
	// alert coming up leaves no menu over it.
	static void CloseOpenMenus();
	// The open menu of this window deepest in its chain; null when none is open.
	VD_Layer* OpenMenu() const;
	// The last pop-up dialog shown in a window of its own over this one; null when none is.
	VD_Layer* OpenPopupDialog() const;
	// A press on this window while a modal run keeps it from taking input: the window of that
	// run hears of a press outside it, as a window holding the mouse would.
	void PressedWhileDisabled();
	void DispatchMouseWheel(float distance, VD_Point point, int32_t modifiers, VD_Message* event);
	// True when every pop-up layer and layer leaves the pen's buttons to the system.
	bool IgnoresPenButton(VD_Point point);
	bool IsMouseButtonDown() const { return leftDown || middleDown || rightDown; }
	bool IsMouseInside() const { return pointerInside; }
	void SetMouseInside() { pointerInside = true; }
	void MouseLeft();
	void ClearDoubleClick() { doubleClickRequested = false; }
	VD_Point GetLastMousePoint() const { return lastMousePoint; }
	VD_Cursor* GetCursor() const { return cursor; }
	VD_Rect GetLastClientFrame() const { return clientFrame; }
	// A screen copy asked while a message is handled, carried out when it ends: of the client
	// area, or only of the rectangle (client layout units). A count without an area copies
	// nothing.
	void AddPendingRefresh();
	void AddPendingRefresh(const VD_Rect& rect);
	int32_t PendingRefreshCount() const { return pendingRefreshes; }
	// The areas the pending copies cover, merged; the whole client area may be one of them.
	const std::vector<VD_Rect>& PendingRefreshRects() const { return pendingRects; }
	void ClearPendingRefreshes()
	{
		pendingRefreshes = 0;
		pendingRects.clear();
	}
	void SetRefreshing(bool value) { refreshing = value; }
	bool IsRefreshing() const { return refreshing; }
	void AdjustMessageDepth(bool entering);
	bool IsHandlingMessage() const { return messageDepth > 0; }
	bool HasLayer(const VD_Layer* layer) const;
	// From the front layer down: detached, and deleted unless owned elsewhere.
	void RemoveAllLayers();
	// Starts an in-window drag of the item: the next release over the front layer drops it
	// there. The item is not owned.
	void SetDragDropItem(DragInfo* item);

	// Modal runs. DoModal shows the window and runs a nested loop until EndModalLoop or an
	// accepted close, and answers the result; meanwhile every other window is disabled and lets
	// go of its mutex. BeginModal and EndModal enter and leave that state around a loop of the
	// caller's (PumpMessage: -1 once the run was ended, else the current result).
	int32_t DoModal();
	void BeginModal();
	void EndModal();
	void EndModalLoop(int32_t result, bool close);
	int32_t PumpMessage();
	bool IsModal() const { return inModal; }
	bool IsModalLoopRunning() const { return !modalDone; }
	// Ends the running modal loop as the window's Cancel would, for a close of the program that
	// comes meanwhile (vdp::ModalRun): the base ends it as an accepted close does, with
	// MSG_CANCEL, the window closed after it. A run without a loop of its own (BeginModal) is
	// never asked: it ends with its caller's work.
	virtual void CancelModalRun();
	void EnterModalDisable() { modalDisableCount++; }
	// Answers the new count, never below 0.
	int32_t LeaveModalDisable();

	// Timers: a tick calls the callback, else sends the code to the target, on the interface
	// thread. StartTimer answers the id, 0 on failure; ResumeTimer the id or 0.
	int32_t StartTimer(float seconds, VD_Handler* target, int32_t code, VD_TimerCallback callback);
	void StopTimer(int32_t id);
	void PauseTimer(int32_t id);
	int32_t ResumeTimer(float seconds, int32_t id);
	int32_t CountTimers() const { return int32_t(timers.size()); }

	// Hands a message to the window's thread, as PostUserMessage.
	bool QueueMessage(std::unique_ptr<VD_Message> message, bool synchronous);

	// Layers.
	VD_Layer* GetLayer(int32_t index) const;
	int32_t CountLayers() const { return layerCount; }
	VD_Layer* GetPopupLayer(int32_t index) const;
	int32_t CountPopupLayers() const { return popupCount; }
	void RefreshRect(const VD_Rect& rect);
	// A device context of the client area with the layer set; null without a native window.
	std::unique_ptr<VD_DC> NewDC(VD_Layer* layer);

	// Showing and closing.
	void ShowWithoutActivating();
	void Hide();
	void Close();
	void SetTitle(const char* text);
	VD_String GetTitle() const;
	vdp::NativeWindow* GetHWND() const { return hwnd; }
	void Focus();

	// Geometry, layout units.
	VD_Rect GetClientFrame();
	void SetContentSize(int32_t width, int32_t height);
	void MoveTo(int32_t x, int32_t y);

	// Mutex; a negative timeout waits without limit.
	[[nodiscard]] bool Lock(int32_t timeoutMs);
	bool Unlock();

	// Pixel scale and coordinates.
	int32_t GetPixelScale();
	VD_Rect ToPixels(const VD_Rect& rect);
	VD_Point ToPixels(const VD_Point& point);
	int32_t ToPixels(int32_t length);
	VD_Rect FromPixels(const VD_Rect& rect);
	VD_Point FromPixels(const VD_Point& point);
	int32_t FromPixels(int32_t length);
	VD_Point ToScreen(const VD_Point& point);
	VD_Point FromScreen(const VD_Point& point);
	VD_Point ClientToScreenPixels(const VD_Point& point) const;
	VD_Point ScreenToClientPixels(const VD_Point& point) const;

	// Pointer slots of touch and pen contacts.
	int32_t TakePointerSlot(int32_t id);
	int32_t FreePointerSlot(int32_t id);
	int32_t GetPointerSlot(int32_t index) const;
	int32_t CountPointerSlots() const;

	// Copies red, green and blue of a 4-byte pixel and makes it opaque; false for a null source.
	static bool MakeOpaque(const uint8_t* source, uint8_t* target);

	// Window geometry, keys, drag hooks and clipboard
	// Broadcast around a command run by a menu shortcut: "Completed" FALSE, then TRUE.
	static constexpr int32_t MSG_SHORTCUT_COMPLETED = -100984;
	// Geometry in layout units. The location is the frame's left and top, the shape the client
	// size; both are saved in the preferences under the names given ("_location", "_shape"
	// added) and nothing is saved or restored under an empty name.
	VD_Point GetPosition();
	// Centres on the owner's monitor (else the main window's, else the primary screen's work
	// area); third puts the top a third of the way down instead of half.
	void CenterOnScreen(bool third);
	static void PlaceBelowCaption(VD_Wnd* window, VD_Wnd* other);
	// Maximize shows the window filling its screen's work area; both do nothing without a
	// native window.
	bool IsMaximized() const;
	void Maximize();
	// With exactly one layer: lays it out and sizes the client area to it.
	virtual void FitToContent();
	void SetLocationName(const char* name);
	void SetShapeName(const char* name);
	void SaveLocation();
	void SaveShape();
	void Invalidate();
	int32_t GetModifiers() const { return modifiers; }
	// The monitor holding the window's client origin; false for null or when none holds it.
	static bool GetMonitorWorkArea(VD_Wnd* window, MonitorInfo& record);
	// The thickness of the frame the window manager draws around the window (title bar and
	// borders) as left, top, right and bottom, in layout units: the window's own once framed,
	// else its owner's or the main window's, else a title bar's worth at the top.
	VD_Rect FrameBorders();
	// Where the client area may lie for its frame to stay on the work area of the monitor the
	// window shows on (its owner's, else the main window's, else the primary screen's).
	VD_Rect ClientRoom();
	// Moves the window so that its frame lies on that work area, its top-left first when it is
	// too large.
	void KeepOnWorkArea();

	// Drops: paths holds VD_String pointers, not owned; the point is in client layout units.
	virtual void DropFiles(const VD_ArrayList& paths, VD_Point point, int32_t modifiers);
	virtual void RegisterDropHandler(VD_Handler* handler);
	// Removing the last handler takes the drop target away.
	virtual void UnregisterDropHandler(VD_Handler* handler);
	void ReleaseDropTarget();
	// The first non-zero effect of the drop handlers, every one asked; remembered for Drop.
	int32_t DragOver(VD_DragDescription* description, VD_Point point, int32_t modifiers) override;
	bool DragExited(VD_DragDescription* description, VD_Point point, int32_t modifiers) override;
	// True when a handler took the drop; DropEffect then tells what it did.
	bool Drop(VD_DragDescription* description, VD_Point point, int32_t modifiers) override;
	// The effect the handlers last answered to a drag over the window.
	int32_t DropEffect() const { return dragEffect; }

	// Dragging out of the window: BeginDrag asks the source for a drag item and keeps it as the
	// process's one pending drag; the next mouse move runs it (StartDrag) through the drag loop.
	virtual bool BeginDrag(VD_Handler* source, VD_Point point, int32_t modifiers);
	virtual void StartDrag(VD_Message* event, VD_Point point);
	virtual void DragSourceNotify(VD_Point point, int32_t value);
	virtual void DragSourceEnded(VD_Point point, int32_t effect);
	static bool IsDragPending();
	static VD_Handler* PendingDragSource();
	static DragInfo* PendingDragItem();

	// The clipboard's text as UTF-8, kept in scratchText until the next call; null when there
	// is none.
	const char* ClipboardText();
	void CopyTextToClipboard(const char* text);
	void CopyImageToClipboard(const VD_PlatformImage& image);
	// The text (kind 1) of a dragged data object (the drag description's dataObject); null
	// when it offers none.
	static std::unique_ptr<DragInfo> DroppedText(void* dataObject);
	// The cursor shown over the client area; not owned. Shown at once; null, or cursors
	// disabled, shows the standard arrow.
	void SetCursor(VD_Cursor* cursor);
	// Shows the window's cursor, or the standard arrow when cursors are disabled or the window
	// has none (or one that holds no image); false when the arrow was shown.
	bool ShowCurrentCursor();
	// The program's icon resource of that number, the picture "AppIcons/<number>" of the
	// images folders, as the window's icon; nothing, and false, when there is no such picture
	// or no native window.
	bool SetIcon(int32_t resourceId);
	// The picture every captioned window starts with.
	static constexpr const char* kClassIconName = "AppIcons/IDI_ICON1";
	// The application preference "DisableCursors": while set, windows show the standard arrow
	// rather than their own cursors.
	static inline bool CursorsDisabled = false;

	// Owned: one reference, held while drop handlers are registered.
	WinDropTarget* dropTarget = nullptr;
	int32_t dragEffect = 0;

	// Touch input and gestures
	// The window procedure's WM_POINTERDOWN, WM_POINTERUPDATE and WM_POINTERUP (lParam the
	// screen point): touch contacts take and free the pointer slots and go to the touch input
	// while the multitouch setting is on; callDefault is set for the default handling.
	intptr_t HandlePointerMessage(
	    uint32_t message, uintptr_t wParam, intptr_t lParam, bool& callDefault);

	// The fields of the design, read and written by the framework's window, layer and input code.
	int32_t buttonDown = -1;
	bool modalDone = false;
	bool closeAfterModal = false;
	// The window that held the keys as the modal run began; it gets them back at the end.
	vdp::NativeWindow* modalOpener = nullptr;
	bool inModal = false;
	int32_t modalResult = 0;
	VD_Wnd* owner = nullptr;
	bool destroyOnClose = true;
	bool hasSystemMenu = false;
	bool restorePending = true;
	VD_Wnd* mouseRedirect = nullptr;
	bool isMainWindow = false;
	std::vector<VD_Handler*> dropHandlers;
	int32_t windowKind = 0;
	bool resizable = false;
	int32_t messageDepth = 0;
	bool refreshing = false;
	int32_t pendingRefreshes = 0;
	std::vector<VD_Rect> pendingRects;
	bool destroyPending = false;
	vdp::NativeWindow* hwnd = nullptr;
	uint32_t style = 0;
	uint32_t exStyle = 0;
	int32_t pointerSlots[kPointerSlots];
	int32_t layerCount = 0;
	int32_t popupCount = 0;
	VD_Layer* layers[kMaxLayers] = {};
	VD_Layer* popupLayers[kMaxLayers] = {};
	VD_Layer* mouseLayer = nullptr;
	bool pointerInside = false;
	bool leftDown = false;
	bool middleDown = false;
	bool rightDown = false;
	bool dispatchingPress = false;
	// The press being dispatched was handed to a pop-up shown on it; its button is not held here.
	bool pressHandedOver = false;
	bool doubleClickRecognized = false;
	VD_Point lastMousePoint;
	VD_Point lastPressPoint;
	VD_Layer* lastPressLayer = nullptr;
	bool doubleClickRequested = false;
	int32_t modifiers = 0;
	VD_Rect clientFrame;
	VD_Cursor* cursor = nullptr;
	VD_String scratchText;
	int32_t modalDisableCount = 0;
	VD_String locationName;
	VD_String shapeName;
	int32_t pixelScale = 0;
	int32_t layerScale = 1;
	int32_t dpi = 96;
	bool closing = false;
	bool closedByClose = false;
	uint64_t mutex = 0;
	bool mutexReleasedForModal = false;
	bool passReturnEscape = true;
	std::vector<std::unique_ptr<TimerRecord>> timers;
	bool dragDropPending = false;
	DragInfo* dragDropItem = nullptr;

protected:
	void CreateNativeWindow(
	    const char* title, const VD_Rect& frame, bool resizable, int32_t kind, VD_Wnd* owner);
	// The native-window half of the destructor.
	void ReleaseNativeWindow();

private:
	// Whether a palette hands a key its front layer had on to its owner window: not when the
	// layer went with the key, a focused view took a plain key, or Return and Escape stay.
	bool _PassesKeyToOwner(const VD_Layer* front, int32_t key, bool commandShortcut) const;
	void _Broadcast(int32_t code);
	void _BroadcastModal(bool modal);
	// withLoop: DoModal's run, which a close of the program may cancel.
	void _EnterModal(bool withLoop);
	// The end of every modal run: focus back, and the window hidden and closed when asked.
	void _FinishModal(VD_Wnd* rememberedOwner);
	bool _SetNativeTimer(int32_t id, float seconds, VD_Handler* target);
	// A timer whose target went.
	void _ForgetTimer(int32_t id, VD_Handler* target);
	// A WM_TIMER tick; false when the window was destroyed during it.
	bool _DeliverTimer(int32_t id);
	bool _IsBroadcastingKind() const { return windowKind == 0 || windowKind == 6; }
	// Every window but a pop-up layer's own (a menu's, a tool tip's) closes open menus as it
	// comes up.
	bool _ClosesMenusWhenShown() const;
	// Closes this window's open menus; true when there were any.
	bool _CloseOwnMenus();
	void _CarryOutPendingRefreshes();
	intptr_t _HandleKeyDown(uint32_t message, uintptr_t wParam, int32_t mods, bool& callDefault);
	intptr_t _HandleChar(uintptr_t wParam, int32_t mods);
	intptr_t _HandleSysChar(uintptr_t wParam, int32_t mods, bool& callDefault);
	intptr_t _HandleKeyUp(uint32_t message, uintptr_t wParam, int32_t mods, bool& callDefault);
	intptr_t _HandleClose();
	intptr_t _HandleMouseMove(uintptr_t wParam, intptr_t lParam, int32_t mods);
	intptr_t _HandleButtonDown(uint32_t message, uintptr_t wParam, intptr_t lParam, int32_t mods);
	intptr_t _HandleButtonUp(uint32_t message, uintptr_t wParam, intptr_t lParam, int32_t mods);
	intptr_t _HandleWheel(uint32_t message, uintptr_t wParam, intptr_t lParam, int32_t mods);
	// The button a left press or release stands for: a pen's barrel button where a layer
	// wants the pen's buttons.
	int32_t _LeftButtonNumber(VD_Point point);
	void _SetButtonFlag(int32_t button, bool down);
	// A point of this window's client area in another window's, through the screen.
	VD_Point _PointIn(VD_Wnd* other, VD_Point point);
	VD_Layer* _FrontLayer() const { return layerCount > 0 ? layers[layerCount - 1] : nullptr; }
	intptr_t _HandleQueryEndSession(intptr_t flags);
	bool _OfferKeyDown(int32_t key, int32_t mods);
	// The named picture of the images folders as the window's icon.
	bool _SetIconPicture(const char* name);
	// Takes a pop-up layer off the list without touching its window.
	void _ForgetPopupLayer(VD_Layer* layer);
	// The press held here (or being dispatched) goes to a pop-up window shown active, which
	// gets its release: this window and its layers let go of it.
	void _HandOverPress();

	// Lives from the start of a modal run to its end.
	std::unique_ptr<vdp::ModalRun> fModalRun;
};

// Payload of WM_COPYDATA; lParam points to one.
struct VD_CopyData {
	const void* data = nullptr;
	int32_t length = 0;
};

// The framework's key code of a Windows virtual key: Return -1, Escape -2, Tab -3, Backspace -4,
// Delete -5, Home -6, End -7, Page Up -8, Page Down -9, Left -10, Up -11, Right -12, Down -13,
// F1 to F20 -20 to -39; 0 for every other key.
int32_t TranslateVirtualKey(int32_t virtualKey);

// The time of the message being handled, seconds since 2001-01-01 00:00 UTC.
extern double CurrentEventTime;
// The window to which other threads hand work; set and cleared by the application's main window.
extern VD_Wnd* frameworkMainWindow;
// The process-wide pen state: the last pen report's pressure (0 to 1) and eraser end, whether
// the last pen press was taken over from the system's mouse emulation, and whether such a pen
// is touching. A pen arrives here as a mouse, so these keep their start values.
extern float PenPressure;
extern bool PenEraser;
extern bool PenTakeover;
extern bool PenInContact;
// The system windows of all live framework windows, in creation order.
const std::vector<vdp::NativeWindow*>& WindowHandles();
