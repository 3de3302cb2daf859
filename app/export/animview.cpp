#include "export/animview.h"

#include <algorithm>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_guibase/shell/vd_platformimage.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_wnd.h"

namespace {

constexpr int32_t kAnimLayerFollow = 15;
constexpr int32_t kAnimViewFollow = 15;

// Where the image's near edge goes along one direction: scrolled (the offset clamped and kept)
// when it is larger than the view by two or more, else centred.
int32_t AnimViewEdge(int32_t extent, int32_t imageSize, int32_t& offset)
{
	if (imageSize > extent + 2) {
		offset = std::clamp(offset, extent - imageSize + 2, 0);
		return offset;
	}
	return extent / 2 - imageSize / 2;
}

} // namespace

AnimLayer::AnimLayer()
    : VD_Layer(kAnimLayerFollow)
{
}

void AnimLayer::DrawViews()
{
	if (Image().Buffer()->data != nullptr)
		Image().Buffer()->Fill(VD_ThemeColors::WindowBackground);
	for (int32_t i = 0; i < CountViews(); i++)
		ViewAt(i)->Draw();
}

AnimView::AnimView(const VD_Rect& frame, VD_BaseImage* image)
    : VD_View(kAnimViewFollow)
    , fImage(image)
{
	MoveTo(frame.left, frame.top);
	const int32_t width = frame.right - frame.left + 1;
	const int32_t height = frame.bottom - frame.top + 1;
	SetSize(width, height);
	if (fImage != nullptr && fImage->HasPixels()) {
		// A large image starts centred.
		if (fImage->Width() > width + 1)
			fOffset.x = -((fImage->Width() - width - 1) / 2);
		if (fImage->Height() > height + 1)
			fOffset.y = -((fImage->Height() - height - 1) / 2);
	}
}

void AnimView::SetBackdrop(rgb_color color)
{
	fHasBackdrop = true;
	fBackdrop = color;
	fBackdrop.a = 255;
}

void AnimView::UpdateScreen()
{
	VD_Graphics* graphics = GetGraphics();
	if (graphics == nullptr) {
		VD_View::UpdateScreen();
		return;
	}
	graphics->SetColor(VD_ThemeColors::WindowBackground);
	graphics->FillRect(LocalBounds());
	if (fImage != nullptr && fImage->HasPixels()) {
		const int32_t w = frame.right - frame.left;
		const int32_t h = frame.bottom - frame.top;
		const int32_t left = AnimViewEdge(w, fImage->Width(), fOffset.x);
		const int32_t top = AnimViewEdge(h, fImage->Height(), fOffset.y);
		fImageOrigin.Set(left, top);
		if (fHasBackdrop) {
			graphics->SetColor(fBackdrop);
			graphics->FillRect(VD_Rect(
			    left, top, left + fImage->Width() - 1, top + fImage->Height() - 1));
			graphics->CompositeImage(fImage->Buffer(), float(left), float(top), false);
		} else {
			graphics->DrawImage(fImage->Buffer(), float(left), float(top));
		}
	}
	graphics->EndDraw();
	VD_View::UpdateScreen();
	SetTaskbarProgress(fPercent.load(), GetWnd());
}

void AnimView::LayerRefreshed()
{
	UpdateScreen();
}

void AnimView::MouseDown(VD_Point point, int32_t, int32_t, VD_Message*)
{
	fDragging = true;
	fAnchor = point;
}

void AnimView::MouseMoved(VD_Point point, int32_t, VD_Message*)
{
	TrackToolTip(point);
	if (!fDragging)
		return;
	fOffset.Offset(point.x - fAnchor.x, point.y - fAnchor.y);
	fAnchor = point;
	UpdateScreen();
}

void AnimView::MouseUp(VD_Point, int32_t, int32_t, VD_Message*)
{
	fDragging = false;
}

void AnimView::Draw()
{
	UpdateScreen();
}
