#include "vd_base/foundation/vd_numeric.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "vd_base/foundation/vd_rand15.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_base/foundation/vd_vector3.h"

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr int kNoiseSize = 32;
constexpr int kNoiseEntries = kNoiseSize * kNoiseSize * kNoiseSize;
constexpr uint32_t kNoiseSeed = 666;

float sNoiseTable[kNoiseEntries];
std::once_flag sNoiseOnce;

float Narrow(double value)
{
	return static_cast<float>(value);
}

// Brings an angle into 0 to 2 pi by whole turns. Angles too large for the turns to make progress in
// float are first reduced exactly; infinities and NaN stay as they are.
float WrapAngle(float angle)
{
	if (!std::isfinite(angle))
		return angle;
	if (std::fabs(angle) > 1000.0f * kTwoPi)
		angle = std::fmod(angle, kTwoPi);
	while (angle < 0.0f)
		angle += kTwoPi;
	while (angle > kTwoPi)
		angle -= kTwoPi;
	return angle;
}

float BezierCoordinate(float t, float p0, float p1, float p2, float p3)
{
	const float u = 1.0f - t;
	return u * u * u * p0 + 3.0f * t * u * u * p1 + 3.0f * t * t * u * p2 + t * t * t * p3;
}

struct LatticeAxis {
	int low;
	int high;
	float fraction;
};

LatticeAxis Lattice(float coordinate)
{
	// Past 2^24 a float has no fraction, and the noise repeats every 32 lattice steps, so an exact
	// reduction changes nothing but keeps the integer conversion in range.
	if (!std::isfinite(coordinate))
		coordinate = 0.0f;
	else if (std::fabs(coordinate) >= 16777216.0f)
		coordinate = std::fmod(coordinate, static_cast<float>(kNoiseSize));
	int index = static_cast<int>(coordinate);
	if (coordinate < 0.0f)
		index -= 1;
	const float fraction = coordinate - static_cast<float>(index);
	const int low = ((index % kNoiseSize) + kNoiseSize) % kNoiseSize;
	return LatticeAxis {low, (low + 1) % kNoiseSize, fraction};
}

float NoiseAt(int i, int j, int k)
{
	return sNoiseTable[i * kNoiseSize * kNoiseSize + j * kNoiseSize + k];
}

float Blend(float a, float b, float fraction)
{
	return a * (1.0f - fraction) + b * fraction;
}

} // namespace

float Clamp(float x, float low, float high)
{
	if (x < low)
		return low;
	if (x > high)
		return high;
	return x;
}

float Lerp(float t, float a, float b)
{
	return (b - a) * t + a;
}

float Slerp(float t, float a, float b)
{
	return (b - a) * (3.0f * t * t - 2.0f * t * t * t) + a;
}

bool NearlyEqual(float a, float b, float tolerance)
{
	return tolerance > std::fabs(a - b);
}

bool NearlyEqual(double a, double b, double tolerance)
{
	return tolerance > std::fabs(a - b);
}

bool AnglesClose(float a, float b, float tolerance)
{
	if (tolerance > std::fabs(a - b))
		return true;
	return tolerance > std::fabs(WrapAngle(a) - WrapAngle(b));
}

float SinSign(float angle)
{
	return Narrow(std::sin(static_cast<double>(angle))) < 0.0f ? -1.0f : 1.0f;
}

bool BarycentricCoordinates(const VD_Vector2& p, const VD_Vector2& a, const VD_Vector2& b,
    const VD_Vector2& c, VD_Vector3& weights)
{
	const VD_Vector2 e1 = c - a;
	const VD_Vector2 e2 = b - a;
	const VD_Vector2 r = p - a;
	const float d11 = e1.Dot(e1);
	const float d22 = e2.Dot(e2);
	const float d12 = e1.Dot(e2);
	const float denominator = d11 * d22 - d12 * d12;
	if (!(std::fabs(denominator) > 1e-12f))
		return false;
	const float r1 = r.Dot(e1);
	const float r2 = r.Dot(e2);
	const float inverse = 1.0f / denominator;
	const float wb = (r2 * d11 - r1 * d12) * inverse;
	const float wc = (r1 * d22 - r2 * d12) * inverse;
	weights.Set(1.0f - wb - wc, wb, wc);
	return wb >= -0.001f && wc >= -0.001f && wb + wc < 1.001f;
}

VD_Vector2 BarycentricPoint(
    const VD_Vector3& weights, const VD_Vector2& a, const VD_Vector2& b, const VD_Vector2& c)
{
	return VD_Vector2(weights.x * a.x + weights.y * b.x + weights.z * c.x,
	    weights.x * a.y + weights.y * b.y + weights.z * c.y);
}

bool PointInTriangle(
    const VD_Vector2& p, const VD_Vector2& a, const VD_Vector2& b, const VD_Vector2& c)
{
	if (std::fabs((c.y - a.y) * (b.x - a.x) - (b.y - a.y) * (c.x - a.x)) < 1e-6f)
		return false;
	return SameSideOfLine(p, a, b, c) && SameSideOfLine(p, b, a, c) && SameSideOfLine(p, c, a, b);
}

bool SameSideOfLine(
    const VD_Vector2& p, const VD_Vector2& q, const VD_Vector2& a, const VD_Vector2& b)
{
	const float sp = (p.y - a.y) * (b.x - a.x) - (p.x - a.x) * (b.y - a.y);
	const float sq = (q.y - a.y) * (b.x - a.x) - (q.x - a.x) * (b.y - a.y);
	return (sp > -1e-6f && sq > -1e-6f) || (sp < 1e-6f && sq < 1e-6f);
}

bool LineIntersection(const VD_Vector2& a, const VD_Vector2& b, const VD_Vector2& c,
    const VD_Vector2& d, VD_Vector2& point)
{
	const float denominator = (d.y - c.y) * (b.x - a.x) - (d.x - c.x) * (b.y - a.y);
	if (std::fabs(denominator) < 1e-10f)
		return false;
	const float t = ((a.y - c.y) * (d.x - c.x) - (a.x - c.x) * (d.y - c.y)) / denominator;
	point.Set(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y));
	return true;
}

VD_Vector2 BezierPoint(float t, const float bezier[8])
{
	return VD_Vector2(BezierCoordinate(t, bezier[0], bezier[2], bezier[4], bezier[6]),
	    BezierCoordinate(t, bezier[1], bezier[3], bezier[5], bezier[7]));
}

VD_Vector2 BezierTangent(float t, const float bezier[8])
{
	const float u = 1.0f - t;
	const float w0 = -3.0f * u * u;
	const float w1 = 3.0f * u * u - 6.0f * t * u;
	const float w2 = 6.0f * t * u - 3.0f * t * t;
	const float w3 = 3.0f * t * t;
	VD_Vector2 tangent(w0 * bezier[0] + w1 * bezier[2] + w2 * bezier[4] + w3 * bezier[6],
	    w0 * bezier[1] + w1 * bezier[3] + w2 * bezier[5] + w3 * bezier[7]);
	return tangent.NormMe();
}

void SplitBezier(float t, const float bezier[8], float left[8], float right[8])
{
	auto blend = [t](float p, float q) { return (q - p) * t + p; };
	float p01[2], p12[2], p23[2], p012[2], p123[2], p0123[2];
	for (int k = 0; k < 2; k++) {
		p01[k] = blend(bezier[k], bezier[2 + k]);
		p12[k] = blend(bezier[2 + k], bezier[4 + k]);
		p23[k] = blend(bezier[4 + k], bezier[6 + k]);
		p012[k] = blend(p01[k], p12[k]);
		p123[k] = blend(p12[k], p23[k]);
		p0123[k] = blend(p012[k], p123[k]);
	}
	// The input may share storage with an output, so read everything before writing.
	const float p0[2] = {bezier[0], bezier[1]};
	const float p3[2] = {bezier[6], bezier[7]};
	for (int k = 0; k < 2; k++) {
		left[k] = p0[k];
		left[2 + k] = p01[k];
		left[4 + k] = p012[k];
		left[6 + k] = p0123[k];
		right[k] = p0123[k];
		right[2 + k] = p123[k];
		right[4 + k] = p23[k];
		right[6 + k] = p3[k];
	}
}

float BezierValueAtX(
    float x, const VD_Vector2& p0, const VD_Vector2& p1, const VD_Vector2& p2, const VD_Vector2& p3)
{
	const float width = p3.x - p0.x;
	float t = (x - p0.x) / width;
	// A curve without width gives NaN here; it answers its first value.
	if (!(t >= 1e-6f))
		return p0.y;
	if (t > 0.999999f)
		return p3.y;
	const float tolerance = Clamp(0.025f / width, 1e-5f, 0.001f);
	auto bx = [&](float s) { return BezierCoordinate(s, p0.x, p1.x, p2.x, p3.x); };

	float h = bx(t) > x ? -0.1f : 0.1f;
	float m;
	float l;
	for (;;) {
		m = t;
		if (h > 0.0f) {
			while (t < 1.000001f && !(bx(t) > x)) {
				m = t;
				t += h;
			}
			l = std::min(t, 1.0f);
		} else {
			while (static_cast<double>(t) > -1e-6 && !(bx(t) < x)) {
				m = t;
				t += h;
			}
			l = std::max(t, 0.0f);
		}
		h = -h / 2.0f;
		t = l;
		if (std::fabs(h) < tolerance)
			break;
		t = l + h;
	}
	return BezierCoordinate((m + l) / 2.0f, p0.y, p1.y, p2.y, p3.y);
}

float SmoothKeyValue(float x, const VD_Vector2& previous, const VD_Vector2& start,
    const VD_Vector2& end, const VD_Vector2& next)
{
	constexpr float kThird = 0.33333334f;
	constexpr float kSlopeThird = 0.333333f;
	const float dy = end.y - start.y;
	float c1;
	float c2;
	if (std::fabs(dy) < 1e-6f) {
		c1 = start.y + dy * kThird;
		c2 = end.y - dy * kThird;
	} else {
		if (std::fabs(start.y - previous.y) < 1e-6f)
			c1 = start.y + (start.y - previous.y) * kThird;
		else
			c1 = start.y
			    + (end.y - previous.y) / (end.x - previous.x) * ((end.x - start.x) * kSlopeThird);
		if (std::fabs(next.y - end.y) < 1e-6f)
			c2 = end.y - (next.y - end.y) * kThird;
		else
			c2 = end.y
			    - (next.y - start.y) / (next.x - start.x) * ((end.x - start.x) * kSlopeThird);
	}
	const float low = std::min(start.y, end.y);
	const float high = std::max(start.y, end.y);
	c1 = Clamp(c1, low, high);
	c2 = Clamp(c2, low, high);
	const float t = (x - start.x) / (end.x - start.x);
	const float u = 1.0f - t;
	return u * u * u * start.y + 3.0f * t * u * u * c1 + 3.0f * t * t * u * c2 + t * t * t * end.y;
}

void BuildNoiseTable()
{
	std::call_once(sNoiseOnce, [] {
		// The run time's sequence from its own state, so that the calling thread's sequence is
		// left where it was.
		uint32_t state = kNoiseSeed;
		for (float& entry : sNoiseTable) {
			state = state * 214013u + 2531011u;
			entry = static_cast<float>((state >> 16) & 0x7FFF) / 32767.0f * 2.0f - 1.0f;
		}
	});
}

float Noise(VD_Vector3 p, float a, float f)
{
	if (a < 1e-6f)
		return 0.0f;
	BuildNoiseTable();
	const LatticeAxis x = Lattice(p.x * f + 0.001209f);
	const LatticeAxis y = Lattice(p.y * f + 0.001306f);
	const LatticeAxis z = Lattice(p.z * f + 0.001413f);

	const float x00
	    = Blend(NoiseAt(x.low, y.low, z.low), NoiseAt(x.high, y.low, z.low), x.fraction);
	const float x10
	    = Blend(NoiseAt(x.low, y.high, z.low), NoiseAt(x.high, y.high, z.low), x.fraction);
	const float x01
	    = Blend(NoiseAt(x.low, y.low, z.high), NoiseAt(x.high, y.low, z.high), x.fraction);
	const float x11
	    = Blend(NoiseAt(x.low, y.high, z.high), NoiseAt(x.high, y.high, z.high), x.fraction);
	const float y0 = Blend(x00, x10, y.fraction);
	const float y1 = Blend(x01, x11, y.fraction);
	return Blend(y0, y1, z.fraction) * a;
}

float Turbulence(VD_Vector3 p, float a, float f)
{
	// An infinite frequency would never halve below the limit.
	if (a < 1e-6f || !std::isfinite(f))
		return 0.0f;
	const float limit = std::min(f / 1000.0f, 0.001f);
	float sum = 0.0f;
	while (f > limit) {
		if (a >= 1e-6f)
			sum += std::fabs(Noise(p, a, f));
		f /= 2.0f;
		a /= 2.0f;
	}
	return sum;
}

VD_Vector2 NoiseVector2(VD_Vector2 p, float a, float f)
{
	return VD_Vector2(
	    Noise(VD_Vector3(p.x, p.y, 0.0f), a, f), Noise(VD_Vector3(p.x + 16.0f, p.y, 0.0f), a, f));
}

VD_Vector3 NoiseVector3(VD_Vector3 p, float a, float f)
{
	return VD_Vector3(Noise(p, a, f), Noise(p + VD_Vector3(16.0f, 0.0f, 0.0f), a, f),
	    Noise(p + VD_Vector3(16.0f, 0.0f, 16.0f), a, f));
}

VD_Vector2 TurbulenceVector2(VD_Vector2 p, float a, float f, int32_t n)
{
	const float z = static_cast<float>(n) * 1.3f / f;
	const float half = a / 2.0f;
	return VD_Vector2(Turbulence(VD_Vector3(p.x, p.y, z), a, f) - half,
	    Turbulence(VD_Vector3(p.x + 16.0f, p.y, z), a, f) - half);
}

VD_Vector3 TurbulenceVector3(VD_Vector3 p, float a, float f)
{
	return VD_Vector3(Turbulence(p, a, f), Turbulence(p + VD_Vector3(16.0f, 0.0f, 0.0f), a, f),
	    Turbulence(p + VD_Vector3(16.0f, 0.0f, 16.0f), a, f));
}
