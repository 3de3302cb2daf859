// Brush stamps and patterned curve strokes of XGraphics: a brush texture stamped along a Bezier or
// a stretch of a curve, each stamp a rotated, jittered square of kind 14 sized by the line width;
// and the outline, shape edges and polyline of a curve that follows a repeated pattern curve.

#include "vd_base/drawing/xgraphics.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "vd_base/drawing/vd_curvequery.h"
#include "vd_base/drawing/vd_graphics_p.h"
#include "vd_base/drawing/vd_raster.h"
#include "vd_base/drawing/vd_rasterpolygon.h"
#include "vd_base/drawing/vd_scanlinerasterizer.h"
#include "vd_base/foundation/arclengthtable.h"
#include "vd_base/foundation/vd_numeric.h"

namespace {

constexpr float kPi = 3.14159265358979f;
// Samples of the arc-length table of a stamped Bezier.
constexpr int32_t kStampArcSamples = 50;
// Pieces of a Bezier that reaches behind the eye.
constexpr int32_t kBehindEyePieces = 16;
// Segment counts of patterned stretches: the usual cap, and the cap in high quality.
constexpr int32_t kStretchSegments = 256;
constexpr int32_t kStretchSegmentsHighQuality = 2048;
// The first stamp step of a patterned stretch, in parts of the stretch.
constexpr float kFirstStretchSteps = 64.0f;
// The look-ahead along a stroke for its direction.
constexpr float kLookAhead = 0.001f;

float SmoothStep(float r)
{
	return r * r * (3.0f - 2.0f * r);
}

float WidthAt(float width0, float width1, float r)
{
	return width0 + (width1 - width0) * SmoothStep(r);
}

struct TableDeleter {
	void operator()(ArcLengthTable* table) const { DeleteArcLengthTable(table); }
};

} // namespace

// The tiles and orientation of the stamps of one operation.
struct XGraphics::_StampSetup {
	int32_t tiles = 1;
	float tileHeight = 1.0f;
	bool flipU = false;
	bool randomTiles = false;
	int32_t count = 0;
};

void XGraphics::_SetUpStippling()
{
	if (fMaskMode & kMaskHatchFill)
		EnableDimStipple();
	else
		DisableDimStipple();
}

bool XGraphics::TransformKeepsOrientation() const
{
	float o[4];
	float x[4];
	float y[4];
	Project(0.0f, 0.0f, 0.0f, o);
	Project(1.0f, 0.0f, 0.0f, x);
	Project(0.0f, 1.0f, 0.0f, y);
	const auto divided = [](const float h[4]) {
		const float w = std::fabs(h[3]) > kGraphicsEpsilon ? h[3] : 1.0f;
		return VD_Vector2(h[0] / w, h[1] / w);
	};
	const VD_Vector2 origin = divided(o);
	const VD_Vector2 ex = divided(x) - origin;
	const VD_Vector2 ey = divided(y) - origin;
	return ex.x * ey.y - ex.y * ey.x >= 0.0f;
}

void XGraphics::_SetUpStamps(_StampSetup& setup, bool randomTiles) const
{
	setup.tiles = texture.width > 0 ? std::max(texture.height / texture.width, 1) : 1;
	setup.tileHeight = setup.tiles > 1 ? 1.0f / float(setup.tiles) : 1.0f;
	setup.flipU = TransformKeepsOrientation();
	setup.randomTiles = randomTiles;
	setup.count = 0;
}

float XGraphics::_Jitter(float fromParameter, float baseAngle, float angleScale)
{
	if (std::fabs(angleScale) > kGraphicsEpsilon)
		return fromParameter;
	const double r = double(random.Next()) / 4294967296.0;
	return float((r * 2.0 - 1.0) * double(baseAngle) / 2.0);
}

void XGraphics::_Stamp(_StampSetup& setup, const VD_Vector2& pixel, float width, float angle)
{
	if (fTarget.height <= 0 || halfHeight <= 0.0f)
		return;
	VD_RasterPolygon polygon;
	polygon.Clear();
	polygon.kind = uint8_t(kRasterFilteredTexture);
	polygon.count = 4;
	const float cx = (pixel.x - halfWidth) / halfHeight;
	const float cy = (halfHeight - pixel.y) / halfHeight;
	const float s = 1.25f * width / float(fTarget.height);
	float vBase = 0.0f;
	if (setup.tiles > 1) {
		const uint32_t index = setup.randomTiles ? (random.Next() / 2) % uint32_t(setup.tiles)
		                                         : uint32_t(setup.count % setup.tiles);
		vBase = float(index) * setup.tileHeight;
	}
	setup.count++;
	const float uOuter = setup.flipU ? 0.0f : 1.0f;
	for (int32_t k = 0; k < 4; k++) {
		const double a = double(angle) + double(k) * kPi / 2.0;
		const float c = float(std::cos(a));
		const float sn = float(std::sin(a));
		VD_RasterVertex& v = polygon.vertices[k];
		v.x = cx + s * c - s * sn;
		v.y = cy + s * sn + s * c;
		v.u = (k == 0 || k == 3) ? uOuter : 1.0f - uOuter;
		v.v = vBase + ((k >= 2) ? setup.tileHeight : 0.0f);
		v.intensity = 1.0f;
		v.w = 1.0f;
		v.red = fColor.r / 255.0f;
		v.green = fColor.g / 255.0f;
		v.blue = fColor.b / 255.0f;
		v.alpha = fColor.a / 255.0f;
	}
	if (floatStamps)
		(void)DrawTexturedPolygon(polygon);
	else
		(void)DrawRasterPolygon(polygon, true);
}

// Stamps along Beziers.

void XGraphics::StampBezier(const VD_Vector2 points[4], float width0, float width1, bool align,
    float baseAngle, float angleScale, float spacing, bool randomTiles, float angle0, float angle1,
    float from, float to)
{
	_SetUpStippling();
	float minX = points[0].x;
	float maxX = minX;
	float minY = points[0].y;
	float maxY = minY;
	for (int32_t i = 1; i < 4; i++) {
		minX = std::min(minX, points[i].x);
		maxX = std::max(maxX, points[i].x);
		minY = std::min(minY, points[i].y);
		maxY = std::max(maxY, points[i].y);
	}
	const double margin = std::round(double(width0)) + std::round(double(width1));
	const auto whole = [](double value) { return std::clamp(value, -2e9, 2e9); };
	const double left = whole(std::floor(double(minX)) - margin);
	const double right = whole(std::ceil(double(maxX)) + margin);
	const double top = whole(std::floor(double(minY)) - margin);
	const double bottom = whole(std::ceil(double(maxY)) + margin);
	if (!(right >= fClipRect.left && left <= fClipRect.right && bottom >= fClipRect.top
	        && top <= fClipRect.bottom)) {
		DisableDimStipple();
		return;
	}
	_StampSetup setup;
	_SetUpStamps(setup, randomTiles);
	float floats[8];
	CurveFloats(points, floats);
	const std::unique_ptr<ArcLengthTable, TableDeleter> table(
	    NewBezierArcLengthTable(kStampArcSamples, floats));
	if (!table) {
		DisableDimStipple();
		return;
	}
	const float length = table->TotalLength() - 0.000001f;
	const float floor = length / float(std::max(fSegmentLimit, 1));
	VD_Vector2 point = fRoughEdges ? Roughen(points[0], 0.0f) : points[0];
	VD_Vector2 previous = point;
	bool first = true;
	float t = 0.0f;
	float d = 0.0f;
	// Every step is at least length / limit, so the loop ends; the cap guards bad input.
	for (int32_t guard = 0; guard <= fSegmentLimit + 1; guard++) {
		const float w = WidthAt(width0, width1, t);
		const float s = std::max(spacing * w / 2.0f, 0.0f);
		const float next = d + std::max(floor, s) + s;
		if (!std::isfinite(next))
			break;
		const float tNext = table->ParameterAt(next);
		const VD_Vector2 direction = first ? points[1] - points[0] : point - previous;
		const float directionAngle = std::atan2(direction.x, direction.y) + kPi;
		const float jitter = _Jitter(
		    ((angle1 - angle0) * tNext + angle0) * angleScale + baseAngle, baseAngle, angleScale);
		if (from <= tNext && tNext <= to)
			_Stamp(setup, point, w, jitter + (align ? directionAngle : 0.0f));
		if (next > length - s / 2.0f || next >= length)
			break;
		previous = point;
		point = BezierPoint(tNext, floats);
		if (fRoughEdges)
			point = Roughen(point, tNext);
		first = false;
		d = next;
		t = tNext;
	}
	DisableDimStipple();
}

void XGraphics::DrawBrushBezier(const VD_Vector2 points[4], float width0, float width1, bool align,
    float baseAngle, float angleScale, float spacing, bool randomTiles, float angle0, float angle1,
    float from, float to)
{
	if (width0 < 0.25f && width1 < 0.25f)
		return;
	float h[4][4];
	bool inFront = true;
	for (int32_t i = 0; i < 4; i++) {
		Project(points[i].x, points[i].y, 0.0f, h[i]);
		inFront = inFront && h[i][3] >= kGraphicsEpsilon;
	}
	const float margin = 0.65f * std::max({width0, width1, float(fPenWidth)})
	    + (fRoughEdges ? fRoughAmplitude : 0.0f);
	if (inFront) {
		VD_Vector2 pixels[4];
		for (int32_t i = 0; i < 4; i++) {
			pixels[i] = VD_Vector2(h[i][0] / h[i][3], h[i][1] / h[i][3]);
			if (fBoundsTracking)
				WidenBounds(pixels[i].x, pixels[i].y, margin);
		}
		StampBezier(pixels, width0, width1, align, baseAngle, angleScale, spacing, randomTiles,
		    angle0, angle1, from, to);
		return;
	}

	// Part of the curve lies behind the eye: one stamp per visible sixteenth.
	_SetUpStippling();
	_StampSetup setup;
	_SetUpStamps(setup, randomTiles);
	for (int32_t i = 0; i < kBehindEyePieces; i++) {
		const float ta = float(i) / float(kBehindEyePieces);
		const float tb = float(i + 1) / float(kBehindEyePieces);
		float a[4];
		float b[4];
		CubicPoint4(h, ta, a);
		CubicPoint4(h, tb, b);
		const float da = a[3] - a[2];
		const float db = b[3] - b[2];
		const bool frontA = da >= kGraphicsEpsilon;
		const bool frontB = db >= kGraphicsEpsilon;
		if (frontA && frontB) {
			VD_Vector2 pa(a[0] / a[3], a[1] / a[3]);
			VD_Vector2 pb(b[0] / b[3], b[1] / b[3]);
			if (fRoughEdges) {
				pa = Roughen(pa, ta);
				pb = Roughen(pb, tb);
			}
			if (fBoundsTracking) {
				WidenBounds(pa.x, pa.y, margin);
				WidenBounds(pb.x, pb.y, margin);
			}
			const float w = WidthAt(width0, width1, float(i) / float(kBehindEyePieces - 1));
			const VD_Vector2 direction = pb - pa;
			const float directionAngle = std::atan2(direction.x, direction.y) + kPi;
			const float jitter = _Jitter(
			    ((angle1 - angle0) * tb + angle0) * angleScale + baseAngle, baseAngle, angleScale);
			if (from <= tb && tb <= to)
				_Stamp(setup, pa, w, jitter + (align ? directionAngle : 0.0f));
		} else if (frontA != frontB && fBoundsTracking) {
			// Cut at the eye plane: the visible part only widens the tracked bounds.
			const float t = da / (da - db);
			float c[4];
			for (int32_t k = 0; k < 4; k++)
				c[k] = a[k] + (b[k] - a[k]) * t;
			const float* visible = frontA ? a : b;
			WidenBounds(visible[0] / visible[3], visible[1] / visible[3], margin);
			if (std::fabs(c[3]) >= kGraphicsEpsilon)
				WidenBounds(c[0] / c[3], c[1] / c[3], margin);
		}
	}
	DisableDimStipple();
}

// Patterned curves.

VD_Vector2 XGraphics::PatternedPoint(VD_CurveQuery* curve, VD_CurveQuery* pattern, int32_t repeats,
    float t, float stepParameter) const
{
	if (curve == nullptr)
		return VD_Vector2(0.0f, 0.0f);
	const float at = t > 1.0f && stepParameter >= 0.0f ? stepParameter : t;
	const VD_Vector2 point = curve->GetPercentLocation(at, false);
	if (pattern == nullptr || repeats == 0)
		return point;
	const VD_Vector2 start = pattern->GetPercentLocation(0.0f, false);
	const float span = pattern->GetPercentLocation(1.0f, false).x - start.x;
	// A pattern with no horizontal progress has no scale along the line.
	if (!(std::fabs(span) >= kGraphicsEpsilon))
		return point;
	const float k = curve->CurveLength() / float(repeats) / std::fabs(span);
	const float nt = float(repeats) * t;
	const float f = nt - std::floor(nt);
	const VD_Vector2 p = pattern->GetPercentLocation(f, false);
	VD_Vector2 offset((p.x - (start.x + span * f)) * k, (p.y - start.y) * k);
	const VD_Vector2 tangent = curve->GetPercentTangent(t, false);
	offset.Rotate(std::atan2(tangent.y, tangent.x));
	return point + offset;
}

float XGraphics::PatternedCurveScreenLength(
    VD_CurveQuery* curve, VD_CurveQuery* pattern, int32_t repeats, float t0, float t1) const
{
	if (curve == nullptr)
		return 0.0f;
	const float curveLength = curve->CurveLength();
	float length = curveLength * (t1 - t0);
	if (pattern != nullptr && repeats != 0) {
		const float span = pattern->GetPercentLocation(1.0f, false).x
		    - pattern->GetPercentLocation(0.0f, false).x;
		if (std::fabs(span) >= kGraphicsEpsilon) {
			const float k = curveLength / float(repeats) / std::fabs(span);
			length = pattern->CurveLength() * float(repeats) * k * (t1 - t0);
		}
	}
	VD_Point a;
	VD_Point b;
	(void)WorldToScreen(VD_Vector2(-0.707f * length, -0.707f * length), a);
	(void)WorldToScreen(VD_Vector2(0.707f * length, 0.707f * length), b);
	const double dx = double(b.x) - a.x;
	const double dy = double(b.y) - a.y;
	return float(std::sqrt(dx * dx + dy * dy));
}

int32_t XGraphics::_SegmentCount(
    VD_CurveQuery* curve, VD_CurveQuery* pattern, int32_t repeats, float t0, float t1) const
{
	const float length = PatternedCurveScreenLength(curve, pattern, repeats, t0, t1);
	const int32_t cap = fHighQuality ? kStretchSegmentsHighQuality : kStretchSegments;
	const double count = fBezierTolerance > 0.0f ? double(length) / fBezierTolerance : cap;
	int32_t n = int32_t(std::clamp(count, 0.0, double(cap)));
	if (n & 1)
		n++;
	return std::clamp(n, 2, cap);
}

void XGraphics::_StretchPoints(VD_CurveQuery* curve, VD_CurveQuery* pattern, int32_t repeats,
    float t0, float t1, std::vector<VD_Vector2>& out) const
{
	const int32_t m = _SegmentCount(curve, pattern, repeats, std::min(t0, t1), std::max(t0, t1));
	const float step = (t1 - t0) / float(m);
	out.resize(size_t(m) + 1);
	for (int32_t i = 0; i <= m; i++) {
		const float t = i == m ? t1 : t0 + float(i) * step;
		out[size_t(i)] = PatternedPoint(curve, pattern, repeats, t, std::fabs(step));
	}
}

void XGraphics::DrawBrushCurve(VD_CurveQuery* curve, VD_CurveQuery* pattern, int32_t repeats,
    float t0, float t1, float width0, float width1, bool align, float baseAngle, float angleScale,
    float spacing, bool randomTiles, float from, float to)
{
	const float span = t1 - t0;
	if (curve == nullptr || !(span > 0.0f) || !std::isfinite(span))
		return;
	_SetUpStippling();
	_StampSetup setup;
	_SetUpStamps(setup, randomTiles);
	const float screenLength = PatternedCurveScreenLength(curve, pattern, repeats, t0, t1);
	const float floor = span / float(std::max(fSegmentLimit, 1));
	float step = span / kFirstStretchSteps;
	float t = t0;
	while (t < t1) {
		const VD_Vector2 world = PatternedPoint(curve, pattern, repeats, t);
		float h[4];
		Project(world.x, world.y, 0.0f, h);
		if (!(h[3] >= kGraphicsEpsilon)) {
			t += step;
			continue;
		}
		VD_Vector2 pixel(h[0] / h[3], h[1] / h[3]);
		if (fRoughEdges)
			pixel = Roughen(pixel, t);
		const float w = WidthAt(width0, width1, (t - t0) / span);
		if (fBoundsTracking)
			WidenBounds(pixel.x, pixel.y, 1.25f * w);
		// The spacing is in pixels; the screen length turns it into a part of the stretch.
		const float spaced = screenLength > 0.0f ? spacing * w / 2.0f / screenLength * span : 0.0f;
		step = std::isfinite(spaced) ? std::max(floor, spaced) : floor;
		const float previous = t;
		t += step;
		const float jitter = _Jitter(t * angleScale + baseAngle, baseAngle, angleScale);
		const VD_Vector2 tangent = curve->GetPercentTangent(previous, false);
		const float directionAngle = std::atan2(tangent.y, tangent.x) + kPi / 2.0f;
		if (from <= t && t <= to)
			_Stamp(setup, pixel, w, jitter + (align ? directionAngle : 0.0f));
	}
	DisableDimStipple();
}

void XGraphics::StrokeCurve(VD_CurveQuery* curve, VD_CurveQuery* pattern, int32_t repeats, float t0,
    float t1, float width0, float width1, float low, float high)
{
	if (curve == nullptr)
		return;
	const float a = t0 < low ? low : std::min(high, t0);
	const float b = t1 < low ? low : std::min(high, t1);
	if (!(std::fabs(b - a) >= kGraphicsEpsilon))
		return;
	const int32_t m = _SegmentCount(curve, pattern, repeats, std::min(a, b), std::max(a, b));
	const int32_t count = 2 * m + 2;
	const float step = (b - a) / float(m);
	std::vector<VD_Vector2> outline(static_cast<size_t>(count));
	std::vector<float> parameters(static_cast<size_t>(count));
	for (int32_t i = 0; i <= m; i++) {
		const float t = i == 0 ? a : (i == m ? b : a + float(i) * step);
		const VD_Vector2 p = PatternedPoint(curve, pattern, repeats, t, std::fabs(step));
		// Past the end the look-ahead would wrap to the start of an open curve; look back
		// instead, which gives the same direction on a closed one.
		VD_Vector2 direction = t + kLookAhead > 1.0f
		    ? p - PatternedPoint(curve, pattern, repeats, t - kLookAhead, std::fabs(step))
		    : PatternedPoint(curve, pattern, repeats, t + kLookAhead, std::fabs(step)) - p;
		direction.NormMe();
		const float half = WidthAt(width0, width1, (t - a) / (b - a)) / 2.0f;
		const VD_Vector2 side = direction.GetOrthogonal() * half;
		const float edge = float(i) / float(m);
		outline[size_t(i)] = p + side;
		outline[size_t(count - 1 - i)] = p - side;
		parameters[size_t(i)] = edge;
		parameters[size_t(count - 1 - i)] = edge;
	}
	const bool highQuality = fHighQuality;
	if (highQuality) {
		outline[0] += outline[0] - outline[1];
		outline[size_t(count - 1)] += outline[size_t(count - 1)] - outline[size_t(count - 2)];
	}
	const bool tessellating = tessellate;
	if (useOpenGL)
		UseTessellator(true);
	BeginShape();
	// BeginShape keeps the coverage rasteriser; the stroke's overlaps must not cut holes.
	if (highQuality && fCoverage)
		fCoverage->SetEvenOdd(false);
	for (int32_t j = 0; j < count; j++) {
		const int32_t k = (j + 1) % count;
		AddLine(outline[size_t(j)].x, outline[size_t(j)].y, outline[size_t(k)].x,
		    outline[size_t(k)].y, parameters[size_t(j)], parameters[size_t(k)]);
	}
	(void)EndShape();
	if (fCoverage)
		fCoverage->SetEvenOdd(true);
	if (useOpenGL)
		UseTessellator(tessellating);
}

void XGraphics::AddCurveToShape(
    VD_CurveQuery* curve, VD_CurveQuery* pattern, int32_t repeats, float t0, float t1)
{
	if (curve == nullptr || !(std::fabs(t1 - t0) >= kGraphicsEpsilon))
		return;
	if (fCollectingCurves) {
		if (fCurveCount == 0)
			fStretches.clear();
		CurveRecord& record = NewCurveRecord();
		record.flags = kCurveStretch;
		// A straight placeholder between the ends, which is all the chaining looks at.
		const VD_Vector2 start = curve->GetPercentLocation(t0, false);
		const VD_Vector2 end = curve->GetPercentLocation(t1, false);
		record.points[0] = record.points[1] = start;
		record.points[2] = record.points[3] = end;
		if (fRoughEdges && fNoiseCurveOn) {
			record.flags |= kCurveHasNoise;
			std::copy(fNoiseCurve, fNoiseCurve + 4, record.noise);
		}
		record.extra = int32_t(fStretches.size());
		fStretches.push_back(_Stretch {curve, pattern, repeats, t0, t1});
		return;
	}
	std::vector<VD_Vector2> points;
	_StretchPoints(curve, pattern, repeats, t0, t1, points);
	const float m = float(points.size() - 1);
	for (size_t i = 1; i < points.size(); i++) {
		AddLine(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, float(i - 1) / m,
		    float(i) / m);
	}
}

void XGraphics::DrawPatternedCurve(
    VD_CurveQuery* curve, VD_CurveQuery* pattern, int32_t repeats, float t0, float t1)
{
	if (curve == nullptr || !(std::fabs(t1 - t0) >= kGraphicsEpsilon))
		return;
	std::vector<VD_Vector2> points;
	_StretchPoints(curve, pattern, repeats, t0, t1, points);
	for (size_t i = 1; i < points.size(); i++)
		DrawLine(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
}
