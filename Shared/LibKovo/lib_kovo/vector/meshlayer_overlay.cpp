// The vector layer as the editing view draws it: shape by shape through a light path that
// honours the view's quality flags (also the basis of picking), then the curve wireframe, the
// point markers, the selection boxes and the control handles.
#include "lib_kovo/vector/meshlayer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/mesh3d/mesh3dlayer.h"
#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/styles/k_shapestyle.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/shapeeffects/ss_vertexgradient.h"
#include "lib_kovo/vector/meshlayer_edges_p.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_graphics_opengl_fixed.h"
#include "vd_base/drawing/xgraphics.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_vector3.h"

namespace {

using meshlayer_edges::HasCurveEndMark;
using meshlayer_edges::IsEdgeDrawable;

constexpr float kMeshlayerOverlayTinyWidth = 1e-6f;
// The Bezier subdivision limit while brush stamps are laid along a segment.
constexpr int32_t kMeshlayerOverlayBrushSegmentLimit = 2048;
// Brush stamps closer than this fraction of the line width add nothing but time.
constexpr float kMinBrushSpacing = 0.1f;
// Points whose curvature on a curve is below this are corners: they have no handles to show.
constexpr float kCornerCurvature = 1e-6f;
// Sizes of the point squares, in target pixels.
constexpr float kSelectedBoundHalf = 5.0f;
constexpr float kBoundHalf = 4.0f;
constexpr float kInnerHalf = 3.0f;
constexpr float kHandleRadius = 3.0f;
// Sizes of the cached image OpenGL views draw static layers from, in pixels.
constexpr int32_t kCachedImageMin = 32;
constexpr int32_t kCachedImageMax = 512;

rgb_color ColourOf(const uint8_t colour[4])
{
	return rgb_color {colour[0], colour[1], colour[2], colour[3]};
}

void UseColour(VD_Graphics& graphics, const rgb_color& colour)
{
	graphics.SetColor(colour.r, colour.g, colour.b, colour.a);
}

bool IsTool(const KovoDoc* document, const char* tool)
{
	return document != nullptr && std::strcmp(document->CurrentTool(), tool) == 0;
}

bool IsOpenGLRenderer(const VD_Graphics& graphics)
{
	const auto* gl = dynamic_cast<const VD_Graphics_OpenGL_Fixed*>(&graphics);
	return gl != nullptr && gl->IsOpenGL();
}

// The colour tags' point colours; tag 0 and the others have none.
bool TagColour(int32_t tag, rgb_color& colour)
{
	static const rgb_color kTags[] = {{220, 64, 64, 255}, {240, 160, 0, 255},
	    {240, 240, 0, 255}, {64, 220, 64, 255}, {64, 64, 220, 255}, {192, 96, 240, 255}};
	if (tag < 1 || tag > 6)
		return false;
	colour = kTags[tag - 1];
	return true;
}

// The brush's texture bound for the OpenGL stamps of one outline, unbound when it goes.
class BrushTextureScope {
public:
	BrushTextureScope(VD_Graphics_OpenGL_Fixed* graphics, const K_Style* brush, bool recolour)
	    : fGraphics(graphics != nullptr && brush != nullptr
	                && graphics->BeginTexturedPolygons(brush->BrushTexture(), recolour)
	            ? graphics
	            : nullptr)
	{
	}
	~BrushTextureScope()
	{
		if (fGraphics != nullptr)
			fGraphics->EndTexturedPolygons();
	}
	BrushTextureScope(const BrushTextureScope&) = delete;
	BrushTextureScope& operator=(const BrushTextureScope&) = delete;

	bool Bound() const { return fGraphics != nullptr; }

private:
	VD_Graphics_OpenGL_Fixed* fGraphics;
};

// The shape's fill and line colours and line width, the inline style first, then the inherited
// styles for what it does not define; and the style whose brush the outline is stamped with.
struct ViewPaint {
	rgb_color fill {0, 0, 0, 255};
	rgb_color line {0, 0, 0, 255};
	float lineWidth = 0.0f;
	int32_t lineCaps = 1;
	const K_Style* brush = nullptr;
};

// Caches the style's brush for the renderer kind (with its OpenGL texture in an OpenGL view);
// whether it has a tip to stamp with.
bool ViewBrushLoaded(K_Style& style, bool openGL)
{
	if (style.fBrushName.IsEmpty())
		return false;
	if (style.BrushTipImage() == nullptr || (openGL && style.BrushTexture() == nullptr))
		style.LoadBrush(openGL);
	return style.BrushTipImage() != nullptr;
}

ViewPaint ResolveViewPaint(K_Shape& shape, bool openGL)
{
	ViewPaint paint;
	const K_Style& own = shape.fMyStyle;
	paint.fill = own.fFillCol.CurRGB();
	paint.line = own.fLineCol.CurRGB();
	paint.lineWidth = own.fLineWidth;
	paint.lineCaps = own.fLineCaps;
	for (const K_Style* inherited : {shape.fInheritedStyle, shape.fInheritedStyle2}) {
		if (inherited == nullptr)
			continue;
		if (inherited->fDefineFillCol && !own.fDefineFillCol)
			paint.fill = inherited->fFillCol.CurRGB();
		if (inherited->fDefineLineWidth && !own.fDefineLineWidth)
			paint.lineWidth = inherited->fLineWidth;
		if (inherited->fDefineLineCol && !own.fDefineLineCol)
			paint.line = inherited->fLineCol.CurRGB();
	}
	for (K_Style* style : {&shape.fMyStyle, shape.fInheritedStyle2, shape.fInheritedStyle}) {
		if (style != nullptr && ViewBrushLoaded(*style, openGL)) {
			paint.brush = style;
			break;
		}
	}
	if (!shape.fHasOutline)
		paint.lineWidth = 0.0f;
	return paint;
}

// The live fill (or line) effects of the shape's styles in drawing order: the first inherited
// style's, the second's, then the shape's own.
std::vector<K_ShapeStyle*> LiveEffects(const K_Shape& shape, bool fill)
{
	std::vector<K_ShapeStyle*> effects;
	for (const K_Style* style : {static_cast<const K_Style*>(shape.fInheritedStyle),
	         static_cast<const K_Style*>(shape.fInheritedStyle2), &shape.fMyStyle}) {
		if (style == nullptr)
			continue;
		K_ShapeStyle* const candidates[]
		    = {fill ? style->FillEffect() : style->LineEffect(), fill ? style->FillEffect2() : nullptr};
		for (K_ShapeStyle* effect : candidates) {
			if (effect != nullptr && effect->ShowsInEditView())
				effects.push_back(effect);
		}
	}
	return effects;
}

// Whether some fill (or line) effect of the shape's three styles draws live.
bool HasLiveEffect(const K_Shape& shape, bool fill)
{
	return !LiveEffects(shape, fill).empty();
}

bool DrawsThroughAlpha(const std::vector<K_ShapeStyle*>& effects)
{
	for (const K_ShapeStyle* effect : effects) {
		if (effect->DrawsThroughAlpha())
			return true;
	}
	return false;
}

// Pixels added around the touched rectangle for what the effects paint past the shape.
constexpr int32_t kEffectRoom = 32;

// The work buffers of the live effects, as large as the view's target; the view draws on one
// thread.
VD_BaseImage& ViewEffectBuffer(int32_t which)
{
	thread_local VD_BaseImage buffers[2];
	return buffers[which];
}

bool FitViewEffectBuffer(VD_BaseImage& image, int32_t width, int32_t height)
{
	if (image.HasPixels() && image.Width() == width && image.Height() == height
	    && image.Buffer()->depth == 32)
		return true;
	return image.Allocate(width, height, 32) == 0;
}

void FillPixels(VD_PixelBuffer& region, uint32_t value)
{
	for (int32_t y = 0; y < region.height; y++) {
		auto* row = reinterpret_cast<uint32_t*>(region.data + ptrdiff_t(y) * region.rowBytes);
		std::fill(row, row + region.width, value);
	}
}

// Draws the live effects over the pixels that the pass just touched (the rectangle the renderer
// recorded, the whole target when it recorded none, grown for the effects' reach).
//
// Effects paint over what lies under them, keeping its alpha. To confine them to the shape
// whatever the target holds, they run in a work buffer as large as the target, through a
// renderer with the view's transform: over the pass's colour, or, for effects that draw through
// alpha, once over black and once over white, which gives their own colour and alpha. The result
// is cut to the pass's coverage, drawn there too, and composited onto the target.
void DrawLiveEffects(VD_Graphics& graphics, const std::vector<K_ShapeStyle*>& effects,
    const std::function<void(VD_Graphics&)>& coverage, const VD_BBox& worldBox,
    const rgb_color& colour, KovoDoc* document, MeshLayer* layer, K_Shape* shape,
    float pixelFactor)
{
	VD_PixelBuffer* target = graphics.TargetBuffer();
	if (effects.empty() || target == nullptr || target->data == nullptr || target->depth != 32)
		return;
	const int32_t width = target->width;
	const int32_t height = target->height;
	float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
	graphics.GetBounds(minX, minY, maxX, maxY);
	VD_Rect rect(0, 0, width - 1, height - 1);
	if (minX <= maxX && minY <= maxY) {
		const auto clampTo = [](float value, int32_t high) {
			return int32_t(std::clamp(value, 0.0f, float(high)));
		};
		rect = VD_Rect(clampTo(std::floor(minX) - kEffectRoom, width - 1),
		    clampTo(std::floor(minY) - kEffectRoom, height - 1),
		    clampTo(std::ceil(maxX) + kEffectRoom, width - 1),
		    clampTo(std::ceil(maxY) + kEffectRoom, height - 1));
	}
	VD_BaseImage& work = ViewEffectBuffer(0);
	VD_BaseImage& scratch = ViewEffectBuffer(1);
	if (!FitViewEffectBuffer(work, width, height) || !FitViewEffectBuffer(scratch, width, height))
		return;
	VD_PixelBuffer region;
	if (work.Buffer()->SubBuffer(rect, region, true) != 0)
		return;

	VD_Graphics cover(work.Buffer());
	cover.SetViewMode(graphics.ViewMode());
	cover.SetViewPixelScaling(graphics.ViewPixelScaling());
	cover.SetVectorScaleDivisor(graphics.VectorScaleDivisor());
	cover.SetViewZoom(graphics.ViewZoom());
	cover.SetViewOffset(graphics.ViewOffset().x, graphics.ViewOffset().y);
	cover.SetViewRotation(graphics.ViewRotation());
	cover.ApplyViewTransform();
	VD_Matrix current;
	graphics.CurrentTransform(current);
	cover.LoadIdentity();
	cover.ApplyMatrix(current);
	cover.SetSmoothing(graphics.Smoothing());
	cover.SetPenWidth(graphics.PenWidth());
	cover.SetColor(255, 255, 255, 255);

	// The pass's coverage.
	FillPixels(region, 0);
	coverage(cover);
	const size_t count = size_t(region.width) * size_t(region.height);
	std::vector<uint8_t> covered(count);
	for (int32_t y = 0; y < region.height; y++) {
		const auto* row = reinterpret_cast<const uint32_t*>(region.data + ptrdiff_t(y) * region.rowBytes);
		for (int32_t x = 0; x < region.width; x++)
			covered[size_t(y) * size_t(region.width) + size_t(x)] = uint8_t(row[x] >> 24);
	}

	const auto runEffects = [&](uint32_t base) {
		FillPixels(region, base);
		for (K_ShapeStyle* effect : effects)
			effect->Draw(cover, region, rect, worldBox, *scratch.Buffer(), document, layer,
			    pixelFactor, shape, false, nullptr);
	};
	bool throughAlpha = false;
	for (const K_ShapeStyle* effect : effects)
		throughAlpha = throughAlpha || effect->DrawsThroughAlpha();
	std::vector<uint32_t> overBlack;
	if (throughAlpha) {
		runEffects(0xFF000000u);
		overBlack.resize(count);
		for (int32_t y = 0; y < region.height; y++) {
			const auto* row = reinterpret_cast<const uint32_t*>(region.data + ptrdiff_t(y) * region.rowBytes);
			std::copy(row, row + region.width, overBlack.begin() + ptrdiff_t(y) * region.width);
		}
		runEffects(0xFFFFFFFFu);
	} else {
		runEffects(0xFF000000u | (uint32_t(colour.r) << 16) | (uint32_t(colour.g) << 8) | colour.b);
	}
	for (int32_t y = 0; y < region.height; y++) {
		auto* row = reinterpret_cast<uint32_t*>(region.data + ptrdiff_t(y) * region.rowBytes);
		for (int32_t x = 0; x < region.width; x++) {
			const size_t at = size_t(y) * size_t(region.width) + size_t(x);
			uint32_t pixel = row[x];
			uint32_t alpha = 255;
			if (throughAlpha) {
				// Over white the effect lets 255 x (1 - its alpha) of the white through.
				const uint32_t black = overBlack[at];
				const int32_t shown = int32_t((pixel >> 8) & 0xFFu) - int32_t((black >> 8) & 0xFFu);
				alpha = uint32_t(255 - std::clamp(shown, 0, 255));
				pixel = black;
			}
			const uint32_t scale = alpha * covered[at];
			uint32_t out = ((scale + 127) / 255) << 24;
			for (const int32_t shift : {16, 8, 0}) {
				const uint32_t channel = std::min((pixel >> shift) & 0xFFu, alpha);
				out |= ((channel * covered[at] + 127) / 255) << shift;
			}
			row[x] = out;
		}
	}
	region.CompositeOnto(*target, rect.left, rect.top, true);
}

void ScaleBoxAboutCentre(VD_BBox& box, float factor)
{
	if (box.IsEmpty())
		return;
	const VD_Vector3 centre = box.Center();
	box.fMin = centre + (box.fMin - centre) * factor;
	box.fMax = centre + (box.fMax - centre) * factor;
}

void AccumulateCurve(VD_BBox& box, const VD_Vector2 cp[4])
{
	for (int32_t i = 0; i < 4; i++)
		box.AccumulatePoint(cp[i]);
	box.fMin.z = 0.0f;
	box.fMax.z = 0.0f;
}

rgb_color GreyedOut(const rgb_color& colour, const rgb_color& target)
{
	const int32_t grey = (int32_t(colour.r) + colour.g + colour.b) / 3;
	auto mix = [grey](uint8_t to) { return uint8_t(grey + (int32_t(to) - grey) / 4); };
	return rgb_color {mix(target.r), mix(target.g), mix(target.b), colour.a};
}

rgb_color OnionTinted(const rgb_color& colour, const rgb_color& onion)
{
	const float mean = (float(colour.r) + colour.g + colour.b) / 3.0f;
	const float f = std::max(64.0f, mean) / 255.0f;
	auto scale = [f](uint8_t c) { return uint8_t(std::lround(float(c) * f)); };
	return rgb_color {scale(onion.r), scale(onion.g), scale(onion.b), onion.a};
}

uint8_t ScaledAlpha(uint8_t alpha, float factor)
{
	return uint8_t(std::clamp(std::lround(float(alpha) * factor), 0L, 255L));
}

bool SegmentVisible(const K_Curve& curve, int32_t segment)
{
	const K_Point* a = curve.Point(segment);
	const K_Point* b = curve.Point(segment + 1);
	return a != nullptr && b != nullptr && !a->fHidden && !b->fHidden;
}

// The renderer mask mode of a layer masking mode; the two clearing modes clear the innermost
// mask level first.
uint32_t RendererMaskMode(int32_t masking, VD_Graphics& graphics)
{
	switch (masking) {
	case MM_NOTMASKED:
		return 1;
	case MM_ADD_MASK:
		return 12;
	case MM_SUB_MASK:
		return 20;
	case MM_ADD_MASK_INVIS:
		return 8;
	case MM_SUB_MASK_INVIS:
		return 16;
	case MM_CLEAR_ADD_MASK:
		graphics.ClearMask();
		return 12;
	case MM_CLEAR_ADD_MASK_INVIS:
		graphics.ClearMask();
		return 8;
	default:
		return 4;
	}
}

// The shape's point colours over its fill or its line, in the editing view: the coverage
// (drawCoverage) is drawn into a buffer of its own through the same renderer and matrix, the
// colours go where the coverage is, and the result is laid over the view. widen (layer units)
// is how far the coverage reaches past the outline's control points.
void DrawPointColoursForView(MeshLayer& layer, const K_Mesh& mesh, K_Shape& shape,
    KovoDoc* document, VD_Graphics& graphics, float pixelFactor, bool coarse,
    const std::function<void(VD_Graphics&)>& drawCoverage, float widen)
{
	VD_PixelBuffer original = *graphics.TargetBuffer();
	if (original.data == nullptr || original.depth != 32 || document == nullptr)
		return;
	VD_BBox box;
	for (int32_t e = 0; e < shape.CountEdges(); e++) {
		int32_t curveID = -1, segment = -1;
		shape.GetEdge(e, curveID, segment);
		const K_Curve* curve = mesh.Curve(curveID);
		if ((shape.EdgeFlag(e) & 1) != 0 || !IsEdgeDrawable(curve, segment)
		    || HasCurveEndMark(*curve, segment))
			continue;
		VD_Vector2 cp[4];
		curve->GetControlPoints(segment, cp);
		for (const VD_Vector2& point : cp)
			box.AccumulatePoint(point);
	}
	if (box.IsEmpty())
		return;
	box.fMin -= VD_Vector3(widen, widen, 0.0f);
	box.fMax += VD_Vector3(widen, widen, 0.0f);
	// The colours reach a little past the outline so that its anti-aliased edge is covered.
	const VD_Vector3 centre = box.Center();
	box.fMin = centre + (box.fMin - centre) * 1.25f;
	box.fMax = centre + (box.fMax - centre) * 1.25f;
	box.fMin.z = box.fMax.z = 0.0f;
	VD_BaseImage coverage;
	VD_BaseImage scratch;
	if (coverage.Allocate(original.width, original.height, 32) != 0
	    || scratch.Allocate(original.width, original.height, 32) != 0)
		return;
	VD_PixelBuffer& own = *coverage.Buffer();
	own.EnsureRowBytes();
	own.Fill(rgb_color {0, 0, 0, 0});
	const rgb_color colour = graphics.GetColor();
	if (graphics.AttachBuffer(&own) != 0) {
		(void)graphics.AttachBuffer(&original);
		return;
	}
	if (graphics.IsHighQuality())
		graphics.SetHighQuality(true);
	const uint32_t mask = graphics.MaskMode();
	(void)graphics.SetMaskMode(1);
	graphics.SetColor(255, 255, 255, 255);
	drawCoverage(graphics);
	for (int32_t y = 0; y < own.height; y++) {
		auto* row = reinterpret_cast<uint32_t*>(own.data + ptrdiff_t(y) * own.rowBytes);
		for (int32_t x = 0; x < own.width; x++)
			row[x] = (row[x] << 8) & 0xFF000000u;
	}
	SS_VertexGradient pointColours;
	pointColours.fCoarse = coarse;
	const VD_Rect area(0, 0, own.width - 1, own.height - 1);
	pointColours.Draw(graphics, own, area, box, *scratch.Buffer(), document, &layer, pixelFactor,
	    &shape, false, nullptr);
	(void)graphics.AttachBuffer(&original);
	if (graphics.IsHighQuality())
		graphics.SetHighQuality(true);
	(void)graphics.SetMaskMode(mask);
	graphics.SetColor(colour);
	own.CompositeOnto(original, 0, 0, true);
}

// Each edge's Bezier at the current values, worked out on first use: the fill and the outline of
// a shape walk the same edges while nothing moves.
class EdgeBeziers {
public:
	explicit EdgeBeziers(const K_Shape& shape)
	    : fKnown(size_t(std::max(shape.CountEdges(), 0)), 0)
	    , fPoints(fKnown.size())
	{
	}

	const VD_Vector2* Of(int32_t edge, const K_Curve& curve, int32_t segment)
	{
		std::array<VD_Vector2, 4>& points = fPoints[size_t(edge)];
		if (fKnown[size_t(edge)] == 0) {
			curve.GetControlPoints(segment, points.data());
			fKnown[size_t(edge)] = 1;
		}
		return points.data();
	}

private:
	std::vector<uint8_t> fKnown;
	std::vector<std::array<VD_Vector2, 4>> fPoints;
};

} // namespace

uint32_t MeshLayer::_EffectiveQuality() const
{
	return QualityFlags() & KovoModelState::Instance().DrawQualityFlags();
}

void MeshLayer::DrawOverlay(KovoDoc* document, VD_Graphics& graphics, VD_PixelBuffer& buffer,
    int32_t& mode, KovoLayer* currentLayer, int32_t& viewState, const ExportSettings* settings)
{
	// A render is drawing the 3D version.
	if (f3DMode != VECTOR3D_NONE && fDrawing)
		return;
	for (int32_t c = 0; c < fMesh->CountCurves(); c++)
		fMesh->Curve(c)->ForgetLength();
	fMesh->ResolveProfileCurves(document);
	if (document != nullptr)
		UpdateToDocFrame(*document);

	const bool smoothing = graphics.Smoothing();
	if (mode == 9 && currentLayer != this)
		return;
	const bool fromReference = UpdateReferencedLayer(nullptr);
	graphics.SetVectorLayerMark(false);

	// Previews of what the bone and curve tools will do; undone at the end.
	const int32_t docFrame = document != nullptr ? document->CurFrame() : 0;
	bool restorePoints = PreviewBoneDeformationAtRest(document, false);
	// The bone preview applies the rest frame's smart-bone actions itself.
	bool restPoseActions = restorePoints && fRestPoseAction;
	if (!restorePoints && document != nullptr && docFrame == 0 && f3DMode != VECTOR3D_LATHE
	    && ControllingBoneLayer() != nullptr
	    && (IsTool(document, "VD_ManipulateBones") || IsTool(document, "VD_OffsetBone")
	        || IsTool(document, "VD_BoneStrength"))) {
		fRestPoseAction = ApplySmartBoneActions(0, 3) == 1;
		restPoseActions = fRestPoseAction;
	}
	if (docFrame == 0 && IsTool(document, "VD_FollowCurve")) {
		if (!restorePoints) {
			for (int32_t i = 0; i < fMesh->CountPoints(); i++)
				fMesh->Point(i)->fTempPos = fMesh->Point(i)->fPos;
		}
		if (UpdateCurveFollowing())
			restorePoints = true;
	}
	if (restPoseActions && fMesh->fAnimatedShapeOrder)
		fMesh->ApplyShapeOrder();

	RunLayerScript(document);
	if (fromReference)
		FreeCachedImage();

	// Views that draw through OpenGL show a static layer from its cached image; a layer being
	// edited keeps none.
	const bool drawingLayer = document != nullptr && document->GetDrawingLayer() == this;
	if (IsOpenGLRenderer(graphics)) {
		if (currentLayer == this || drawingLayer || SecondarySelection()) {
			fAnimatedChannelsCache = -1;
			FreeCachedImage();
		} else if (mode != 8 && mode != 9 && IsGeometryStatic()) {
			if (!fCachedImage.HasPixels())
				(void)RenderToCachedImage(docFrame, kCachedImageMin, kCachedImageMax, false);
			DrawCachedImage(document, graphics, buffer, mode, currentLayer, nullptr);
			if (restorePoints)
				RestorePointPositions();
			if (restPoseActions)
				SetCurFrame(0, false, false);
			graphics.SetSmoothing(smoothing);
			return;
		} else {
			FreeCachedImage();
		}
	} else if (currentLayer == this || drawingLayer) {
		FreeCachedImage();
	} else {
		ReleaseCachedTexture();
	}

	graphics.Push();
	VD_Matrix transform;
	if (fOwnerLayer != nullptr) {
		fOwnerLayer->GetLayerTransform(docFrame, transform, document);
	} else {
		if (IsImmuneToCamera())
			ApplyParentTransforms(docFrame, graphics);
		GetLayerTransform(fCurFrame - TotalTimingOffset(), transform, document);
		graphics.ApplyMatrix(transform);
	}

	const uint32_t quality = _EffectiveQuality();
	const KovoModelState& state = KovoModelState::Instance();
	if (mode == 4) {
		DrawShapesForView(document, graphics, buffer, mode, viewState, settings);
	} else if (mode != 5 && Document() != nullptr) {
		if (mode != 2 && mode != 8 && mode != 9) {
			bool drewShapes = false;
			if (f3DMode != VECTOR3D_NONE && f3DVersion != nullptr) {
				std::unique_lock<std::mutex> lock(f3DMutex, std::try_to_lock);
				if (lock.owns_lock())
					f3DVersion->DrawOverlay(
					    document, graphics, buffer, mode, currentLayer, viewState, settings);
			}
			if (f3DVersion == nullptr || currentLayer == this) {
				DrawShapesForView(document, graphics, buffer, mode, viewState, settings);
				drewShapes = true;
			}
			const bool highlight = (currentLayer == this && drewShapes)
			    || (document != nullptr && document->GetDrawingLayer() == this);
			if (highlight && viewState != 2) {
				int32_t first = -1;
				for (int32_t s = 0; s < fMesh->CountShapes() && first < 0; s++)
					first = fMesh->Shape(s)->fSelected ? s : -1;
				if (first >= 0 && state.highlightSelectedShapes) {
					const K_Shape& shape = *fMesh->Shape(first);
					const bool live = (quality & LDQ_SHAPE_EFFECTS) != 0
					    && (HasLiveEffect(shape, true) || HasLiveEffect(shape, false));
					if (!live)
						DrawShapeForView(
						    first, document, graphics, buffer, mode, true, &viewState, settings);
				}
				if (!state.selectedShapeCheckerboard) {
					graphics.SetSmoothing(true);
					graphics.SetPenWidth(1);
					UseColour(graphics, ColourOf(state.selectionColor));
					for (int32_t s = 0; s < fMesh->CountShapes(); s++) {
						const K_Shape& shape = *fMesh->Shape(s);
						if (!shape.fSelected)
							continue;
						VD_Vector2 lo, hi;
						shape.ShapeBounds(lo, hi);
						graphics.DrawLine(lo.x, lo.y, hi.x, lo.y);
						graphics.DrawLine(hi.x, lo.y, hi.x, hi.y);
						graphics.DrawLine(hi.x, hi.y, lo.x, hi.y);
						graphics.DrawLine(lo.x, hi.y, lo.x, lo.y);
					}
				}
			}
		}
		if (mode != 1) {
			const bool curvesShown = ConstructionCurvesOn(currentLayer);
			if (curvesShown || mode == 8 || mode == 9 || IsTool(document, "VD_FollowCurve")
			    || IsTool(document, "VD_CurveProfile")) {
				graphics.SetSmoothing((quality & LDQ_ANTIALIASING) != 0);
				if ((mode == 8 || mode == 9) && (quality & LDQ_FILLS) != 0)
					DrawShapesForView(document, graphics, buffer, mode, viewState, settings);
				else
					DrawCurves(graphics, mode);
			}
			const bool parentAtRest = currentLayer != nullptr && currentLayer == Parent()
			    && docFrame == 0;
			if ((mode == 2 || parentAtRest) && ConstructionCurvesOn(this)) {
				graphics.SetSmoothing(false);
				DrawPoints(document, graphics, mode, viewState);
			}
		}
		if (mode == 2 && ConstructionCurvesOn(currentLayer) && document != nullptr
		    && document->CurrentLayer() == this) {
			graphics.SetSmoothing(true);
			UseColour(graphics, ColourOf(state.inactiveColor));
			graphics.DrawAxisArrows(fOrigin.x, fOrigin.y);
		}
	}

	graphics.Pop();
	if (restorePoints)
		RestorePointPositions();
	if (restPoseActions)
		SetCurFrame(0, false, false);
	graphics.SetSmoothing(smoothing);
}

void MeshLayer::DrawShapesForView(KovoDoc* document, VD_Graphics& graphics,
    VD_PixelBuffer& buffer, int32_t mode, int32_t& viewState, const ExportSettings* settings)
{
	if (std::fabs(graphics.CurrentScale(false, VD_Vector2(0.0f, 0.0f))) < 1e-6f)
		return;
	const uint32_t quality = _EffectiveQuality();
	const auto* parent = dynamic_cast<const GroupLayer*>(Parent());
	int32_t masking = MaskingMode();
	if ((quality & LDQ_MASKING) != 0 && fPartsSelector == 2 && parent != nullptr
	    && parent->GetGroupMask() == GROUP_MASK_NONE)
		masking = parent->MaskingMode();
	else if ((quality & LDQ_MASKING) == 0 && fPartsSelector == 2)
		masking = MM_NOTMASKED;
	fOverlayMaskMode = int32_t(RendererMaskMode(masking, graphics));
	(void)graphics.SetMaskMode(uint32_t(fOverlayMaskMode));
	// Plain fills and outlines are painted together at the end, in bands where the view
	// gave the renderer threads for them.
	{
		const VD_Graphics::ShapeBatchScope batch(graphics);
		for (int32_t s = 0; s < fMesh->CountShapes(); s++) {
			if (f3DMode != VECTOR3D_NONE && !fMesh->Shape(s)->fSelected)
				continue;
			DrawShapeForView(s, document, graphics, buffer, mode, false, &viewState, settings);
		}
	}
	(void)graphics.SetMaskMode(1);
}

void MeshLayer::DrawShapeForView(int32_t index, KovoDoc* document, VD_Graphics& graphics,
    VD_PixelBuffer& /*buffer*/, int32_t mode, bool highlightPass, const int32_t* viewState,
    const ExportSettings* settings)
{
	K_Shape* shape = index >= 0 && index < fMesh->CountShapes() ? fMesh->Shape(index) : nullptr;
	if (shape == nullptr || shape->fHidden)
		return;
	const bool smoothing = graphics.Smoothing();
	KovoModelState& state = KovoModelState::Instance();
	const uint32_t quality = _EffectiveQuality();
	const int32_t view = viewState != nullptr ? *viewState : -1;
	const bool drawingLayer = document != nullptr && document->GetDrawingLayer() == this;
	const bool shapeEffects = (quality & LDQ_SHAPE_EFFECTS) != 0;
	auto* openGL = IsOpenGLRenderer(graphics)
	    ? static_cast<VD_Graphics_OpenGL_Fixed*>(&graphics)
	    : nullptr;

	// Live effects, and whether the view shows them now.
	const bool fourBytes = graphics.TargetBytesPerPixel() == 4;
	std::vector<K_ShapeStyle*> fillEffects
	    = fourBytes ? LiveEffects(*shape, true) : std::vector<K_ShapeStyle*>();
	std::vector<K_ShapeStyle*> lineEffects
	    = fourBytes ? LiveEffects(*shape, false) : std::vector<K_ShapeStyle*>();
	bool pointColours = shape->HasPointColors();
	const bool pickingTool = (drawingLayer && IsTool(document, "VD_SelectShape"))
	    || IsTool(document, "VD_Eyedropper");
	bool keepEffects = true;
	if (shapeEffects) {
		keepEffects = !(view == 1 || view == 2) || pickingTool;
		pointColours = pointColours && (view == 0 || (view == 1 && drawingLayer));
	} else {
		pointColours = false;
		keepEffects = pickingTool;
	}
	if (!keepEffects || !shape->fHasFill || !shape->fFillAllowed)
		fillEffects.clear();
	if (!keepEffects || !shape->fHasOutline)
		lineEffects.clear();
	if (!fillEffects.empty() || !lineEffects.empty() || pointColours)
		KovoModelState::NoteLiveContentDrawn();
	if (openGL != nullptr) {
		fillEffects.clear();
		lineEffects.clear();
	}
	const bool liveFill = !fillEffects.empty();
	const bool liveLine = !lineEffects.empty();
	const bool effectsCount = liveFill || liveLine || pointColours;
	if (highlightPass && effectsCount)
		return;
	// Effects of shapes moved by bones get more room around the shape.
	const float effectMargin = effectsCount && ShapeHasBoundPoints(shape) ? 2.0f : 1.25f;

	ViewPaint paint = ResolveViewPaint(*shape, openGL != nullptr);
	// Brushes show with the quality flag, or on the shape picked in the content mode.
	const K_Style* brush = (quality & LDQ_BRUSHES) != 0 || (shape->fSelected && mode == 1)
	    ? paint.brush
	    : nullptr;
	// Effects, point colours and brush stamps draw more than shapes: what a batch kept goes first.
	const VD_Graphics::ShapeBatchPause pause(graphics, effectsCount || brush != nullptr);
	bool brushTint = brush != nullptr && brush->fBrushTint;
	const bool grey = (state.DrawQualityFlags() & LDQ_GRAY_UNSELECTED) != 0
	    && !SecondarySelection() && (document == nullptr || document->CurrentLayer() != this)
	    && !IsAncestorSelected();
	if (grey) {
		const rgb_color to = ColourOf(state.greyOutColor);
		paint.fill = GreyedOut(paint.fill, to);
		paint.line = GreyedOut(paint.line, to);
		brushTint = brushTint || (brush != nullptr && brush->fBrushIsColor);
	}
	if ((quality & LDQ_ANTIALIASING) != 0 && fAntialiasing)
		graphics.SetSmoothing(true);
	const bool fillsShown = (quality & LDQ_FILLS) != 0 && fPartsSelector != 1;
	const bool outlinesShown = (quality & LDQ_OUTLINES) != 0 && fPartsSelector != 0;
	if (mode == 8 || mode == 9) {
		paint.fill.a = ScaledAlpha(paint.fill.a, state.onionSkinOpacity);
		paint.line.a = ScaledAlpha(paint.line.a, state.onionSkinOpacity);
		if (document != nullptr && document->fOnionsColored) {
			const rgb_color onion = ColourOf(state.onionSkinColor);
			paint.fill = OnionTinted(paint.fill, onion);
			paint.line = OnionTinted(paint.line, onion);
		}
	}

	const float opacity = std::clamp(fAlpha.CurValue(), 0.0f, 1.0f);
	const float docHeight
	    = document != nullptr && document->Height() > 0 ? float(document->Height()) : 1.0f;
	const float scale = HasScaleCompensation()
	    ? graphics.CurrentScale(false, VD_Vector2(0.0f, 0.0f)) * ScaleNormalization()
	    : graphics.ViewZoom();
	const float pixelFactor = float(graphics.Height()) / docHeight * scale;
	const bool selectedHighlight = shape->fSelected && mode == 1 && view != 2;
	// Edge noise only where shape effects show and the view is at rest.
	const bool noiseAllowed = shapeEffects && view <= 0;
	const float noisePixels = std::round(fNoiseAmp * docHeight * pixelFactor);
	const int32_t noiseTime = fAnimatedNoise ? fCurFrame / std::max(fNoiseInterval, 1) : 0;
	const uint32_t maskMode = uint32_t(fOverlayMaskMode);
	EdgeBeziers beziers(*shape);

	if (fillsShown && shape->fHasFill && paint.fill.a != 0) {
		rgb_color colour = paint.fill;
		colour.a = ScaledAlpha(colour.a, opacity);
		// The effects draw the visible result.
		if ((liveFill && DrawsThroughAlpha(fillEffects)) || pointColours)
			colour.a = 1;
		if ((quality & LDQ_TRANSPARENCY) == 0)
			colour.a = 255;
		uint32_t fillMask = maskMode;
		if (selectedHighlight && state.highlightSelectedShapes && state.selectedShapeCheckerboard)
			fillMask = 2;
		if (highlightPass) {
			fillMask = 1;
			colour.a = 64;
		}
		UseColour(graphics, colour);
		(void)graphics.SetMaskMode(fillMask);
		const bool noisyFill = noiseAllowed && fNoisyShapes;
		if (noisyFill)
			graphics.SetRoughEdges(noisePixels, fNoiseScale, noiseTime);
		if (effectsCount) {
			graphics.SetBoundsTracking(true);
			graphics.ResetBounds();
		}
		VD_BBox worldBox;
		auto addEdges = [&](VD_Graphics& g, bool noisy) {
			for (int32_t e = 0; e < shape->CountEdges(); e++) {
				int32_t curveID = -1, segment = -1;
				shape->GetEdge(e, curveID, segment);
				const K_Curve* curve = fMesh->Curve(curveID);
				if ((shape->EdgeFlag(e) & 1) != 0 || !IsEdgeDrawable(curve, segment)
				    || HasCurveEndMark(*curve, segment))
					continue;
				if (noisy) {
					VD_Vector2 rest[4];
					curve->GetControlPoints(segment, rest, 0);
					g.SetNoiseCurve(rest);
				}
				g.AddCurve(beziers.Of(e, *curve, segment));
			}
		};
		// An OpenGL view fills from the mesh's stored triangles while they are up to date.
		const std::vector<VD_Vector2>* stored
		    = openGL != nullptr && !noisyFill ? fMesh->ShapeTriangles(index) : nullptr;
		if (stored != nullptr && !stored->empty()) {
			openGL->FillTriangles(stored->data(), int32_t(stored->size()));
		} else {
			graphics.BeginShape();
			addEdges(graphics, noisyFill);
			(void)graphics.EndShape();
		}
		if (noisyFill)
			graphics.ClearRoughEdges();
		if (effectsCount) {
			graphics.SetBoundsTracking(false);
			for (int32_t e = 0; e < shape->CountEdges(); e++) {
				int32_t curveID = -1, segment = -1;
				shape->GetEdge(e, curveID, segment);
				const K_Curve* curve = fMesh->Curve(curveID);
				if ((shape->EdgeFlag(e) & 1) != 0 || !IsEdgeDrawable(curve, segment)
				    || HasCurveEndMark(*curve, segment))
					continue;
				AccumulateCurve(worldBox, beziers.Of(e, *curve, segment));
			}
			ScaleBoxAboutCentre(worldBox, effectMargin);
			if (liveFill) {
				(void)graphics.SetMaskMode(1);
				DrawLiveEffects(graphics, fillEffects,
				    [&](VD_Graphics& g) {
					    g.BeginShape();
					    addEdges(g, false);
					    (void)g.EndShape();
				    },
				    worldBox, paint.fill, document, this, shape, pixelFactor);
			}
		}
		(void)graphics.SetMaskMode(maskMode);
		if (pointColours && !IsOpenGLRenderer(graphics)) {
			DrawPointColoursForView(*this, *fMesh, *shape, document, graphics, pixelFactor,
			    view > 0,
			    [&](VD_Graphics& g) {
				    g.BeginShape();
				    addEdges(g, false);
				    (void)g.EndShape();
			    },
			    0.0f);
		}
	}

	if (outlinesShown && paint.lineWidth > kMeshlayerOverlayTinyWidth && paint.line.a != 0) {
		rgb_color colour = paint.line;
		colour.a = ScaledAlpha(colour.a, opacity);
		if ((liveLine && DrawsThroughAlpha(lineEffects)) || (pointColours && !shape->fHasFill))
			colour.a = brush != nullptr ? 8 : 1;
		if ((quality & LDQ_TRANSPARENCY) == 0)
			colour.a = 255;
		uint32_t lineMask = maskMode;
		const int32_t masking = MaskingMode();
		if (fExcludeLinesFromMask && maskMode != 1
		    && (masking == MM_ADD_MASK || masking == MM_ADD_MASK_INVIS
		        || masking == MM_CLEAR_ADD_MASK || masking == MM_CLEAR_ADD_MASK_INVIS))
			lineMask = 17;
		if (highlightPass && brush == nullptr) {
			lineMask = 1;
			colour.a = 64;
		}
		UseColour(graphics, colour);
		(void)graphics.SetMaskMode(lineMask);
		const float baseWidth = std::max(1.0f, std::round(docHeight * paint.lineWidth));
		graphics.SetPenWidth(std::max(1, int32_t(std::lround(baseWidth * pixelFactor))));
		const bool variable = settings == nullptr || settings->variableWidths;
		const float toPixels = docHeight * pixelFactor;
		const bool noisyLines = noiseAllowed && fNoisyLines;
		if (noisyLines)
			graphics.SetRoughEdges(noisePixels, fNoiseScale, noiseTime);
		// Brush stamps: a colour brush keeps its own colours unless tinted, any other stamp
		// takes the line colour. An OpenGL view stamps with the brush's texture, bound for
		// the whole outline; without one it draws plain strokes.
		XGraphics* stamper = brush != nullptr ? dynamic_cast<XGraphics*>(&graphics) : nullptr;
		const bool ownColours = brush != nullptr && brush->fBrushIsColor && !brushTint;
		const BrushTextureScope glBrush(
		    stamper != nullptr ? openGL : nullptr, brush, !ownColours);
		if (openGL != nullptr && !glBrush.Bound())
			stamper = nullptr;
		// The stamper reads the tiles of a strip of tips from the image, in OpenGL too.
		if (stamper != nullptr) {
			VD_BaseImage* image = ownColours && brush->BrushSecondImage() != nullptr
			    ? brush->BrushSecondImage()
			    : brush->BrushTipImage();
			stamper->SetTexture(image->Buffer());
			if (ownColours)
				stamper->ClearTint();
			else
				stamper->SetTint(rgb_color {paint.line.r, paint.line.g, paint.line.b, 255});
		}
		if (liveLine) {
			graphics.SetBoundsTracking(true);
			graphics.ResetBounds();
		}
		// A shape without a fill shows its point colours along its line.
		const bool lineColours
		    = pointColours && !shape->fHasFill && !IsOpenGLRenderer(graphics);
		struct Stroke {
			VD_Vector2 cp[4];
			float w0, w1, from, to;
			bool round;
		};
		std::vector<Stroke> strokes;
		VD_BBox worldBox;
		float widestEnd = 0.0f;
		for (int32_t e = 0; e < shape->CountEdges(); e++) {
			int32_t curveID = -1, segment = -1;
			shape->GetEdge(e, curveID, segment);
			K_Curve* curve = fMesh->Curve(curveID);
			if (!IsEdgeDrawable(curve, segment) || !curve->IsSegmentOn(segment))
				continue;
			const float from = curve->fStartPercent ? curve->fStartPercent->CurValue() : 0.0f;
			const float to = curve->fEndPercent ? curve->fEndPercent->CurValue() : 1.0f;
			if (from > 0.999999f || to < 1e-6f || to <= from + 1e-6f)
				continue;
			float w0 = paint.lineWidth, w1 = paint.lineWidth;
			if (variable) {
				const K_Point* a = curve->Point(segment);
				const K_Point* b = curve->Point(segment + 1);
				w0 = std::max(0.0f, w0 * (a != nullptr ? a->fWidth.CurValue() : 1.0f));
				w1 = std::max(0.0f, w1 * (b != nullptr ? b->fWidth.CurValue() : 1.0f));
			}
			// An exposure cut falls inside the segment as a fraction of it. The segment's share
			// of the curve sums the lengths before it: only a cut or a brush asks for it.
			float r0 = 0.0f, r1 = 1.0f;
			const bool cut = from > 1e-6f || to < 0.999999f;
			if (cut || stamper != nullptr)
				curve->GetSegmentRange(segment, r0, r1);
			float cutFrom = -1.0f, cutTo = 2.0f;
			if (cut) {
				const float span = r1 - r0 > 1e-9f ? r1 - r0 : 1e-9f;
				cutFrom = from <= r0 ? -1.0f : (from > r1 ? 20.0f : (from - r0) / span);
				cutTo = to >= r1 ? 2.0f : (to < r0 ? -10.0f : (to - r0) / span);
			}
			if (cutTo <= cutFrom)
				continue;
			// Strokes that end on a negative curvature need the view's live redraw.
			const AnimVal* c0 = curve->Curvature(segment);
			const AnimVal* c1 = curve->Curvature(segment + 1);
			if ((c0 != nullptr && c0->CurValue() < 0.0f) || (c1 != nullptr && c1->CurValue() < 0.0f))
				KovoModelState::NoteLiveContentDrawn();
			if (noisyLines) {
				VD_Vector2 rest[4];
				curve->GetControlPoints(segment, rest, 0);
				graphics.SetNoiseCurve(rest);
			}
			const VD_Vector2* cp = beziers.Of(e, *curve, segment);
			if (stamper != nullptr) {
				const int32_t limit = stamper->SegmentLimit();
				stamper->SetSegmentLimit(kMeshlayerOverlayBrushSegmentLimit);
				// Without randomising, each segment repeats its stamps from frame to frame.
				if (!brush->fBrushRandomize)
					stamper->SeedRandom(uint32_t(e + index));
				stamper->DrawBrushBezier(cp, w0 * toPixels, w1 * toPixels, brush->fBrushAlign,
				    brush->fBrushJitter, brush->fBrushAngleDrift,
				    std::max(brush->fBrushSpacing, kMinBrushSpacing), brush->fBrushRandomOrder, r0,
				    r1, cutFrom, cutTo);
				stamper->SetSegmentLimit(limit);
			} else {
				const bool round = paint.lineCaps == 1;
				graphics.SetStrokeOptions(false, false, round, round);
				graphics.DrawFatLine(cp, w0 * toPixels, w1 * toPixels, cutFrom, cutTo);
				graphics.SetStrokeOptions(false, false, false, false);
			}
			if (liveLine || lineColours) {
				strokes.push_back(Stroke {{cp[0], cp[1], cp[2], cp[3]}, w0 * toPixels,
				    w1 * toPixels, cutFrom, cutTo, paint.lineCaps == 1});
				AccumulateCurve(worldBox, cp);
				widestEnd = std::max({widestEnd, w0, w1});
			}
		}
		if (noisyLines)
			graphics.ClearRoughEdges();
		if (stamper != nullptr) {
			stamper->SetTexture(nullptr);
			stamper->ClearTint();
		}
		if (liveLine) {
			graphics.SetBoundsTracking(false);
			if (!worldBox.IsEmpty()) {
				worldBox.fMin -= VD_Vector3(widestEnd, widestEnd, 0.0f);
				worldBox.fMax += VD_Vector3(widestEnd, widestEnd, 0.0f);
			}
			ScaleBoxAboutCentre(worldBox, effectMargin);
			(void)graphics.SetMaskMode(1);
			DrawLiveEffects(graphics, lineEffects,
			    [&strokes](VD_Graphics& g) {
				    for (const Stroke& stroke : strokes) {
					    g.SetStrokeOptions(false, false, stroke.round, stroke.round);
					    g.DrawFatLine(stroke.cp, stroke.w0, stroke.w1, stroke.from, stroke.to);
				    }
				    g.SetStrokeOptions(false, false, false, false);
			    },
			    worldBox, paint.line, document, this, shape, pixelFactor);
		}
		if (lineColours && !strokes.empty()) {
			(void)graphics.SetMaskMode(maskMode);
			DrawPointColoursForView(*this, *fMesh, *shape, document, graphics, pixelFactor,
			    view > 0,
			    [&strokes](VD_Graphics& g) {
				    for (const Stroke& stroke : strokes) {
					    g.SetStrokeOptions(false, false, stroke.round, stroke.round);
					    g.DrawFatLine(stroke.cp, stroke.w0, stroke.w1, stroke.from, stroke.to);
				    }
				    g.SetStrokeOptions(false, false, false, false);
			    },
			    widestEnd);
		}
		graphics.SetPenWidth(1);
		(void)graphics.SetMaskMode(maskMode);
	}
	graphics.SetSmoothing(smoothing);
}

void MeshLayer::DrawCurves(VD_Graphics& graphics, int32_t mode)
{
	if (fContinuousTriangulation && fMesh->CountPoints() > 3 && !IsRenderOnly()
	    && fMesh->CountShapes() > 0 && fMesh->CountCurves() == fTriangulatedCurves)
		return;
	const KovoModelState& state = KovoModelState::Instance();
	rgb_color colour = ColourOf(state.inactiveColor);
	int32_t pen = 1;
	if (mode == 2) {
		colour = ColourOf(state.elementColor);
	} else if (mode == 8 || mode == 9) {
		colour = ColourOf(state.onionSkinColor);
		colour.a = uint8_t(std::clamp(std::lround(state.onionSkinOpacity * 255.0f), 0L, 255L));
		pen = 2;
	}
	graphics.SetPenWidth(pen);
	auto* patterned = dynamic_cast<XGraphics*>(&graphics);
	KovoDoc* document = Document();
	for (int32_t c = 0; c < fMesh->CountCurves(); c++) {
		K_Curve* curve = fMesh->Curve(c);
		UseColour(graphics, colour);
		K_Curve* profile = curve->ProfileCurve(document);
		if (profile != nullptr && patterned != nullptr) {
			for (int32_t s = 0; s < curve->CountSegments(); s++) {
				if (!SegmentVisible(*curve, s))
					continue;
				float r0 = 0.0f, r1 = 1.0f;
				curve->GetSegmentRange(s, r0, r1);
				patterned->DrawPatternedCurve(curve, profile, curve->fProfileRepeat, r0, r1);
			}
			UseColour(graphics, ColourOf(state.inactiveColor));
		}
		if (mode == 2 || profile == nullptr) {
			for (int32_t s = 0; s < curve->CountSegments(); s++) {
				if (!SegmentVisible(*curve, s))
					continue;
				VD_Vector2 cp[4];
				curve->GetControlPoints(s, cp);
				graphics.DrawBezier(cp);
			}
		}
	}
	graphics.SetPenWidth(1);
}

void MeshLayer::DrawPoints(KovoDoc* document, VD_Graphics& graphics, int32_t mode, int32_t viewState)
{
	if (document == nullptr || mode == 8 || mode == 9 || viewState == 2)
		return;
	const KovoModelState& state = KovoModelState::Instance();
	const rgb_color element = ColourOf(state.elementColor);
	const rgb_color selection = ColourOf(state.selectionColor);
	const rgb_color inactive = ColourOf(state.inactiveColor);
	const bool bindTool = IsTool(document, "VD_BindPoints");
	const auto* boneLayer = dynamic_cast<const BoneLayer*>(ControllingBoneLayer());
	const K_Skeleton* skeleton = boneLayer != nullptr ? boneLayer->Skeleton() : nullptr;
	const bool boneColours = bindTool && LayerParentBone() < 0 && skeleton != nullptr;

	// While a freehand stroke is drawn its own points stay hidden.
	int32_t limit = fMesh->CountPoints();
	if (IsTool(document, "VD_Freehand") && viewState == 1) {
		if (fOverlayPointCount == 0)
			fOverlayPointCount = fMesh->CountPoints();
		if (fMesh->CountPoints() > fOverlayPointCount && fMesh->CountCurves() > 0) {
			const K_Curve* last = fMesh->Curve(fMesh->CountCurves() - 1);
			const int32_t first = last->PointIndex(0);
			if (first >= 0)
				limit = std::min(limit, first);
		}
	} else {
		fOverlayPointCount = 0;
	}

	if (mode != 2) {
		UseColour(graphics, inactive);
		for (int32_t i = 0; i < limit; i++) {
			const K_Point* point = fMesh->Point(i);
			if (!point->fHidden)
				graphics.DrawMarker(point->fPos.x, point->fPos.y);
		}
		return;
	}

	int32_t previousBone = -1000;
	bool hasBoneColour = false;
	rgb_color current = element;
	rgb_color boneColour = element;
	for (int32_t i = 0; i < limit; i++) {
		const K_Point* point = fMesh->Point(i);
		if (point->fHidden)
			continue;
		const float x = point->fPos.x, y = point->fPos.y;
		if (!boneColours) {
			if (point->fSelected) {
				UseColour(graphics, selection);
				graphics.DrawFatMarker(x, y, kInnerHalf);
			} else {
				UseColour(graphics, element);
				graphics.DrawMarker(x, y);
			}
			continue;
		}
		if (point->fParent != previousBone) {
			previousBone = point->fParent;
			const K_Bone* bone = skeleton->Bone(point->fParent);
			hasBoneColour = false;
			current = element;
			if (point->fParent >= 0 && bone != nullptr) {
				if (TagColour(bone->Tags(), boneColour)) {
					hasBoneColour = true;
				} else if (bindTool) {
					boneColour = skeleton->BindingColor(point->fParent);
					hasBoneColour = true;
				}
				if (hasBoneColour)
					current = boneColour;
			}
		}
		if (point->fSelected) {
			if (hasBoneColour) {
				UseColour(graphics, selection);
				graphics.FillSquare(x, y, kSelectedBoundHalf);
				UseColour(graphics, boneColour);
				graphics.FillSquare(x, y, kInnerHalf);
			} else {
				UseColour(graphics, selection);
				graphics.FillSquare(x, y, kInnerHalf);
			}
		} else if (!hasBoneColour) {
			UseColour(graphics, current);
			graphics.DrawMarker(x, y);
		} else {
			UseColour(graphics, element);
			graphics.FillSquare(x, y, kBoundHalf);
			UseColour(graphics, boneColour);
			graphics.FillSquare(x, y, kInnerHalf);
		}
	}
}

void MeshLayer::DrawHandles(VD_Graphics& graphics, bool selectedOnly)
{
	if (!ConstructionCurvesOn(this))
		return;
	const KovoModelState& state = KovoModelState::Instance();
	const rgb_color handle = ColourOf(state.handleColor);
	const rgb_color selection = ColourOf(state.selectionColor);
	for (int32_t c = fMesh->CountCurves() - 1; c >= 0; c--) {
		const K_Curve* curve = fMesh->Curve(c);
		for (int32_t p = curve->CountPoints() - 1; p >= 0; p--) {
			const K_Point* point = curve->Point(p);
			if (point == nullptr || point->fHidden || (selectedOnly && !point->fSelected))
				continue;
			const AnimVal* curvature = curve->Curvature(p);
			if (curvature == nullptr || std::fabs(curvature->CurValue()) < kCornerCurvature)
				continue;
			for (const bool before : {true, false}) {
				const VD_Vector2 end = curve->GetControlHandle(p, before);
				UseColour(graphics, handle);
				graphics.DrawLine(point->fPos.x, point->fPos.y, end.x, end.y);
				if (point->fSelected) {
					UseColour(graphics, selection);
					graphics.FrameCirclePixelRadius(end, kHandleRadius);
				} else {
					graphics.DrawFatMarker(end.x, end.y, 2.0f);
				}
			}
		}
	}
}
