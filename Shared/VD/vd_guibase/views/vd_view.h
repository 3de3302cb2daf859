#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_point.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_string.h"

class DragInfo;
class VD_ArrayList;
class VD_Cursor;
class VD_Graphics;
class VD_Layer;
class VD_Message;
class VD_PlatformImage;
class VD_ToolTipBase;
class VD_Wnd;

// The base of every view and widget: a rectangle inside its parent view (a top-level view's frame
// is in its layer's coordinates). Views form a tree whose top-level views belong to a layer; a
// view has no pixels of its own, it draws into its layer's offscreen image.
//
// Coordinates are layout units; rectangles are inclusive. A press travels from the layer down to
// the deepest view under the pointer, which keeps the gesture (moves and the release) until the
// last button is released; unhandled presses, moves and releases climb back up to the top-level
// view. Keys go to the layer's focus view only.
class VD_View : public VD_Handler {
public:
	static constexpr int32_t FOLLOW_LEFT = 1;
	static constexpr int32_t FOLLOW_TOP = 2;
	static constexpr int32_t FOLLOW_RIGHT = 4;
	static constexpr int32_t FOLLOW_BOTTOM = 8;

	static constexpr int32_t ALIGN_LEFT = 0;
	static constexpr int32_t ALIGN_TOP = 0;
	static constexpr int32_t ALIGN_CENTER = 1;
	static constexpr int32_t ALIGN_RIGHT = 2;
	static constexpr int32_t ALIGN_BOTTOM = 2;
	static constexpr int32_t ALIGN_FILL = 3;

	explicit VD_View(int32_t followFlags);
	// An empty view, then Assign(source).
	VD_View(const VD_View& source);
	// Deletes the subtree and the tool tip. The owner takes the view out of its parent or layer
	// first.
	~VD_View() override;
	VD_View& operator=(const VD_View&) = delete;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	// Unhandled: to the parent, or for a top-level view to its layer.
	void HandleMessage(VD_Message* message) override;

	// Virtual operations, in the order of the design.
	// The handler's own Assign stays callable beside this one.
	using VD_Handler::Assign;
	virtual VD_View& Assign(const VD_View& other);
	virtual std::unique_ptr<VD_View> Clone() const;
	virtual void SetSize(int32_t width, int32_t height);
	virtual void SetSizeQuietly(int32_t width, int32_t height);
	virtual void ResizeTo(int32_t width, int32_t height);
	virtual void UpdateScreen(const VD_Rect& rect);
	virtual void UpdateScreen();
	virtual void UpdateScreenNow(const VD_Rect& rect);
	virtual void UpdateScreenNow();
	// UpdateScreenNow for the part of the view whose pixels differ from what the window shows.
	void UpdateChangedScreenNow();
	// Takes ownership of the child.
	virtual void AddChild(VD_View* child);
	// Hands the child back to the caller, who owns it again.
	virtual void RemoveChild(VD_View* child);
	virtual bool IsLayoutContainer() const;
	virtual bool IsStretchable() const;
	virtual void SetStretchable(bool flag);
	virtual void AttachedToWindow();
	virtual void DetachedFromWindow();
	virtual VD_Point MinimumSize();
	virtual VD_Point PreferredSize();
	virtual VD_Point MaximumSize();
	virtual void Resized(VD_Point oldSize, VD_Point newSize);
	virtual void FrameChanged();
	virtual void Layout();
	virtual void Relayout();
	virtual void LayerRefreshed();
	virtual void MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event);
	virtual void MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event);
	virtual void MouseWheel(float distance, VD_Point point, int32_t modifiers, VD_Message* event);
	virtual void MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event);
	virtual bool IgnoresPenButton(VD_Point point);
	virtual void Magnify(float amount, VD_Point point, int32_t modifiers, VD_Message* event);
	virtual void Gesture(VD_Point point, int32_t modifiers, VD_Message* event);
	virtual void Rotate(float degrees, VD_Point point, int32_t modifiers, VD_Message* event);
	virtual void MouseExited();
	virtual void KeyDown(int32_t key, int32_t modifiers, int32_t extra);
	virtual void KeyUp(int32_t key, int32_t modifiers, int32_t extra);
	// paths holds VD_String pointers, not owned.
	virtual void DropFiles(const VD_ArrayList& paths, VD_Point point, int32_t modifiers);
	virtual void DropItems(DragInfo* data, VD_Point point, int32_t modifiers);
	virtual void Draw();
	virtual bool AcceptsFocus();
	virtual void FocusChanged(bool hasFocus);
	virtual bool WantsReturnKey();
	virtual bool WantsReturnForComposition();
	virtual void EnabledChanged(bool enabled);
	virtual bool DrawsOwnWindow();
	virtual void DispatchMouseDown(
	    VD_Point point, int32_t button, int32_t modifiers, VD_Message* event);
	virtual void DispatchMouseMoved(VD_Point point, int32_t modifiers, VD_Message* event);
	virtual void DispatchMouseUp(
	    VD_Point point, int32_t button, int32_t modifiers, VD_Message* event);
	virtual void Init();
	// Takes a child out of the list without telling anybody; the caller owns it again.
	virtual void DetachChild(VD_View* child);

	// Geometry.
	int32_t Width() const { return frame.Width(); }
	int32_t Height() const { return frame.Height(); }
	VD_Rect Frame() const { return frame; }
	VD_Point Origin() const { return frame.LeftTop(); }
	VD_Point Size() const { return VD_Point(Width(), Height()); }
	VD_Rect LocalBounds() const;
	void MoveTo(int32_t x, int32_t y);
	void SetPreferredSize(int32_t width, int32_t height);
	int32_t FollowFlags() const { return followFlags; }
	void SetFollowFlags(int32_t flags) { followFlags = flags; }
	int32_t Alignment() const { return alignment; }
	void SetAlignment(int32_t value) { alignment = value; }
	int32_t Indent() const { return indent; }
	void SetIndent(int32_t value) { indent = value; }
	bool IsCollapsible() const { return collapsible; }
	void SetCollapsible(bool flag) { collapsible = flag; }

	// The tree.
	VD_View* Parent() const { return parent; }
	int32_t CountChildren() const { return int32_t(children.size()); }
	// No range check.
	VD_View* ChildAt(int32_t index) const { return children[size_t(index)].get(); }
	bool IsDescendantOf(const VD_View* view) const;
	// Own layer, else the nearest ancestor's; null when in none.
	VD_Layer* FindLayer() const;
	VD_Wnd* GetWnd() const;
	int32_t GetPixelScale() const;
	VD_PlatformImage* LayerImage() const;

	// Coordinates.
	VD_Rect GetLayerFrame() const;
	VD_Point ViewToLayer(VD_Point point) const;
	VD_Rect ViewToLayer(VD_Rect rect) const;
	VD_Point LayerToView(VD_Point point) const;
	VD_Point ViewToWindow(VD_Point point) const;
	VD_Rect ViewToWindow(VD_Rect rect) const;
	VD_Point WindowToView(VD_Point point) const;
	VD_Rect WindowToView(VD_Rect rect) const;
	VD_Rect LayerFramePixels() const;
	VD_Rect PixelBounds() const;
	// rect (view coordinates) clipped by every ancestor and the layer, answered in layer
	// coordinates; false once it is empty.
	[[nodiscard]] bool ClipToVisible(VD_Rect& rect) const;

	// Drawing: the visible part of the layer image the view covers, and the layer's renderer
	// targeting it with a drawing pass open (the caller ends it). Null when not visible.
	VD_PixelBuffer* GetPixelBuffer();
	VD_Graphics* GetGraphics();

	bool IsEnabled() const { return enabled; }
	void Enable(bool enable);
	void SetCursor(VD_Cursor* value);
	VD_Cursor* Cursor() const { return cursor; }
	[[nodiscard]] bool LockWindow(int32_t milliseconds);
	void UnlockWindow();

	// Input, focus and tool tips.
	// button 1, 2 or 4; any other value asks whether any button is held.
	bool IsMouseDragging(int32_t button) const;
	bool HasFocus() const { return hasFocus; }
	void SetFocus(bool give);
	VD_View* NextFocusView(bool backwards);
	bool HasFocusWithin() const;
	void ClearFocusInSubtree();
	VD_View* MouseTarget() const { return mouseTarget; }
	void SetToolTip(const char* text);
	const VD_String& ToolTipText() const { return toolTipText; }
	VD_ToolTipBase* ToolTip() const { return toolTip.get(); }
	void TrackToolTip(VD_Point point);
	void DispatchMouseWheel(float distance, VD_Point point, int32_t modifiers, VD_Message* event);
	void DispatchMagnify(float amount, VD_Point point, int32_t modifiers, VD_Message* event);
	void DispatchGesture(VD_Point point, int32_t modifiers, VD_Message* event);
	void DispatchRotate(float degrees, VD_Point point, int32_t modifiers, VD_Message* event);

	// Fields of the design the layers and derived views touch.
	VD_Rect frame;
	VD_Point preferredSize;
	int32_t followFlags = FOLLOW_LEFT | FOLLOW_TOP;
	int32_t alignment = ALIGN_CENTER;
	int32_t indent = 0;
	bool stretchable = false;
	bool collapsible = false;
	// Set only on top-level views, by VD_Layer::AddView.
	VD_Layer* layer = nullptr;
	VD_View* parent = nullptr;
	bool leftDown = false;
	bool middleDown = false;
	bool rightDown = false;
	bool hasFocus = false;
	bool enabled = true;
	VD_View* mouseTarget = nullptr;
	VD_Cursor* cursor = nullptr;
	VD_PixelBuffer pixelBuffer;
	VD_String toolTipText;
	float toolTipDelay = 0.75f;
	float toolTipDuration = 3.0f;

private:
	friend class VD_Layer;

	VD_View* _ChildAt(VD_Point point) const;
	bool _AnyButtonDown() const { return leftDown || middleDown || rightDown; }
	void _SetButton(int32_t button, bool down);
	// The layer's focus view loses the focus, when there is one other than except.
	void _DropLayerFocus(VD_View* except);
	// Cleared flag, no longer its layer's focus view, FocusChanged(false).
	void _LoseFocus();
	void _MakeCursorCurrent();
	// Moves and stretches this view by its follow flags for a change of its container's size.
	void _Follow(VD_Point oldSize, VD_Point newSize);
	enum class _Overlay { kWheel, kMagnify, kGesture, kRotate };
	// Wheel and gesture events: to the target, else to every child under the point and then to
	// this view.
	void _DispatchOverlay(
	    _Overlay kind, float value, VD_Point point, int32_t modifiers, VD_Message* event);
	void _OwnOverlay(
	    _Overlay kind, float value, VD_Point point, int32_t modifiers, VD_Message* event);

	std::vector<std::unique_ptr<VD_View>> children;
	std::unique_ptr<VD_ToolTipBase> toolTip;
};

// The view that has the keyboard focus in the whole program; null when none.
extern VD_View* CurrentFocusView;
// True while a layer moves the focus with the Tab key.
extern bool TabFocusCycling;
