#pragma once

#include <cstdint>

class VD_Vector2;
class VD_Vector3;

// Scalar functions. Arithmetic is in 32-bit floats throughout.

// Nearest integer, halves away from zero; saturates at the 32-bit range, NaN gives 0. Inline:
// the rasteriser rounds a crossing column for every row of every edge.
inline int32_t Round(float x)
{
	if (x != x)
		return 0;
	if (x >= 2147483647.0f)
		return INT32_MAX;
	if (x <= -2147483648.0f)
		return INT32_MIN;
	if (x > 0.0f)
		return static_cast<int32_t>(x + 0.5f);
	return -static_cast<int32_t>(0.5f - x);
}
float Clamp(float x, float low, float high);
// (b - a) t + a.
float Lerp(float t, float a, float b);
// The smooth-step blend (b - a)(3t^2 - 2t^3) + a.
float Slerp(float t, float a, float b);
bool NearlyEqual(float a, float b, float tolerance);
bool NearlyEqual(double a, double b, double tolerance);
// Compares directly, then again with both angles brought into 0 to 2 pi; angles on the two sides
// of 0 are not brought together.
bool AnglesClose(float a, float b, float tolerance);
// -1 when the sine of the angle is negative, else 1.
float SinSign(float angle);

// Planar geometry.

// Weights (wa, wb, wc) of p in triangle a, b, c, and whether p lies inside (with a tolerance of
// 0.001). A degenerate triangle gives false and leaves the weights untouched.
bool BarycentricCoordinates(const VD_Vector2& p, const VD_Vector2& a, const VD_Vector2& b,
    const VD_Vector2& c, VD_Vector3& weights);
VD_Vector2 BarycentricPoint(
    const VD_Vector3& weights, const VD_Vector2& a, const VD_Vector2& b, const VD_Vector2& c);
// Points on an edge count as inside; a degenerate triangle contains nothing.
bool PointInTriangle(
    const VD_Vector2& p, const VD_Vector2& a, const VD_Vector2& b, const VD_Vector2& c);
// Whether p and q lie on one side of the line a-b; points on the line count for either side.
bool SameSideOfLine(
    const VD_Vector2& p, const VD_Vector2& q, const VD_Vector2& a, const VD_Vector2& b);
// The crossing of the infinite lines a-b and c-d; false for parallel lines.
bool LineIntersection(const VD_Vector2& a, const VD_Vector2& b, const VD_Vector2& c,
    const VD_Vector2& d, VD_Vector2& point);

// Cubic Bezier segments, given as eight floats P0.x, P0.y, ... P3.x, P3.y.

VD_Vector2 BezierPoint(float t, const float bezier[8]);
// The normalised derivative.
VD_Vector2 BezierTangent(float t, const float bezier[8]);
// De Casteljau split at t.
void SplitBezier(float t, const float bezier[8], float left[8], float right[8]);
// The y of the curve at the abscissa x; the curve's x must grow from p0.x to p3.x.
float BezierValueAtX(float x, const VD_Vector2& p0, const VD_Vector2& p1, const VD_Vector2& p2,
    const VD_Vector2& p3);
// The smooth interpolation at time x between the keys start and end (time, value), shaped by
// their neighbours and never leaving the range of the two keys.
float SmoothKeyValue(float x, const VD_Vector2& previous, const VD_Vector2& start,
    const VD_Vector2& end, const VD_Vector2& next);

// Lattice value noise over a process-wide 32 x 32 x 32 table, built once on first use.

// Builds the table unless it exists, from the Rand15 sequence seeded with 666 but kept apart:
// no thread's own sequence moves.
void BuildNoiseTable();
// A value in [-a, a] varying smoothly with p, with period 32 / f in every coordinate.
float Noise(VD_Vector3 p, float a, float f);
// The sum of absolute noise over octaves halving frequency and amplitude.
float Turbulence(VD_Vector3 p, float a, float f);
VD_Vector2 NoiseVector2(VD_Vector2 p, float a, float f);
VD_Vector3 NoiseVector3(VD_Vector3 p, float a, float f);
// n is an integer step, usually a frame number, moving the samples through the field.
VD_Vector2 TurbulenceVector2(VD_Vector2 p, float a, float f, int32_t n);
VD_Vector3 TurbulenceVector3(VD_Vector3 p, float a, float f);
