#pragma once

#include <memory>

#include "vd_guibase/views/vd_view.h"

class VD_BaseImage;
class VD_Graphics;

// A picture at its own size in the view's top-left corner, over the window background, with an
// outline; drawn by a renderer of its own straight into the view's pixels. The image belongs to
// the caller, who keeps it alive while the view can draw.
class ImagePreview : public VD_View {
public:
	ImagePreview();
	~ImagePreview() override;
	ImagePreview(const ImagePreview&) = delete;
	ImagePreview& operator=(const ImagePreview&) = delete;

	// Null shows none; updates the screen.
	void SetImage(VD_BaseImage* image);
	VD_BaseImage* Image() const { return fImage; }

	void Draw() override;
	// Renders again and copies the view to the window; nothing before the first drawing.
	void UpdateScreen() override;
	using VD_View::UpdateScreen;

private:
	// Binds the renderer to the view's pixels as they are now; false when it has none.
	bool _Bind();
	void _Render();

	std::unique_ptr<VD_Graphics> fRenderer;
	VD_BaseImage* fImage = nullptr;
	bool fBound = false;
};
