#include "dialogs/previews/imagepreview.h"

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_rect.h"

ImagePreview::ImagePreview()
    : VD_View(FOLLOW_LEFT | FOLLOW_TOP)
    , fRenderer(std::make_unique<VD_Graphics>())
{
}

ImagePreview::~ImagePreview() = default;

void ImagePreview::SetImage(VD_BaseImage* image)
{
	fImage = image;
	UpdateScreen();
}

void ImagePreview::Draw()
{
	if (_Bind())
		_Render();
}

void ImagePreview::UpdateScreen()
{
	// The layer's image may have been made again since the last drawing: bind to it as it is.
	if (!fBound || !_Bind())
		return;
	_Render();
	VD_View::UpdateScreen();
}

bool ImagePreview::_Bind()
{
	VD_PixelBuffer* pixels = GetPixelBuffer();
	if (pixels == nullptr || fRenderer->AttachBuffer(pixels) != 0)
		return false;
	fBound = true;
	return true;
}

void ImagePreview::_Render()
{
	fRenderer->SetViewMode(VD_Graphics::VIEW_MODE_PIXEL);
	fRenderer->SetViewPixelScaling(GetPixelScale());
	fRenderer->BeginDraw();
	fRenderer->Clear(VD_ThemeColors::WindowBackground);
	if (fImage != nullptr && fImage->HasPixels())
		fRenderer->CompositeImage(fImage->Buffer(), 0.0f, 0.0f, false);
	fRenderer->SetColor(VD_ThemeColors::WidgetOutline);
	fRenderer->FrameRect(VD_Rect(0, 0, Width() - 1, Height() - 1));
	fRenderer->EndDraw();
}
