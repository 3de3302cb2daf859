#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_point.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_guibase/shell/vd_platformimage.h"

class DragInfo;
class VD_ArrayList;
class VD_DC;
class VD_Graphics;
class VD_Message;
class VD_View;
class VD_Wnd;

// A drawing plane inside a native window: it owns an offscreen 32-bit image (window pixels: its
// size times the window's pixel scale) into which its content draws, a renderer of its own, and
// copies the image to the window when asked for a screen update. A window stacks up to 16 of
// them; the bottom one usually fills the client area, the ones above are pop-ups, menus, tool
// tips and dialogs.
//
// Bounds are in the window's layout units, inclusive. Screen updates asked for while the window
// handles a message are only counted; the window repaints once when the message ends.
//
// The layer owns its top-level views and routes the window's input to them: a press picks the
// first top-level view under the point as the tracking view, which keeps the gesture until no
// button is down in the window; keys go to the focus view.
class VD_Layer : public VD_Handler {
public:
	static constexpr int32_t FOLLOW_LEFT = 1;
	static constexpr int32_t FOLLOW_TOP = 2;
	static constexpr int32_t FOLLOW_RIGHT = 4;
	static constexpr int32_t FOLLOW_BOTTOM = 8;

	explicit VD_Layer(int32_t followFlags);
	// Follow flags left and top, then Assign(source).
	VD_Layer(const VD_Layer& source);
	~VD_Layer() override;
	VD_Layer& operator=(const VD_Layer&) = delete;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	// Passes the message on to the window; nothing without one.
	void HandleMessage(VD_Message* message) override;

	// Virtual operations, in the order of the design.
	// The handler's own Assign stays callable beside this one.
	using VD_Handler::Assign;
	virtual VD_Layer& Assign(const VD_Layer& other);
	virtual bool CanClone() const;
	virtual std::unique_ptr<VD_Layer> Clone() const;
	// A rectangle of the image (layer coordinates) to the window, deferred while the window
	// handles a message.
	virtual void UpdateScreen(const VD_Rect& rect);
	virtual void UpdateScreenNow(const VD_Rect& rect);
	// Takes ownership of a top-level view.
	virtual void AddView(VD_View* view);
	// Takes a top-level view out without deleting it; the caller owns it again.
	virtual void RemoveView(VD_View* view);
	virtual void AttachToWindow();
	virtual void DetachFromWindow();
	virtual void Resized(VD_Point oldSize, VD_Point newSize);
	virtual void Layout();
	virtual void ViewDocked(VD_View* view);
	virtual void ViewUndocked(VD_View* view);
	virtual void Refresh(const VD_Rect& rect);
	// Input from the window, points in layer coordinates; event describes the input event and is
	// passed on unchanged.
	virtual void MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event);
	virtual void MouseDownOutside(
	    VD_Point point, int32_t button, int32_t modifiers, VD_Message* event);
	virtual void MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event);
	virtual void MouseWheel(float distance, VD_Point point, int32_t modifiers, VD_Message* event);
	virtual void MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event);
	virtual void Magnify(float amount, VD_Point point, int32_t modifiers, VD_Message* event);
	virtual void Gesture(VD_Point point, int32_t modifiers, VD_Message* event);
	virtual void Rotate(float degrees, VD_Point point, int32_t modifiers, VD_Message* event);
	virtual void MouseExited();
	virtual bool IgnoresPenButton(VD_Point point);
	virtual void KeyDown(int32_t key, int32_t modifiers, int32_t extra);
	virtual void KeyUp(int32_t key, int32_t modifiers, int32_t extra);
	// paths holds VD_String pointers, not owned.
	virtual void DropFiles(const VD_ArrayList& paths, VD_Point point, int32_t modifiers);
	virtual void DropItems(DragInfo* data, VD_Point point, int32_t modifiers);
	virtual void DrawViews();
	virtual bool BlocksWindowClose() const;
	virtual bool IsExternallyOwned() const;
	virtual bool TabMovesFocus() const;
	virtual void PrepareMenuBar();
	// A press on the layer's menu bar, before the menus are brought up to date; nothing here.
	virtual void MenuBarPressed();
	// A menu of the layer's menu bar closed (also an open submenu taken down); nothing here.
	virtual void MenuClosed();

	VD_Wnd* Window() const { return window; }
	bool IsInOwnPopupWindow() const { return inOwnPopupWindow; }
	bool IsAttached() const { return attached; }
	VD_Rect Bounds() const { return bounds; }
	VD_Rect LocalBounds() const;
	VD_Point Origin() const;
	VD_Point LayerToWindow(VD_Point point) const;
	VD_Point WindowToLayer(VD_Point point) const;
	int32_t FollowFlags() const { return followFlags; }
	VD_PlatformImage& Image() { return image; }
	int32_t CountViews() const { return int32_t(views.size()); }
	// The list must not be empty.
	VD_View* FirstView() const { return views.front().get(); }
	VD_View* ViewAt(int32_t index) const { return views[size_t(index)].get(); }
	VD_View* RootView() const { return rootView; }
	VD_View* FocusView() const { return focusView; }
	VD_View* TrackingView() const { return trackingView; }
	VD_View* HoverView() const { return hoverView; }
	// The innermost view receiving the mouse in the gesture in progress; null without one.
	VD_View* MouseView() const;
	// The press in progress ends without its release, which went to another window (a pop-up
	// that took the pointer): the views holding it let go, and the next press or move goes to
	// the view under the pointer.
	void ForgetPress();
	void SetHoverView(VD_View* view);
	void SetFocusView(VD_View* view);
	// Docks the view at the top across the layer's width and adds it.
	void SetRootView(VD_View* view);
	static void DeleteView(VD_View* view);
	void SetSize(int32_t width, int32_t height);
	void MoveTo(int32_t x, int32_t y);
	void UpdateScreen();
	void UpdateScreenNow();
	// The smallest rectangle (layer coordinates) around the pixels of rect where the image
	// differs from what the window's pixels hold; rect itself when they cannot be compared.
	// False when nothing in rect differs, or rect shows nowhere in the window.
	[[nodiscard]] bool ChangedArea(const VD_Rect& rect, VD_Rect& changed);
	// UpdateScreenNow for the part of rect whose pixels differ from the window's: an unchanged
	// picture costs no copy to the screen.
	void UpdateChangedScreenNow(const VD_Rect& rect);
	// (width x scale) by (height x scale) pixels at 32 bits, filled with the window background.
	void ReallocateImage();
	// A device context for the window, clipped to the bounds less the layers above; null
	// without a window or native window.
	std::unique_ptr<VD_DC> NewDC();
	// The layer's renderer drawing into the image at the window's scale; null when the image
	// has no pixels.
	VD_Graphics* BeginDraw();
	void BeginDrawWith(VD_Graphics* graphics);
	[[nodiscard]] bool LockWindow(int32_t milliseconds);
	void UnlockWindow();

	// Fields the window reads and writes.
	bool attached = false;
	bool inOwnPopupWindow = false;
	VD_Wnd* window = nullptr;
	VD_Wnd* ownerWindow = nullptr;
	VD_Point popupPosition;
	VD_Rect bounds;

private:
	friend class VD_View;

	int32_t _Scale() const;
	bool _WindowButtonDown() const;
	VD_View* _ViewAt(VD_Point point) const;
	// Wheel and gestures: the tracking view, else the first view under the point (its cursor
	// made current).
	VD_View* _OverlayTarget(VD_Point point);
	bool _HoldsLayer() const;
	// The first view with the focus flag becomes the focus view when there is none; null when
	// the focus view lost its flag meanwhile.
	VD_View* _KeyTarget();
	void _CycleFocus(bool backwards);
	void _GiveTabFocus(VD_View* found);
	void _ClearViews();
	void _CopyToScreen(const VD_Rect& rect);
	void _PushLayered();

	int32_t followFlags;
	VD_PlatformImage image;
	std::unique_ptr<VD_Graphics> graphics;
	std::vector<std::unique_ptr<VD_View>> views;
	VD_View* trackingView = nullptr;
	VD_View* hoverView = nullptr;
	VD_View* focusView = nullptr;
	VD_View* rootView = nullptr;
};

// The text control of the widget set that is active (has the keyboard focus while editing); the
// widget set keeps it up to date. Control or Alt with A, C, V or X belongs to it while it is set.
extern VD_View* ActiveTextControl;
// The text field whose edit control is open (being edited); null when none. A caller that must end
// the editing calls SetFocus(false) on the field and clears the pointer.
extern VD_View* EditingTextView;
