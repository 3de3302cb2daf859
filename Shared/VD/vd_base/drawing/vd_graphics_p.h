#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "vd_base/foundation/vd_vector2.h"

// Shared between the renderer's source files.

// The Gaussian profile (64 entries, distance in 1/32 pixel) and the slope factor (32 entries,
// slope in 1/32) of the smooth lines; built on first use and only read afterwards.
struct VD_SmoothLineTables {
	int32_t gauss[64];
	int32_t slope[32];
};
const VD_SmoothLineTables& SmoothLineTables();

// The eight floats P0.x, P0.y ... P3.x, P3.y of a curve given as four points.
void CurveFloats(const VD_Vector2 curve[4], float out[8]);

// The small helpers below are inline: the fills call them for every edge of every shape.

// The number of straight pieces a pixel curve is cut into: its rough length over the tolerance,
// raised to an even number, at least 2 and at most the limit.
inline int32_t BezierSegmentCount(const VD_Vector2 p[4], float tolerance, int32_t limit)
{
	const VD_Vector2 middle = (p[1] + p[2]) / 2.0f;
	const float length = (p[0] - middle).Mag() + (p[3] - middle).Mag();
	float count = tolerance > 0.0f ? length / tolerance : float(limit);
	// Written so that a NaN count takes the limit too.
	if (!(count < float(limit)))
		count = float(limit);
	int32_t n = int32_t(count);
	if (n & 1)
		n++;
	return std::min(std::max(n, 2), limit);
}

// The point at t of a cubic given by four points.
inline VD_Vector2 CubicPoint(const VD_Vector2 p[4], float t)
{
	const float u = 1.0f - t;
	const float b0 = u * u * u;
	const float b1 = 3.0f * u * u * t;
	const float b2 = 3.0f * u * t * t;
	const float b3 = t * t * t;
	return VD_Vector2(b0 * p[0].x + b1 * p[1].x + b2 * p[2].x + b3 * p[3].x,
	    b0 * p[0].y + b1 * p[1].y + b2 * p[2].y + b3 * p[3].y);
}
// The point at t of a cubic in homogeneous coordinates.
void CubicPoint4(const float h[4][4], float t, float out[4]);

// False when a coordinate is NaN or infinite. Documents give every coordinate the renderer
// draws, so the drawing entry points drop such geometry before it reaches a rasteriser.
inline bool IsFinitePoint(const VD_Vector2& p)
{
	return std::isfinite(p.x) && std::isfinite(p.y);
}
inline bool AreFinitePoints(const VD_Vector2* points, int32_t count)
{
	for (int32_t i = 0; i < count; i++) {
		if (!IsFinitePoint(points[i]))
			return false;
	}
	return true;
}

// Lengths below this count as zero.
constexpr float kGraphicsEpsilon = 0.000001f;
// Handles of the quarter arcs, as long as 9/16 of the radius.
constexpr float kArcHandle = 0.5625f;
