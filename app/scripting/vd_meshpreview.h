#pragma once

#include <cstdint>
#include <memory>

#include "vd_guibase/views/vd_view.h"

class K_Mesh;
class KovoDoc;
class MeshLayer;
class VD_BaseImage;
class XGraphics;

// A shape thumbnail for script dialogs: a private document, as large as the view was made, with
// one vector layer whose mesh the script builds, drawn by a renderer of its own into the view.
class VD_MeshPreview : public VD_View {
public:
	VD_MeshPreview(int32_t width, int32_t height);
	~VD_MeshPreview() override;

	// The layer's mesh; valid while the preview lives.
	K_Mesh* Mesh() const;
	// A shape of the mesh's selected edges, styled like new shapes; an existing filled shape with
	// the same edges is selected and restyled instead. False when the selection makes no shape
	// (a filled one needs two edges away from curve ends).
	bool CreateShape(bool filled);
	// Fits the view to the mesh's points; nothing before the first drawing.
	void AutoZoom();

	void Draw() override;
	// Draws into the pixels of the last drawing and copies the view to the window.
	void UpdateScreen() override;
	using VD_View::UpdateScreen;

	KovoDoc* Document() const { return fDocument.get(); }
	// The renderer's view, as AutoZoom sets it.
	void RendererView(float& offsetX, float& offsetY, float& zoom) const;

private:
	void _Render(VD_Graphics& graphics);

	std::unique_ptr<KovoDoc> fDocument;
	MeshLayer* fLayer = nullptr;
	std::unique_ptr<XGraphics> fRenderer;
	std::unique_ptr<VD_BaseImage> fWorkImage;
	bool fBound = false;
};
