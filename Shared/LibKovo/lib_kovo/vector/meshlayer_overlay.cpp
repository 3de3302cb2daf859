// The vector layer as the editing view draws it: shape by shape through a light path that
// honours the view's quality flags (also the basis of picking), then the curve wireframe, the
// point markers, the selection boxes and the control handles.
#include "lib_kovo/vector/meshlayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/layers/grouplayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/layers/mesh3dlayer.h"
#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/styles/k_shapestyle.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/styles/ss_vertexgradient.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_graphics_opengl_fixed.h"
#include "vd_base/drawing/xgraphics.h"

namespace {

constexpr float kTinyWidth = 1e-6f;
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

// The shape's fill and line colours and line width, the inline style first, then the inherited
// styles for what it does not define.
struct ViewPaint {
	rgb_color fill {0, 0, 0, 255};
	rgb_color line {0, 0, 0, 255};
	float lineWidth = 0.0f;
	int32_t lineCaps = 1;
};

ViewPaint ResolveViewPaint(const K_Shape& shape)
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
	if (!shape.fHasOutline)
		paint.lineWidth = 0.0f;
	return paint;
}

// Whether some fill (or line) effect of the shape's three styles draws live.
bool HasLiveEffect(const K_Shape& shape, bool fill)
{
	for (const K_Style* style : {&shape.fMyStyle, static_cast<const K_Style*>(shape.fInheritedStyle),
	         static_cast<const K_Style*>(shape.fInheritedStyle2)}) {
		if (style == nullptr)
			continue;
		if (fill) {
			for (const K_ShapeStyle* effect : {style->FillEffect(), style->FillEffect2()}) {
				if (effect != nullptr && effect->ShowsInEditView())
					return true;
			}
		} else if (style->LineEffect() != nullptr && style->LineEffect()->ShowsInEditView()) {
			return true;
		}
	}
	return false;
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

bool IsEdgeDrawable(const K_Curve* curve, int32_t segment)
{
	return curve != nullptr && segment >= 0 && segment < curve->CountSegments();
}

bool HasCurveEndMark(const K_Curve& curve, int32_t segment)
{
	const K_Point* a = curve.Point(segment);
	const K_Point* b = curve.Point(segment + 1);
	return (a != nullptr && a->fCurveEnd) || (b != nullptr && b->fCurveEnd);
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

// The shape's point colours over its fill, in the editing view: the fill's coverage is drawn
// into a buffer of its own through the same renderer and matrix, the colours go where the
// coverage is, and the result is laid over the view.
void DrawPointColoursForView(MeshLayer& layer, const K_Mesh& mesh, K_Shape& shape,
    KovoDoc* document, VD_Graphics& graphics, float pixelFactor, bool coarse)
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
	graphics.BeginShape();
	for (int32_t e = 0; e < shape.CountEdges(); e++) {
		int32_t curveID = -1, segment = -1;
		shape.GetEdge(e, curveID, segment);
		const K_Curve* curve = mesh.Curve(curveID);
		if ((shape.EdgeFlag(e) & 1) != 0 || !IsEdgeDrawable(curve, segment)
		    || HasCurveEndMark(*curve, segment))
			continue;
		VD_Vector2 cp[4];
		curve->GetControlPoints(segment, cp);
		graphics.AddCurve(cp);
	}
	(void)graphics.EndShape();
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

} // namespace

uint32_t MeshLayer::_EffectiveQuality() const
{
	return QualityFlags() & KovoModelState::Instance().displayQualityFlags;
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
	for (int32_t s = 0; s < fMesh->CountShapes(); s++) {
		if (f3DMode != VECTOR3D_NONE && !fMesh->Shape(s)->fSelected)
			continue;
		DrawShapeForView(s, document, graphics, buffer, mode, false, &viewState, settings);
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

	// Live effects, and whether the view shows them now.
	bool liveFill = graphics.TargetBytesPerPixel() == 4 && HasLiveEffect(*shape, true);
	bool liveLine = graphics.TargetBytesPerPixel() == 4 && HasLiveEffect(*shape, false);
	bool pointColours = shape->HasPointColors();
	const bool pickingTool = (drawingLayer && IsTool(document, "VD_SelectShape"))
	    || IsTool(document, "VD_Eyedropper");
	if (shapeEffects) {
		if ((view == 1 || view == 2) && !pickingTool)
			liveFill = liveLine = false;
		pointColours = pointColours && (view == 0 || (view == 1 && drawingLayer));
	} else {
		pointColours = false;
		if (!pickingTool)
			liveFill = liveLine = false;
	}
	liveFill = liveFill && shape->fHasFill && shape->fFillAllowed;
	liveLine = liveLine && shape->fHasOutline;
	if (liveFill || liveLine || pointColours)
		state.liveContentDrawn = true;
	if (IsOpenGLRenderer(graphics))
		liveFill = liveLine = false;
	const bool effectsCount = liveFill || liveLine || pointColours;
	if (highlightPass && effectsCount)
		return;

	ViewPaint paint = ResolveViewPaint(*shape);
	const bool grey = (state.displayQualityFlags & LDQ_GRAY_UNSELECTED) != 0
	    && !SecondarySelection() && (document == nullptr || document->CurrentLayer() != this)
	    && !IsAncestorSelected();
	if (grey) {
		const rgb_color to = ColourOf(state.greyOutColor);
		paint.fill = GreyedOut(paint.fill, to);
		paint.line = GreyedOut(paint.line, to);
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

	if (fillsShown && shape->fHasFill && paint.fill.a != 0) {
		rgb_color colour = paint.fill;
		colour.a = ScaledAlpha(colour.a, opacity);
		if (liveFill || pointColours)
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
		graphics.BeginShape();
		for (int32_t e = 0; e < shape->CountEdges(); e++) {
			int32_t curveID = -1, segment = -1;
			shape->GetEdge(e, curveID, segment);
			const K_Curve* curve = fMesh->Curve(curveID);
			if ((shape->EdgeFlag(e) & 1) != 0 || !IsEdgeDrawable(curve, segment)
			    || HasCurveEndMark(*curve, segment))
				continue;
			VD_Vector2 cp[4];
			if (noisyFill) {
				curve->GetControlPoints(segment, cp, 0);
				graphics.SetNoiseCurve(cp);
			}
			curve->GetControlPoints(segment, cp);
			graphics.AddCurve(cp);
		}
		(void)graphics.EndShape();
		if (noisyFill)
			graphics.ClearRoughEdges();
		(void)graphics.SetMaskMode(maskMode);
		if (pointColours && !IsOpenGLRenderer(graphics))
			DrawPointColoursForView(*this, *fMesh, *shape, document, graphics, pixelFactor, view > 0);
	}

	if (outlinesShown && paint.lineWidth > kTinyWidth && paint.line.a != 0) {
		rgb_color colour = paint.line;
		colour.a = ScaledAlpha(colour.a, opacity);
		if (liveLine || (pointColours && !shape->fHasFill))
			colour.a = 1;
		if ((quality & LDQ_TRANSPARENCY) == 0)
			colour.a = 255;
		uint32_t lineMask = maskMode;
		const int32_t masking = MaskingMode();
		if (fExcludeLinesFromMask && maskMode != 1
		    && (masking == MM_ADD_MASK || masking == MM_ADD_MASK_INVIS
		        || masking == MM_CLEAR_ADD_MASK || masking == MM_CLEAR_ADD_MASK_INVIS))
			lineMask = 17;
		if (highlightPass) {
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
			// An exposure cut falls inside the segment as a fraction of it.
			float r0 = 0.0f, r1 = 1.0f;
			curve->GetSegmentRange(segment, r0, r1);
			float cutFrom = -1.0f, cutTo = 2.0f;
			if (from > 1e-6f || to < 0.999999f) {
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
				state.liveContentDrawn = true;
			VD_Vector2 cp[4];
			if (noisyLines) {
				curve->GetControlPoints(segment, cp, 0);
				graphics.SetNoiseCurve(cp);
			}
			curve->GetControlPoints(segment, cp);
			const bool round = paint.lineCaps == 1;
			graphics.SetStrokeOptions(false, false, round, round);
			graphics.DrawFatLine(cp, w0 * toPixels, w1 * toPixels, cutFrom, cutTo);
			graphics.SetStrokeOptions(false, false, false, false);
		}
		if (noisyLines)
			graphics.ClearRoughEdges();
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
