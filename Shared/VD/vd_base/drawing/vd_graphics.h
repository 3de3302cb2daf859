#pragma once

#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_point.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_vector2.h"

class VD_Font;
class VD_Raster;
class VD_RowTable;
class VD_ScanlineRasterizer;
struct VD_CoverageComposite;
class VD_Vector3;
struct VD_RasterPolygon;

// The document grid's style (0 square, 1 polar, 2 isometric), set by the main window from the
// current document and read by DrawGrid.
extern std::atomic<int32_t> GridStyle;

// The software 2D renderer, and through its virtual operations the drawing interface of every
// view, widget, layer and style. It draws into one target pixel buffer of depth 8, 15, 16 or 32
// that it does not own.
//
// Three coordinate spaces: world points pass through the current matrix (the top of a stack of 32
// whose base is the view transform); pixel points are target pixels; interface points are target
// pixels divided by the pixel scaling. Each operation says which it takes.
//
// Shapes are built between BeginShape and EndShape from edges collected per target row and filled
// by the even-odd rule, in passes chosen by the mask mode; in high quality the colour fill goes
// through the area-coverage rasteriser. A renderer belongs to one thread at a time.
class VD_Graphics {
public:
	static constexpr int32_t VIEW_MODE_PIXEL = 1;
	static constexpr int32_t VIEW_MODE_VECTOR = 2;
	static constexpr int32_t kMatrixDepth = 32;
	static constexpr int32_t kMaxMaskLevels = 8;
	static constexpr int32_t kMaxClipPoints = 32;

	// Mask mode bits (see SetMaskMode).
	static constexpr uint32_t kMaskColorFill = 1;
	static constexpr uint32_t kMaskHatchFill = 2;
	static constexpr uint32_t kMaskInsideFill = 4;
	static constexpr uint32_t kMaskAdd = 8;
	static constexpr uint32_t kMaskRemove = 16;

	// A curve kept while high quality collects the curves of a shape.
	struct CurveRecord {
		uint8_t flags = 0;
		VD_Vector2 points[4];
		VD_Vector2 noise[4];
		// A derived renderer's own data for the record (an index), -1 for none.
		int32_t extra = -1;
	};
	static constexpr uint8_t kCurveHasNoise = 1;
	// Toggled each time chaining reverses the record.
	static constexpr uint8_t kCurveReversed = 2;

	// One crossing of a target row; the span columns widen it to the pixels its edge touches in
	// the row when smoothing is on.
	struct EdgeCrossing {
		int32_t column;
		int32_t spanStart;
		int32_t spanEnd;
	};
	// The crossings of one target row, sorted by column, side by side so that placing one
	// touches one array.
	struct EdgeRow {
		int32_t count = 0;
		int32_t capacity = 0;
		std::unique_ptr<EdgeCrossing[]> crossings;
	};

	VD_Graphics();
	explicit VD_Graphics(VD_PixelBuffer* buffer);
	VD_Graphics(const VD_Graphics&) = delete;
	VD_Graphics& operator=(const VD_Graphics&) = delete;

	// The virtual operations, in the order the derived renderers rely on.

	virtual ~VD_Graphics();
	// 0, or -3 for a null buffer or one without pixels (the target then has none).
	virtual int32_t AttachBuffer(VD_PixelBuffer* buffer);
	virtual void SetColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
	virtual void SetColor(rgb_color color);
	virtual void SetPenWidth(int32_t width);
	virtual void SetSmoothing(bool on);
	// Returns the mode now in effect.
	virtual uint32_t SetMaskMode(uint32_t mode);
	virtual void BeginDraw();
	virtual void EndDraw();
	virtual void PushMask(bool initial);
	virtual void PopMask();
	virtual void ClearMask();
	virtual void Clear(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
	virtual void Clear(rgb_color color);
	virtual void BeginShape();
	// True when the outline was closed.
	virtual bool EndShape();
	// Between these, the high-quality colour fill of one shape goes straight onto dest in colour
	// rgb (0x00RRGGBB), the very pixels painting its coverage in opaque white into the cleared box
	// of the target and compositing the box onto dest at (box.left + dx, box.top + dy) would give.
	// False, with nothing begun, where this renderer paints its fills some other way.
	virtual bool BeginCompositeThrough(
	    VD_PixelBuffer& dest, int32_t dx, int32_t dy, const VD_Rect& box, uint32_t rgb);
	// False when the shape needed another way of painting, or more than one shape came: a shape
	// refused paints nothing onto dest.
	bool EndCompositeThrough();
	// Between these, the colour fills of a 32-bit target (high quality, or opaque in software
	// without smoothing) paint into a store of this renderer's own that holds only box (target
	// pixels, inside the target): there, the pixels painting into the target would give; the
	// target is not touched. window describes the store, which the caller clears. The store is
	// kept and grown from window to window. False, with nothing begun, where this renderer
	// paints some other way or the store cannot be had.
	virtual bool BeginWindow(const VD_Rect& box, VD_PixelBuffer& window);
	// False when something was painted that the window cannot follow: it went into the target
	// as it would without a window, and the window lacks it.
	bool EndWindow();
	bool IsWindowOpen() const { return fWindowOn; }
	// Set by this renderer's hatch fill when a shape's outline is not closed (a row with an odd
	// number of crossings); callers clear it before drawing and read it afterwards. Each renderer
	// keeps its own, so render workers never touch another's.
	bool OpenOutlineSeen() const { return fOpenOutlineSeen; }
	void ClearOpenOutlineSeen() { fOpenOutlineSeen = false; }

	// Shape batches. Between BeginShapeBatch and EndShapeBatch a plain fill (software, not high
	// quality, colour fill mode, 32-bit target) is kept in target pixels instead of painted, and
	// EndShapeBatch paints what was kept in order: in horizontal bands at once when a band runner
	// is set, each band by a renderer of its own, pixel for pixel as painting each shape at once
	// would. Nothing but shapes may draw into the target meanwhile: other drawing pauses the
	// batch first (ShapeBatchPause); a shape painted at once and a new target paint what was kept
	// first. A kept shape is painted with the colour, clip and smoothing it began with, and its
	// EndShape answers true. Without a runner a batch keeps nothing. Batches nest; the outermost
	// end paints.
	using BandRunner
	    = std::function<void(int32_t bands, const std::function<void(int32_t band)>& paint)>;
	// Runs paint(0) .. paint(bands - 1) and returns when all have run; null for none.
	void SetBandRunner(BandRunner runner, int32_t bands);
	void BeginShapeBatch();
	void EndShapeBatch();
	// A batch for as long as it lives.
	class ShapeBatchScope {
	public:
		explicit ShapeBatchScope(VD_Graphics& graphics)
		    : fGraphics(graphics)
		{
			graphics.BeginShapeBatch();
		}
		~ShapeBatchScope() { fGraphics.EndShapeBatch(); }
		ShapeBatchScope(const ShapeBatchScope&) = delete;
		ShapeBatchScope& operator=(const ShapeBatchScope&) = delete;

	private:
		VD_Graphics& fGraphics;
	};
	// While it lives, what the batch kept is painted and shapes are painted at once.
	class ShapeBatchPause {
	public:
		ShapeBatchPause(VD_Graphics& graphics, bool pause);
		~ShapeBatchPause();
		ShapeBatchPause(const ShapeBatchPause&) = delete;
		ShapeBatchPause& operator=(const ShapeBatchPause&) = delete;

	private:
		VD_Graphics* fGraphics;
	};
	// Interface pixels.
	virtual void SelectionRect(const VD_Rect& rect, bool invert);
	// Target pixels.
	virtual void DimRect(const VD_Rect& rect);
	// A start at or below -1 and an end at or above 2 stroke the whole curve.
	virtual void DrawFatLine(
	    const VD_Vector2 curve[4], float startWidth, float endWidth, float from, float to);
	// Diameter in target pixels.
	virtual void FillBezierDot(const VD_Vector2 curve[4], float t, float diameter);
	virtual void FillDisc(const VD_Vector2& centre, float diameter);
	virtual void DrawTextInRect(
	    const char* text, const VD_Rect& rect, int32_t horizontal, int32_t vertical);
	// At the current point.
	virtual void DrawText(const char* text, int32_t horizontal, int32_t vertical);
	virtual void DrawImage(VD_PixelBuffer* buffer, float x, float y);
	virtual void DrawImageInRect(
	    VD_PixelBuffer* buffer, float x, float y, float width, float height, bool smooth);
	virtual void CompositeImage(VD_PixelBuffer* buffer, float x, float y, bool accumulateAlpha);
	virtual void CompositeImageInRect(VD_PixelBuffer* buffer, float x, float y, float width,
	    float height, bool smooth, bool accumulateAlpha);
	virtual void DrawMarker3D(float x, float y, float z);
	virtual void DrawMarker(float x, float y);
	// Half size in target pixels.
	virtual void FillMarker3D(float x, float y, float z, float half);
	virtual void DrawFatMarker(float x, float y, float half);
	virtual bool DrawRasterPolygon(VD_RasterPolygon& polygon, bool projected);
	virtual void LineToPixel(int32_t x, int32_t y);
	virtual void DrawSmoothLine(float x1, float y1, float x2, float y2);
	// Both ends included.
	virtual void FillSpan(int32_t x1, int32_t x2, int32_t y);
	virtual void FillVerticalSpan(int32_t y1, int32_t y2, int32_t x);
	// Curve parameters -1 when none.
	virtual void AddEdge(const VD_Vector2& p1, const VD_Vector2& p2, float t1, float t2);
	virtual void AddBezierEdges(const VD_Vector2 curve[4]);
	virtual void StrokeBezier(const VD_Vector2 curve[4]);
	virtual void FillBezierStroke(
	    const VD_Vector2 curve[4], float startWidth, float endWidth, float from, float to);

	// State.

	// Opaque black, pen 1, no font, whole-target clip, no smoothing, mask mode 1, tolerance 5,
	// segment limit 128, no rough edges, no high quality.
	void Reset();
	rgb_color GetColor() const { return fColor; }
	int32_t PenWidth() const { return fPenWidth; }
	bool Smoothing() const { return fSmoothing; }
	void SetFont(VD_Font* font) { fFont = font; }
	VD_Font* Font() const { return fFont; }
	// The view's two label fonts, borrowed (null until set): 0 for ordinary labels, 1 for the
	// marked ones. Text is drawn in Font(); callers switch to a label font around their labels.
	void SetLabelFonts(VD_Font* first, VD_Font* second)
	{
		fLabelFonts[0] = first;
		fLabelFonts[1] = second;
	}
	VD_Font* LabelFont(int32_t which) const
	{
		return which == 0 || which == 1 ? fLabelFonts[which] : nullptr;
	}
	// Set while a vector layer draws its render passes; the editing overlay clears it.
	void SetVectorLayerMark(bool on) { fVectorLayerMark = on; }
	bool VectorLayerMark() const { return fVectorLayerMark; }
	uint32_t MaskMode() const { return fMaskMode; }
	int32_t MaskLevels() const { return fMaskLevels; }
	void SetBezierTolerance(float pixels) { fBezierTolerance = pixels; }
	float BezierTolerance() const { return fBezierTolerance; }
	int32_t SegmentLimit() const { return fSegmentLimit; }
	void SetSegmentLimit(int32_t n);
	void SetRoughEdges(float amplitude, float scale, int32_t seed);
	void ClearRoughEdges();
	bool IsRoughEdges() const { return fRoughEdges; }
	void SetNoiseCurve(const VD_Vector2 curve[4]);
	void SetStrokeOptions(
	    bool exactStartTangent, bool exactEndTangent, bool roundStartCap, bool roundEndCap);
	void SetBoundsTracking(bool on) { fBoundsTracking = on; }
	void ResetBounds();
	void GetBounds(float& minX, float& minY, float& maxX, float& maxY) const;
	// Build the coverage rasteriser over the target attached now.
	void SetHighQuality(bool on);
	bool IsHighQuality() const { return fHighQuality; }
	void SetOutlineCurves(bool on) { fOutlineCurves = on; }
	void SetCollectCurves(bool on) { fCollectingCurves = on; }

	// The target.

	int32_t Width() const { return fTarget.width; }
	int32_t Height() const { return fTarget.height; }
	int32_t TargetBytesPerPixel() const { return fTarget.bytesPerPixel; }
	VD_PixelBuffer* TargetBuffer() { return &fTarget; }
	// 0, or -4 without pixels.
	[[nodiscard]] int32_t GetTargetBuffer(VD_PixelBuffer& out) const;
	// The pixel's address (x and y times the pixel scaling unless already scaled); the first
	// pixel's when it lies outside.
	uint8_t* PixelAddress(int32_t x, int32_t y, bool alreadyScaled);
	// 0, -4 without pixels, -3 when the rectangle misses the target.
	[[nodiscard]] int32_t TargetSubBuffer(VD_PixelBuffer& out, const VD_Rect& rect);
	// The rectangle in interface pixels.
	[[nodiscard]] int32_t TargetSubBufferScaled(VD_PixelBuffer& out, const VD_Rect& rect);

	// Current point (world) and pixel position.

	void MoveTo(float x, float y);
	void LineTo(float x, float y);
	void MoveToPixel(int32_t x, int32_t y);
	VD_Vector2 CurrentPoint() const { return fCurrentPoint; }
	VD_Point PixelPosition() const { return fPixelPosition; }

	// The matrix stack.

	void Push();
	void Pop();
	int32_t MatrixTop() const { return fMatrixTop; }
	void LoadIdentity();
	void Translate(float dx, float dy);
	void Scale(float sx, float sy);
	// Radians, counter-clockwise in a y-up frame.
	void Rotate(float angle);
	void ApplyMatrix(const VD_Matrix& matrix);
	void CurrentTransform(VD_Matrix& out) const;
	// Four world points through the current matrix, in place.
	void TransformQuad(VD_Vector2 points[4]) const;
	// The current matrix with the vector view's mapping onto the target taken off (and, with
	// withView, its zoom and offset too): what 3D layers draw in view units with.
	void ViewMatrix(VD_Matrix& out, bool withView) const;
	bool IsAxisAligned() const { return fAxisAligned; }

	// The view; effective at the next ApplyViewTransform.

	void SetViewMode(int32_t mode) { fViewMode = mode; }
	int32_t ViewMode() const { return fViewMode; }
	void SetViewOffset(float x, float y) { fViewOffset = VD_Vector2(x, y); }
	VD_Vector2 ViewOffset() const { return fViewOffset; }
	void SetViewZoom(float zoom) { fViewZoom = zoom; }
	float ViewZoom() const { return fViewZoom; }
	void SetViewRotation(float radians) { fViewRotation = radians; }
	float ViewRotation() const { return fViewRotation; }
	// Sets the vector scale divisor as well.
	void SetViewPixelScaling(int32_t scaling);
	int32_t ViewPixelScaling() const { return fPixelScaling; }
	void SetVectorScaleDivisor(int32_t divisor) { fVectorScaleDivisor = divisor; }
	int32_t VectorScaleDivisor() const { return fVectorScaleDivisor; }
	// The current matrix becomes the view transform.
	void ApplyViewTransform();

	// Conversions.

	// Interface pixels; false and (-10, -10) behind the eye.
	bool WorldToScreen(const VD_Vector2& world, VD_Point& out) const;
	// Normalised view units; false and (-2, 1.1) behind the eye.
	bool WorldToScreen(const VD_Vector2& world, VD_Vector2& out) const;
	// ((projected + offset) x factor) rounded, in interface pixels.
	bool WorldToPixel(
	    const VD_Vector2& world, VD_Point& out, float xOffset, float yOffset, float factor) const;
	void ScreenToWorld(const VD_Point& point, VD_Vector2& out) const;
	// Without the division by w.
	void ScreenToWorld(const VD_Point& point, VD_Vector3& out) const;
	// How large the current transform draws near the point: 1 at the default vector view.
	float CurrentScale(bool divideByZoom, const VD_Vector2& world) const;

	// The clip.

	void ResetClip();
	// A world rectangle.
	void SetClipRect(const VD_Rect& rect);
	VD_Rect ClipRect() const { return fClipRect; }

	// Shapes (world coordinates unless said).

	void AddLine(float x1, float y1, float x2, float y2, float t1 = -1.0f, float t2 = -1.0f);
	void AddCurve(const VD_Vector2 curve[4]);
	void AddCircle(const VD_Vector2& centre, float radius);
	void FillRect(const VD_Rect& rect);
	void FillRoundRect(const VD_Rect& rect, float radius);
	void FillGradientRect(
	    const VD_Rect& rect, float radius, bool vertical, rgb_color first, rgb_color second);
	void FillOval(const VD_Rect& rect);
	void FillCircle(const VD_Vector2& centre, float radius);
	// Radius in interface pixels.
	void FillCirclePixelRadius(const VD_Vector2& centre, float radius);

	// Strokes and markers.

	void DrawLine(float x1, float y1, float x2, float y2);
	void DrawHorizontalLine(float x1, float x2, float y);
	void DrawVerticalLine(float y1, float y2, float x);
	void DrawBezier(const VD_Vector2 curve[4]);
	void DrawFatLine(float width, float x1, float y1, float x2, float y2);
	void DrawFatLine(float startWidth, float endWidth, float x1, float y1, float x2, float y2);
	void FrameRect(const VD_Rect& rect);
	void FrameRoundRect(const VD_Rect& rect, float radius);
	void FrameOval(const VD_Rect& rect);
	void FrameCircle(const VD_Vector2& centre, float radius);
	void FrameCirclePixelRadius(const VD_Vector2& centre, float radius);
	void FillSquare(float x, float y, float half);
	void DrawDiamondMarker(float x, float y, float z, float half);
	void DrawDiamondMarker(float x, float y, float half);
	// A small pair of axis arrows at (x, y), 0.1 world units long.
	void DrawAxisArrows(float x, float y);
	// Lines every spacing world units from -25 to 25 in the style of GridStyle.
	void DrawGrid(float spacing);

	// Images and text.

	void DrawImageLowerAlpha(VD_PixelBuffer* buffer, float x, float y);
	void BlendImage(VD_PixelBuffer* buffer, float x, float y, int32_t alphaOffset);
	void DrawTextWithHalo(int32_t radius, int32_t opacity, const char* text, const VD_Rect& rect,
	    int32_t horizontal, int32_t vertical);
	void DrawTextWithHalo(
	    int32_t radius, int32_t opacity, const char* text, int32_t horizontal, int32_t vertical);
	void DrawUnderlinedText(const char* text);
	int32_t TextWidth(const char* text);
	int32_t WrappedTextHeight(const char* text, int32_t width);

	// Picking, flood fills and reading back (interface pixels unless said).

	void BeginPicking(const VD_Point& point, int32_t radius);
	bool Pick();
	bool FloodFill(int32_t x, int32_t y);
	bool FloodFillAlpha(int32_t x, int32_t y, int32_t tolerance, int32_t mode);
	// Clears the alpha of the 4-connected region around the seed (interface pixels) whose red,
	// green and blue each lie within tolerance of the seed's (reverse: makes it opaque). Without
	// reverse, pixels just past the region's runs that lie within twice the tolerance then fill
	// on their own colour with half the tolerance, which softens the edge. The fill keeps its
	// pending runs on the heap, so no region is too large for it. False for a target that is not
	// 32-bit or a seed outside it.
	bool MaskingFill(int32_t x, int32_t y, int32_t tolerance, bool reverse);
	bool IsFullWhite(const VD_Point& point);
	void SampleColor(rgb_color& out, int32_t x, int32_t y, bool alreadyScaled);

protected:
	// A world point through the current matrix: x, y, z, w.
	void Project(float x, float y, float z, float out[4]) const;
	// Rough-edge displacement of an edge end at curve parameter t.
	VD_Vector2 Roughen(const VD_Vector2& p, float t) const;
	void WidenBounds(float x, float y, float margin);
	// The pixel line step between float pixel points.
	void PixelLine(VD_Vector2 p1, VD_Vector2 p2, float t1, float t2);
	// Stores the colour form of the target's depth, or blends the colour with the given alpha.
	void StorePixel(uint8_t* pixel) const;
	void BlendPixel(uint8_t* pixel, uint8_t alpha) const;
	// Orders the collected curves into chains: each curve is followed by the first later one that
	// starts (or, reversed, ends) where it ends.
	void ChainCurves();
	// The next free curve record, growing the list when it is full.
	CurveRecord& NewCurveRecord();
	uint8_t* TargetPixel(int32_t x, int32_t y) const
	{
		return fTarget.data + static_cast<ptrdiff_t>(y) * fTarget.rowBytes
		    + static_cast<ptrdiff_t>(x) * fTarget.bytesPerPixel;
	}

	VD_PixelBuffer fTarget;
	VD_PixelBuffer fClipView;
	rgb_color fColor {0, 0, 0, 255};
	uint8_t fColorIndex = 0;
	uint16_t fColor15 = 0;
	uint16_t fColor16 = 0;
	uint32_t fColor32 = 0xFF000000;
	int32_t fPenWidth = 1;
	VD_Font* fFont = nullptr;
	VD_Font* fLabelFonts[2] = {nullptr, nullptr};
	bool fVectorLayerMark = false;
	VD_Rect fClipRect;
	bool fSmoothing = false;
	uint32_t fMaskMode = kMaskColorFill;
	float fBezierTolerance = 5.0f;
	int32_t fSegmentLimit = 128;
	bool fRoughEdges = false;
	float fRoughAmplitude = 8.0f;
	float fRoughScale = 32.0f;
	int32_t fRoughSeed = 0;
	bool fNoiseCurveOn = false;
	VD_Vector2 fNoiseCurve[4];
	bool fAxisAligned = true;
	int32_t fViewMode = VIEW_MODE_PIXEL;
	VD_Vector2 fViewOffset;
	float fViewZoom = 1.0f;
	int32_t fPixelScaling = 1;
	int32_t fVectorScaleDivisor = 1;
	float fViewRotation = 0.0f;
	int32_t fMatrixTop = 0;
	VD_Matrix fMatrices[kMatrixDepth];
	VD_Point fPickPoint {-1, -1};
	int32_t fPickLeft = 0;
	int32_t fPickRight = -1;
	int32_t fPickTop = 0;
	int32_t fPickBottom = -1;
	uint8_t fPickValue8 = 0;
	uint16_t fPickValue16 = 0;
	uint32_t fPickValue32 = 0;
	bool fExactStartTangent = false;
	bool fExactEndTangent = false;
	bool fRoundStartCap = false;
	bool fRoundEndCap = false;
	bool fBoundsTracking = false;
	float fBounds[4] = {1000000.0f, 1000000.0f, -1000000.0f, -1000000.0f};
	VD_Point fPixelPosition;
	VD_Vector2 fCurrentPoint;
	// The shape under construction.
	std::unique_ptr<EdgeRow[]> fRows;
	int32_t fRowCount = 0;
	int32_t fRowFirst = 0;
	int32_t fRowLast = -1;
	bool fShapeClipped = false;
	int32_t fClipPointCount = 0;
	VD_Vector2 fClipPoints[kMaxClipPoints];
	// Mask levels.
	std::unique_ptr<uint8_t[]> fMask;
	int32_t fMaskLevels = 0;
	uint8_t fLevelBit = 0;
	uint8_t fLevelClearMask = 0xFF;
	uint8_t fRequiredBits = 0;
	bool fHighQuality = false;
	bool fOutlineCurves = false;
	std::unique_ptr<VD_Raster> fRaster;
	float fHalfWidth = 0.0f;
	float fHalfHeight = 0.0f;
	VD_BaseImage fMarkImage;
	int32_t fFillBudget = 0;
	VD_BaseImage fHaloImage;
	bool fCollectCurvesAllowed = true;
	bool fCollectingCurves = false;
	int32_t fCurveCount = 0;
	int32_t fCurveCapacity = 0;
	std::unique_ptr<CurveRecord[]> fCurves;
	// The centre, left and right points of the stroke being built, kept from stroke to stroke.
	std::unique_ptr<VD_Vector2[]> fStrokePoints;
	size_t fStrokePointCapacity = 0;
	VD_Vector2 fLastSubpixel {-1234.0f, -1234.0f};
	// Whether an edge has reached the coverage rasteriser since BeginShape.
	bool fSubpixelStarted = false;
	bool fOpenOutlineSeen = false;
	// Set while a stroke adds its outline: no one asks whether a stroke closes, so a
	// high-quality colour fill keeps no row parity for it.
	bool fBuildingStroke = false;
	std::unique_ptr<VD_RowTable> fRowTable;
	std::unique_ptr<VD_ScanlineRasterizer> fCoverage;
	// Where the fill goes while painting through, and what came of the shapes meanwhile.
	std::unique_ptr<VD_CoverageComposite> fThrough;
	bool fThroughOn = false;
	bool fThroughRefused = false;
	int32_t fThroughShapes = 0;
	// The rows of the open window's store, the store and its box.
	std::unique_ptr<VD_RowTable> fWindowRows;
	std::unique_ptr<uint8_t[]> fWindowStore;
	size_t fWindowCapacity = 0;
	VD_Rect fWindowBox;
	bool fWindowOn = false;
	bool fWindowRefused = false;
	// A painter the open window cannot follow is about to write the target.
	void WindowMissed()
	{
		if (fWindowOn)
			fWindowRefused = true;
	}
	struct _ShapeBatch;
	struct _KeptShape;
	struct _KeptStroke;
	// Rows outside these are left alone: the band a batch renderer paints.
	int32_t fBandTop = INT_MIN;
	int32_t fBandBottom = INT_MAX;
	std::unique_ptr<_ShapeBatch> fBatch;

private:
	// Whether the shape being built is kept by a batch rather than painted.
	bool _Keeping() const;
	// Paints what the batch kept, in bands when it can.
	void _PaintKept();
	// The rows a kept shape may touch, from its lowest and highest y.
	static void _SetKeptRows(_KeptShape& shape);
	// Keeps a stroke whole when a batch may; false to build it now.
	bool _KeepStroke(
	    const VD_Vector2 curve[4], float startWidth, float endWidth, float from, float to);
	// One kept shape, on a band renderer.
	void _PaintKeptShape(const _ShapeBatch& batch, const _KeptShape& shape);
	// The edge step of the software fill after roughening: rim lines, then the rows. Inline in
	// AddEdge, which every edge of every shape passes.
	inline void _AddPlainEdge(const VD_Vector2& a, const VD_Vector2& b);
	// Edges given as pairs of ends, each through _AddPlainEdge.
	void _AddPlainEdges(const VD_Vector2* edges, uint32_t count);
	void _DeriveColorForms();
	// Places a crossing in its row's order; inline, as every row of every edge calls it.
	inline void _InsertCrossing(EdgeRow& row, const EdgeCrossing& crossing);
	// Doubles a row's capacity.
	void _GrowRow(EdgeRow& row);
	void _AddEdgeToRows(float x1, float y1, float x2, float y2);
	void _AddProjectedCurve(const float h[4][4]);
	bool _OddRowInRange() const;
	void _ColorFill(bool masked, int32_t firstRow, int32_t lastRow);
	// _ColorFill's opaque 32-bit fill without a mask.
	void _OpaqueFill32(int32_t firstRow, int32_t lastRow);
	void _HatchFill(int32_t firstRow, int32_t lastRow);
	void _MaskUpdate(bool set, int32_t firstRow, int32_t lastRow);
	bool _RefillWithoutHighQuality();
	void _AddArcs(float cx, float cy, float rx, float ry, bool pixels);
	void _WideSmoothLine(float x1, float y1, float x2, float y2);
	// The software smooth line drawn passes times over itself.
	void _SmoothLine(float x1, float y1, float x2, float y2, int32_t passes);
	void _ThickLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
	void _StampSquare(int32_t x, int32_t y, int32_t w);
	void _FatLineBehindEye(const float h[4][4], float startWidth, float endWidth);
	void _RoundCap(const VD_Vector2& left, const VD_Vector2& right);
	void _DrawTextLines(const char* text, const VD_Rect& rect, bool scaled);
	bool _FloodFill(int32_t x, int32_t y, uint32_t seed);
	bool _FloodFillAlpha(
	    int32_t x, int32_t y, rgb_color seed, int32_t tolerance, int32_t mode, bool markNeighbours);
	bool _AlphaMatches(int32_t x, int32_t y, rgb_color seed, int32_t tolerance, int32_t mode) const;
	void _PlaceImage(VD_PixelBuffer* buffer, float x, float y, int32_t operation, bool flag,
	    int32_t alphaOffset);
	void _PlaceImageInRect(VD_PixelBuffer* buffer, float x, float y, float width, float height,
	    bool smooth, bool composite, bool accumulateAlpha);
};
