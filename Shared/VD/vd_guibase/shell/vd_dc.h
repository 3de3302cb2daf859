#pragma once

#include <cstdint>
#include <vector>

class VD_Layer;
class VD_PlatformImage;
class VD_Rect;
class VD_Wnd;

namespace vdp {
class NativeWindow;
}

// The client area of a window for one screen update: a clip region built from rectangles, so a
// layer never paints over the layers in front of it or over views that draw their own window,
// and one copy of a platform image into the window. A layer makes one per update and deletes it
// at the end of that update.
class VD_DC {
public:
	// A clip rectangle in device pixels; right and bottom lie one beyond.
	struct ClipRect {
		int32_t left;
		int32_t top;
		int32_t right;
		int32_t bottom;
	};

	VD_DC();
	virtual ~VD_DC();
	VD_DC(const VD_DC&) = delete;
	VD_DC& operator=(const VD_DC&) = delete;

	// The window must be set first. Takes the window's client area, with the clip of
	// ClipToLayer.
	void Attach(vdp::NativeWindow* windowHandle);
	void SetWindow(VD_Wnd* window) { fWindow = window; }
	void SetLayer(VD_Layer* layer) { fLayer = layer; }

	// Rectangles in the window's layout units, inclusive edges.
	// The clip becomes the rectangle less every layer in front of the DC's layer.
	void SetClipRect(const VD_Rect& rect);
	// Nothing without a clip region.
	void ExcludeRect(const VD_Rect& rect);
	void ExcludeLayersAbove();
	// The layer's frame, or the whole client area without a layer.
	void ClipToLayer();

	// Copies the whole image with its top-left corner at device pixel (x, y); while the window
	// handles a message only counts a pending refresh; nothing on a layered window.
	void DrawImage(VD_PlatformImage& image, int32_t x, int32_t y);

	vdp::NativeWindow* Handle() const { return fWindowHandle; }
	VD_Wnd* Window() const { return fWindow; }
	VD_Layer* Layer() const { return fLayer; }
	bool HasClipRegion() const { return fHasRegion; }
	// The clip region as disjoint rectangles.
	const std::vector<ClipRect>& ClipRegion() const { return fRegion; }

private:
	ClipRect _ToDevice(const VD_Rect& rect) const;
	void _Subtract(const ClipRect& rect);
	// Asks the window for the copy DrawImage would make, once the message being handled ends.
	void _DeferDrawImage(VD_PlatformImage& image, int32_t x, int32_t y);

	VD_Wnd* fWindow = nullptr;
	vdp::NativeWindow* fWindowHandle = nullptr;
	VD_Layer* fLayer = nullptr;
	// The client area is held while the handle is set.
	bool fHasContext = false;
	bool fHasRegion = false;
	std::vector<ClipRect> fRegion;
};
