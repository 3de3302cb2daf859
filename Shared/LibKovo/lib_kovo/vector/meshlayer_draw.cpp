#include "lib_kovo/vector/meshlayer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/mesh3d/mesh3dlayer.h"
#include "lib_kovo/geometry/brush.h"
#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/styles/k_shapestyle.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/shapeeffects/ss_crayon.h"
#include "lib_kovo/shapeeffects/ss_vertexgradient.h"
#include "lib_kovo/vector/meshlayer_draw_p.h"
#include "lib_kovo/vector/meshlayer_edges_p.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/bones/kovolayer_bones_p.h"
#include "lib_kovo/render/kovorenderstyle.h"
#include "vd_base/drawing/hsv_color.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_colorops.h"
#include "vd_base/drawing/vd_coveragecomposite.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/xgraphics.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_numeric.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_base/foundation/vd_vector3.h"

namespace meshlayer_draw {

namespace {

std::atomic<bool> sFillsThrough {true};
std::atomic<bool> sCoverageInStore {true};

} // namespace

void SetFillsThrough(bool on)
{
	sFillsThrough.store(on, std::memory_order_relaxed);
}

bool FillsThrough()
{
	return sFillsThrough.load(std::memory_order_relaxed);
}

void SetCoverageInStore(bool on)
{
	sCoverageInStore.store(on, std::memory_order_relaxed);
}

bool CoverageInStore()
{
	return sCoverageInStore.load(std::memory_order_relaxed);
}

} // namespace meshlayer_draw

namespace {

using meshlayer_edges::HasCurveEndMark;
using meshlayer_edges::IsEdgeDrawable;

// The C run time's 15-bit sequence, stepped on a state of the caller's own.
int32_t NextGrainStep(uint32_t& state)
{
	state = state * 214013u + 2531011u;
	return static_cast<int32_t>((state >> 16) & 0x7FFFu);
}

constexpr float kTinyWidth = 1e-6f;
// The Bezier subdivision limit while brush stamps are laid along a segment.
constexpr int32_t kBrushSegmentLimit = 2048;
// Pixel width of the strokes that hide the seam between adjacent fills.
constexpr float kSeamWidth = 1.75f;
// Line width of the Pen, Crayon and Chalk stroke styles, as a fraction of the document height.
constexpr float kStyledLineWidth = 0.010288066f;
// Stroke styles beyond those the render style header names.
constexpr int32_t kLineNone = 1;
constexpr int32_t kLineBlack = 2;
constexpr int32_t kLineSketchy = 3;
constexpr int32_t kLineCrayon = 4;
constexpr int32_t kLinePen = 5;
// Line width of the Sketchy stroke style.
constexpr float kSketchyLineWidth = 0.002057613f;

// What one shape is drawn with.
struct Paint {
	rgb_color fill {0, 0, 0, 255};
	rgb_color line {0, 0, 0, 255};
	float lineWidth = 0.0f;
	int32_t lineCaps = 1;
	bool uniformWidth = false;
	bool noisyFills = false;
	bool noisyLines = false;
	bool animatedNoise = false;
	bool extraSketchy = false;
	float noiseAmp = 0.0f;
	float noiseScale = 0.0f;
	int32_t noiseInterval = 1;
	int32_t extraLines = 0;
	// The brush's tip and colour images; no brush without a tip. A brush taken from the list
	// is held for as long as its images are used.
	std::shared_ptr<Brush> heldBrush;
	VD_BaseImage* brushImage = nullptr;
	VD_BaseImage* brushColorImage = nullptr;
	bool colorBrush = false;
	bool brushAlign = false;
	float brushJitter = 0.0f;
	float brushSpacing = 0.0f;
	float brushAngleDrift = 0.0f;
	bool brushRandomize = false;
	bool brushTint = false;
	bool brushRandomOrder = false;
	bool brushMergedAlpha = false;

	// Stamps keep their own colours: a colour brush that is not tinted.
	bool OwnBrushColors() const { return brushImage != nullptr && colorBrush && !brushTint; }
};

// The brush the Crayon and Chalk strokes stamp with.
constexpr char kStyledBrushName[] = "Brush502.png";

constexpr float kStyleNoiseAmp = 0.012345679f;
constexpr float kStyleNoiseScale = 0.09876543f;

// The wobble of the styled strokes, in pixels of the frame the layer is drawn into.
void StyledNoise(Paint& paint, float pixelFactor, bool animated, int32_t extraLines, bool sketchy)
{
	paint.noisyLines = true;
	paint.extraSketchy = sketchy;
	paint.animatedNoise = animated;
	paint.noiseAmp = kStyleNoiseAmp / pixelFactor;
	paint.noiseScale = kStyleNoiseScale / pixelFactor;
	paint.noiseInterval = 4;
	paint.extraLines = extraLines;
}

void NoBrush(Paint& paint)
{
	paint.heldBrush.reset();
	paint.brushImage = nullptr;
	paint.brushColorImage = nullptr;
	paint.colorBrush = false;
	paint.brushAlign = false;
	paint.brushJitter = 0.0f;
	paint.brushSpacing = 0.0f;
	paint.brushAngleDrift = 0.0f;
	paint.brushRandomize = false;
	paint.brushTint = false;
	paint.brushRandomOrder = false;
	paint.brushMergedAlpha = false;
}

// Caches the style's brush on first use; whether the style has a brush tip to stamp with.
bool LoadStyleBrush(K_Style& style)
{
	if (style.fBrushName.IsEmpty())
		return false;
	if (style.BrushTipImage() == nullptr)
		style.LoadBrush(false);
	return style.BrushTipImage() != nullptr;
}

void TakeBrush(const K_Style& style, Paint& paint)
{
	paint.brushImage = style.BrushTipImage();
	paint.brushColorImage = style.BrushSecondImage();
	paint.colorBrush = style.fBrushIsColor;
	paint.brushAlign = style.fBrushAlign;
	paint.brushJitter = style.fBrushJitter;
	paint.brushSpacing = style.fBrushSpacing;
	paint.brushAngleDrift = style.fBrushAngleDrift;
	paint.brushRandomize = style.fBrushRandomize;
	paint.brushTint = style.fBrushTint;
	paint.brushRandomOrder = style.fBrushRandomOrder;
	paint.brushMergedAlpha = style.fBrushMergedAlpha;
}

// The Crayon and Chalk strokes' brush, when it is loaded.
void StyledBrush(Paint& paint, bool minimizeRandomness)
{
	std::shared_ptr<Brush> brush = FindBrushByName(kStyledBrushName);
	NoBrush(paint);
	if (brush == nullptr)
		return;
	paint.heldBrush = brush;
	paint.brushImage = brush->GetImage(Brush::kTipImage);
	paint.brushColorImage = brush->GetImage(Brush::kColorImage);
	paint.brushJitter = 6.2831855f;
	paint.brushSpacing = 0.45f;
	paint.brushRandomize = !minimizeRandomness;
	paint.brushTint = true;
	paint.brushRandomOrder = true;
}

void ResolvePaint(K_Shape& shape, Paint& paint)
{
	K_Style& own = shape.fMyStyle;
	paint.fill = own.fFillCol.CurRGB();
	paint.lineWidth = own.fLineWidth;
	paint.line = own.fLineCol.CurRGB();
	paint.lineCaps = own.fLineCaps;
	const bool ownBrush = LoadStyleBrush(own);
	if (ownBrush)
		TakeBrush(own, paint);
	// The second inherited style goes after the first, so it wins over it.
	for (K_Style* inherited : {shape.fInheritedStyle, shape.fInheritedStyle2}) {
		if (inherited == nullptr)
			continue;
		if (inherited->fDefineFillCol && !own.fDefineFillCol)
			paint.fill = inherited->fFillCol.CurRGB();
		if (inherited->fDefineLineWidth && !own.fDefineLineWidth)
			paint.lineWidth = inherited->fLineWidth;
		if (inherited->fDefineLineCol && !own.fDefineLineCol)
			paint.line = inherited->fLineCol.CurRGB();
		if (LoadStyleBrush(*inherited) && !ownBrush)
			TakeBrush(*inherited, paint);
	}
	paint.brushSpacing = std::max(paint.brushSpacing, 0.1f);
	if (!shape.fHasOutline)
		paint.lineWidth = 0.0f;
}

rgb_color ScaledSaturation(const rgb_color& colour, float factor)
{
	hsv_color hsv = VD_ColorOps::Rgb2Hsv(colour);
	hsv.s = uint8_t(std::clamp(std::lround(float(hsv.s) * factor), 0L, 255L));
	return VD_ColorOps::Hsv2Rgb(hsv);
}

// The line look shared by the styled strokes: a fixed pixel width, square ends, uniform width.
void StyledLine(Paint& paint, float width, float pixelFactor)
{
	paint.lineWidth = width / pixelFactor;
	paint.lineCaps = 0;
	paint.uniformWidth = true;
}

// Changes the paint for the document's global render style; whether the shape keeps its fill.
// crayonColour is the line colour the Crayon stroke derived for the previous shape.
bool ApplyRenderStyle(const KovoRenderStyle& style, const rgb_color& background, float pixelFactor,
    bool hasFill, rgb_color& crayonColour, Paint& paint)
{
	const bool hasLine = paint.lineWidth > kTinyWidth;
	switch (style.fLineStyle) {
	case kLineNone:
		paint.lineWidth = 0.0f;
		break;
	case kLineBlack:
		paint.line = rgb_color {0, 0, 0, 255};
		NoBrush(paint);
		break;
	case kLineSketchy:
		if (hasLine) {
			paint.line = rgb_color {0, 0, 0, 255};
			StyledLine(paint, kSketchyLineWidth, pixelFactor);
			StyledNoise(paint, pixelFactor, !style.fMinimizeRandomness, 5, true);
			NoBrush(paint);
		}
		break;
	case kLineCrayon:
		if (hasLine) {
			rgb_color colour = paint.line;
			if (hasFill) {
				hsv_color hsv = VD_ColorOps::Rgb2Hsv(paint.fill);
				hsv.v = hsv.v <= 9 ? 0 : uint8_t(hsv.v - 10);
				colour = VD_ColorOps::Hsv2Rgb(hsv);
			} else if (colour.r == 0 && colour.g == 0 && colour.b == 0) {
				colour = crayonColour;
			}
			crayonColour = colour;
			colour = ScaledSaturation(colour, 0.75f);
			colour.a = 255;
			paint.line = colour;
			StyledLine(paint, kStyledLineWidth, pixelFactor);
			StyledNoise(paint, pixelFactor, !style.fMinimizeRandomness, 0, false);
			StyledBrush(paint, style.fMinimizeRandomness);
		}
		break;
	case kLinePen:
		if (hasLine) {
			paint.line.a = 200;
			StyledLine(paint, kStyledLineWidth, pixelFactor);
			paint.noisyLines = false;
			paint.extraLines = 0;
			NoBrush(paint);
		}
		break;
	case RS_LINE_CHALK:
		if (hasLine) {
			paint.line = rgb_color {255, 255, 255, 220};
			StyledLine(paint, kStyledLineWidth, pixelFactor);
			StyledNoise(paint, pixelFactor, !style.fMinimizeRandomness, 0, false);
			StyledBrush(paint, style.fMinimizeRandomness);
		}
		break;
	default:
		break;
	}
	switch (style.fFillStyle) {
	case RS_FILL_NONE:
		return false;
	case RS_FILL_BACKGROUND:
		paint.fill = rgb_color {background.r, background.g, background.b, paint.fill.a};
		break;
	case RS_FILL_BACKGROUND_SHOWTHROUGH:
		paint.fill = rgb_color {
		    background.r, background.g, background.b, std::min<uint8_t>(background.a, 220)};
		break;
	case RS_FILL_CRAYON:
		if (hasFill)
			paint.fill = ScaledSaturation(paint.fill, 0.75f);
		break;
	case RS_FILL_HATCHED:
		if (hasFill)
			paint.fill = rgb_color {128, 128, 128, paint.fill.a};
		break;
	case RS_FILL_CHALK:
		if (hasFill) {
			hsv_color hsv = VD_ColorOps::Rgb2Hsv(paint.fill);
			hsv.s = uint8_t(hsv.s / 2);
			hsv.v = uint8_t(hsv.v / 2);
			rgb_color colour = VD_ColorOps::Hsv2Rgb(hsv);
			colour.a = std::min<uint8_t>(paint.fill.a, 220);
			paint.fill = colour;
		}
		break;
	default:
		break;
	}
	return hasFill;
}

// Whether the shape can be drawn straight into the target: opaque colours, no effects, no point
// colours.
bool IsPlainShape(const K_Shape& shape, const Paint& paint, bool shapeEffects)
{
	if (shape.fHasFill && paint.fill.a != 255)
		return false;
	if (paint.lineWidth > kTinyWidth && (paint.line.a != 255 || paint.brushImage != nullptr))
		return false;
	if (!shapeEffects)
		return true;
	if (shape.HasPointColors())
		return false;
	const K_Style* styles[] = {shape.fInheritedStyle, shape.fInheritedStyle2, &shape.fMyStyle};
	for (const K_Style* style : styles) {
		if (style == nullptr)
			continue;
		if (shape.fHasFill && (style->FillEffect() != nullptr || style->FillEffect2() != nullptr))
			return false;
		if (shape.fHasOutline && style->LineEffect() != nullptr)
			return false;
	}
	return true;
}

// The texture as an 8-bit image of the file's red channel, loaded on first use; false when the
// file cannot be read (tried again next time).
bool PrepareTexture(const VD_Path& path, VD_BaseImage& texture)
{
	if (texture.HasPixels())
		return true;
	if (path.IsEmpty())
		return false;
	VD_BaseImage loaded;
	if (LoadImageFile(path.Buffer(), &loaded, 0, false, nullptr, false) != 0 || !loaded.HasPixels()
	    || loaded.Depth() != 32)
		return false;
	VD_PixelBuffer& source = *loaded.Buffer();
	source.EnsureRowBytes();
	if (texture.Allocate(source.width, source.height, 8) != 0)
		return false;
	VD_PixelBuffer& grey = *texture.Buffer();
	grey.EnsureRowBytes();
	for (int32_t y = 0; y < source.height; y++) {
		const auto* row = reinterpret_cast<const uint32_t*>(source.data + y * source.rowBytes);
		for (int32_t x = 0; x < source.width; x++)
			grey.data[y * grey.rowBytes + x] = uint8_t((row[x] >> 16) & 0xFFu);
	}
	return true;
}

// Turns the white coverage into the colour with the coverage as alpha.
void ColourCoverage(VD_PixelBuffer& buffer, const rgb_color& colour)
{
	const uint32_t rgb = (uint32_t(colour.r) << 16) | (uint32_t(colour.g) << 8) | colour.b;
	// Plain row pointers let the compiler vectorise the loop; every shape's region passes here.
	for (int32_t y = 0; y < buffer.height; y++) {
		uint32_t* row = reinterpret_cast<uint32_t*>(buffer.data + y * buffer.rowBytes);
		for (int32_t x = 0; x < buffer.width; x++)
			row[x] = ((row[x] << 8) & 0xFF000000u) | rgb;
	}
}

// How far a pass's effects may paint beyond the outline, in pixels: the sum of their margins
// (layer units, fractions of the document's height), rounded, and never under 4 pixels.
float EffectMarginPixels(const std::vector<K_ShapeStyle*>& effects, float pixelsPerUnit)
{
	constexpr float kLeastPixels = 4.0f;
	// Beyond this the pass covers the whole target anyway.
	constexpr float kMostPixels = 65536.0f;
	float margin = 0.0f;
	for (const K_ShapeStyle* effect : effects)
		margin += effect->Margin();
	const float pixels = std::round(margin * pixelsPerUnit);
	return pixels == pixels ? std::clamp(pixels, kLeastPixels, kMostPixels) : kLeastPixels;
}

// The effects of the shape's styles that act in a pass, in drawing order: the first inherited
// style's, the second's, then the shape's own.
std::vector<K_ShapeStyle*> PassEffects(const K_Shape& shape, bool fillPass)
{
	std::vector<K_ShapeStyle*> effects;
	const K_Style* styles[] = {shape.fInheritedStyle, shape.fInheritedStyle2, &shape.fMyStyle};
	for (const K_Style* style : styles) {
		if (style == nullptr)
			continue;
		K_ShapeStyle* const candidates[] = {fillPass ? style->FillEffect() : style->LineEffect(),
		    fillPass ? style->FillEffect2() : nullptr};
		for (K_ShapeStyle* effect : candidates) {
			if (effect != nullptr)
				effects.push_back(effect);
		}
	}
	return effects;
}

// The box, at the frame, of the control points of the edges a pass draws.
VD_BBox EdgeBox(const K_Mesh& mesh, const K_Shape& shape, int32_t frame, bool fillPass)
{
	VD_BBox box;
	for (int32_t e = 0; e < shape.CountEdges(); e++) {
		int32_t curveID = -1, segment = -1;
		shape.GetEdge(e, curveID, segment);
		const K_Curve* curve = mesh.Curve(curveID);
		if (!IsEdgeDrawable(curve, segment))
			continue;
		if (fillPass ? ((shape.EdgeFlag(e) & 1) != 0 || HasCurveEndMark(*curve, segment))
		             : !curve->IsSegmentOn(segment))
			continue;
		VD_Vector2 cp[4];
		curve->GetControlPoints(segment, cp, frame);
		for (const VD_Vector2& point : cp)
			box.AccumulatePoint(point);
	}
	if (!box.IsEmpty()) {
		box.fMin.z = 0.0f;
		box.fMax.z = 0.0f;
	}
	return box;
}

// Whether an edge lies on another curve than the first edge while one of the two follows a
// profile curve.
bool MixesProfileCurves(const K_Mesh& mesh, const K_Shape& shape, KovoDoc* document)
{
	K_Curve* first = nullptr;
	for (int32_t e = 0; e < shape.CountEdges(); e++) {
		int32_t curveID = -1, segment = -1;
		shape.GetEdge(e, curveID, segment);
		K_Curve* curve = mesh.Curve(curveID);
		if (curve == nullptr)
			continue;
		if (first == nullptr) {
			first = curve;
			continue;
		}
		if (curve != first
		    && (first->ProfileCurve(document) != nullptr
		        || curve->ProfileCurve(document) != nullptr))
			return true;
	}
	return false;
}

// Whether some edge of the shape follows a profile curve.
bool HasProfileEdges(const K_Mesh& mesh, const K_Shape& shape, KovoDoc* document)
{
	for (int32_t e = 0; e < shape.CountEdges(); e++) {
		int32_t curveID = -1, segment = -1;
		shape.GetEdge(e, curveID, segment);
		K_Curve* curve = mesh.Curve(curveID);
		if (curve != nullptr && curve->ProfileCurve(document) != nullptr)
			return true;
	}
	return false;
}

// Target pixels per layer unit where the point lies.
float PixelsPerUnit(const VD_Graphics& graphics, const VD_Vector2& point)
{
	// CurrentScale measures the probe against a hundredth of the target height.
	const float pixels = graphics.CurrentScale(false, point) * float(graphics.Height()) / 2.0f;
	return pixels > 1e-6f ? pixels : 1e-6f;
}

void ScaleAboutCentre(VD_BBox& box, float factor)
{
	const VD_Vector3 centre = box.Center();
	box.fMin = centre + (box.fMin - centre) * factor;
	box.fMax = centre + (box.fMax - centre) * factor;
}

// The pixels of the working buffer that the shape's curves can reach, grown by margin; the
// whole buffer when some control point lies behind the eye.
VD_Rect ReachedPixels(
    const VD_Graphics& graphics, const K_Mesh& mesh, const K_Shape& shape, float margin)
{
	const VD_Rect whole(0, 0, graphics.Width() - 1, graphics.Height() - 1);
	const float halfWidth = float(graphics.Width()) / 2.0f;
	const float halfHeight = float(graphics.Height()) / 2.0f;
	float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
	for (int32_t e = 0; e < shape.CountEdges(); e++) {
		int32_t curveID = -1, segment = -1;
		shape.GetEdge(e, curveID, segment);
		const K_Curve* curve = mesh.Curve(curveID);
		if (!IsEdgeDrawable(curve, segment))
			continue;
		VD_Vector2 cp[4];
		curve->GetControlPoints(segment, cp);
		for (const VD_Vector2& point : cp) {
			VD_Vector2 view;
			if (!graphics.WorldToScreen(point, view))
				return whole;
			const float x = view.x * halfHeight + halfWidth;
			const float y = halfHeight - view.y * halfHeight;
			minX = std::min(minX, x);
			minY = std::min(minY, y);
			maxX = std::max(maxX, x);
			maxY = std::max(maxY, y);
		}
	}
	if (minX > maxX)
		return VD_Rect(0, 0, -1, -1);
	const auto clampTo = [](float value, int32_t low, int32_t high) {
		if (!(value > float(low)))
			return low;
		if (value > float(high))
			return high;
		return int32_t(value);
	};
	return VD_Rect(clampTo(std::floor(minX - margin), 0, whole.right),
	    clampTo(std::floor(minY - margin), 0, whole.bottom),
	    clampTo(std::ceil(maxX + margin), -1, whole.right),
	    clampTo(std::ceil(maxY + margin), -1, whole.bottom));
}

} // namespace

int32_t MeshLayer::CountDrawPasses() const
{
	if (f3DMode != VECTOR3D_NONE && f3DVersion != nullptr)
		return f3DVersion->CountDrawPasses();
	return fMesh != nullptr ? fMesh->CountShapes() : 0;
}

void MeshLayer::DrawPass(KovoDoc* document, VD_Graphics& graphics, VD_PixelBuffer& target,
    VD_BaseImage& scratch, int32_t pass, ExportSettings& settings)
{
	if (fMesh == nullptr || target.data == nullptr || target.depth != 32)
		return;
	// Keeps the texture files' bytes from being freed while the shape draws.
	const std::shared_ptr<VD_FileRef> fillTextureRef = fFillTextureRef;
	const std::shared_ptr<VD_FileRef> lineTextureRef = fLineTextureRef;
	(void)UpdateReferencedLayer(nullptr);
	for (int32_t c = 0; c < fMesh->CountCurves(); c++)
		fMesh->Curve(c)->ForgetLength();
	fMesh->ResolveProfileCurves(document);
	if (document != nullptr)
		UpdateToDocFrame(*document);
	if (pass < 0 || pass >= fMesh->CountShapes())
		return;
	K_Shape* shape = fMesh->Shape(pass);
	if (shape == nullptr)
		return;

	// Previews at frame 0 of what the bone and curve-following tools will do; undone below.
	bool restorePoints = PreviewBoneDeformationAtRest(document, true);
	if (!restorePoints && document != nullptr && document->CurFrame() == 0
	    && f3DMode != VECTOR3D_LATHE && kovolayer_bones::IsBoneTool(document)) {
		// Without bound points the bone tools still show the smart-bone pose of the rest frame.
		if (ApplySmartBoneActions(0, 3) == 1 && fMesh->fAnimatedShapeOrder)
			fMesh->ApplyShapeOrder();
	}
	if (document != nullptr && document->CurFrame() == 0
	    && std::strcmp(document->CurrentTool(), "VD_FollowCurve") == 0) {
		if (!restorePoints) {
			for (int32_t i = 0; i < fMesh->CountPoints(); i++)
				fMesh->Point(i)->fTempPos = fMesh->Point(i)->fPos;
		}
		if (UpdateCurveFollowing())
			restorePoints = true;
	}

	// In 3D mode the layer draws through its 3D version, whose items stand for the shapes. A
	// render that counted the shapes before the first conversion draws the model once.
	Convert3D(true, scratch.Buffer());
	if (f3DMode != VECTOR3D_NONE && f3DVersion != nullptr) {
		{
			std::lock_guard<std::mutex> lock(f3DMutex);
			if (pass < f3DVersion->CountDrawPasses())
				f3DVersion->DrawPass(document, graphics, target, scratch, pass, settings);
		}
		if (restorePoints)
			RestorePointPositions();
		return;
	}

	const bool highQuality = graphics.IsHighQuality();
	const bool smoothing = graphics.Smoothing();
	if (!fAntialiasing) {
		if (highQuality)
			graphics.SetHighQuality(false);
		graphics.SetSmoothing(false);
	}
	// The same shape of the same layer at the same frame gets the same random strokes.
	if (auto* renderer = dynamic_cast<XGraphics*>(&graphics)) {
		const int32_t id = document != nullptr ? document->LayerAbsoluteID(this) : 0;
		renderer->SeedRandom(
		    uint32_t(pass + id + (document != nullptr ? document->CurFrame() : 0)));
	}
	fDrawing = true;
	graphics.SetVectorLayerMark(true);
	if (pass == 0)
		fCrayonLineColor = rgb_color {0, 0, 0, 255};

	const float docHeight
	    = document != nullptr && document->Height() > 0 ? float(document->Height()) : 1.0f;
	const int32_t docFrame = document != nullptr ? document->CurFrame() : 0;

	graphics.Push();
	VD_Matrix transform;
	if (fOwnerLayer != nullptr) {
		// An embedded layer takes its owner's place.
		fOwnerLayer->GetLayerTransform(docFrame, transform, document);
	} else {
		if (IsImmuneToCamera())
			ApplyParentTransforms(docFrame, graphics);
		GetLayerTransform(fCurFrame - TotalTimingOffset(), transform, document);
	}
	graphics.ApplyMatrix(transform);

	const bool scaleCompensation = HasScaleCompensation()
	    && (settings.renderStyle == nullptr || settings.renderStyle->fLineStyle == 0
	        || settings.renderStyle->fLineStyle == kLineBlack);
	const float scale = scaleCompensation
	    ? graphics.CurrentScale(false, VD_Vector2(0.0f, 0.0f)) * ScaleNormalization()
	    : graphics.ViewZoom();
	const float pixelFactor = float(graphics.Height()) / docHeight * scale;

	Paint paint;
	ResolvePaint(*shape, paint);
	paint.noisyFills = fNoisyShapes;
	paint.noisyLines = fNoisyLines;
	paint.animatedNoise = fAnimatedNoise;
	paint.extraSketchy = fExtraSketchy;
	paint.noiseAmp = fNoiseAmp;
	paint.noiseScale = fNoiseScale;
	paint.noiseInterval = std::max(fNoiseInterval, 1);
	paint.extraLines = std::max(fExtraLines, 0);
	bool hasFill = shape->fHasFill;
	// The crayon fill style draws every filled shape through an effect of the layer's own.
	std::unique_ptr<SS_Crayon> crayon;
	if (settings.renderStyle != nullptr && settings.renderStyle->fFillStyle == RS_FILL_CRAYON
	    && hasFill) {
		const float factor = HasScaleCompensation() && !scaleCompensation
		    ? graphics.CurrentScale(false, VD_Vector2(0.0f, 0.0f)) * ScaleNormalization()
		    : graphics.ViewZoom();
		const float resolution = float(graphics.Height()) / docHeight * factor;
		crayon = std::make_unique<SS_Crayon>();
		crayon->fDensity.SetValue(0, 0.9f * resolution);
		if (settings.renderStyle->fMinimizeRandomness) {
			// The same strokes on every frame: the seed follows the shape and the layer only.
			crayon->fReduceRandomization = true;
			crayon->fRandSeed
			    = pass + (document != nullptr ? document->LayerAbsoluteID(this) : 0) * 1000;
		}
	}
	const bool direct = settings.auxRenderer != nullptr && !settings.excludeLines
	    && IsPlainShape(*shape, paint, settings.shapeEffects) && FillTexture().IsEmpty()
	    && crayon == nullptr;
	if (settings.renderStyle != nullptr) {
		const rgb_color background
		    = document != nullptr ? document->BackCol() : rgb_color {255, 255, 255, 255};
		hasFill = ApplyRenderStyle(*settings.renderStyle, background,
		    pixelFactor > 0.0f ? pixelFactor : 1.0f, hasFill, fCrayonLineColor, paint);
	}

	const bool drawFill = hasFill && !settings.excludeFills && fPartsSelector != 1;
	const bool drawLine = paint.lineWidth > kTinyWidth && fPartsSelector != 0;
	const int32_t lastPass = (hasFill && !settings.excludeFills) ? 1 : 0;

	FillEdges& edges = fFillEdges;
	if (pass == 0 || edges.document != document || edges.frame != fCurFrame
	    || edges.shapes != fMesh->CountShapes() || edges.curves != fMesh->CountCurves()) {
		edges.index.Build(*fMesh);
		edges.document = document;
		edges.frame = fCurFrame;
		edges.shapes = fMesh->CountShapes();
		edges.curves = fMesh->CountCurves();
	}

	const float noisePixels = std::round(paint.noiseAmp * docHeight * pixelFactor);
	const int32_t noiseTime = paint.animatedNoise ? fCurFrame / paint.noiseInterval : 0;
	bool profileStrokes = false;
	// Seam strokes hide the anti-aliased gap along edges shared with earlier fills.
	const auto seamEdge = [&](int32_t e, int32_t& curveID, int32_t& segment) -> K_Curve* {
		shape->GetEdge(e, curveID, segment);
		K_Curve* curve = fMesh->Curve(curveID);
		if (pass == 0 || !IsEdgeDrawable(curve, segment) || HasCurveEndMark(*curve, segment)
		    || !fFillEdges.index.SharedWithEarlierFill(*fMesh, pass, curveID, segment))
			return nullptr;
		return curve;
	};
	auto fillShape = [&](VD_Graphics& g) {
		XGraphics* const patterned = dynamic_cast<XGraphics*>(&g);
		// The coverage rasteriser cannot join patterned edges with the edges of another curve.
		const bool highQuality = g.IsHighQuality();
		if (highQuality && patterned != nullptr && MixesProfileCurves(*fMesh, *shape, document))
			g.SetHighQuality(false);
		for (int32_t e = 0; pass > 0 && e < shape->CountEdges(); e++) {
			int32_t curveID = -1, segment = -1;
			K_Curve* curve = seamEdge(e, curveID, segment);
			if (curve == nullptr)
				continue;
			VD_Vector2 cp[4];
			curve->GetControlPoints(segment, cp);
			K_Curve* profile = patterned != nullptr ? curve->ProfileCurve(document) : nullptr;
			if (profile != nullptr) {
				float r0 = 0.0f, r1 = 1.0f;
				curve->GetSegmentRange(segment, r0, r1);
				const float width = kSeamWidth / PixelsPerUnit(g, cp[0]);
				const int32_t pen = g.PenWidth();
				g.SetPenWidth(2);
				patterned->StrokeCurve(
				    curve, profile, curve->fProfileRepeat, r0, r1, width, width, -1.0f, 2.0f);
				g.SetPenWidth(pen);
				continue;
			}
			g.DrawFatLine(cp, kSeamWidth, kSeamWidth, -1.0f, 2.0f);
		}
		if (paint.noisyFills)
			g.SetRoughEdges(noisePixels, paint.noiseScale, noiseTime);
		g.BeginShape();
		for (int32_t e = 0; e < shape->CountEdges(); e++) {
			int32_t curveID = -1, segment = -1;
			shape->GetEdge(e, curveID, segment);
			K_Curve* curve = fMesh->Curve(curveID);
			if ((shape->EdgeFlag(e) & 1) != 0 || !IsEdgeDrawable(curve, segment)
			    || HasCurveEndMark(*curve, segment))
				continue;
			VD_Vector2 cp[4];
			if (paint.noisyFills) {
				curve->GetControlPoints(segment, cp, 0);
				g.SetNoiseCurve(cp);
			}
			curve->GetControlPoints(segment, cp);
			K_Curve* profile = patterned != nullptr ? curve->ProfileCurve(document) : nullptr;
			if (profile != nullptr) {
				float r0 = 0.0f, r1 = 1.0f;
				curve->GetSegmentRange(segment, r0, r1);
				patterned->AddCurveToShape(curve, profile, curve->fProfileRepeat, r0, r1);
				profileStrokes = true;
			} else {
				g.AddCurve(cp);
			}
		}
		(void)g.EndShape();
		if (paint.noisyFills)
			g.ClearRoughEdges();
		if (g.IsHighQuality() != highQuality)
			g.SetHighQuality(highQuality);
	};
	// Brushes stamp only with shape effects on, and only through a renderer that can stamp.
	XGraphics* const stamper = dynamic_cast<XGraphics*>(&graphics);
	const bool brushStrokes = settings.shapeEffects && paint.brushImage != nullptr;
	// Overlapping stamps build up the line's alpha themselves.
	const bool stampAlpha
	    = brushStrokes && !paint.brushMergedAlpha && (!paint.colorBrush || paint.brushTint);
	float widestEnd = 0.0f;
	auto strokeOnce = [&](VD_Graphics& g, XGraphics* brush, int32_t op) {
		for (int32_t e = 0; e < shape->CountEdges(); e++) {
			int32_t curveID = -1, segment = -1;
			shape->GetEdge(e, curveID, segment);
			K_Curve* curve = fMesh->Curve(curveID);
			if (!IsEdgeDrawable(curve, segment) || !curve->IsSegmentOn(segment))
				continue;
			const float s = curve->fStartPercent ? curve->fStartPercent->CurValue() : 0.0f;
			const float en = curve->fEndPercent ? curve->fEndPercent->CurValue() : 1.0f;
			if (s > 0.999999f || en < 1e-6f || en <= s + 1e-6f)
				continue;
			float from = -1.0f, to = 2.0f;
			float r0 = 0.0f, r1 = 1.0f;
			XGraphics* const patterned = dynamic_cast<XGraphics*>(&g);
			K_Curve* profile = patterned != nullptr ? curve->ProfileCurve(document) : nullptr;
			// The segment's share of the curve sums the lengths before it: only a cut, a pattern
			// or a brush asks for it.
			if (s > 1e-6f || en < 0.999999f || profile != nullptr || brush != nullptr)
				curve->GetSegmentRange(segment, r0, r1);
			if (profile != nullptr && (s > 1e-6f || en < 0.999999f)) {
				// Patterned strokes are cut in the curve's own parameter.
				from = s;
				to = en;
			} else if (s > 1e-6f || en < 0.999999f) {
				const float span = r1 - r0 > 1e-9f ? r1 - r0 : 1e-9f;
				from = s <= r0 ? -1.0f : (s > r1 ? 20.0f : (s - r0) / span);
				to = en >= r1 ? 2.0f : (en < r0 ? -10.0f : (en - r0) / span);
			}
			if (to <= from)
				continue;
			float w0 = paint.lineWidth, w1 = paint.lineWidth;
			if (!paint.uniformWidth) {
				const K_Point* a = curve->Point(segment);
				const K_Point* b = curve->Point(segment + 1);
				w0 = std::max(0.0f, w0 * (a != nullptr ? a->fWidth.CurValue() : 1.0f));
				w1 = std::max(0.0f, w1 * (b != nullptr ? b->fWidth.CurValue() : 1.0f));
			}
			VD_Vector2 cp[4];
			curve->GetControlPoints(segment, cp);
			// Scale-compensated widths follow the layer's scale at each end of the segment.
			float toPixels0 = docHeight * pixelFactor, toPixels1 = toPixels0;
			if (scaleCompensation) {
				const float h = float(g.Height()) * ScaleNormalization();
				toPixels0 = h * g.CurrentScale(false, cp[0]);
				toPixels1 = h * g.CurrentScale(false, cp[3]);
			}
			if (paint.noisyLines && paint.extraSketchy && w0 * toPixels0 < 6.0f
			    && w1 * toPixels1 < 6.0f) {
				// Thin sketchy lines skip some segments in some passes and vary their width.
				const float t = paint.animatedNoise ? float(fCurFrame / paint.noiseInterval) : 0.0f;
				const float fp = float(op), fe = float(e);
				if (paint.extraLines > 0) {
					const VD_Vector3 at(fp + fe + t, t + fe - fp, t + float(pass) + fp);
					const long k = std::lround((NoiseVector3(at, 1.0f, 1.0f).x + 0.5f) * 10000.0f);
					if (k % paint.extraLines < paint.extraLines / 3)
						continue;
				}
				const float f = paint.noiseScale > 0.0f ? 1.0f / paint.noiseScale : 1.0f;
				const VD_Vector3 first(cp[0].x + fp + t, cp[0].y + fp + t, (fp + t) * 1234.0f);
				const VD_Vector3 lastPoint(cp[3].x + fp + t, cp[3].y + fp + t, (fp + t) * 1234.0f);
				w0 = std::max(0.0f, w0 * (NoiseVector3(first, 1.0f, f).x + 0.5f));
				w1 = std::max(0.0f, w1 * (NoiseVector3(lastPoint, 1.0f, f).x + 0.5f));
			}
			widestEnd = std::max({widestEnd, w0, w1});
			// Round ends where the outline of this shape stops or an exposure cut falls.
			const int32_t count = curve->CountPoints();
			const int32_t last = curve->fClosed ? count - 1 : count - 2;
			bool roundStart = curve->AreHandlesSharp(segment);
			bool roundEnd = curve->AreHandlesSharp(segment + 1);
			const bool cutAtStart = s > r0 && s <= r1 && s > 1e-6f;
			const bool cutAtEnd = en >= r0 && en < r1 && en < 0.999999f;
			if (paint.lineCaps == 1) {
				int32_t previous = segment - 1;
				if (previous < 0)
					previous = curve->fClosed ? count - 1 : -1;
				int32_t next = segment + 1;
				if (next > last)
					next = curve->fClosed ? 0 : -1;
				bool hasPrevious = previous >= 0 && shape->ContainsEdge(curveID, previous)
				    && curve->IsSegmentOn(previous);
				bool hasNext
				    = next >= 0 && shape->ContainsEdge(curveID, next) && curve->IsSegmentOn(next);
				if (curve->fClosed && segment == 0 && s <= 1e-6f && en < 1.0f)
					hasPrevious = false;
				if (curve->fClosed && segment == last && s > 1e-6f && en >= 0.999999f)
					hasNext = false;
				roundStart = roundStart || !hasPrevious || cutAtStart;
				roundEnd = roundEnd || !hasNext || cutAtEnd;
			}
			if (paint.noisyLines) {
				VD_Vector2 rest[4];
				curve->GetControlPoints(segment, rest, 0);
				g.SetNoiseCurve(rest);
			}
			const float px0 = w0 * toPixels0, px1 = w1 * toPixels1;
			if (brush != nullptr) {
				const int32_t limit = g.SegmentLimit();
				g.SetSegmentLimit(kBrushSegmentLimit);
				// Without randomising, each segment repeats its stamps from frame to frame.
				if (!paint.brushRandomize)
					brush->SeedRandom(uint32_t(e + pass));
				if (profile != nullptr) {
					brush->DrawBrushCurve(curve, profile, curve->fProfileRepeat, r0, r1, px0, px1,
					    paint.brushAlign, paint.brushJitter, paint.brushAngleDrift,
					    paint.brushSpacing, paint.brushRandomOrder, from, to);
					profileStrokes = true;
				} else {
					brush->DrawBrushBezier(cp, px0, px1, paint.brushAlign, paint.brushJitter,
					    paint.brushAngleDrift, paint.brushSpacing, paint.brushRandomOrder, r0, r1,
					    from, to);
				}
				g.SetSegmentLimit(limit);
				continue;
			}
			if (profile != nullptr) {
				// Patterned strokes take widths in layer units, as wide as a plain stroke.
				patterned->StrokeCurve(curve, profile, curve->fProfileRepeat, r0, r1,
				    px0 / PixelsPerUnit(g, cp[0]), px1 / PixelsPerUnit(g, cp[3]), from, to);
				profileStrokes = true;
				continue;
			}
			// A cap at an exposure cut needs a finer curve to land where the cut falls.
			const int32_t limit = g.SegmentLimit();
			if (paint.lineCaps == 1 && (cutAtStart || cutAtEnd))
				g.SetSegmentLimit(std::max(limit * 5, 2));
			g.SetStrokeOptions(!curve->fClosed && segment == 0,
			    !curve->fClosed && segment == count - 2, roundStart, roundEnd);
			g.DrawFatLine(cp, px0, px1, from, to);
			g.SetStrokeOptions(false, false, false, false);
			g.SetSegmentLimit(limit);
		}
	};
	auto strokeShape = [&](VD_Graphics& g) {
		XGraphics* brush = brushStrokes ? dynamic_cast<XGraphics*>(&g) : nullptr;
		if (brush != nullptr) {
			VD_BaseImage* image = paint.OwnBrushColors() && paint.brushColorImage != nullptr
			    ? paint.brushColorImage
			    : paint.brushImage;
			brush->SetTexture(image->Buffer());
			// Tinted stamps take the drawing colour: white coverage, or the line colour when
			// drawn straight into the target.
			if (paint.OwnBrushColors()) {
				brush->ClearTint();
			} else {
				const rgb_color colour = g.GetColor();
				brush->SetTint(rgb_color {colour.r, colour.g, colour.b, 255});
			}
		}
		// The pen width sizes the pixel box that stamps and strokes record.
		const int32_t pen = g.PenWidth();
		const float baseWidth = std::max(1.0f, std::round(docHeight * paint.lineWidth));
		g.SetPenWidth(std::max(1, int32_t(std::lround(baseWidth * pixelFactor))));
		const int32_t outlinePasses = paint.noisyLines ? paint.extraLines + 1 : 1;
		for (int32_t op = 0; op < outlinePasses; op++) {
			if (paint.noisyLines)
				g.SetRoughEdges(noisePixels, paint.noiseScale, op * 7 + noiseTime);
			strokeOnce(g, brush, op);
			if (paint.noisyLines)
				g.ClearRoughEdges();
		}
		g.SetPenWidth(pen);
		if (brush != nullptr) {
			brush->SetTexture(nullptr);
			brush->ClearTint();
		}
	};

	if (direct) {
		VD_Graphics& into = *settings.auxRenderer;
		into.Push();
		if (fOwnerLayer == nullptr && IsImmuneToCamera())
			ApplyParentTransforms(docFrame, into);
		into.ApplyMatrix(transform);
		for (int32_t p = 0; p <= lastPass; p++) {
			const bool fillPass = p == 0 && hasFill && !settings.excludeFills;
			if (fillPass ? !drawFill : !drawLine)
				continue;
			const rgb_color colour = fillPass ? paint.fill : paint.line;
			into.SetColor(colour.r, colour.g, colour.b, colour.a);
			if (fillPass)
				fillShape(into);
			else
				strokeShape(into);
		}
		into.Pop();
	} else {
		// The renderer's own buffer holds the coverage; when it is the target, one of our own.
		VD_PixelBuffer original = *graphics.TargetBuffer();
		VD_BaseImage ownWorking;
		const bool needOwn = original.data == nullptr || original.data == target.data;
		bool ready = true;
		if (needOwn) {
			const int32_t width = original.data != nullptr ? original.width : target.width;
			const int32_t height = original.data != nullptr ? original.height : target.height;
			ready = ownWorking.Allocate(width, height, 32) == 0
			    && graphics.AttachBuffer(ownWorking.Buffer()) == 0;
			// The coverage rasteriser is built over the buffer attached at the time.
			if (ready && graphics.IsHighQuality())
				graphics.SetHighQuality(true);
		}
		VD_PixelBuffer& working = *graphics.TargetBuffer();
		working.EnsureRowBytes();
		target.EnsureRowBytes();
		const int32_t offset = (target.width == working.width && target.height == working.height)
		    ? 0
		    : -settings.bufferPadding;

		WidestPoint& cached = fWidestPoint;
		if (pass == 0 || cached.document != document || cached.frame != fCurFrame
		    || cached.points != fMesh->CountPoints()) {
			cached.width = 0.0f;
			for (int32_t i = 0; i < fMesh->CountPoints(); i++)
				cached.width = std::max(cached.width, fMesh->Point(i)->fWidth.CurValue());
			cached = WidestPoint {document, fCurFrame, fMesh->CountPoints(), cached.width};
		}
		const float widest = cached.width;
		const float lineReach = paint.lineWidth * std::max(widest, 1.0f) * docHeight * pixelFactor;

		// Effects of shapes moved by bones get more room around the shape.
		const float effectMargin = ShapeHasBoundPoints(shape) ? 2.0f : 1.25f;
		const bool patternedShape = stamper != nullptr && HasProfileEdges(*fMesh, *shape, document);
		// A fill painted as one shape, of one colour, with nothing drawn before or after it in
		// the pass, can go straight onto the target: the seams, the noise (its random steps
		// would be taken again by a second try) and patterned edges keep it in the buffer.
		bool fillThrough = meshlayer_draw::FillsThrough() && !paint.noisyFills && !patternedShape;
		for (int32_t e = 0; fillThrough && pass > 0 && e < shape->CountEdges(); e++) {
			int32_t curveID = -1, segment = -1;
			fillThrough = seamEdge(e, curveID, segment) == nullptr;
		}
		VD_BaseImage ownScratch;
		VD_BaseImage spareImage;
		for (int32_t p = 0; ready && p <= lastPass; p++) {
			const bool fillPass = p == 0 && hasFill && !settings.excludeFills;
			if (fillPass ? !drawFill : !drawLine)
				continue;
			// Only the pixels the pass can reach are cleared, coloured and composited.
			const bool noisy = fillPass ? paint.noisyFills : paint.noisyLines;
			// A stamp's corners reach 0.9 line widths from the curve.
			const float lineMargin = brushStrokes ? lineReach : lineReach / 2.0f;
			// Effects that paint beyond the outline (blurs, shadows) widen the pass by their
			// margins, at least 4 pixels.
			const bool skipEffects = settings.renderStyle != nullptr
			    && (fillPass ? settings.renderStyle->fFillStyle : settings.renderStyle->fLineStyle)
			        != 0;
			std::vector<K_ShapeStyle*> effects = settings.shapeEffects && !skipEffects
			    ? PassEffects(*shape, fillPass)
			    : std::vector<K_ShapeStyle*>();
			// The render style's crayon replaces the shape's own fill effects.
			SS_Crayon* const passCrayon = p == 0 ? crayon.get() : nullptr;
			if (passCrayon != nullptr && settings.shapeEffects)
				effects.assign(1, passCrayon);
			// Point colours are drawn first, whatever else is skipped.
			std::unique_ptr<SS_VertexGradient> pointColours;
			if (settings.shapeEffects && shape->HasPointColors() && (fillPass || !shape->fHasFill)) {
				pointColours = std::make_unique<SS_VertexGradient>();
				effects.insert(effects.begin(), pointColours.get());
			}
			const float effectPixels = EffectMarginPixels(effects, docHeight * pixelFactor);
			const VD_Rect rect = patternedShape
			    ? VD_Rect(0, 0, working.width - 1, working.height - 1)
			    : ReachedPixels(graphics, *fMesh, *shape,
			        (fillPass ? 2.0f : lineMargin) + effectPixels
			            + (noisy ? std::fabs(noisePixels) : 0.0f));
			VD_PixelBuffer region;
			if (rect.right < rect.left || rect.bottom < rect.top
			    || working.SubBuffer(rect, region, true) != 0)
				continue;
			const rgb_color colour = fillPass ? paint.fill : paint.line;
			const uint32_t rgb = (uint32_t(colour.r) << 16) | (uint32_t(colour.g) << 8) | colour.b;
			const bool alphaInStamps = !fillPass && stampAlpha;
			const bool ownColours
			    = !fillPass && brushStrokes && stamper != nullptr && paint.OwnBrushColors();
			const VD_Path& texturePath = fillPass ? fFillTexturePath : fLineTexturePath;
			VD_BaseImage* texture = nullptr;
			if (settings.shapeEffects && (fTextureImages != nullptr || !texturePath.IsEmpty()))
				texture = fillPass ? &FillTextureImage() : &LineTextureImage();
			const bool textured = texture != nullptr && PrepareTexture(texturePath, *texture);
			const bool erases = !fillPass && settings.excludeLines;
			const bool remapsAlpha = colour.a < 255 && !alphaInStamps;
			const bool plain
			    = !ownColours && effects.empty() && !textured && !erases && !remapsAlpha;
			graphics.SetColor(255, 255, 255, alphaInStamps ? paint.line.a : 255);
			if (fillPass && plain && fillThrough
			    && graphics.BeginCompositeThrough(target, offset, offset, rect, rgb)) {
				fillShape(graphics);
				// Refused, the fill painted nothing and takes the buffer below.
				if (graphics.EndCompositeThrough())
					continue;
			}
			// A pass whose pixels nothing but itself works on draws into the renderer's small
			// store of the region, so that the working buffer's pages are never touched; brushes
			// and patterns paint in ways the store cannot follow.
			const bool ownPixelsOnly = meshlayer_draw::CoverageInStore() && effects.empty()
			    && !patternedShape && (fillPass || !brushStrokes || stamper == nullptr);
			VD_PixelBuffer window;
			const bool windowed = ownPixelsOnly && graphics.BeginWindow(rect, window);
			const auto draw = [&](VD_PixelBuffer& pixels) {
				for (int32_t y = 0; y < pixels.height; y++)
					std::memset(pixels.data + y * pixels.rowBytes, 0, size_t(pixels.width) * 4);
				if (fillPass)
					fillShape(graphics);
				else
					strokeShape(graphics);
			};
			draw(windowed ? window : region);
			if (windowed) {
				// Refused, the pass drew part of itself into the working buffer: it draws
				// there again, as it repeats exactly (no brush or pattern takes random steps).
				if (graphics.EndWindow())
					region = window;
				else
					draw(region);
			}

			if (plain) {
				// Nothing works on the coloured pixels: colour and composite in one pass.
				CompositeCoverageOnto(
				    region, rgb, target, rect.left + offset, rect.top + offset, true);
				continue;
			}
			if (ownColours)
				region.UnpremultiplyAlpha();
			else
				ColourCoverage(region, colour);
			if (!effects.empty()) {
				VD_BBox worldBox = EdgeBox(*fMesh, *shape, fCurFrame, fillPass);
				if (!fillPass && !worldBox.IsEmpty()) {
					worldBox.fMin -= VD_Vector3(widestEnd, widestEnd, 0.0f);
					worldBox.fMax += VD_Vector3(widestEnd, widestEnd, 0.0f);
				}
				// Gradients and textures reach past the shape's own box.
				bool spreads = shape->HasPointColors();
				for (const K_ShapeStyle* effect : effects)
					spreads = spreads || effect->StyleType() == 9 || effect->StyleType() == 10;
				if (spreads && !worldBox.IsEmpty())
					ScaleAboutCentre(worldBox, effectMargin);
				if (profileStrokes && !worldBox.IsEmpty())
					ScaleAboutCentre(worldBox, 2.0f);
				// Effects may overwrite a work buffer as large as the renderer's target.
				VD_BaseImage* work = &scratch;
				if (scratch.Buffer()->data == nullptr || scratch.Width() != working.width
				    || scratch.Height() != working.height || scratch.Buffer()->depth != 32) {
					work = &ownScratch;
					if (ownScratch.Allocate(working.width, working.height, 32) != 0)
						work = nullptr;
				}
				for (K_ShapeStyle* effect : effects) {
					if (work == nullptr)
						break;
					effect->Draw(graphics, region, rect, worldBox, *work->Buffer(), document,
					    this, pixelFactor, shape, true,
					    settings.extraImageQuality ? &spareImage : nullptr);
				}
			}
			if (remapsAlpha)
				region.RemapAlpha(0, 255, colour.a);
			if (textured) {
				// The grain starts at another place on every frame, so it moves; the place
				// follows from the frame so that renders repeat, whichever thread draws them.
				uint32_t grain = static_cast<uint32_t>(fCurFrame) * 2u + (fillPass ? 1u : 0u);
				const int32_t dx = NextGrainStep(grain) % region.width;
				const int32_t dy = NextGrainStep(grain) % region.height;
				texture->Buffer()->TileMaskOnto(region, dx, dy);
			}
			if (erases)
				region.EraseAlphaOnto(target, rect.left + offset, rect.top + offset);
			else
				region.CompositeOnto(target, rect.left + offset, rect.top + offset, true);
		}

		if (needOwn && ready) {
			(void)graphics.AttachBuffer(original.data != nullptr ? &original : nullptr);
			if (graphics.IsHighQuality())
				graphics.SetHighQuality(true);
		}
	}

	graphics.Pop();
	if (restorePoints)
		RestorePointPositions();
	if (graphics.IsHighQuality() != highQuality)
		graphics.SetHighQuality(highQuality);
	graphics.SetSmoothing(smoothing);
	fDrawing = false;
	graphics.SetVectorLayerMark(false);
}

void MeshLayer::Bounds(VD_BBox& bounds) const
{
	Bounds(bounds, 0, false);
}

void MeshLayer::BoundsAt(int32_t frame, VD_BBox& bounds) const
{
	Bounds(bounds, frame, false);
}

void MeshLayer::Bounds(VD_BBox& bounds, int32_t frameOffset, bool withControlPoints) const
{
	bounds.fEmpty = true;
	bounds.fMin = VD_Vector3(1e6f, 1e6f, 1e6f);
	bounds.fMax = VD_Vector3(-1e6f, -1e6f, -1e6f);
	if (fMesh == nullptr)
		return;
	const int32_t frame = frameOffset + TotalTimingOffset();
	const bool current = frame == fCurFrame;
	float widest = 1.0f;
	for (int32_t i = 0; i < fMesh->CountPoints(); i++) {
		const K_Point* point = fMesh->Point(i);
		if (point == nullptr || point->fHidden)
			continue;
		const VD_Vector2 pos = current ? point->fPos : point->fAnimPos.GetValue(frame);
		bounds.fMin.x = std::min(bounds.fMin.x, pos.x);
		bounds.fMin.y = std::min(bounds.fMin.y, pos.y);
		bounds.fMax.x = std::max(bounds.fMax.x, pos.x);
		bounds.fMax.y = std::max(bounds.fMax.y, pos.y);
		bounds.fEmpty = false;
		widest = std::max(widest, point->fWidth.GetValue(frame));
	}
	if (withControlPoints) {
		for (int32_t c = 0; c < fMesh->CountCurves(); c++) {
			const K_Curve* curve = fMesh->Curve(c);
			if (curve == nullptr)
				continue;
			const int32_t segments
			    = curve->fClosed ? curve->CountPoints() : curve->CountPoints() - 1;
			for (int32_t s = 0; s < segments; s++) {
				VD_Vector2 cp[4];
				if (current)
					curve->GetControlPoints(s, cp);
				else
					curve->GetControlPoints(s, cp, frame);
				for (const VD_Vector2& v : cp) {
					bounds.fMin.x = std::min(bounds.fMin.x, v.x);
					bounds.fMin.y = std::min(bounds.fMin.y, v.y);
					bounds.fMax.x = std::max(bounds.fMax.x, v.x);
					bounds.fMax.y = std::max(bounds.fMax.y, v.y);
				}
			}
		}
	}
	float lineWidth = 0.0f;
	for (int32_t s = 0; s < fMesh->CountShapes(); s++) {
		const K_Shape* shape = fMesh->Shape(s);
		if (shape != nullptr && shape->fHasOutline)
			lineWidth = std::max(lineWidth, shape->fMyStyle.fLineWidth);
	}
	const float margin = widest * lineWidth;
	bounds.fMin.x -= margin;
	bounds.fMin.y -= margin;
	bounds.fMax.x += margin;
	bounds.fMax.y += margin;
	bounds.fMin.z = 0.0f;
	bounds.fMax.z = 0.0f;
}

bool MeshLayer::ShapeHasBoundPoints(const K_Shape* shape) const
{
	if (shape == nullptr || fMesh == nullptr || Parent() == nullptr
	    || ControllingBoneLayer() == nullptr || LayerParentBone() != -1)
		return false;
	for (int32_t e = 0; e < shape->CountEdges(); e++) {
		int32_t curveID = -1, segment = -1;
		shape->GetEdge(e, curveID, segment);
		const K_Curve* curve = fMesh->Curve(curveID);
		if (curve == nullptr || curve->CountPoints() == 0)
			continue;
		const K_Point* a = curve->Point(segment);
		const K_Point* b = curve->Point(segment + 1);
		if ((a != nullptr && a->fParent >= 0) || (b != nullptr && b->fParent >= 0))
			return true;
	}
	return false;
}

void MeshLayer::DeleteParentBone(int32_t boneID)
{
	KovoLayer::DeleteParentBone(boneID);
	const auto* bones = dynamic_cast<const BoneLayer*>(ControllingBoneLayer());
	const K_Skeleton* skeleton = bones != nullptr ? bones->Skeleton() : nullptr;
	if (skeleton == nullptr || fMesh == nullptr)
		return;
	for (int32_t i = 0; i < fMesh->CountPoints(); i++) {
		K_Point* point = fMesh->Point(i);
		if (point->fParent >= 0)
			point->fParent = skeleton->IndexAfterDeletingBone(boneID, point->fParent);
	}
}
