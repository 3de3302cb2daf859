#include "scripting/vd_meshpreview.h"

#include <algorithm>
#include <cmath>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/vector/createshape.h"
#include "lib_kovo/vector/meshlayer.h"
#include "scripting/scripthost.h"
#include "scripting/scriptpreviews.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/drawing/xgraphics.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_objectgone.h"
#include "vd_base/foundation/vd_rect.h"

namespace {

// Fills, strokes, smooth images, masking, transparency, antialiasing and shape effects; no
// paths, images, brushes, labels or fading of unselected layers.
constexpr uint32_t kPreviewQuality = 0x5EC;
// The ordinary document-view drawing of a layer.
constexpr int32_t kDocumentViewPass = 4;
constexpr float kCurveTolerance = 2.0f;
constexpr float kFitMargin = 0.9f;
constexpr float kMinZoom = 0.01f;
constexpr float kCoordinateLimit = 1e30f;

} // namespace

VD_MeshPreview::VD_MeshPreview(int32_t width, int32_t height)
    : VD_View(FOLLOW_LEFT | FOLLOW_TOP)
    , fDocument(std::make_unique<KovoDoc>())
    , fRenderer(std::make_unique<XGraphics>())
    , fWorkImage(std::make_unique<VD_BaseImage>())
{
	CurrentScriptHost().GiveSourceRoots(*fDocument);
	SetSize(width, height);
	fDocument->SetDimensions(width, height);
	auto layer = std::make_unique<MeshLayer>();
	fLayer = layer.get();
	fLayer->SetDocument(fDocument.get());
	(void)fDocument->AddLayer(std::move(layer));
	fDocument->DepthSort();
	fLayer->SetCurFrame(fDocument->CurFrame(), false, false);
	TrackScriptPreview(this);
}

VD_MeshPreview::~VD_MeshPreview()
{
	ForgetScriptPreview(this);
	NotifyObjectGone(this, sizeof(*this));
	fWorkImage.reset();
	fRenderer.reset();
	fDocument.reset();
}

K_Mesh* VD_MeshPreview::Mesh() const
{
	return fLayer->Mesh();
}

bool VD_MeshPreview::CreateShape(bool filled)
{
	K_Mesh& mesh = *fLayer->Mesh();
	mesh.MarkCurveEnds(true);
	auto fail = [&mesh]() {
		mesh.MarkCurveEnds(false);
		return false;
	};
	auto bothSelected = [](const K_Curve& curve, int32_t s) {
		const K_Point* a = curve.Point(s);
		const K_Point* b = curve.Point(s + 1);
		return a != nullptr && b != nullptr && a->fSelected && b->fSelected;
	};
	int32_t usable = 0;
	for (int32_t c = 0; c < mesh.CountCurves(); c++) {
		const K_Curve& curve = *mesh.Curve(c);
		for (int32_t s = 0; s < curve.CountSegments(); s++) {
			if (bothSelected(curve, s)
			    && (!filled || (!curve.Point(s)->fCurveEnd && !curve.Point(s + 1)->fCurveEnd)))
				usable++;
		}
	}
	if (usable == 0 || (filled && usable < 2))
		return fail();

	auto shape = std::make_unique<K_Shape>(0);
	if (const K_Shape* properties = KovoModelState::Instance().newShapeProperties;
	    properties != nullptr)
		shape->CopyStyleProperties(properties);
	shape->SetCurFrame(0);
	shape->fHasFill = filled;
	shape->fHasOutline = true;
	for (int32_t c = 0; c < mesh.CountCurves(); c++) {
		const K_Curve& curve = *mesh.Curve(c);
		for (int32_t s = 0; s < curve.CountSegments(); s++) {
			if (bothSelected(curve, s))
				shape->AddEdge(c, s, curve.Point(s)->fCurveEnd ? K_Shape::kEdgeOpenEnd : 0);
		}
	}
	if (shape->CountEdges() == 0)
		return fail();
	for (int32_t i = 0; i < mesh.CountShapes(); i++)
		mesh.Shape(i)->fSelected = false;
	for (int32_t i = 0; i < mesh.CountShapes(); i++) {
		K_Shape* existing = mesh.Shape(i);
		if (existing->fHasFill && ShapesHaveSameEdges(*existing, *shape)) {
			existing->fSelected = true;
			existing->CopyStyleProperties(shape.get());
			mesh.MarkCurveEnds(false);
			return true;
		}
	}
	mesh.AddShape(std::move(shape));
	mesh.MarkCurveEnds(false);
	return true;
}

void VD_MeshPreview::AutoZoom()
{
	const int32_t targetWidth = fRenderer->Width();
	const int32_t targetHeight = fRenderer->Height();
	if (!fBound || targetWidth <= 0 || targetHeight <= 0)
		return;
	fRenderer->SetViewRotation(0.0f);
	const float aspect = fDocument->Height() > 0
	    ? static_cast<float>(fDocument->Width()) / static_cast<float>(fDocument->Height())
	    : 1.0f;
	float minX = -aspect, maxX = aspect, minY = -1.0f, maxY = 1.0f;
	VD_Matrix full;
	fLayer->GetFullTransform(fDocument->CurFrame(), full, fDocument.get());
	const K_Mesh& mesh = *fLayer->Mesh();
	if (mesh.CountPoints() >= 2) {
		minX = minY = 1000000.0f;
		maxX = maxY = -1000000.0f;
		for (int32_t i = 0; i < mesh.CountPoints(); i++) {
			const VD_Vector2& p = mesh.Point(i)->fPos;
			float v[4] = {p.x, p.y, 0.0f, 1.0f};
			full.MultiplyVector4(v);
			const float scale = v[3] < 1e-6f ? 1000000.0f : 1.0f / v[3];
			const float x = std::clamp(v[0] * scale, -kCoordinateLimit, kCoordinateLimit);
			const float y = std::clamp(v[1] * scale, -kCoordinateLimit, kCoordinateLimit);
			minX = std::min(minX, x);
			maxX = std::max(maxX, x);
			minY = std::min(minY, y);
			maxY = std::max(maxY, y);
		}
	}
	const float offsetX = -(maxX + minX) / 2.0f;
	const float offsetY = -(maxY + minY) / 2.0f;
	const float halfW = offsetX + maxX;
	const float halfH = offsetY + maxY;
	float zoom = kFitMargin;
	if (halfW != 0.0f && halfH != 0.0f) {
		const float targetAspect
		    = static_cast<float>(targetWidth) / static_cast<float>(targetHeight);
		zoom = std::max(kFitMargin * std::min(targetAspect / halfW, 1.0f / halfH), kMinZoom);
	}
	fRenderer->SetViewOffset(offsetX, offsetY);
	fRenderer->SetViewZoom(zoom);
}

void VD_MeshPreview::RendererView(float& offsetX, float& offsetY, float& zoom) const
{
	offsetX = fRenderer->ViewOffset().x;
	offsetY = fRenderer->ViewOffset().y;
	zoom = fRenderer->ViewZoom();
}

void VD_MeshPreview::Draw()
{
	VD_Graphics* graphics = GetGraphics();
	VD_PixelBuffer* pixels = GetPixelBuffer();
	if (graphics == nullptr || pixels == nullptr || fRenderer->AttachBuffer(pixels) != 0)
		return;
	fBound = true;
	if (fWorkImage->Allocate(pixels->width, pixels->height, 32) != 0)
		return;
	_Render(*graphics);
}

void VD_MeshPreview::UpdateScreen()
{
	Draw();
	VD_View::UpdateScreen();
}

void VD_MeshPreview::_Render(VD_Graphics& graphics)
{
	graphics.Clear(KovoModelState::Instance().viewBackColor);
	{
		// The preview's own quality for its own pass: other views and render workers keep theirs.
		KovoModelState::DrawPass pass(kPreviewQuality);
		fRenderer->SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
		fRenderer->BeginDraw();
		fRenderer->SetBezierTolerance(kCurveTolerance);
		int32_t mode = kDocumentViewPass;
		int32_t viewState = 0;
		fLayer->DrawOverlay(
		    fDocument.get(), *fRenderer, *fWorkImage->Buffer(), mode, nullptr, viewState, nullptr);
		fRenderer->EndDraw();
	}
	graphics.SetColor(VD_ThemeColors::WidgetOutline);
	graphics.FrameRect(VD_Rect(0, 0, Width() - 1, Height() - 1));
}
