#include "dialogs/previews/layerpreview.h"

#include <algorithm>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/render/kovorendermgr.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/drawing/xgraphics.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_rect.h"

namespace {

// The ordinary document-view drawing of a layer.
constexpr int32_t kLayerPreviewPass = 4;
constexpr float kLayerPreviewTolerance = 5.0f;
constexpr float kLayerPreviewMargin = 0.9f;
constexpr float kLayerPreviewMinZoom = 0.01f;
constexpr float kLayerPreviewLimit = 1e30f;
constexpr float kLayerPreviewFarBound = 1000000.0f;

// Puts a document's size back when the whole-document render is over.
class LayerPreviewSizeKept {
public:
	explicit LayerPreviewSizeKept(KovoDoc& document)
	    : fDocument(document)
	    , fWidth(document.Width())
	    , fHeight(document.Height())
	{
	}
	~LayerPreviewSizeKept() { fDocument.SetDimensions(fWidth, fHeight); }
	LayerPreviewSizeKept(const LayerPreviewSizeKept&) = delete;
	LayerPreviewSizeKept& operator=(const LayerPreviewSizeKept&) = delete;

private:
	KovoDoc& fDocument;
	int32_t fWidth;
	int32_t fHeight;
};

// A point through the matrix, divided by w, clamped to a finite range.
void LayerPreviewProject(
    const VD_Matrix& matrix, float x, float y, float z, float& outX, float& outY)
{
	float v[4] = {x, y, z, 1.0f};
	matrix.MultiplyVector4(v);
	const float scale = v[3] < 1e-6f ? 1000000.0f : 1.0f / v[3];
	outX = std::clamp(v[0] * scale, -kLayerPreviewLimit, kLayerPreviewLimit);
	outY = std::clamp(v[1] * scale, -kLayerPreviewLimit, kLayerPreviewLimit);
}

} // namespace

LayerPreview::LayerPreview(bool renderDocument, int32_t, bool drawOutline)
    : VD_View(FOLLOW_LEFT | FOLLOW_TOP)
    , fRenderer(std::make_unique<XGraphics>())
    , fWorkImage(std::make_unique<VD_BaseImage>())
    , fRenderDocument(renderDocument)
    , fDrawOutline(drawOutline)
{
}

LayerPreview::~LayerPreview()
{
	fWorkImage.reset();
	fRenderer.reset();
}

void LayerPreview::SetLayer(KovoDoc* document, KovoLayer* layer)
{
	fDocument = document;
	fLayer = layer;
	UpdateScreen();
}

void LayerPreview::Draw()
{
	if (!_Bind())
		return;
	fRenderer->SetViewPixelScaling(GetPixelScale());
	_Render();
}

void LayerPreview::UpdateScreen()
{
	if (FindLayer() == nullptr)
		return;
	// The layer's image may have been made again since the last drawing: bind to it as it is.
	if (!fBound || !_Bind())
		return;
	_Render();
	VD_View::UpdateScreen();
}

bool LayerPreview::_Bind()
{
	VD_PixelBuffer* pixels = GetPixelBuffer();
	if (pixels == nullptr || fRenderer->AttachBuffer(pixels) != 0)
		return false;
	fBound = true;
	return true;
}

void LayerPreview::_Render()
{
	if (fDocument == nullptr || FindLayer() == nullptr || !fBound)
		return;
	XGraphics& renderer = *fRenderer;
	renderer.BeginDraw();
	renderer.Clear(fDocument->BackCol());
	renderer.TargetBuffer()->SetAlpha(0);
	renderer.EndDraw();

	if (fRenderDocument)
		_RenderDocument(std::max(renderer.ViewPixelScaling(), 1));
	else if (fLayer != nullptr)
		_RenderLayer();
	renderer.SetViewMode(VD_Graphics::VIEW_MODE_PIXEL);

	if (fDrawOutline) {
		renderer.BeginDraw();
		renderer.SetColor(VD_ThemeColors::WidgetOutline);
		renderer.FrameRect(VD_Rect(0, 0, Width() - 1, Height() - 1));
		renderer.EndDraw();
	}
}

void LayerPreview::_RenderDocument(int32_t pixelScale)
{
	XGraphics& renderer = *fRenderer;
	VD_BaseImage target;
	VD_BaseImage scratch;
	if (target.Allocate(renderer.Width() / pixelScale, renderer.Height() / pixelScale, 32) != 0)
		return;
	target.Fill(fDocument->BackCol());
	{
		// The render needs the document at the preview's size; the document keeps its own.
		LayerPreviewSizeKept kept(*fDocument);
		fDocument->SetDimensions(target.Width(), target.Height());
		ExportSettings settings;
		settings.Reset();
		settings.document = fDocument;
		settings.targetImage = &target;
		settings.workImage = &scratch;
		settings.endFrame = settings.startFrame;
		settings.masterStartFrame = settings.startFrame;
		KovoRenderMgr manager;
		(void)manager.Begin(&settings);
		while (manager.RenderNext()) { }
	}
	renderer.SetViewMode(VD_Graphics::VIEW_MODE_PIXEL);
	renderer.BeginDraw();
	renderer.DrawImage(target.Buffer(), 0.0f, 0.0f);
	renderer.EndDraw();
}

void LayerPreview::_RenderLayer()
{
	XGraphics& renderer = *fRenderer;
	// The preview's quality and view mode go with its own drawing on this thread: other views
	// and render workers keep theirs.
	KovoModelState::DrawPass pass(kQualityFlags | (fAntialiased ? kAntialiasFlag : 0u));
	pass.SetViewMode(kCameraViewMode);

	renderer.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
	if (fFitMode == kFitBounds) {
		FitLayerIntoView();
	} else if (fFitMode == kFitDocument) {
		renderer.SetViewZoom(1.0f);
		renderer.SetViewRotation(0.0f);
		renderer.SetViewOffset(0.0f, 0.0f);
	}
	renderer.BeginDraw();
	renderer.SetBezierTolerance(kLayerPreviewTolerance);
	if (fWorkImage->Allocate(renderer.Width(), renderer.Height(), 32) != 0) {
		renderer.EndDraw();
		return;
	}
	if (fFitMode != kFitKeep && fLayer->Parent() != nullptr) {
		VD_Matrix parent;
		fLayer->Parent()->GetFullTransform(
		    fDocument->CurFrame(), parent, fFitMode == kFitDocument ? fDocument : nullptr);
		renderer.ApplyMatrix(parent);
	}
	int32_t mode = kLayerPreviewPass;
	int32_t viewState = 0;
	fLayer->DrawOverlay(
	    fDocument, renderer, *fWorkImage->Buffer(), mode, nullptr, viewState, nullptr);
	renderer.EndDraw();
	renderer.SetViewMode(VD_Graphics::VIEW_MODE_PIXEL);
	renderer.BeginDraw();
	renderer.EndDraw();
}

void LayerPreview::FitLayerIntoView()
{
	XGraphics& renderer = *fRenderer;
	if (!fBound || fDocument == nullptr || fLayer == nullptr || renderer.Width() <= 0
	    || renderer.Height() <= 0)
		return;
	renderer.SetViewZoom(1.0f);
	renderer.SetViewRotation(0.0f);
	renderer.ApplyViewTransform();

	const float a = static_cast<float>(Width()) / static_cast<float>(std::max(Height(), 1));
	float minX = -a;
	float maxX = a;
	float minY = -1.0f;
	float maxY = 1.0f;
	VD_Matrix full;
	fLayer->GetFullTransform(fDocument->CurFrame(), full, nullptr);
	auto widen = [&](float x, float y) {
		minX = std::min(minX, x);
		maxX = std::max(maxX, x);
		minY = std::min(minY, y);
		maxY = std::max(maxY, y);
	};
	if (fLayer->LayerType() == LT_VECTOR) {
		const K_Mesh* mesh = static_cast<MeshLayer*>(fLayer)->Mesh();
		if (mesh != nullptr && mesh->CountPoints() >= 2) {
			minX = minY = kLayerPreviewFarBound;
			maxX = maxY = -kLayerPreviewFarBound;
			for (int32_t i = 0; i < mesh->CountPoints(); i++) {
				const VD_Vector2& p = mesh->Point(i)->fPos;
				float x = 0.0f;
				float y = 0.0f;
				LayerPreviewProject(full, p.x, p.y, 0.0f, x, y);
				widen(x, y);
			}
		}
	} else {
		VD_BBox box;
		fLayer->BoundsAt(fDocument->CurFrame(), box);
		minX = minY = kLayerPreviewFarBound;
		maxX = maxY = -kLayerPreviewFarBound;
		for (int32_t corner = 0; corner < 8; corner++) {
			const float cx = (corner & 1) != 0 ? box.fMax.x : box.fMin.x;
			const float cy = (corner & 2) != 0 ? box.fMax.y : box.fMin.y;
			const float cz = (corner & 4) != 0 ? box.fMax.z : box.fMin.z;
			float x = 0.0f;
			float y = 0.0f;
			LayerPreviewProject(full, cx, cy, cz, x, y);
			widen(x, y);
		}
	}

	const float offsetX = -(maxX + minX) / 2.0f;
	const float offsetY = -(maxY + minY) / 2.0f;
	const float halfW = offsetX + maxX;
	const float halfH = offsetY + maxY;
	float zoom = kLayerPreviewMargin;
	if (halfW != 0.0f && halfH != 0.0f) {
		const float targetAspect
		    = static_cast<float>(renderer.Width()) / static_cast<float>(renderer.Height());
		zoom = std::max(kLayerPreviewMargin * std::min(targetAspect / halfW, 1.0f / halfH),
		    kLayerPreviewMinZoom);
	}
	renderer.SetViewOffset(offsetX, offsetY);
	renderer.SetViewZoom(zoom);
}
