// Strokes of VD_Graphics. One-pixel lines are written straight into the target: aliased ones by
// Bresenham's walk storing the colour form, anti-aliased ones by a walk along the major axis in
// 20-bit fixed point that gives the three pixels across the line a Gaussian coverage read from a
// table, weighted by a slope table and faded over two pixels at the ends. Wide strokes are
// shapes.

#include "vd_base/drawing/vd_graphics.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "vd_base/drawing/vd_blendpixel.h"
#include "vd_base/drawing/vd_blendtables.h"
#include "vd_base/drawing/vd_graphics_p.h"
#include "vd_base/foundation/vd_numeric.h"

namespace {

// Culling margin of lines around the clip rectangle.
constexpr float kLineMargin = 16.0f;
// Fractional bits of the smooth line's minor coordinate.
constexpr int kFixedBits = 20;
// FillBezierStroke tests its control points within this range.
constexpr float kStrokeLimit = 1000000.0f;

// Bresenham's walk from (x0, y0) to (x1, y1), both ends included.
template <typename Visit> void WalkLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Visit visit)
{
	const int64_t dx = std::abs(int64_t(x1) - x0);
	const int64_t dy = std::abs(int64_t(y1) - y0);
	const int32_t sx = x0 < x1 ? 1 : -1;
	const int32_t sy = y0 < y1 ? 1 : -1;
	int32_t x = x0;
	int32_t y = y0;
	if (dx >= dy) {
		int64_t error = 2 * dy - dx;
		for (int64_t i = 0; i <= dx; i++) {
			visit(x, y);
			if (error > 0) {
				y += sy;
				error -= 2 * dx;
			}
			error += 2 * dy;
			x += sx;
		}
	} else {
		int64_t error = 2 * dx - dy;
		for (int64_t i = 0; i <= dy; i++) {
			visit(x, y);
			if (error > 0) {
				x += sx;
				error -= 2 * dy;
			}
			error += 2 * dx;
			y += sy;
		}
	}
}

// The end-cap factor of the smooth line at a major pixel with walked pixels already walked and
// left still to walk (each counted up to 2); e and s are the fractions of the end and the start
// in sixteenths, times 8.
int32_t CapFactor(int32_t walked, int32_t left, int32_t e, int32_t s, bool increasing)
{
	walked = std::min(walked, 2);
	left = std::min(left, 2);
	const int32_t code = walked * 3 + left;
	if (increasing) {
		switch (code) {
		case 0:
			return 0;
		case 1:
		case 3:
			return ((e - s) & 120) | 4;
		case 2:
			return e | 4;
		case 4:
			return (e - s + 128) | 4;
		case 5:
			return (e + 128) | 4;
		case 6:
			return (120 - s) | 4;
		case 7:
			return (248 - s) | 4;
		default:
			return 256;
		}
	}
	switch (code) {
	case 0:
		return 0;
	case 1:
	case 3:
		return ((s - e) & 120) | 4;
	case 2:
		return (120 - e) | 4;
	case 4:
		return (s - e + 128) | 4;
	case 5:
		return (248 - e) | 4;
	case 6:
		return s | 4;
	case 7:
		return (s + 128) | 4;
	default:
		return 256;
	}
}

} // namespace

const VD_SmoothLineTables& SmoothLineTables()
{
	static const VD_SmoothLineTables tables = [] {
		VD_SmoothLineTables t {};
		for (int i = 0; i < 64; i++) {
			const double d = (i + 0.5) / 24.0;
			t.gauss[i] = int32_t(256.0 * std::exp(-d * d));
		}
		for (int i = 0; i < 32; i++) {
			const double s = (i + 0.5) / 32.0;
			t.slope[i] = int32_t(256.0 * 0.70710677 * std::sqrt(1.0 + s * s));
		}
		return t;
	}();
	return tables;
}

// World strokes.

void VD_Graphics::DrawLine(float x1, float y1, float x2, float y2)
{
	if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
		return;
	float a[4];
	float b[4];
	Project(x1, y1, 0.0f, a);
	Project(x2, y2, 0.0f, b);
	const auto toPixel = [](const float p[4]) {
		const float w = p[3] == 0.0f ? kGraphicsEpsilon : p[3];
		return VD_Vector2(p[0] / w, p[1] / w);
	};
	if (a[3] >= 0.0f && b[3] >= 0.0f) {
		PixelLine(toPixel(a), toPixel(b), -1.0f, -1.0f);
		return;
	}
	const float da = a[3] - a[2];
	const float db = b[3] - b[2];
	if ((da >= 0.0f) == (db >= 0.0f))
		return;
	const float t = da / (da - db);
	float c[4];
	for (int i = 0; i < 4; i++)
		c[i] = a[i] + (b[i] - a[i]) * t;
	PixelLine(toPixel(da >= 0.0f ? a : b), toPixel(c), -1.0f, -1.0f);
}

void VD_Graphics::DrawHorizontalLine(float x1, float x2, float y)
{
	DrawLine(x1, y, x2, y);
}

void VD_Graphics::DrawVerticalLine(float y1, float y2, float x)
{
	DrawLine(x, y1, x, y2);
}

void VD_Graphics::PixelLine(VD_Vector2 p1, VD_Vector2 p2, float t1, float t2)
{
	WindowMissed();
	if (fTarget.data == nullptr)
		return;
	if (!IsFinitePoint(p1) || !IsFinitePoint(p2))
		return;
	if (fRoughEdges) {
		p1 = Roughen(p1, std::isfinite(t1) ? t1 : -1.0f);
		p2 = Roughen(p2, std::isfinite(t2) ? t2 : -1.0f);
		if (!IsFinitePoint(p1) || !IsFinitePoint(p2))
			return;
	}
	const float left = float(fClipRect.left) - kLineMargin;
	const float right = float(fClipRect.right) + kLineMargin;
	const float top = float(fClipRect.top) - kLineMargin;
	const float bottom = float(fClipRect.bottom) + kLineMargin;
	if ((p1.x < left && p2.x < left) || (p1.x > right && p2.x > right) || (p1.y < top && p2.y < top)
	    || (p1.y > bottom && p2.y > bottom))
		return;
	if (fSmoothing) {
		DrawSmoothLine(p1.x, p1.y, p2.x, p2.y);
		return;
	}
	fPixelPosition.Set(Round(p1.x), Round(p1.y));
	LineToPixel(Round(p2.x), Round(p2.y));
}

void VD_Graphics::DrawBezier(const VD_Vector2 curve[4])
{
	if (!AreFinitePoints(curve, 4))
		return;
	if (fPenWidth >= 2) {
		DrawFatLine(curve, float(fPenWidth), float(fPenWidth), -1.0f, 2.0f);
		return;
	}
	float h[4][4];
	bool visible = true;
	for (int i = 0; i < 4; i++) {
		Project(curve[i].x, curve[i].y, 0.0f, h[i]);
		visible = visible && h[i][3] >= kGraphicsEpsilon;
	}
	const float margin = float(fPenWidth) / 2.0f + (fRoughEdges ? fRoughAmplitude : 0.0f);
	if (visible) {
		VD_Vector2 p[4];
		for (int i = 0; i < 4; i++) {
			p[i] = VD_Vector2(h[i][0] / h[i][3], h[i][1] / h[i][3]);
			if (fBoundsTracking)
				WidenBounds(p[i].x, p[i].y, margin);
		}
		StrokeBezier(p);
		return;
	}
	const bool highQuality = fHighQuality;
	if (highQuality)
		SetHighQuality(false);
	const int32_t n = fSegmentLimit;
	float a[4];
	CubicPoint4(h, 0.0f, a);
	for (int32_t i = 0; i < n; i++) {
		float b[4];
		CubicPoint4(h, float(i + 1) / float(n), b);
		const float da = a[3] - a[2];
		const float db = b[3] - b[2];
		if (da >= 0.0f || db >= 0.0f) {
			float from[4];
			float to[4];
			std::copy(a, a + 4, from);
			std::copy(b, b + 4, to);
			if ((da >= 0.0f) != (db >= 0.0f)) {
				const float t = da / (da - db);
				float* hidden = da >= 0.0f ? to : from;
				for (int k = 0; k < 4; k++)
					hidden[k] = a[k] + (b[k] - a[k]) * t;
			}
			const VD_Vector2 p1(from[0] / from[3], from[1] / from[3]);
			const VD_Vector2 p2(to[0] / to[3], to[1] / to[3]);
			if (fBoundsTracking) {
				WidenBounds(p1.x, p1.y, margin);
				WidenBounds(p2.x, p2.y, margin);
			}
			PixelLine(p1, p2, float(i) / float(n), float(i + 1) / float(n));
		}
		std::copy(b, b + 4, a);
	}
	if (highQuality)
		SetHighQuality(true);
}

void VD_Graphics::DrawFatLine(float width, float x1, float y1, float x2, float y2)
{
	DrawFatLine(width, width, x1, y1, x2, y2);
}

void VD_Graphics::DrawFatLine(
    float startWidth, float endWidth, float x1, float y1, float x2, float y2)
{
	VD_Vector2 curve[4];
	curve[0] = VD_Vector2(x1, y1);
	curve[3] = VD_Vector2(x2, y2);
	curve[1] = (curve[0] * 3.0f + curve[3]) / 4.0f;
	curve[2] = (curve[0] + curve[3] * 3.0f) / 4.0f;
	DrawFatLine(curve, startWidth, endWidth, -1.0f, 2.0f);
}

void VD_Graphics::DrawFatLine(
    const VD_Vector2 curve[4], float startWidth, float endWidth, float from, float to)
{
	if (!AreFinitePoints(curve, 4) || !std::isfinite(startWidth) || !std::isfinite(endWidth)
	    || std::isnan(from) || std::isnan(to))
		return;
	if (!fHighQuality) {
		if (fSmoothing) {
			startWidth = std::max(startWidth - 1.0f, 0.0f);
			endWidth = std::max(endWidth - 1.0f, 0.0f);
		} else if (startWidth < 1.5f && endWidth < 1.5f) {
			startWidth = std::max(startWidth, 1.5f);
			endWidth = std::max(endWidth, 1.5f);
		}
	}
	float h[4][4];
	bool anyVisible = false;
	bool allVisible = true;
	for (int i = 0; i < 4; i++) {
		Project(curve[i].x, curve[i].y, 0.0f, h[i]);
		anyVisible = anyVisible || h[i][3] >= kGraphicsEpsilon;
		allVisible = allVisible && h[i][3] >= kGraphicsEpsilon;
	}
	if (!anyVisible)
		return;
	if (!allVisible) {
		_FatLineBehindEye(h, startWidth, endWidth);
		return;
	}
	VD_Vector2 p[4];
	const float margin
	    = std::max(startWidth, endWidth) / 2.0f + (fRoughEdges ? fRoughAmplitude : 0.0f);
	for (int i = 0; i < 4; i++) {
		p[i] = VD_Vector2(h[i][0] / h[i][3], h[i][1] / h[i][3]);
		if (fBoundsTracking)
			WidenBounds(p[i].x, p[i].y, margin);
	}
	FillBezierStroke(p, startWidth, endWidth, from, to);
}

void VD_Graphics::_FatLineBehindEye(const float h[4][4], float startWidth, float endWidth)
{
	const bool highQuality = fHighQuality;
	const bool smoothing = fSmoothing;
	if (highQuality) {
		SetHighQuality(false);
		fSmoothing = true;
	}
	const float hs = std::max(0.0f, startWidth - 2.0f) / 2.0f;
	const float he = std::max(0.0f, endWidth - 2.0f) / 2.0f;
	const float margin = std::max(hs, he) + (fRoughEdges ? fRoughAmplitude : 0.0f);
	const int32_t n = fSegmentLimit;
	BeginShape();
	bool inRun = false;
	VD_Vector2 lastLeft;
	VD_Vector2 lastRight;
	float a[4];
	CubicPoint4(h, 0.0f, a);
	for (int32_t k = 0; k < n; k++) {
		float b[4];
		CubicPoint4(h, float(k + 1) / float(n), b);
		const float da = a[3] - a[2];
		const float db = b[3] - b[2];
		if (da < 0.0f && db < 0.0f) {
			if (inRun)
				AddEdge(lastLeft, lastRight, -1.0f, -1.0f);
			inRun = false;
			std::copy(b, b + 4, a);
			continue;
		}
		float from[4];
		float to[4];
		std::copy(a, a + 4, from);
		std::copy(b, b + 4, to);
		if ((da >= 0.0f) != (db >= 0.0f)) {
			const float t = da / (da - db);
			float* hidden = da >= 0.0f ? to : from;
			for (int i = 0; i < 4; i++)
				hidden[i] = a[i] + (b[i] - a[i]) * t;
		}
		const VD_Vector2 p1(from[0] / from[3], from[1] / from[3]);
		const VD_Vector2 p2(to[0] / to[3], to[1] / to[3]);
		const float u = n > 1 ? float(k) / float(n - 1) : 0.0f;
		const float half = hs + (he - hs) * (3.0f * u * u - 2.0f * u * u * u);
		VD_Vector2 normal = (p2 - p1).GetOrthogonal();
		normal.NormMe();
		const VD_Vector2 l1 = p1 + normal * half;
		const VD_Vector2 r1 = p1 - normal * half;
		const VD_Vector2 l2 = p2 + normal * half;
		const VD_Vector2 r2 = p2 - normal * half;
		if (!inRun) {
			AddEdge(r1, l1, -1.0f, -1.0f);
		} else {
			// Joins keep the outline closed where neighbouring chords turn.
			AddEdge(lastLeft, l1, -1.0f, -1.0f);
			AddEdge(lastRight, r1, -1.0f, -1.0f);
		}
		AddEdge(l1, l2, -1.0f, -1.0f);
		AddEdge(r1, r2, -1.0f, -1.0f);
		if (fBoundsTracking) {
			WidenBounds(p1.x, p1.y, margin);
			WidenBounds(p2.x, p2.y, margin);
		}
		lastLeft = l2;
		lastRight = r2;
		inRun = true;
		std::copy(b, b + 4, a);
	}
	if (inRun)
		AddEdge(lastLeft, lastRight, -1.0f, -1.0f);
	EndShape();
	if (highQuality) {
		SetHighQuality(true);
		fSmoothing = smoothing;
	}
}

// Frames.

void VD_Graphics::FrameRect(const VD_Rect& rect)
{
	const float l = float(rect.left);
	const float t = float(rect.top);
	const float r = float(rect.right);
	const float b = float(rect.bottom);
	DrawLine(l, t, r, t);
	DrawLine(l, b, r, b);
	DrawLine(l, t, l, b);
	DrawLine(r, t, r, b);
}

void VD_Graphics::FrameRoundRect(const VD_Rect& rect, float radius)
{
	const bool smoothing = fSmoothing;
	if (radius <= 0.0f) {
		fSmoothing = false;
		FrameRect(rect);
		fSmoothing = smoothing;
		return;
	}
	const bool rough = fRoughEdges;
	fRoughEdges = false;
	const float x0 = float(rect.left);
	const float y0 = float(rect.top);
	const float x1 = float(rect.right);
	const float y1 = float(rect.bottom);
	const float r = radius;
	const float k = r - r * kArcHandle;
	const VD_Vector2 corners[4][4] = {
	    {{x0, y0 + r}, {x0, y0 + k}, {x0 + k, y0}, {x0 + r, y0}},
	    {{x1 - r, y0}, {x1 - k, y0}, {x1, y0 + k}, {x1, y0 + r}},
	    {{x1, y1 - r}, {x1, y1 - k}, {x1 - k, y1}, {x1 - r, y1}},
	    {{x0 + r, y1}, {x0 + k, y1}, {x0, y1 - k}, {x0, y1 - r}},
	};
	for (const auto& corner : corners)
		DrawBezier(corner);
	fSmoothing = false;
	for (int i = 0; i < 4; i++) {
		const VD_Vector2 from = corners[i][3];
		const VD_Vector2 to = corners[(i + 1) % 4][0];
		DrawLine(from.x, from.y, to.x, to.y);
	}
	fSmoothing = smoothing;
	fRoughEdges = rough;
}

namespace {

// The four quarter arcs of an ellipse, from the left point round through the top.
void QuarterArcs(float cx, float cy, float rx, float ry, VD_Vector2 arcs[4][4])
{
	const float kx = rx * kArcHandle;
	const float ky = ry * kArcHandle;
	const VD_Vector2 all[4][4] = {
	    {{cx - rx, cy}, {cx - rx, cy - ky}, {cx - kx, cy - ry}, {cx, cy - ry}},
	    {{cx, cy - ry}, {cx + kx, cy - ry}, {cx + rx, cy - ky}, {cx + rx, cy}},
	    {{cx + rx, cy}, {cx + rx, cy + ky}, {cx + kx, cy + ry}, {cx, cy + ry}},
	    {{cx, cy + ry}, {cx - kx, cy + ry}, {cx - rx, cy + ky}, {cx - rx, cy}},
	};
	for (int i = 0; i < 4; i++)
		std::copy(all[i], all[i] + 4, arcs[i]);
}

} // namespace

void VD_Graphics::FrameOval(const VD_Rect& rect)
{
	const bool rough = fRoughEdges;
	fRoughEdges = false;
	if (fSmoothing && fPenWidth < 2) {
		// Smoothed, the outline is a ring one pixel wide just inside the oval FillOval covers,
		// filled as one shape (even-odd): four smoothed curves would fade at their ends and
		// double up where they meet.
		const float cx = (float(rect.left) - 1.0f + float(rect.right)) / 2.0f;
		const float cy = (float(rect.top) + float(rect.bottom) + 1.0f) / 2.0f;
		const float rx = float(rect.Width()) / 2.0f;
		const float ry = float(rect.Height()) / 2.0f;
		BeginShape();
		_AddArcs(cx, cy, rx, ry, false);
		if (rx > 1.0f && ry > 1.0f)
			_AddArcs(cx, cy, rx - 1.0f, ry - 1.0f, false);
		EndShape();
		fRoughEdges = rough;
		return;
	}
	VD_Vector2 arcs[4][4];
	QuarterArcs((float(rect.left) + float(rect.right)) / 2.0f,
	    (float(rect.top) + float(rect.bottom)) / 2.0f,
	    (float(rect.right) - float(rect.left)) / 2.0f,
	    (float(rect.bottom) - float(rect.top)) / 2.0f, arcs);
	for (const auto& arc : arcs)
		DrawBezier(arc);
	fRoughEdges = rough;
}

void VD_Graphics::FrameCircle(const VD_Vector2& centre, float radius)
{
	const bool rough = fRoughEdges;
	fRoughEdges = false;
	VD_Vector2 arcs[4][4];
	QuarterArcs(centre.x, centre.y, radius, radius, arcs);
	for (const auto& arc : arcs)
		DrawBezier(arc);
	fRoughEdges = rough;
}

void VD_Graphics::FrameCirclePixelRadius(const VD_Vector2& centre, float radius)
{
	float p[4];
	Project(centre.x, centre.y, 0.0f, p);
	if (p[3] < kGraphicsEpsilon)
		return;
	const bool rough = fRoughEdges;
	fRoughEdges = false;
	const float r = radius * float(fPixelScaling);
	VD_Vector2 arcs[4][4];
	QuarterArcs(p[0] / p[3], p[1] / p[3], r, r, arcs);
	for (const auto& arc : arcs)
		StrokeBezier(arc);
	fRoughEdges = rough;
}

// Markers.

void VD_Graphics::DrawMarker(float x, float y)
{
	DrawMarker3D(x, y, 0.0f);
}

void VD_Graphics::DrawMarker3D(float x, float y, float z)
{
	float p[4];
	Project(x, y, z, p);
	if (!(p[3] > 0.0f) || !IsFinitePoint(VD_Vector2(p[0] / p[3], p[1] / p[3])))
		return;
	const int32_t px = Round(p[0] / p[3]);
	const int32_t py = Round(p[1] / p[3]);
	if (px <= fClipRect.left - 2 || px >= fClipRect.right + 2 || py <= fClipRect.top - 2
	    || py >= fClipRect.bottom + 2)
		return;
	const int32_t h = 2 * fPixelScaling;
	FillSpan(px - h, px + h, py - h);
	FillSpan(px - h, px + h, py + h);
	FillVerticalSpan(py - h, py + h, px - h);
	FillVerticalSpan(py - h, py + h, px + h);
}

void VD_Graphics::DrawFatMarker(float x, float y, float half)
{
	float p[4];
	Project(x, y, 0.0f, p);
	if (!(p[3] > 0.0f) || !IsFinitePoint(VD_Vector2(p[0] / p[3], p[1] / p[3])))
		return;
	const int32_t px = Round(p[0] / p[3]);
	const int32_t py = Round(p[1] / p[3]);
	// Beyond the target's size a marker only covers more of what it already covers.
	const int32_t f = std::clamp(Round(half), 0, 1 << 20);
	if (px <= fClipRect.left - f - 1 || px >= fClipRect.right + f + 1 || py <= fClipRect.top - f - 1
	    || py >= fClipRect.bottom + f + 1)
		return;
	for (int32_t row = py - f; row <= py + f - 1; row++)
		FillSpan(px - f, px + f - 1, row);
}

void VD_Graphics::FillSquare(float x, float y, float half)
{
	FillMarker3D(x, y, 0.0f, half);
}

void VD_Graphics::FillMarker3D(float x, float y, float z, float half)
{
	float p[4];
	Project(x, y, z, p);
	if (!(p[3] > 0.0f) || !IsFinitePoint(VD_Vector2(p[0] / p[3], p[1] / p[3])))
		return;
	const float px = p[0] / p[3];
	const float py = p[1] / p[3];
	const VD_Vector2 a(px - half, py - half);
	const VD_Vector2 b(px + half, py - half);
	const VD_Vector2 c(px + half, py + half);
	const VD_Vector2 d(px - half, py + half);
	BeginShape();
	AddEdge(a, b, -1.0f, -1.0f);
	AddEdge(b, c, -1.0f, -1.0f);
	AddEdge(c, d, -1.0f, -1.0f);
	AddEdge(d, a, -1.0f, -1.0f);
	EndShape();
}

void VD_Graphics::DrawDiamondMarker(float x, float y, float half)
{
	DrawDiamondMarker(x, y, 0.0f, half);
}

void VD_Graphics::DrawDiamondMarker(float x, float y, float z, float half)
{
	float p[4];
	Project(x, y, z, p);
	if (!(p[3] > 0.0f) || !IsFinitePoint(VD_Vector2(p[0] / p[3], p[1] / p[3])))
		return;
	const float px = p[0] / p[3];
	const float py = p[1] / p[3];
	const VD_Vector2 a(px, py + half);
	const VD_Vector2 b(px + half, py);
	const VD_Vector2 c(px, py - half);
	const VD_Vector2 d(px - half, py);
	BeginShape();
	AddEdge(a, b, -1.0f, -1.0f);
	AddEdge(b, c, -1.0f, -1.0f);
	AddEdge(c, d, -1.0f, -1.0f);
	AddEdge(d, a, -1.0f, -1.0f);
	EndShape();
}

void VD_Graphics::DrawGrid(float spacing)
{
	if (!(spacing > 0.0f) || !std::isfinite(spacing) || fTarget.data == nullptr)
		return;
	// Spacing comes from document settings. Lines closer than a device pixel only paint the same
	// pixels again, and beyond kMaxGridLines a family of lines would reach far past any target
	// even one pixel apart: either way the grid would cost millions of lines for nothing.
	constexpr double kMaxGridLines = 131072.0;
	const double lines = std::floor(25.0 / double(spacing)) - std::floor(-25.0 / double(spacing));
	if (lines > kMaxGridLines)
		return;
	float origin[4];
	float across[4];
	float down[4];
	Project(0.0f, 0.0f, 0.0f, origin);
	Project(spacing, 0.0f, 0.0f, across);
	Project(0.0f, spacing, 0.0f, down);
	if (origin[3] > 0.0f && across[3] > 0.0f && down[3] > 0.0f) {
		const auto pixelDistance = [&](const float p[4]) {
			return std::hypot(double(p[0]) / p[3] - double(origin[0]) / origin[3],
			    double(p[1]) / p[3] - double(origin[1]) / origin[3]);
		};
		if (!(std::min(pixelDistance(across), pixelDistance(down)) >= 1.0))
			return;
	}
	const float s = spacing;
	const float start = std::floor(-25.0f / s) * s;
	const float end = (std::floor(25.0f / s) + 1.0f) * s;
	const auto verticals = [&] {
		for (int32_t i = 0; start + float(i) * s < end; i++) {
			const float x = start + float(i) * s;
			DrawLine(x, -25.0f, x, 25.0f);
		}
	};
	switch (GridStyle.load()) {
	case 1: {
		for (int32_t i = 1; float(i) * s < end; i++)
			FrameCircle(VD_Vector2(0.0f, 0.0f), float(i) * s);
		constexpr float kStep = 0.2617994f;
		for (int32_t i = 0; float(i) * kStep < 6.2821856f; i++) {
			const double angle = double(float(i) * kStep);
			DrawLine(0.0f, 0.0f, end * float(std::cos(angle)), end * float(std::sin(angle)));
		}
		break;
	}
	case 2: {
		verticals();
		const auto diagonals = [&](double direction, double offset) {
			const float dx = float(std::cos(direction));
			const float dy = float(std::sin(direction));
			const float ox = float(std::cos(offset));
			const float oy = float(std::sin(offset));
			for (int32_t i = 0; start + float(i) * s < end; i++) {
				const float r = start + float(i) * s;
				const float cx = r * ox;
				const float cy = r * oy;
				DrawLine(cx - 25.0f * dx, cy - 25.0f * dy, cx + 25.0f * dx, cy + 25.0f * dy);
			}
		};
		constexpr double kDegree = 3.14159265358979323846 / 180.0;
		diagonals(30.0 * kDegree, 120.0 * kDegree);
		diagonals(-30.0 * kDegree, -120.0 * kDegree);
		break;
	}
	default:
		verticals();
		for (int32_t i = 0; start + float(i) * s < end; i++) {
			const float y = start + float(i) * s;
			DrawLine(-25.0f, y, 25.0f, y);
		}
		break;
	}
}

// Pixel strokes.

void VD_Graphics::LineToPixel(int32_t x, int32_t y)
{
	WindowMissed();
	const int32_t x0 = fPixelPosition.x;
	const int32_t y0 = fPixelPosition.y;
	fPixelPosition.Set(x, y);
	if (fTarget.data == nullptr)
		return;
	if (fSmoothing) {
		if (fPenWidth < 2)
			DrawSmoothLine(float(x0), float(y0), float(x), float(y));
		else
			_WideSmoothLine(float(x0), float(y0), float(x), float(y));
		return;
	}
	if (fPenWidth >= 2) {
		_ThickLine(x0, y0, x, y);
		return;
	}
	VD_Point a(x0, y0);
	VD_Point b(x, y);
	if (!fClipRect.ClipLine(a, b))
		return;
	if (a.y == b.y) {
		FillSpan(a.x, b.x, a.y);
		return;
	}
	if (a.x == b.x) {
		FillVerticalSpan(a.y, b.y, a.x);
		return;
	}
	const VD_Rect clip = fClipRect;
	WalkLine(a.x, a.y, b.x, b.y, [&](int32_t px, int32_t py) {
		if (px >= clip.left && px <= clip.right && py >= clip.top && py <= clip.bottom)
			StorePixel(TargetPixel(px, py));
	});
}

void VD_Graphics::_ThickLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
	const int32_t w = fPenWidth;
	const int32_t h = w / 2;
	const VD_Rect shrunk(fClipRect.left + h, fClipRect.top + h, fClipRect.right + h - w + 1,
	    fClipRect.bottom + h - w + 1);
	if (shrunk.left > shrunk.right || shrunk.top > shrunk.bottom)
		return;
	VD_Point a(x0, y0);
	VD_Point b(x1, y1);
	if (!shrunk.ClipLine(a, b))
		return;
	WalkLine(a.x, a.y, b.x, b.y, [&](int32_t px, int32_t py) {
		if (px >= shrunk.left && px <= shrunk.right && py >= shrunk.top && py <= shrunk.bottom)
			_StampSquare(px - h, py - h, w);
	});
}

void VD_Graphics::_StampSquare(int32_t x, int32_t y, int32_t w)
{
	const int32_t right = x + w - 1;
	const int32_t bottom = y + w - 1;
	for (int32_t i = x; i <= right; i++)
		StorePixel(TargetPixel(i, y));
	for (int32_t j = y; j <= bottom; j++)
		StorePixel(TargetPixel(right, j));
	for (int32_t i = right; i >= x; i--)
		StorePixel(TargetPixel(i, bottom));
	for (int32_t j = bottom; j >= y; j--)
		StorePixel(TargetPixel(x, j));
}

void VD_Graphics::DrawSmoothLine(float x1, float y1, float x2, float y2)
{
	_SmoothLine(x1, y1, x2, y2, 1);
}

void VD_Graphics::_SmoothLine(float x1, float y1, float x2, float y2, int32_t passes)
{
	WindowMissed();
	if (fTarget.data == nullptr || !std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2)
	    || !std::isfinite(y2))
		return;
	const float marginLeft = float(fClipRect.left) - kLineMargin;
	const float marginRight = float(fClipRect.right) + kLineMargin;
	const float marginTop = float(fClipRect.top) - kLineMargin;
	const float marginBottom = float(fClipRect.bottom) + kLineMargin;
	if ((x1 < marginLeft && x2 < marginLeft) || (x1 > marginRight && x2 > marginRight)
	    || (y1 < marginTop && y2 < marginTop) || (y1 > marginBottom && y2 > marginBottom))
		return;
	// A band renderer skips a line whose rows, pulled into the clip as its pixels are, all lie
	// outside its band: a line spreads at most two rows past its ends.
	if (fBandTop != INT_MIN || fBandBottom != INT_MAX) {
		const float low = std::clamp(
		    std::floor(std::min(y1, y2)) - 2.0f, float(fClipRect.top), float(fClipRect.bottom));
		const float high = std::clamp(
		    std::floor(std::max(y1, y2)) + 2.0f, float(fClipRect.top), float(fClipRect.bottom));
		if (high < float(fBandTop) || low > float(fBandBottom))
			return;
	}
	if (fPenWidth > 1) {
		for (int32_t pass = 0; pass < passes; pass++)
			_WideSmoothLine(x1, y1, x2, y2);
		return;
	}
	// Clipping ends far apart can overflow, and clipping one axis can move an end back outside
	// the other by rounding: what is left must be finite and near the clip before it becomes
	// steps.
	if (!fClipRect.ClipLine(x1, y1, x2, y2) || !std::isfinite(x1) || !std::isfinite(y1)
	    || !std::isfinite(x2) || !std::isfinite(y2))
		return;
	x1 = std::clamp(x1, marginLeft, marginRight);
	x2 = std::clamp(x2, marginLeft, marginRight);
	y1 = std::clamp(y1, marginTop, marginBottom);
	y2 = std::clamp(y2, marginTop, marginBottom);

	const VD_SmoothLineTables& tables = SmoothLineTables();
	const bool xMajor = std::fabs(x2 - x1) >= std::fabs(y2 - y1);
	// Major coordinate a, minor coordinate b.
	const float a1 = xMajor ? x1 : y1;
	const float a2 = xMajor ? x2 : y2;
	const float b1 = xMajor ? y1 : x1;
	const float b2 = xMajor ? y2 : x2;
	const float major = a2 - a1;
	const bool increasing = major >= 0.0f;
	const int32_t startPixel = int32_t(std::floor(a1));
	const int32_t endPixel = int32_t(std::floor(a2));
	const int32_t count = std::abs(endPixel - startPixel) + 1;
	const float slope = std::fabs(major) > kGraphicsEpsilon ? (b2 - b1) / major : 0.0f;
	const float absSlope = std::fabs(slope);
	const int32_t slopeIndex = int32_t(absSlope * 32.0f);
	const int32_t norm = slopeIndex >= 32 ? 256 : tables.slope[slopeIndex];
	const int32_t e = int32_t((a2 - std::floor(a2)) * 16.0f) * 8;
	const int32_t s = int32_t((a1 - std::floor(a1)) * 16.0f) * 8;

	// The minor position at the centre of each major pixel, relative to the start's pixel.
	const int32_t base = int32_t(std::floor(b1));
	const double unit = double(1 << kFixedBits);
	int64_t position
	    = std::llround((double(b1) - base + (double(endPixel) + 0.5 - a1) * slope) * unit);
	const int64_t step = std::llround(double(slope) * unit) * (increasing ? -1 : 1);
	const int32_t direction = increasing ? -1 : 1;

	const rgb_color color = fColor;
	const uint8_t alpha = color.a;
	const uint8_t* multiply = gMultiplyTable.data() + size_t(alpha);
	const VD_Rect clip = fClipRect;
	int32_t blends = 1;
	const bool wholePixels = fTarget.bytesPerPixel == 4;
	const auto plot = [&](int32_t majorPixel, int32_t minorPixel, int32_t distance, int32_t cap) {
		const int32_t d = distance >= 0 ? distance : -distance - 1;
		if (d > 47)
			return;
		int32_t coverage = ((cap * norm) & 0x1FF00) * tables.gauss[d] >> 16;
		if (alpha < 255)
			coverage = multiply[size_t(coverage >> 2) * 256];
		if (coverage == 0)
			return;
		int32_t px = xMajor ? majorPixel : minorPixel;
		int32_t py = xMajor ? minorPixel : majorPixel;
		px = std::clamp(px, clip.left, clip.right);
		py = std::clamp(py, clip.top, clip.bottom);
		if (py < fBandTop || py > fBandBottom)
			return;
		uint8_t* const pixel = TargetPixel(px, py);
		if (wholePixels) {
			BlendPixel32Times(
			    pixel, rgb_color {color.r, color.g, color.b, uint8_t(coverage)}, blends);
			return;
		}
		for (int32_t blend = 0; blend < blends; blend++)
			BlendPixel(pixel, uint8_t(coverage));
	};
	// Every pass plots the same pixels with the same weights, each pixel once at most, unless
	// the clip pulls some onto its edge pixels. Without that, each pixel takes all its passes in
	// one walk; with it, the walks run one after the other.
	if (passes > 1) {
		const int64_t lastPosition = position + step * (count - 1);
		const int32_t minor0 = base + int32_t(position >> kFixedBits);
		const int32_t minor1 = base + int32_t(lastPosition >> kFixedBits);
		const int32_t minorLow = std::min(minor0, minor1) - 1;
		const int32_t minorHigh = std::max(minor0, minor1) + 1;
		const int32_t majorLow = std::min(startPixel, endPixel);
		const int32_t majorHigh = std::max(startPixel, endPixel);
		const VD_Rect reach = xMajor ? VD_Rect(majorLow, minorLow, majorHigh, minorHigh)
		                             : VD_Rect(minorLow, majorLow, minorHigh, majorHigh);
		if (reach.left >= clip.left && reach.right <= clip.right && reach.top >= clip.top
		    && reach.bottom <= clip.bottom) {
			blends = passes;
			passes = 1;
		}
	}
	constexpr int64_t kHalf = int64_t(1) << (kFixedBits - 1);
	constexpr int kToThirtySeconds = kFixedBits - 5;
	const int64_t firstPosition = position;
	for (int32_t pass = 0; pass < passes; pass++) {
		position = firstPosition;
		for (int32_t j = 0; j < count; j++) {
			const int32_t cap = CapFactor(j, count - 1 - j, e, s, increasing);
			if (cap != 0) {
				const int32_t majorPixel = endPixel + j * direction;
				const int64_t whole = position >> kFixedBits;
				const int64_t fraction = position & ((int64_t(1) << kFixedBits) - 1);
				const int32_t minorPixel = base + int32_t(whole);
				plot(majorPixel, minorPixel - 1, int32_t((fraction + kHalf) >> kToThirtySeconds),
				    cap);
				plot(majorPixel, minorPixel, int32_t((kHalf - fraction) >> kToThirtySeconds), cap);
				plot(majorPixel, minorPixel + 1,
				    int32_t((3 * kHalf - fraction) >> kToThirtySeconds), cap);
			}
			position += step;
		}
	}
}

void VD_Graphics::_WideSmoothLine(float x1, float y1, float x2, float y2)
{
	if (x1 > x2) {
		std::swap(x1, x2);
		std::swap(y1, y2);
	}
	const float h = float(fPenWidth) / 2.0f;
	const VD_Vector2 tl1(x1 - h, y1 - h);
	const VD_Vector2 tr1(x1 + h - 1.0f, y1 - h);
	const VD_Vector2 br1(x1 + h - 1.0f, y1 + h - 1.0f);
	const VD_Vector2 bl1(x1 - h, y1 + h - 1.0f);
	const VD_Vector2 tl2(x2 - h, y2 - h);
	const VD_Vector2 tr2(x2 + h - 1.0f, y2 - h);
	const VD_Vector2 br2(x2 + h - 1.0f, y2 + h - 1.0f);
	const VD_Vector2 bl2(x2 - h, y2 + h - 1.0f);
	// The hull of the two end squares, as one closed loop.
	const VD_Vector2 down[6] = {tl1, tr1, tr2, br2, bl2, bl1};
	const VD_Vector2 up[6] = {tl1, tl2, tr2, br2, br1, bl1};
	const VD_Vector2* hull = y2 >= y1 ? down : up;
	BeginShape();
	for (int i = 0; i < 6; i++)
		AddEdge(hull[i], hull[(i + 1) % 6], -1.0f, -1.0f);
	EndShape();
}

void VD_Graphics::FillSpan(int32_t x1, int32_t x2, int32_t y)
{
	WindowMissed();
	if (fTarget.data == nullptr || y < fClipRect.top || y > fClipRect.bottom)
		return;
	if (x1 > x2)
		std::swap(x1, x2);
	if (x2 < fClipRect.left || x1 > fClipRect.right)
		return;
	x1 = std::max(x1, fClipRect.left);
	x2 = std::min(x2, fClipRect.right);
	uint8_t* p = TargetPixel(x1, y);
	const int32_t bpp = fTarget.bytesPerPixel;
	if (bpp == 4) {
		std::fill_n(reinterpret_cast<uint32_t*>(p), x2 - x1 + 1, fColor32);
		return;
	}
	for (int32_t x = x1; x <= x2; x++, p += bpp)
		StorePixel(p);
}

void VD_Graphics::FillVerticalSpan(int32_t y1, int32_t y2, int32_t x)
{
	WindowMissed();
	if (fTarget.data == nullptr || x < fClipRect.left || x > fClipRect.right)
		return;
	if (y1 > y2)
		std::swap(y1, y2);
	if (y2 < fClipRect.top || y1 > fClipRect.bottom)
		return;
	y1 = std::max(y1, fClipRect.top);
	y2 = std::min(y2, fClipRect.bottom);
	for (int32_t y = y1; y <= y2; y++)
		StorePixel(TargetPixel(x, y));
}

void VD_Graphics::StrokeBezier(const VD_Vector2 curve[4])
{
	if (!AreFinitePoints(curve, 4))
		return;
	if (fPenWidth >= 2) {
		FillBezierStroke(curve, float(fPenWidth), float(fPenWidth), -1.0f, 2.0f);
		return;
	}
	float minX = curve[0].x;
	float maxX = curve[0].x;
	float minY = curve[0].y;
	float maxY = curve[0].y;
	for (int i = 1; i < 4; i++) {
		minX = std::min(minX, curve[i].x);
		maxX = std::max(maxX, curve[i].x);
		minY = std::min(minY, curve[i].y);
		maxY = std::max(maxY, curve[i].y);
	}
	if (Round(maxX) < fClipRect.left || Round(minX) > fClipRect.right || Round(maxY) < fClipRect.top
	    || Round(minY) > fClipRect.bottom)
		return;
	const int32_t n = BezierSegmentCount(curve, fBezierTolerance, fSegmentLimit);
	VD_Vector2 from = curve[0];
	for (int32_t i = 0; i < n; i++) {
		const float t2 = float(i + 1) / float(n);
		const VD_Vector2 to = i + 1 == n ? curve[3] : CubicPoint(curve, t2);
		PixelLine(from, to, float(i) / float(n), t2);
		from = to;
	}
}

void VD_Graphics::FillBezierStroke(
    const VD_Vector2 curve[4], float startWidth, float endWidth, float from, float to)
{
	if (!AreFinitePoints(curve, 4) || !std::isfinite(startWidth) || !std::isfinite(endWidth)
	    || std::isnan(from) || std::isnan(to))
		return;
	// Nothing when the control points lie wholly beside the target.
	bool right = true;
	bool below = true;
	bool left = true;
	bool above = true;
	for (int i = 0; i < 4; i++) {
		const float x = std::clamp(curve[i].x, -kStrokeLimit, kStrokeLimit);
		const float y = std::clamp(curve[i].y, -kStrokeLimit, kStrokeLimit);
		right = right && x > float(fTarget.width - 1);
		below = below && y > float(fTarget.height - 1);
		left = left && x < 0.0f;
		above = above && y < 0.0f;
	}
	if (right || below || left || above)
		return;
	if (fBatch && _KeepStroke(curve, startWidth, endWidth, from, to))
		return;

	BeginShape();
	fBuildingStroke = true;
	const bool partial = from > kGraphicsEpsilon || to < 0.999999f;
	int32_t n
	    = partial ? 2 * fSegmentLimit : BezierSegmentCount(curve, fBezierTolerance, fSegmentLimit);
	if (fRoundStartCap || fRoundEndCap)
		n = std::max(n, 10);
	if (!fHighQuality) {
		startWidth -= 1.0f;
		endWidth -= 1.0f;
		// Without smoothing a pixel is filled only where the outline covers its centre: one
		// narrower than a pixel misses whole runs of them, as a hairline never may.
		if (!fSmoothing) {
			startWidth = std::max(startWidth, 1.0f);
			endWidth = std::max(endWidth, 1.0f);
		}
	}
	const float hs = std::max(0.0f, startWidth) / 2.0f;
	const float we = std::max(0.0f, endWidth);
	const auto halfWidth
	    = [&](float s) { return hs + (we / 2.0f - hs) * (3.0f * s * s - 2.0f * s * s * s); };
	float floats[8];
	CurveFloats(curve, floats);

	VD_Vector2 tangent = fExactStartTangent ? BezierTangent(0.0f, floats) : curve[1] - curve[0];
	VD_Vector2 normal = tangent.GetOrthogonal();
	normal.NormMe();
	VD_Vector2 leftPoint = curve[0] + normal * hs;
	VD_Vector2 rightPoint = curve[0] - normal * hs;
	if (fHighQuality) {
		// Reaching back a little closes the seam with a preceding stroke.
		const VD_Vector2 back = tangent.Norm() * 0.7f;
		leftPoint -= back;
		rightPoint -= back;
	}

	const size_t count = size_t(n) + 1;
	if (fStrokePointCapacity < 3 * count) {
		fStrokePoints = std::make_unique<VD_Vector2[]>(3 * count);
		fStrokePointCapacity = 3 * count;
	}
	VD_Vector2* const points = fStrokePoints.get();
	VD_Vector2* const lefts = points + count;
	VD_Vector2* const rights = lefts + count;
	rights[0] = rightPoint;
	lefts[0] = leftPoint;
	bool open = false;
	bool closed = false;
	int32_t firstStroked = -1;
	int32_t lastStroked = -1;
	if (from <= kGraphicsEpsilon) {
		AddEdge(rightPoint, leftPoint, 0.0f, 0.0f);
		open = true;
		firstStroked = lastStroked = 0;
	}
	points[0] = curve[0];
	points[size_t(n)] = curve[3];
	for (int32_t i = 1; i < n; i++)
		points[size_t(i)] = CubicPoint(curve, float(i) / float(n));
	for (int32_t i = 1; i <= n; i++) {
		const float s = float(i) / float(n);
		const VD_Vector2 point = points[size_t(i)];
		if (i == n)
			tangent = fExactEndTangent ? BezierTangent(1.0f, floats) : curve[3] - curve[2];
		else
			tangent = points[size_t(i + 1)] - point;
		normal = tangent.GetOrthogonal();
		normal.NormMe();
		const float half = halfWidth(s);
		lefts[size_t(i)] = point + normal * half;
		rights[size_t(i)] = point - normal * half;
		const float previous = float(i - 1) / float(n);
		if (!closed && from <= s && s <= to) {
			if (!open) {
				AddEdge(rights[size_t(i - 1)], lefts[size_t(i - 1)], previous, previous);
				open = true;
				firstStroked = i - 1;
			}
			AddEdge(lefts[size_t(i - 1)], lefts[size_t(i)], previous, s);
			lastStroked = i;
		} else if (!closed && open && s > to) {
			AddEdge(lefts[size_t(i - 1)], rights[size_t(i - 1)], previous, previous);
			closed = true;
		}
	}
	if (open) {
		if (!closed) {
			const float s = float(lastStroked) / float(n);
			AddEdge(lefts[size_t(lastStroked)], rights[size_t(lastStroked)], s, s);
		}
		for (int32_t i = lastStroked; i > firstStroked; i--) {
			AddEdge(rights[size_t(i)], rights[size_t(i - 1)], float(i) / float(n),
			    float(i - 1) / float(n));
		}
	}
	fBuildingStroke = false;
	if (!open || !(fRoundStartCap || fRoundEndCap)) {
		EndShape();
		return;
	}
	// The caps' ends, before ending the shape can reach another stroke that reuses the points.
	const VD_Vector2 startLeft = lefts[size_t(firstStroked)];
	const VD_Vector2 startRight = rights[size_t(firstStroked)];
	const VD_Vector2 l = lefts[size_t(lastStroked)];
	const VD_Vector2 r = rights[size_t(lastStroked)];
	EndShape();

	const bool rough = fRoughEdges;
	fRoughEdges = false;
	if (fRoundStartCap)
		_RoundCap(startLeft, startRight);
	if (fRoundEndCap) {
		if (to > 1.0f) {
			const float radius = (l - r).Mag() / 2.0f;
			const VD_Vector2 offset(radius, 0.0f);
			_RoundCap(curve[3] + offset, curve[3] - offset);
		} else {
			_RoundCap(l, r);
		}
	}
	fRoughEdges = rough;
}

void VD_Graphics::_RoundCap(const VD_Vector2& left, const VD_Vector2& right)
{
	const VD_Vector2 centre = (left + right) / 2.0f;
	const float radius = (left - right).Mag() / 2.0f;
	if (fBoundsTracking)
		WidenBounds(centre.x, centre.y, radius);
	BeginShape();
	_AddArcs(centre.x, centre.y, radius, radius, true);
	EndShape();
}

// Interface frames.

void VD_Graphics::SelectionRect(const VD_Rect& rect, bool invert)
{
	if (fTarget.data == nullptr)
		return;
	VD_Rect r = rect;
	const int32_t s = fPixelScaling;
	if (s >= 2)
		r.Set(rect.left * s, rect.top * s, s * (rect.right + 1) - 1, s * (rect.bottom + 1) - 1);
	const int32_t bpp = fTarget.bytesPerPixel;
	const auto invertPixel = [bpp](uint8_t* p) {
		switch (bpp) {
		case 1:
			*p = uint8_t(~*p);
			break;
		case 2:
			p[0] = uint8_t(~p[0]);
			p[1] = uint8_t(~p[1]);
			break;
		case 3:
			p[0] = uint8_t(~p[0]);
			p[1] = uint8_t(~p[1]);
			p[2] = uint8_t(~p[2]);
			break;
		case 4: {
			uint32_t v;
			std::memcpy(&v, p, 4);
			v ^= 0x00FFFFFFu;
			std::memcpy(p, &v, 4);
			break;
		}
		default:
			break;
		}
	};
	if (invert) {
		VD_PixelBuffer area;
		if (TargetSubBuffer(area, r) == 0 && area.bytesPerPixel == 4) {
			for (int32_t y = 0; y < area.height; y++) {
				uint8_t* row = area.data + ptrdiff_t(y) * area.rowBytes;
				for (int32_t x = 0; x < area.width; x++)
					invertPixel(row + x * 4);
			}
		}
	}
	const VD_Rect& clip = fClipRect;
	const auto dottedRow = [&](int32_t y) {
		if (y < clip.top || y > clip.bottom)
			return;
		const int32_t x1 = std::max(std::min(r.left, r.right), clip.left);
		const int32_t x2 = std::min(std::max(r.left, r.right), clip.right);
		for (int32_t x = x1; x <= x2; x += 2)
			invertPixel(TargetPixel(x, y));
	};
	const auto dottedColumn = [&](int32_t x) {
		if (x < clip.left || x > clip.right)
			return;
		const int32_t y1 = std::max(std::min(r.top, r.bottom), clip.top);
		const int32_t y2 = std::min(std::max(r.top, r.bottom), clip.bottom);
		for (int32_t y = y1; y <= y2; y += 2)
			invertPixel(TargetPixel(x, y));
	};
	dottedRow(r.top);
	dottedRow(r.bottom);
	dottedColumn(r.left);
	dottedColumn(r.right);
}

void VD_Graphics::DimRect(const VD_Rect& rect)
{
	VD_PixelBuffer area;
	if (TargetSubBuffer(area, rect) != 0 || area.bytesPerPixel != 4)
		return;
	for (int32_t y = 0; y < area.height; y++) {
		uint32_t* row = reinterpret_cast<uint32_t*>(area.data + ptrdiff_t(y) * area.rowBytes);
		for (int32_t x = 0; x < area.width; x++)
			row[x] = 0xFF000000u | ((row[x] >> 3) & 0x001F1F1Fu);
	}
}
