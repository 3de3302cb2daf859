// Shapes of VD_Graphics: edges collected per target row as sorted crossing columns and filled by
// the even-odd rule, in the passes the mask mode chooses; in high quality the colour fill goes
// through the area-coverage rasteriser instead. Row lists and curve records are kept from shape
// to shape, so a shape allocates only when a row outgrows its arrays.

#include "vd_base/drawing/vd_graphics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "vd_base/drawing/vd_graphics_batch_p.h"
#include "vd_base/drawing/vd_graphics_p.h"
#include "vd_base/drawing/vd_palette.h"
#include "vd_base/drawing/vd_raster.h"
#include "vd_base/drawing/vd_rasterpolygon.h"
#include "vd_base/drawing/vd_rowtable.h"
#include "vd_base/drawing/vd_scanlinerasterizer.h"
#include "vd_base/foundation/vd_colorvector.h"
#include "vd_base/foundation/vd_numeric.h"

namespace {

// The coverage rasteriser keeps cells in 16 bits.
constexpr float kSubpixelLimit = 23000.0f;
// Integer row and column arithmetic stays inside 32 bits.
constexpr float kCoordinateLimit = 2147483520.0f;
constexpr int32_t kFirstRowCapacity = 8;
constexpr int32_t kFirstCurveCapacity = 32;

float SquaredDistance(const VD_Vector2& a, const VD_Vector2& b)
{
	const float dx = a.x - b.x;
	const float dy = a.y - b.y;
	return dx * dx + dy * dy;
}

void ReverseCurve(VD_Graphics::CurveRecord& record)
{
	std::reverse(record.points, record.points + 4);
	std::reverse(record.noise, record.noise + 4);
	record.flags ^= VD_Graphics::kCurveReversed;
}

// std::floor as an integer, without a call to floorf: truncation moved down for a negative
// fraction. Exact for every float within the 64-bit range.
int64_t FloorToInt64(float v)
{
	const int64_t t = int64_t(v);
	return float(t) > v ? t - 1 : t;
}

// A straight segment as a cubic, for shapes that must stay one chain of curves.
void StraightCurve(float x1, float y1, float x2, float y2, VD_Vector2 out[4])
{
	out[0] = VD_Vector2(x1, y1);
	out[3] = VD_Vector2(x2, y2);
	out[1] = (out[0] * 3.0f + out[3]) / 4.0f;
	out[2] = (out[0] + out[3] * 3.0f) / 4.0f;
}

} // namespace

// Shape building.

void VD_Graphics::BeginShape()
{
	if (fBatch) {
		if (_Keeping()) {
			// The rows stay as they are: the band renderers build the kept shape's.
			fClipPointCount = 0;
			fShapeClipped = false;
			fBatch->open = true;
			fBatch->shapes.push_back(_KeptShape {uint32_t(fBatch->edges.size()), 0, fColor,
			    fColor32, fClipRect, fSmoothing, INFINITY, -INFINITY, 0, -1, -1});
			return;
		}
		// A shape painted at once comes after the kept ones.
		_PaintKept();
	}
	const int32_t height = std::max(fTarget.height, 0);
	if (!fRows || fRowCount < height) {
		fRows = std::make_unique<EdgeRow[]>(size_t(height));
		for (int32_t i = 0; i < height; i++) {
			EdgeRow& row = fRows[i];
			row.capacity = kFirstRowCapacity;
			row.crossings = std::make_unique<EdgeCrossing[]>(kFirstRowCapacity);
		}
		fRowCount = height;
	} else {
		// Only rows inside the last range can hold crossings.
		const int32_t last = std::min(fRowLast, fRowCount - 1);
		for (int32_t i = std::max(fRowFirst, 0); i <= last; i++)
			fRows[i].count = 0;
	}
	fRowFirst = height;
	fRowLast = -1;
	fClipPointCount = 0;
	fShapeClipped = false;
	fCurveCount = 0;
	if (fHighQuality) {
		fCollectingCurves = true;
		if (!fCurves) {
			fCurves = std::make_unique<CurveRecord[]>(kFirstCurveCapacity);
			fCurveCapacity = kFirstCurveCapacity;
		}
		fLastSubpixel = VD_Vector2(-1234.0f, -1234.0f);
		fSubpixelStarted = false;
		// Cells of a shape that was never rendered (a hatch or mask pass) must not join this one.
		if (fCoverage)
			fCoverage->Reset();
	}
}

void VD_Graphics::_AddPlainEdge(const VD_Vector2& a, const VD_Vector2& b)
{
	const float above = float(fClipRect.top - 1);
	const float below = float(fClipRect.bottom + 1);
	if ((a.y < above && b.y < above) || (a.y > below && b.y > below))
		return;
	if (fSmoothing && (fMaskMode & kMaskColorFill) != 0) {
		// Two passes make the anti-aliased rim stronger.
		const int32_t pen = fPenWidth;
		fPenWidth = 1;
		_SmoothLine(a.x, a.y, b.x, b.y, 2);
		fPenWidth = pen;
	}
	_AddEdgeToRows(a.x, a.y, b.x, b.y);
}

void VD_Graphics::_AddPlainEdges(const VD_Vector2* edges, uint32_t count)
{
	for (uint32_t i = 0; i < count; i++, edges += 2)
		_AddPlainEdge(edges[0], edges[1]);
}

void VD_Graphics::AddEdge(const VD_Vector2& p1, const VD_Vector2& p2, float t1, float t2)
{
	if (!IsFinitePoint(p1) || !IsFinitePoint(p2))
		return;
	VD_Vector2 a = p1;
	VD_Vector2 b = p2;
	if (fRoughEdges) {
		a = Roughen(a, std::isfinite(t1) ? t1 : -1.0f);
		b = Roughen(b, std::isfinite(t2) ? t2 : -1.0f);
		if (!IsFinitePoint(a) || !IsFinitePoint(b))
			return;
	}
	if (fHighQuality && fCoverage) {
		a.x = std::clamp(a.x, -kSubpixelLimit, kSubpixelLimit);
		a.y = std::clamp(a.y, -kSubpixelLimit, kSubpixelLimit);
		b.x = std::clamp(b.x, -kSubpixelLimit, kSubpixelLimit);
		b.y = std::clamp(b.y, -kSubpixelLimit, kSubpixelLimit);
		// The first edge of a shape always starts a contour, wherever it starts: an edge from the
		// (-1234, -1234) marker itself must not be taken for a continuation.
		if (!fSubpixelStarted || std::fabs(a.x - fLastSubpixel.x) > kGraphicsEpsilon
		    || std::fabs(a.y - fLastSubpixel.y) > kGraphicsEpsilon)
			fCoverage->MoveTo(int32_t(a.x * 256.0f), int32_t(a.y * 256.0f));
		fCoverage->LineTo(int32_t(b.x * 256.0f), int32_t(b.y * 256.0f));
		fLastSubpixel = b;
		fSubpixelStarted = true;
		_AddEdgeToRows(a.x, a.y, b.x, b.y);
		return;
	}
	if (fBatch && fBatch->open) {
		fBatch->edges.push_back(a);
		fBatch->edges.push_back(b);
		_KeptShape& shape = fBatch->shapes.back();
		shape.edgeCount++;
		shape.minY = std::min({shape.minY, a.y, b.y});
		shape.maxY = std::max({shape.maxY, a.y, b.y});
		return;
	}
	_AddPlainEdge(a, b);
}

void VD_Graphics::_InsertCrossing(EdgeRow& r, const EdgeCrossing& crossing)
{
	if (r.count >= r.capacity) [[unlikely]]
		_GrowRow(r);
	// A row holds a few crossings and the new one lands near the end: moving each later one up
	// while looking for the place costs less than a call to memmove.
	EdgeCrossing* const c = r.crossings.get();
	int32_t k = r.count;
	while (k > 0 && c[k - 1].column >= crossing.column) {
		c[k] = c[k - 1];
		k--;
	}
	c[k] = crossing;
	r.count++;
}

void VD_Graphics::_GrowRow(EdgeRow& r)
{
	const int32_t capacity = r.capacity * 2;
	auto larger = std::make_unique<EdgeCrossing[]>(size_t(capacity));
	std::copy(r.crossings.get(), r.crossings.get() + r.count, larger.get());
	r.crossings = std::move(larger);
	r.capacity = capacity;
}

void VD_Graphics::_AddEdgeToRows(float x1, float y1, float x2, float y2)
{
	// A high-quality colour fill is painted from the coverage rasteriser's cells: its rows only
	// answer whether the outline is closed, for which each row's parity of crossings is enough.
	// Flipping a count between 0 and 1 skips placing and sorting the crossings, a tenth of the
	// cost of an outlined shape; a stroke's outline needs not even that. The mode cannot change
	// between BeginShape and EndShape.
	const bool parityOnly = fHighQuality && fCoverage && fRowTable && fTarget.bytesPerPixel == 4
	    && fMaskMode == kMaskColorFill;
	if (!fRows || (parityOnly && fBuildingStroke))
		return;
	y1 = std::clamp(y1, -kCoordinateLimit, kCoordinateLimit);
	y2 = std::clamp(y2, -kCoordinateLimit, kCoordinateLimit);
	// The ends top first; the columns are only needed once the edge is known to reach a row.
	const bool upward = y2 < y1;
	const float yt = upward ? y2 : y1;
	const float yb = upward ? y1 : y2;
	int64_t first = FloorToInt64(yt - 0.5f) + 1;
	int64_t end = FloorToInt64(yb + 0.5f);
	first = std::max(
	    std::max(first, int64_t(fClipRect.top) - 1), std::max(int64_t(0), int64_t(fBandTop)));
	end = std::min(std::min(end, int64_t(fClipRect.bottom) + 1),
	    std::min(int64_t(fRowCount), int64_t(fBandBottom) + 1));
	if (first >= end)
		return;
	fRowFirst = std::min(fRowFirst, int32_t(first));
	fRowLast = std::max(fRowLast, int32_t(end - 1));
	EdgeRow* const rows = fRows.get();
	if (parityOnly) {
		for (int64_t i = first; i < end; i++)
			rows[i].count ^= 1;
		return;
	}
	x1 = std::clamp(x1, -kCoordinateLimit, kCoordinateLimit);
	x2 = std::clamp(x2, -kCoordinateLimit, kCoordinateLimit);
	const float xt = upward ? x2 : x1;
	const float xb = upward ? x1 : x2;
	const float dy = yb - yt;
	const float dx = xb - xt;
	const bool widen = fSmoothing && std::fabs(dy) > kGraphicsEpsilon;
	// An edge less than a row high crosses its rows at its middle.
	const bool flat = std::fabs(dy) < 1.0f;
	const float middle = (xt + xb) / 2.0f;
	const float minX = std::min(xt, xb);
	const float maxX = std::max(xt, xb);
	const auto columnAt = [&](float y) {
		const float x = std::clamp(xt + (y - yt) / dy * dx, minX, maxX);
		return Round(x + 0.5f);
	};
	// A row's lower column is the next row's upper one: row + 0.5 and (row + 1) - 0.5 are the
	// same float for every row a target can have.
	int32_t below = widen ? columnAt(float(first) - 0.5f) : 0;
	for (int64_t i = first; i < end; i++) {
		const float row = float(i);
		const float x = flat ? middle : xt + (row - yt) / dy * dx;
		const int32_t crossing = Round(x + 0.5f);
		EdgeCrossing c {crossing, crossing, crossing};
		if (widen) {
			const int32_t c1 = below;
			const int32_t c2 = columnAt(row + 0.5f);
			below = c2;
			c.spanStart = std::min(c1, c2);
			c.spanEnd = std::max(c1, c2);
		}
		_InsertCrossing(rows[i], c);
	}
}

void VD_Graphics::AddLine(float x1, float y1, float x2, float y2, float t1, float t2)
{
	if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
		return;
	float a[4];
	float b[4];
	Project(x1, y1, 0.0f, a);
	Project(x2, y2, 0.0f, b);
	const float da = a[3] - a[2];
	const float db = b[3] - b[2];
	const float margin = float(fPenWidth) / 2.0f + (fRoughEdges ? fRoughAmplitude : 0.0f);
	if (da >= 0.0f && db >= 0.0f) {
		const VD_Vector2 pa(a[0] / a[3], a[1] / a[3]);
		const VD_Vector2 pb(b[0] / b[3], b[1] / b[3]);
		if (fBoundsTracking) {
			WidenBounds(pa.x, pa.y, margin);
			WidenBounds(pb.x, pb.y, margin);
		}
		AddEdge(pa, pb, t1, t2);
		return;
	}
	fShapeClipped = true;
	if ((da >= 0.0f) == (db >= 0.0f))
		return;
	const float t = da / (da - db);
	float c[4];
	for (int i = 0; i < 4; i++)
		c[i] = a[i] + (b[i] - a[i]) * t;
	const VD_Vector2 crossing(c[0] / c[3], c[1] / c[3]);
	const float tc = t1 > -kGraphicsEpsilon && t2 > -kGraphicsEpsilon ? t1 + (t2 - t1) * t : -1.0f;
	if (da >= 0.0f) {
		const VD_Vector2 visible(a[0] / a[3], a[1] / a[3]);
		AddEdge(visible, crossing, t1, tc);
	} else {
		const VD_Vector2 visible(b[0] / b[3], b[1] / b[3]);
		AddEdge(visible, crossing, t2, tc);
	}
}

VD_Graphics::CurveRecord& VD_Graphics::NewCurveRecord()
{
	if (!fCurves || fCurveCount >= fCurveCapacity) {
		const int32_t capacity = fCurveCapacity > 0 ? fCurveCapacity * 2 : kFirstCurveCapacity;
		auto larger = std::make_unique<CurveRecord[]>(size_t(capacity));
		for (int32_t i = 0; i < fCurveCount; i++)
			larger[i] = fCurves[i];
		fCurves = std::move(larger);
		fCurveCapacity = capacity;
	}
	return fCurves[fCurveCount++];
}

void VD_Graphics::AddCurve(const VD_Vector2 curve[4])
{
	if (!AreFinitePoints(curve, 4))
		return;
	if (fCollectingCurves) {
		CurveRecord& record = NewCurveRecord();
		record.flags = 0;
		std::copy(curve, curve + 4, record.points);
		if (fRoughEdges && fNoiseCurveOn) {
			record.flags |= kCurveHasNoise;
			std::copy(fNoiseCurve, fNoiseCurve + 4, record.noise);
		}
		return;
	}
	float h[4][4];
	bool visible = true;
	for (int i = 0; i < 4; i++) {
		Project(curve[i].x, curve[i].y, 0.0f, h[i]);
		visible = visible && h[i][3] >= kGraphicsEpsilon;
	}
	if (visible) {
		VD_Vector2 p[4];
		const float margin = float(fPenWidth) / 2.0f + (fRoughEdges ? fRoughAmplitude : 0.0f);
		for (int i = 0; i < 4; i++) {
			p[i] = VD_Vector2(h[i][0] / h[i][3], h[i][1] / h[i][3]);
			if (fBoundsTracking)
				WidenBounds(p[i].x, p[i].y, margin);
		}
		AddBezierEdges(p);
		return;
	}
	fShapeClipped = true;
	_AddProjectedCurve(h);
}

void VD_Graphics::_AddProjectedCurve(const float h[4][4])
{
	const int32_t n = fSegmentLimit;
	const float margin = float(fPenWidth) / 2.0f + (fRoughEdges ? fRoughAmplitude : 0.0f);
	const auto toPixel = [](const float p[4]) { return VD_Vector2(p[0] / p[3], p[1] / p[3]); };
	const auto addClipPoint = [this](const VD_Vector2& p) {
		if (fClipPointCount < kMaxClipPoints)
			fClipPoints[fClipPointCount++] = p;
	};
	int32_t edges = 0;
	int32_t crossings = 0;
	int32_t lastVisibleStep = -1;
	int32_t crossingStep = -1;
	float a[4];
	CubicPoint4(h, 0.0f, a);
	for (int32_t i = 0; i < n; i++) {
		const float ta = float(i) / float(n);
		const float tb = float(i + 1) / float(n);
		float b[4];
		CubicPoint4(h, tb, b);
		const float da = a[3] - a[2];
		const float db = b[3] - b[2];
		const bool aVisible = da >= kGraphicsEpsilon;
		const bool bVisible = db >= kGraphicsEpsilon;
		if (aVisible && bVisible) {
			const VD_Vector2 pa = toPixel(a);
			const VD_Vector2 pb = toPixel(b);
			if (fBoundsTracking) {
				WidenBounds(pa.x, pa.y, margin);
				WidenBounds(pb.x, pb.y, margin);
			}
			AddEdge(pa, pb, ta, tb);
			edges++;
			lastVisibleStep = i;
		} else if (aVisible != bVisible) {
			const float t = da / (da - db);
			float c[4];
			for (int k = 0; k < 4; k++)
				c[k] = a[k] + (b[k] - a[k]) * t;
			const VD_Vector2 crossing = toPixel(c);
			const VD_Vector2 from = aVisible ? toPixel(a) : toPixel(b);
			if (fBoundsTracking) {
				WidenBounds(from.x, from.y, margin);
				WidenBounds(crossing.x, crossing.y, margin);
			}
			AddEdge(from, crossing, aVisible ? ta : tb, ta + (tb - ta) * t);
			addClipPoint(crossing);
			edges++;
			crossings++;
			crossingStep = i;
		}
		std::copy(b, b + 4, a);
	}
	if (edges == 0) {
		if (h[0][3] > 0.0f)
			addClipPoint(toPixel(h[0]));
		else if (h[3][3] > 0.0f)
			addClipPoint(toPixel(h[3]));
	} else if (crossings == 1) {
		if (crossingStep > lastVisibleStep) {
			if (h[3][3] > 0.0f)
				addClipPoint(toPixel(h[3]));
		} else if (h[0][3] > 0.0f) {
			addClipPoint(toPixel(h[0]));
		}
	}
}

void VD_Graphics::AddBezierEdges(const VD_Vector2 curve[4])
{
	if (!AreFinitePoints(curve, 4))
		return;
	if (!fHighQuality) {
		const float top = float(fClipRect.top);
		const float bottom = float(fClipRect.bottom);
		bool above = true;
		bool below = true;
		for (int i = 0; i < 4; i++) {
			above = above && curve[i].y < top;
			below = below && curve[i].y > bottom;
		}
		if (above || below)
			return;
	}
	const int32_t n = BezierSegmentCount(curve, fBezierTolerance, fSegmentLimit);
	VD_Vector2 from = curve[0];
	// A piece starts at the parameter the one before ended at: i / n, divided once.
	float t1 = 0.0f;
	for (int32_t i = 0; i < n; i++) {
		const float t2 = float(i + 1) / float(n);
		const VD_Vector2 to = i + 1 == n ? curve[3] : CubicPoint(curve, t2);
		AddEdge(from, to, t1, t2);
		from = to;
		t1 = t2;
	}
}

void VD_Graphics::AddCircle(const VD_Vector2& centre, float radius)
{
	const bool rough = fRoughEdges;
	fRoughEdges = false;
	_AddArcs(centre.x, centre.y, radius, radius, false);
	fRoughEdges = rough;
}

void VD_Graphics::_AddArcs(float cx, float cy, float rx, float ry, bool pixels)
{
	const float kx = rx * kArcHandle;
	const float ky = ry * kArcHandle;
	const VD_Vector2 arcs[4][4] = {
	    {{cx - rx, cy}, {cx - rx, cy - ky}, {cx - kx, cy - ry}, {cx, cy - ry}},
	    {{cx, cy - ry}, {cx + kx, cy - ry}, {cx + rx, cy - ky}, {cx + rx, cy}},
	    {{cx + rx, cy}, {cx + rx, cy + ky}, {cx + kx, cy + ry}, {cx, cy + ry}},
	    {{cx, cy + ry}, {cx - kx, cy + ry}, {cx - rx, cy + ky}, {cx - rx, cy}},
	};
	for (const auto& arc : arcs) {
		if (pixels)
			AddBezierEdges(arc);
		else
			AddCurve(arc);
	}
}

// Ending a shape.

void VD_Graphics::ChainCurves()
{
	for (int32_t j = 0; j + 1 < fCurveCount; j++) {
		const VD_Vector2 end = fCurves[j].points[3];
		for (int32_t k = j + 1; k < fCurveCount; k++) {
			bool reverse = false;
			if (SquaredDistance(fCurves[k].points[0], end) <= 1e-12f)
				reverse = false;
			else if (SquaredDistance(fCurves[k].points[3], end) <= 1e-12f)
				reverse = true;
			else
				continue;
			if (reverse)
				ReverseCurve(fCurves[k]);
			if (k != j + 1)
				std::swap(fCurves[k], fCurves[j + 1]);
			break;
		}
	}
}

bool VD_Graphics::_RefillWithoutHighQuality()
{
	const int32_t count = fCurveCount;
	const bool smoothing = fSmoothing;
	fSmoothing = true;
	SetHighQuality(false);
	BeginShape();
	// BeginShape only zeroes the count; the records stay, and nothing collects them now.
	for (int32_t i = 0; i < count; i++) {
		if (fCurves[i].flags & kCurveHasNoise)
			SetNoiseCurve(fCurves[i].noise);
		AddCurve(fCurves[i].points);
	}
	const bool result = EndShape();
	SetHighQuality(true);
	fSmoothing = smoothing;
	return result;
}

bool VD_Graphics::_OddRowInRange() const
{
	const int32_t last = std::min(fRowLast, fTarget.height - 2);
	for (int32_t i = std::max(fRowFirst, 0); i <= last; i++) {
		if (fRows[i].count & 1)
			return true;
	}
	return false;
}

bool VD_Graphics::BeginCompositeThrough(
    VD_PixelBuffer& dest, int32_t dx, int32_t dy, const VD_Rect& box, uint32_t rgb)
{
	dest.EnsureRowBytes();
	if (fThroughOn || !fHighQuality || !fCoverage || !fRowTable || fTarget.data == nullptr
	    || fTarget.bytesPerPixel != 4 || fMaskMode != kMaskColorFill || fOutlineCurves || fBatch
	    || dest.data == nullptr || dest.depth != 32 || dest.bytesPerPixel != 4)
		return false;
	if (!fThrough)
		fThrough = std::make_unique<VD_CoverageComposite>();
	// The box as painted: inside the target, and inside dest once moved.
	VD_CoverageComposite& through = *fThrough;
	through.data = dest.data;
	through.rowBytes = dest.rowBytes;
	through.dx = dx;
	through.dy = dy;
	through.left = std::max({box.left, 0, -dx});
	through.top = std::max({box.top, 0, -dy});
	through.right = std::min({box.right + 1, fTarget.width, dest.width - dx});
	through.bottom = std::min({box.bottom + 1, fTarget.height, dest.height - dy});
	through.rgb = rgb & 0x00FFFFFF;
	fThroughOn = true;
	fThroughRefused = false;
	fThroughShapes = 0;
	return true;
}

bool VD_Graphics::EndCompositeThrough()
{
	fThroughOn = false;
	return !fThroughRefused && fThroughShapes <= 1;
}

bool VD_Graphics::BeginWindow(const VD_Rect& box, VD_PixelBuffer& window)
{
	// Smoothed software fills paint rims past their spans, which the window cannot follow.
	const bool painter = fHighQuality ? fCoverage && fRowTable : !fSmoothing;
	if (fWindowOn || fThroughOn || !painter || fTarget.data == nullptr || fTarget.bytesPerPixel != 4
	    || fMaskMode != kMaskColorFill || fOutlineCurves || fBatch || box.left < 0 || box.top < 0
	    || box.right < box.left || box.bottom < box.top || box.right >= fTarget.width
	    || box.bottom >= fTarget.height)
		return false;
	const int32_t width = box.right - box.left + 1;
	const int32_t height = box.bottom - box.top + 1;
	const size_t bytes = size_t(width) * size_t(height) * 4;
	if (bytes > fWindowCapacity) {
		fWindowStore.reset();
		fWindowCapacity = 0;
		fWindowStore.reset(new (std::nothrow) uint8_t[bytes]);
		if (!fWindowStore)
			return false;
		fWindowCapacity = bytes;
	}
	if (!fWindowRows)
		fWindowRows = std::make_unique<VD_RowTable>();
	fWindowRows->Attach(fWindowStore.get(), uint32_t(width), uint32_t(height), width * 4);
	window = VD_PixelBuffer {};
	window.data = fWindowStore.get();
	window.width = width;
	window.height = height;
	window.depth = 32;
	window.bytesPerPixel = 4;
	window.rowBytes = width * 4;
	fWindowBox = box;
	fWindowOn = true;
	fWindowRefused = false;
	return true;
}

bool VD_Graphics::EndWindow()
{
	fWindowOn = false;
	return !fWindowRefused;
}

bool VD_Graphics::EndShape()
{
	if (fThroughOn)
		fThroughShapes++;
	if (fBatch && fBatch->open) {
		for (int32_t k = 0; k + 1 < fClipPointCount; k += 2)
			AddEdge(fClipPoints[k], fClipPoints[k + 1], -1.0f, -1.0f);
		fBatch->open = false;
		_KeptShape& shape = fBatch->shapes.back();
		if (shape.edgeCount == 0 || shape.clip.top > shape.clip.bottom) {
			fBatch->shapes.pop_back();
			return true;
		}
		_SetKeptRows(shape);
		return true;
	}
	if (fCollectingCurves) {
		ChainCurves();
		fCollectingCurves = false;
		const bool noiseOn = fNoiseCurveOn;
		VD_Vector2 noise[4];
		std::copy(fNoiseCurve, fNoiseCurve + 4, noise);
		for (int32_t i = 0; i < fCurveCount; i++) {
			if (fCurves[i].flags & kCurveHasNoise)
				SetNoiseCurve(fCurves[i].noise);
			AddCurve(fCurves[i].points);
		}
		std::copy(noise, noise + 4, fNoiseCurve);
		fNoiseCurveOn = noiseOn;
		if (fHighQuality && fClipPointCount >= 2)
			return _RefillWithoutHighQuality();
	}

	bool closed;
	if (fClipPointCount >= 2) {
		for (int32_t k = 0; k + 1 < fClipPointCount; k += 2)
			AddEdge(fClipPoints[k], fClipPoints[k + 1], -1.0f, -1.0f);
		fShapeClipped = true;
		closed = true;
	} else {
		closed = fShapeClipped || !_OddRowInRange();
	}

	if (fTarget.data == nullptr)
		return closed;
	const int32_t first = std::max(fRowFirst, fClipRect.top);
	const int32_t last = std::min(fRowLast, fClipRect.bottom);
	const uint32_t mode = fMaskMode;
	if (fThroughOn && mode != kMaskColorFill) {
		fThroughRefused = true;
		return closed;
	}
	if (mode != kMaskColorFill)
		WindowMissed();
	if (mode == kMaskColorFill) {
		_ColorFill(false, first, last);
		if (fHighQuality && fOutlineCurves && fCurveCount > 0 && !fThroughOn) {
			// The strokes build shapes of their own, which reset the curve store.
			const std::vector<CurveRecord> curves(fCurves.get(), fCurves.get() + fCurveCount);
			const bool noiseOn = fNoiseCurveOn;
			VD_Vector2 noise[4];
			std::copy(fNoiseCurve, fNoiseCurve + 4, noise);
			for (const CurveRecord& curve : curves) {
				if (curve.flags & kCurveHasNoise)
					SetNoiseCurve(curve.noise);
				DrawFatLine(curve.points, 1.0f, 1.0f, -1.0f, 2.0f);
			}
			std::copy(noise, noise + 4, fNoiseCurve);
			fNoiseCurveOn = noiseOn;
		}
		return closed;
	}
	if (mode & kMaskColorFill)
		_ColorFill(false, first, last);
	if (mode & kMaskHatchFill)
		_HatchFill(first, last);
	if (mode & kMaskInsideFill)
		_ColorFill((mode & kMaskAdd) == 0, first, last);
	if (mode & (kMaskAdd | kMaskRemove))
		_MaskUpdate((mode & kMaskAdd) != 0, first, last);
	return closed;
}

// Fill passes.

void VD_Graphics::_ColorFill(bool masked, int32_t firstRow, int32_t lastRow)
{
	// The coverage painter writes 32-bit pixels only; other targets take the span walk.
	if (fThroughOn) {
		// One shape alone goes through, painted as the coverage painter would.
		// Outline strokes of its own would follow the fill: another painter's work.
		if (fThroughShapes != 1 || masked || !fHighQuality || !fCoverage || !fRowTable
		    || fTarget.bytesPerPixel != 4 || (fOutlineCurves && fCurveCount > 0)) {
			fThroughRefused = true;
			return;
		}
		fCoverage->CompositeOnto(*fThrough);
		return;
	}
	if (fHighQuality && fCoverage && fRowTable && !masked && fTarget.bytesPerPixel == 4) {
		if (fWindowOn && !fWindowRefused)
			fCoverage->Render(*fWindowRows, fColor, fWindowBox.left, fWindowBox.top);
		else
			fCoverage->Render(*fRowTable, fColor);
		return;
	}
	if (masked && !fMask)
		return;
	const int32_t clipLeft = fClipRect.left;
	const int32_t clipRight = fClipRect.right;
	const int32_t bpp = fTarget.bytesPerPixel;
	const bool opaque = fColor.a == 255;
	if (!masked && opaque && bpp == 4) {
		_OpaqueFill32(firstRow, lastRow);
		return;
	}
	WindowMissed();
	for (int32_t y = firstRow; y <= lastRow; y++) {
		const EdgeRow& r = fRows[y];
		const int32_t n = r.count;
		if (n < 2)
			continue;
		uint8_t* row = TargetPixel(0, y);
		const uint8_t* maskRow = masked ? fMask.get() + size_t(y) * size_t(fTarget.width) : nullptr;
		int32_t position = clipLeft;
		bool inside = false;
		for (int32_t k = 0; k < n; k++) {
			const bool in = inside || ((n & 1) != 0 && k == n - 1);
			if (!in) {
				position = std::max(r.crossings[k].spanStart, clipLeft);
			} else {
				const int32_t stop = std::min(r.crossings[k].spanEnd, clipRight + 1);
				if (maskRow != nullptr) {
					for (int32_t x = position; x < stop; x++) {
						if ((maskRow[x] & fRequiredBits) != fRequiredBits)
							continue;
						if (opaque)
							StorePixel(row + x * bpp);
						else
							BlendPixel(row + x * bpp, fColor.a);
					}
				} else if (opaque) {
					// 32-bit pixels took _OpaqueFill32 above.
					if (stop > position) {
						if (bpp == 1)
							std::memset(row + position, fColorIndex, size_t(stop - position));
						else
							for (int32_t x = position; x < stop; x++)
								StorePixel(row + x * bpp);
					}
				} else {
					for (int32_t x = position; x < stop; x++)
						BlendPixel(row + x * bpp, fColor.a);
				}
				// A span that ends left of the clip leaves the position where it was.
				position = std::max(position, stop);
			}
			inside = !inside;
			if (position > clipRight)
				break;
		}
	}
}

void VD_Graphics::_OpaqueFill32(int32_t firstRow, int32_t lastRow)
{
	// The span walk of _ColorFill taken a pair of crossings at a time, for the fill nearly every
	// shape takes.
	int32_t clipLeft = fClipRect.left;
	int32_t clipRight = fClipRect.right;
	// A window takes the spans' part inside its box, at columns moved by its left: with the
	// crossings in column order (no smoothing), the walk clipped to the box stops only where the
	// walk clipped to the clip alone paints nothing more inside the box.
	const bool window = fWindowOn && !fWindowRefused;
	int32_t shift = 0;
	if (window) {
		clipLeft = std::max(clipLeft, fWindowBox.left);
		clipRight = std::min(clipRight, fWindowBox.right);
		firstRow = std::max(firstRow, fWindowBox.top);
		lastRow = std::min(lastRow, fWindowBox.bottom);
		shift = fWindowBox.left;
	}
	const uint32_t color = fColor32;
	for (int32_t y = firstRow; y <= lastRow; y++) {
		const EdgeRow& r = fRows[y];
		const int32_t n = r.count;
		if (n < 2)
			continue;
		uint32_t* const row = window
		    ? reinterpret_cast<uint32_t*>(fWindowRows->Row(uint32_t(y - fWindowBox.top)))
		    : reinterpret_cast<uint32_t*>(TargetPixel(0, y));
		const EdgeCrossing* const c = r.crossings.get();
		int32_t position = clipLeft;
		int32_t k = 0;
		bool past = false;
		for (; k + 1 < n; k += 2) {
			position = std::max(c[k].spanStart, clipLeft);
			if (position > clipRight) {
				past = true;
				break;
			}
			const int32_t stop = std::min(c[k + 1].spanEnd, clipRight + 1);
			if (stop > position)
				std::fill_n(row + (position - shift), stop - position, color);
			position = std::max(position, stop);
			if (position > clipRight) {
				past = true;
				break;
			}
		}
		// An odd last crossing closes a span from where the last one ended.
		if (!past && k < n) {
			const int32_t stop = std::min(c[k].spanEnd, clipRight + 1);
			if (stop > position)
				std::fill_n(row + (position - shift), stop - position, color);
		}
	}
}

void VD_Graphics::_HatchFill(int32_t firstRow, int32_t lastRow)
{
	if (_OddRowInRange()) {
		fOpenOutlineSeen = true;
		return;
	}
	const int32_t clipLeft = fClipRect.left;
	const int32_t clipRight = fClipRect.right;
	const int32_t bpp = fTarget.bytesPerPixel;
	for (int32_t y = firstRow; y <= lastRow; y++) {
		const EdgeRow& r = fRows[y];
		const int32_t n = r.count;
		if ((n & 1) != 0 && bpp == 1)
			fOpenOutlineSeen = true;
		if (n < 2)
			continue;
		uint8_t* row = TargetPixel(0, y);
		int32_t position = clipLeft;
		bool inside = false;
		for (int32_t k = 0; k < n; k++) {
			if (!inside) {
				position = std::max(r.crossings[k].column, clipLeft);
			} else {
				const int32_t stop = std::min(r.crossings[k].column, clipRight + 1);
				for (int32_t x = position; x < stop; x++) {
					if ((x & 4) == (y & 4))
						StorePixel(row + x * bpp);
				}
				position = std::max(position, stop);
			}
			inside = !inside;
			if (position > clipRight)
				break;
		}
	}
}

void VD_Graphics::_MaskUpdate(bool set, int32_t firstRow, int32_t lastRow)
{
	if (!fMask || fMaskLevels == 0)
		return;
	const int32_t clipLeft = fClipRect.left;
	const int32_t clipRight = fClipRect.right;
	for (int32_t y = firstRow; y <= lastRow; y++) {
		const EdgeRow& r = fRows[y];
		const int32_t n = r.count;
		if (n < 2)
			continue;
		uint8_t* maskRow = fMask.get() + size_t(y) * size_t(fTarget.width);
		int32_t position = clipLeft;
		bool inside = false;
		for (int32_t k = 0; k < n; k++) {
			const bool in = inside || ((n & 1) != 0 && k == n - 1);
			if (!in) {
				position = std::max(r.crossings[k].column, clipLeft);
			} else {
				const int32_t stop = std::min(r.crossings[k].column, clipRight + 1);
				for (int32_t x = position; x < stop; x++) {
					if (set)
						maskRow[x] |= fLevelBit;
					else
						maskRow[x] &= fLevelClearMask;
				}
				position = std::max(position, stop);
			}
			inside = !inside;
			if (position > clipRight)
				break;
		}
	}
}

// Filled figures.

void VD_Graphics::FillRect(const VD_Rect& rect)
{
	WindowMissed();
	if (fColor.a == 0 || fTarget.data == nullptr)
		return;
	if (fAxisAligned && fColor.a == 255 && fMaskLevels == 0) {
		const VD_Matrix& m = fMatrices[fMatrixTop];
		VD_Vector2 a(float(rect.left), float(rect.top));
		VD_Vector2 b(float(rect.right), float(rect.bottom));
		m.Transform(a);
		m.Transform(b);
		VD_Rect area(Round(a.x), Round(a.y), Round(b.x), Round(b.y));
		if (!fClipRect.Intersect(area))
			return;
		const int32_t width = area.right - area.left + 1;
		for (int32_t y = area.top; y <= area.bottom; y++) {
			uint8_t* p = TargetPixel(area.left, y);
			switch (fTarget.bytesPerPixel) {
			case 1:
				std::memset(p, fColorIndex, size_t(width));
				break;
			case 2: {
				uint16_t* q = reinterpret_cast<uint16_t*>(p);
				std::fill_n(q, width, fTarget.depth == 15 ? fColor15 : fColor16);
				break;
			}
			case 4:
				std::fill_n(reinterpret_cast<uint32_t*>(p), width, fColor32);
				break;
			default:
				for (int32_t x = 0; x < width; x++)
					StorePixel(p + x * fTarget.bytesPerPixel);
				break;
			}
		}
		return;
	}
	const float left = float(rect.left) - 1.0f;
	const float top = float(rect.top);
	const float right = float(rect.right);
	const float bottom = float(rect.bottom) + 1.0f;
	BeginShape();
	AddLine(left, top, right, top);
	AddLine(right, top, right, bottom);
	AddLine(right, bottom, left, bottom);
	AddLine(left, bottom, left, top);
	EndShape();
}

void VD_Graphics::FillRoundRect(const VD_Rect& rect, float radius)
{
	if (radius <= 0.0f) {
		FillRect(rect);
		return;
	}
	const bool rough = fRoughEdges;
	fRoughEdges = false;
	// The box that FillRect covers exactly.
	const float x0 = float(rect.left) - 1.0f;
	const float y0 = float(rect.top);
	const float x1 = float(rect.right);
	const float y1 = float(rect.bottom) + 1.0f;
	const float r = radius;
	const float k = r - r * kArcHandle;
	const VD_Vector2 corners[4][4] = {
	    {{x0, y0 + r}, {x0, y0 + k}, {x0 + k, y0}, {x0 + r, y0}},
	    {{x1 - r, y0}, {x1 - k, y0}, {x1, y0 + k}, {x1, y0 + r}},
	    {{x1, y1 - r}, {x1, y1 - k}, {x1 - k, y1}, {x1 - r, y1}},
	    {{x0 + r, y1}, {x0 + k, y1}, {x0, y1 - k}, {x0, y1 - r}},
	};
	BeginShape();
	for (int i = 0; i < 4; i++) {
		AddCurve(corners[i]);
		const VD_Vector2 from = corners[i][3];
		const VD_Vector2 to = corners[(i + 1) % 4][0];
		if (fHighQuality) {
			// Collected curves are chained and added after any lines, so the sides join the
			// chain as straight curves to keep the outline one contour.
			VD_Vector2 side[4];
			StraightCurve(from.x, from.y, to.x, to.y, side);
			AddCurve(side);
		} else {
			AddLine(from.x, from.y, to.x, to.y);
		}
	}
	EndShape();
	fRoughEdges = rough;
}

void VD_Graphics::FillGradientRect(
    const VD_Rect& rect, float radius, bool vertical, rgb_color first, rgb_color second)
{
	const bool smoothing = fSmoothing;
	const rgb_color color = fColor;
	fSmoothing = false;
	SetColor(0, 0, 0, 255);
	if (radius != 0.0f)
		FillRoundRect(rect, radius);
	else
		FillRect(rect);

	const VD_Matrix& m = fMatrices[fMatrixTop];
	VD_Vector2 a(float(rect.left), float(rect.top));
	VD_Vector2 b(float(rect.right), float(rect.bottom));
	m.Transform(a);
	m.Transform(b);
	VD_Rect pixels(Round(a.x), Round(a.y), Round(b.x), Round(b.y));
	VD_PixelBuffer area;
	if (TargetSubBuffer(area, pixels) == 0 && area.bytesPerPixel == 4) {
		// The blend runs over the whole rectangle; only the pixels inside the clip are
		// recoloured, as only they were filled black (a black pixel outside is the picture's).
		pixels.Normalize();
		const int32_t left = std::max(pixels.left, 0);
		const int32_t top = std::max(pixels.top, 0);
		const int32_t fromX = std::max(fClipRect.left - left, 0);
		const int32_t fromY = std::max(fClipRect.top - top, 0);
		const int32_t toX = std::min(fClipRect.right - left + 1, area.width);
		const int32_t toY = std::min(fClipRect.bottom - top + 1, area.height);
		VD_ColorVector c1;
		VD_ColorVector c2;
		c1.Set(first.r / 255.0f, first.g / 255.0f, first.b / 255.0f);
		c2.Set(second.r / 255.0f, second.g / 255.0f, second.b / 255.0f);
		const int32_t n = vertical ? area.height : area.width;
		const int32_t from = vertical ? fromY : fromX;
		const int32_t to = vertical ? toY : toX;
		const int32_t acrossFrom = vertical ? fromX : fromY;
		const int32_t acrossTo = vertical ? toX : toY;
		for (int32_t i = from; i < to; i++) {
			const float s = n > 1 ? float(i) / float(n - 1) : 0.0f;
			VD_ColorVector mix = c1 * (1.0f - s) + c2 * s;
			mix.a = 1.0f;
			const uint32_t pixel = mix.AsPixel();
			for (int32_t j = acrossFrom; j < acrossTo; j++) {
				const int32_t x = vertical ? j : i;
				const int32_t y = vertical ? i : j;
				uint32_t* p
				    = reinterpret_cast<uint32_t*>(area.data + ptrdiff_t(y) * area.rowBytes) + x;
				if (*p == 0xFF000000u)
					*p = pixel;
			}
		}
	}
	SetColor(color);
	fSmoothing = smoothing;
}

void VD_Graphics::FillOval(const VD_Rect& rect)
{
	const bool rough = fRoughEdges;
	fRoughEdges = false;
	const float cx = (float(rect.left) - 1.0f + float(rect.right)) / 2.0f;
	const float cy = (float(rect.top) + float(rect.bottom) + 1.0f) / 2.0f;
	BeginShape();
	_AddArcs(cx, cy, float(rect.Width()) / 2.0f, float(rect.Height()) / 2.0f, false);
	EndShape();
	fRoughEdges = rough;
}

void VD_Graphics::FillCircle(const VD_Vector2& centre, float radius)
{
	const bool rough = fRoughEdges;
	fRoughEdges = false;
	BeginShape();
	_AddArcs(centre.x, centre.y, radius, radius, false);
	EndShape();
	fRoughEdges = rough;
}

void VD_Graphics::FillCirclePixelRadius(const VD_Vector2& centre, float radius)
{
	float p[4];
	Project(centre.x, centre.y, 0.0f, p);
	if (p[3] < kGraphicsEpsilon)
		return;
	const bool rough = fRoughEdges;
	fRoughEdges = false;
	const float r = radius * float(fPixelScaling);
	BeginShape();
	_AddArcs(p[0] / p[3], p[1] / p[3], r, r, true);
	EndShape();
	fRoughEdges = rough;
}

void VD_Graphics::FillDisc(const VD_Vector2& centre, float diameter)
{
	float p[4];
	Project(centre.x, centre.y, 0.0f, p);
	if (p[3] < 0.0f)
		return;
	const float w = p[3] == 0.0f ? kGraphicsEpsilon : p[3];
	const float r = diameter / 2.0f;
	BeginShape();
	_AddArcs(p[0] / w, p[1] / w, r, r, true);
	EndShape();
}

void VD_Graphics::FillBezierDot(const VD_Vector2 curve[4], float t, float diameter)
{
	if (!std::isfinite(t) || !std::isfinite(diameter) || !AreFinitePoints(curve, 4))
		return;
	VD_Vector2 pixels[4];
	for (int i = 0; i < 4; i++) {
		float p[4];
		Project(curve[i].x, curve[i].y, 0.0f, p);
		if (p[3] < kGraphicsEpsilon)
			return;
		pixels[i] = VD_Vector2(p[0] / p[3], p[1] / p[3]);
	}
	VD_Vector2 point = CubicPoint(pixels, t);
	if (fRoughEdges && fNoiseCurveOn)
		point = Roughen(point, t);
	const bool rough = fRoughEdges;
	fRoughEdges = false;
	const float r = diameter / 2.0f;
	BeginShape();
	_AddArcs(point.x, point.y, r, r, true);
	EndShape();
	fRoughEdges = rough;
}

bool VD_Graphics::DrawRasterPolygon(VD_RasterPolygon& polygon, bool projected)
{
	WindowMissed();
	if (fTarget.data == nullptr)
		return false;
	if (!fRaster) {
		fRaster = std::make_unique<VD_Raster>();
		fRaster->AttachBuffer(fTarget, GetDefaultPalette());
	}
	fRaster->SetColor(fColor.r, fColor.g, fColor.b);
	if (!projected) {
		const float halfWidth = float(fTarget.width) / 2.0f;
		const float halfHeight = float(fTarget.height) / 2.0f;
		const int32_t count = std::clamp(polygon.count, 0, VD_RasterPolygon::kMaxVertices);
		for (int32_t i = 0; i < count; i++) {
			VD_RasterVertex& v = polygon.vertices[i];
			float p[4];
			Project(v.x, v.y, 0.0f, p);
			if (p[3] <= 0.0f)
				return false;
			v.x = (p[0] / p[3] - halfWidth) / halfHeight;
			v.y = (halfHeight - p[1] / p[3]) / halfHeight;
		}
	}
	return fRaster->FillPolygon(polygon);
}
