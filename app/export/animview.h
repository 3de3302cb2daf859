#pragma once

#include <atomic>
#include <cstdint>

#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_point.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_guibase/views/vd_view.h"

class VD_BaseImage;

// The Export Animation window's layer: the window background, then its views in the order they
// were added.
class AnimLayer : public VD_Layer {
public:
	AnimLayer();
	void DrawViews() override;
};

// The preview of the frame being rendered: the image centred when it fits, else scrolled by
// dragging; each drawing reports the overall progress on the window's taskbar button.
class AnimView : public VD_View {
public:
	// frame in the layer's coordinates, inclusive edges; the image is not owned and outlives
	// the view.
	AnimView(const VD_Rect& frame, VD_BaseImage* image);

	void UpdateScreen() override;
	using VD_View::UpdateScreen;
	void LayerRefreshed() override;
	void MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event) override;
	void MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void Draw() override;

	// The colour shown under the image's transparent parts; without one the image's pixels
	// are copied as they are.
	void SetBackdrop(rgb_color color);

	// 0 to 100; written by the export's progress, read when the view draws.
	void SetPercent(int32_t percent) { fPercent.store(percent); }
	int32_t Percent() const { return fPercent.load(); }
	VD_Point Offset() const { return fOffset; }
	bool IsDragging() const { return fDragging; }
	// The image's top-left corner in the view at the last drawing.
	VD_Point ImageOrigin() const { return fImageOrigin; }

private:
	VD_BaseImage* fImage;
	VD_Point fOffset;
	VD_Point fAnchor;
	VD_Point fImageOrigin;
	bool fDragging = false;
	bool fHasBackdrop = false;
	rgb_color fBackdrop = {0, 0, 0, 255};
	std::atomic<int32_t> fPercent {0};
};
