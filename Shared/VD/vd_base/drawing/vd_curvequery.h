#pragma once

class VD_Vector2;

// What brush strokes and patterned strokes ask of a curve: its length and, at a fraction t of that
// length (0 at the start, 1 at the end), its position and tangent. The document model's curves
// implement it; the drawing layer sees nothing else of them.
//
// The operations are not const: an implementation may compute and cache lengths on first request.
class VD_CurveQuery {
public:
	virtual ~VD_CurveQuery() = default;

	// Total length in world units: the sum of the segment lengths (one segment fewer than points
	// for an open curve, as many as points for a closed one).
	virtual float CurveLength() = 0;

	// World position at the fraction t of the length. Below 0.000001: the first point. Above
	// 0.999999: the first point when the curve is closed, else the last. A curve without segments
	// gives (0, 0). `flag` selects how a segment's Bezier is built; strokes pass false.
	virtual VD_Vector2 GetPercentLocation(float t, bool flag) = 0;

	// Tangent at the fraction t, t clamped to 0..1: the unit tangent of the segment's Bezier at
	// the arc-length position of t; at t = 0 exactly, the first segment's first handle vector
	// (second control point minus first, not normalised). (0, 0) without segments.
	virtual VD_Vector2 GetPercentTangent(float t, bool flag) = 0;

protected:
	VD_CurveQuery() = default;
	VD_CurveQuery(const VD_CurveQuery&) = default;
	VD_CurveQuery& operator=(const VD_CurveQuery&) = default;
};
