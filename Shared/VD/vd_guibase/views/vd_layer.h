#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_point.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_guibase/shell/vd_platformimage.h"

class VD_DC;
class VD_Graphics;
class VD_Message;
class VD_Wnd;

// A drawing plane inside a native window: it owns an offscreen 32-bit image (window pixels: its
// size times the window's pixel scale) into which its content draws, a renderer of its own, and
// copies the image to the window when asked for a screen update. A window stacks up to 16 of
// them; the bottom one usually fills the client area, the ones above are pop-ups, menus, tool
// tips and dialogs.
//
// Bounds are in the window's layout units, inclusive. Screen updates asked for while the window
// handles a message are only counted; the window repaints once when the message ends.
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
	virtual VD_Layer& Assign(const VD_Layer& other);
	virtual bool CanClone() const;
	virtual std::unique_ptr<VD_Layer> Clone() const;
	// A rectangle of the image (layer coordinates) to the window, deferred while the window
	// handles a message.
	virtual void UpdateScreen(const VD_Rect& rect);
	virtual void UpdateScreenNow(const VD_Rect& rect);
	virtual void AttachToWindow();
	virtual void DetachFromWindow();
	virtual void Refresh(const VD_Rect& rect);
	virtual void MouseExited();
	virtual void DrawViews();
	virtual bool BlocksWindowClose() const;
	virtual bool IsExternallyOwned() const;
	virtual bool TabMovesFocus() const;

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
	void SetSize(int32_t width, int32_t height);
	void MoveTo(int32_t x, int32_t y);
	void UpdateScreen();
	void UpdateScreenNow();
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
	int32_t _Scale() const;
	void _CopyToScreen(const VD_Rect& rect);
	void _PushLayered();

	int32_t followFlags;
	VD_PlatformImage image;
	std::unique_ptr<VD_Graphics> graphics;
};
