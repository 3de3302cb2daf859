#pragma once

#include <cstdint>
#include <memory>

#include "vd_guibase/views/vd_view.h"

class KovoDoc;
class KovoLayer;
class VD_BaseImage;
class XGraphics;

// A small view of a whole document (rendered as an export renders its first frame) or of one
// layer with everything below it (drawn as the document view draws it), by a renderer of its
// own straight into the view's pixels. The document and layer belong to the caller, who keeps
// them alive while the view can draw and clears them before deleting them.
class LayerPreview : public VD_View {
public:
	// Fit modes: keep the renderer's view, fit the layer's bounds, plain document view.
	static constexpr int32_t kFitKeep = 0;
	static constexpr int32_t kFitBounds = 1;
	static constexpr int32_t kFitDocument = 2;
	// Fills, strokes, smooth images, masking, transparency, brushes and shape effects.
	static constexpr uint32_t kQualityFlags = 0x6EC;
	static constexpr uint32_t kAntialiasFlag = 0x100;
	// The layers see the camera view mode while the preview draws.
	static constexpr int32_t kCameraViewMode = 2;

	// The middle argument is not used.
	LayerPreview(bool renderDocument, int32_t unused, bool drawOutline);
	~LayerPreview() override;
	LayerPreview(const LayerPreview&) = delete;
	LayerPreview& operator=(const LayerPreview&) = delete;

	// Stores both and updates the screen.
	void SetLayer(KovoDoc* document, KovoLayer* layer);
	void SetFitMode(int32_t mode) { fFitMode = mode; }
	void SetAntialiased() { fAntialiased = true; }

	void Draw() override;
	// Renders again and copies the view to the window; nothing before the first drawing or
	// outside a layer.
	void UpdateScreen() override;
	using VD_View::UpdateScreen;

	// Sets the renderer's view so the layer's bounds fill the view; nothing before the first
	// drawing or without a document and layer.
	void FitLayerIntoView();

	KovoDoc* Document() const { return fDocument; }
	KovoLayer* Layer() const { return fLayer; }
	int32_t FitMode() const { return fFitMode; }
	bool RendersDocument() const { return fRenderDocument; }
	XGraphics& Renderer() const { return *fRenderer; }

	// Public for callers that set them directly and then update the screen.
	KovoDoc* fDocument = nullptr;
	KovoLayer* fLayer = nullptr;

private:
	bool _Bind();
	void _Render();
	void _RenderDocument(int32_t pixelScale);
	void _RenderLayer();

	std::unique_ptr<XGraphics> fRenderer;
	std::unique_ptr<VD_BaseImage> fWorkImage;
	bool fRenderDocument;
	int32_t fFitMode = kFitKeep;
	bool fDrawOutline;
	bool fAntialiased = true;
	bool fBound = false;
};
