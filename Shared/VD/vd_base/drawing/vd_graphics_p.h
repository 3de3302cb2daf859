#pragma once

#include <cstdint>

class VD_Vector2;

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

// The number of straight pieces a pixel curve is cut into: its rough length over the tolerance,
// raised to an even number, at least 2 and at most the limit.
int32_t BezierSegmentCount(const VD_Vector2 curve[4], float tolerance, int32_t limit);

// The point at t of a cubic given by four points.
VD_Vector2 CubicPoint(const VD_Vector2 p[4], float t);
// The point at t of a cubic in homogeneous coordinates.
void CubicPoint4(const float h[4][4], float t, float out[4]);

// False when a coordinate is NaN or infinite. Documents give every coordinate the renderer
// draws, so the drawing entry points drop such geometry before it reaches a rasteriser.
bool IsFinitePoint(const VD_Vector2& p);
bool AreFinitePoints(const VD_Vector2* points, int32_t count);

// Lengths below this count as zero.
constexpr float kGraphicsEpsilon = 0.000001f;
// Handles of the quarter arcs, as long as 9/16 of the radius.
constexpr float kArcHandle = 0.5625f;
