#include "vd_base/foundation/vd_numeric.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_rand15.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_base/foundation/vd_vector3.h"

namespace {

constexpr float kNumericPi = 3.14159265f;

TEST(Numeric, RoundHalvesAwayFromZero)
{
	const struct {
		float x;
		int32_t expected;
	} cases[] = {
	    {0.0f, 0},
	    {0.4f, 0},
	    {0.5f, 1},
	    {1.5f, 2},
	    {2.5f, 3},
	    {-0.4f, 0},
	    {-0.5f, -1},
	    {-2.5f, -3},
	    {-2.4f, -2},
	    {1e10f, 2147483647},
	    {-1e10f, -2147483647 - 1},
	    {std::numeric_limits<float>::infinity(), 2147483647},
	    {std::numeric_limits<float>::quiet_NaN(), 0},
	};
	for (const auto& c : cases)
		EXPECT_EQ(Round(c.x), c.expected) << c.x;
}

TEST(Numeric, ClampLerpSlerp)
{
	EXPECT_EQ(Clamp(-1.0f, 0.0f, 2.0f), 0.0f);
	EXPECT_EQ(Clamp(3.0f, 0.0f, 2.0f), 2.0f);
	EXPECT_EQ(Clamp(1.5f, 0.0f, 2.0f), 1.5f);
	EXPECT_FLOAT_EQ(Lerp(0.25f, 2.0f, 6.0f), 3.0f);
	EXPECT_FLOAT_EQ(Slerp(0.0f, 2.0f, 6.0f), 2.0f);
	EXPECT_FLOAT_EQ(Slerp(0.5f, 2.0f, 6.0f), 4.0f);
	EXPECT_FLOAT_EQ(Slerp(1.0f, 2.0f, 6.0f), 6.0f);
	EXPECT_FLOAT_EQ(Slerp(0.25f, 0.0f, 1.0f), 0.15625f);
}

TEST(Numeric, NearlyEqualIsStrict)
{
	EXPECT_TRUE(NearlyEqual(1.0f, 1.05f, 0.1f));
	EXPECT_FALSE(NearlyEqual(1.0f, 1.5f, 0.5f));
	EXPECT_TRUE(NearlyEqual(1.0, 1.0 + 1e-12, 1e-9));
	EXPECT_FALSE(NearlyEqual(1.0, 2.0, 1.0));
}

TEST(Numeric, AnglesClose)
{
	EXPECT_TRUE(AnglesClose(1.0f, 1.005f, 0.01f));
	// -0.1 wraps to 6.1831855, close to 6.18.
	EXPECT_TRUE(AnglesClose(-0.1f, 6.18f, 0.01f));
	// Angles on the two sides of 0 are not brought together.
	EXPECT_FALSE(AnglesClose(0.05f, 6.26f, 0.1f));
	EXPECT_TRUE(AnglesClose(4.0f * kNumericPi + 1.0f, 1.0f, 1e-4f));
	// Huge and non-finite angles answer without looping for ever.
	EXPECT_FALSE(AnglesClose(1e30f, 2.0f, 0.01f));
	EXPECT_FALSE(AnglesClose(std::numeric_limits<float>::infinity(), 0.0f, 0.1f));
	EXPECT_FALSE(AnglesClose(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.1f));
}

TEST(Numeric, SinSign)
{
	EXPECT_EQ(SinSign(1.0f), 1.0f);
	EXPECT_EQ(SinSign(0.0f), 1.0f);
	EXPECT_EQ(SinSign(-1.0f), -1.0f);
	EXPECT_EQ(SinSign(4.0f), -1.0f);
}

TEST(Numeric, BarycentricCoordinates)
{
	const VD_Vector2 a(0.0f, 0.0f), b(4.0f, 0.0f), c(0.0f, 4.0f);
	VD_Vector3 w;
	EXPECT_TRUE(BarycentricCoordinates(VD_Vector2(1.0f, 1.0f), a, b, c, w));
	EXPECT_FLOAT_EQ(w.x, 0.5f);
	EXPECT_FLOAT_EQ(w.y, 0.25f);
	EXPECT_FLOAT_EQ(w.z, 0.25f);
	const VD_Vector2 back = BarycentricPoint(w, a, b, c);
	EXPECT_FLOAT_EQ(back.x, 1.0f);
	EXPECT_FLOAT_EQ(back.y, 1.0f);

	// On an edge and at a corner: inside.
	EXPECT_TRUE(BarycentricCoordinates(VD_Vector2(2.0f, 2.0f), a, b, c, w));
	EXPECT_TRUE(BarycentricCoordinates(VD_Vector2(4.0f, 0.0f), a, b, c, w));
	EXPECT_FALSE(BarycentricCoordinates(VD_Vector2(3.0f, 3.0f), a, b, c, w));
	EXPECT_FALSE(BarycentricCoordinates(VD_Vector2(-0.1f, 1.0f), a, b, c, w));

	// A degenerate triangle leaves the weights alone.
	w.Set(7.0f, 8.0f, 9.0f);
	EXPECT_FALSE(BarycentricCoordinates(
	    VD_Vector2(1.0f, 1.0f), a, VD_Vector2(1.0f, 1.0f), VD_Vector2(2.0f, 2.0f), w));
	EXPECT_EQ(w.x, 7.0f);
	EXPECT_EQ(w.y, 8.0f);
	EXPECT_EQ(w.z, 9.0f);
}

TEST(Numeric, PointInTriangleCountsEdgesAsInside)
{
	const VD_Vector2 a(0.0f, 0.0f), b(4.0f, 0.0f), c(0.0f, 4.0f);
	const struct {
		VD_Vector2 p;
		bool inside;
	} cases[] = {
	    {VD_Vector2(1.0f, 1.0f), true},
	    {VD_Vector2(2.0f, 2.0f), true}, // on the hypotenuse
	    {VD_Vector2(2.0f, 0.0f), true}, // on an edge
	    {VD_Vector2(0.0f, 0.0f), true}, // a corner
	    {VD_Vector2(3.0f, 3.0f), false},
	    {VD_Vector2(-1.0f, 1.0f), false},
	    {VD_Vector2(1.0f, -0.01f), false},
	};
	for (const auto& k : cases) {
		EXPECT_EQ(PointInTriangle(k.p, a, b, c), k.inside) << k.p.x << "," << k.p.y;
		// The winding does not matter.
		EXPECT_EQ(PointInTriangle(k.p, a, c, b), k.inside) << k.p.x << "," << k.p.y;
	}
	EXPECT_FALSE(
	    PointInTriangle(VD_Vector2(1.0f, 1.0f), a, VD_Vector2(2.0f, 2.0f), VD_Vector2(4.0f, 4.0f)));
}

TEST(Numeric, SameSideOfLine)
{
	const VD_Vector2 a(0.0f, 0.0f), b(1.0f, 0.0f);
	EXPECT_TRUE(SameSideOfLine(VD_Vector2(0.0f, 1.0f), VD_Vector2(5.0f, 2.0f), a, b));
	EXPECT_FALSE(SameSideOfLine(VD_Vector2(0.0f, 1.0f), VD_Vector2(5.0f, -2.0f), a, b));
	EXPECT_TRUE(SameSideOfLine(VD_Vector2(3.0f, 0.0f), VD_Vector2(5.0f, -2.0f), a, b));
	EXPECT_TRUE(SameSideOfLine(VD_Vector2(3.0f, 0.0f), VD_Vector2(5.0f, 2.0f), a, b));
}

TEST(Numeric, LineIntersection)
{
	VD_Vector2 p(-1.0f, -1.0f);
	EXPECT_TRUE(LineIntersection(VD_Vector2(0.0f, 0.0f), VD_Vector2(2.0f, 2.0f),
	    VD_Vector2(0.0f, 4.0f), VD_Vector2(1.0f, 3.0f), p));
	EXPECT_FLOAT_EQ(p.x, 2.0f);
	EXPECT_FLOAT_EQ(p.y, 2.0f);
	p.Set(-1.0f, -1.0f);
	EXPECT_FALSE(LineIntersection(VD_Vector2(0.0f, 0.0f), VD_Vector2(1.0f, 1.0f),
	    VD_Vector2(0.0f, 1.0f), VD_Vector2(1.0f, 2.0f), p));
	EXPECT_EQ(p.x, -1.0f);
}

const float kCurve[8] = {0.0f, 0.0f, 1.0f, 3.0f, 4.0f, 3.0f, 5.0f, 0.0f};

TEST(Numeric, BezierPointTangentAndSplit)
{
	const VD_Vector2 start = BezierPoint(0.0f, kCurve);
	const VD_Vector2 end = BezierPoint(1.0f, kCurve);
	EXPECT_EQ(start.x, 0.0f);
	EXPECT_EQ(end.x, 5.0f);
	const VD_Vector2 middle = BezierPoint(0.5f, kCurve);
	EXPECT_FLOAT_EQ(middle.x, 2.5f);
	EXPECT_FLOAT_EQ(middle.y, 2.25f);

	const VD_Vector2 tangent = BezierTangent(0.0f, kCurve);
	EXPECT_NEAR(tangent.x, 1.0f / std::sqrt(10.0f), 1e-6f);
	EXPECT_NEAR(tangent.y, 3.0f / std::sqrt(10.0f), 1e-6f);
	EXPECT_NEAR(BezierTangent(0.37f, kCurve).Mag(), 1.0f, 1e-6f);

	float left[8];
	float right[8];
	SplitBezier(0.3f, kCurve, left, right);
	EXPECT_EQ(left[0], 0.0f);
	EXPECT_EQ(right[6], 5.0f);
	EXPECT_EQ(left[6], right[0]);
	for (float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
		const VD_Vector2 onLeft = BezierPoint(t, left);
		const VD_Vector2 onWhole = BezierPoint(t * 0.3f, kCurve);
		EXPECT_NEAR(onLeft.x, onWhole.x, 1e-5f);
		EXPECT_NEAR(onLeft.y, onWhole.y, 1e-5f);
		const VD_Vector2 onRight = BezierPoint(t, right);
		const VD_Vector2 onRest = BezierPoint(0.3f + t * 0.7f, kCurve);
		EXPECT_NEAR(onRight.x, onRest.x, 1e-5f);
		EXPECT_NEAR(onRight.y, onRest.y, 1e-5f);
	}

	// Splitting in place.
	float inPlace[8];
	std::copy(kCurve, kCurve + 8, inPlace);
	SplitBezier(0.3f, inPlace, inPlace, right);
	for (int i = 0; i < 8; i++)
		EXPECT_EQ(inPlace[i], left[i]);
}

TEST(Numeric, BezierValueAtXEndsAreExact)
{
	const VD_Vector2 p0(10.0f, 3.0f), p1(12.0f, 9.0f), p2(15.0f, -4.0f), p3(20.0f, 7.0f);
	EXPECT_EQ(BezierValueAtX(10.0f, p0, p1, p2, p3), 3.0f);
	EXPECT_EQ(BezierValueAtX(5.0f, p0, p1, p2, p3), 3.0f);
	EXPECT_EQ(BezierValueAtX(20.0f, p0, p1, p2, p3), 7.0f);
	EXPECT_EQ(BezierValueAtX(25.0f, p0, p1, p2, p3), 7.0f);
	// A curve without width answers its first value.
	EXPECT_EQ(BezierValueAtX(10.0f, p0, p1, p2, VD_Vector2(10.0f, 5.0f)), 3.0f);
}

TEST(Numeric, BezierValueAtXFollowsTheCurve)
{
	// A straight diagonal: y = x.
	const VD_Vector2 p0(0.0f, 0.0f), p1(1.0f / 3.0f, 1.0f / 3.0f), p2(2.0f / 3.0f, 2.0f / 3.0f),
	    p3(1.0f, 1.0f);
	for (float x = 0.05f; x < 1.0f; x += 0.1f)
		EXPECT_NEAR(BezierValueAtX(x, p0, p1, p2, p3), x, 2e-3f) << x;

	// An ease curve: find t for x by bisection of our own and compare y.
	const VD_Vector2 e0(0.0f, 0.0f), e1(40.0f, 0.0f), e2(60.0f, 100.0f), e3(100.0f, 100.0f);
	const float curve[8] = {e0.x, e0.y, e1.x, e1.y, e2.x, e2.y, e3.x, e3.y};
	for (float x = 2.0f; x < 100.0f; x += 7.0f) {
		double lo = 0.0, hi = 1.0;
		for (int i = 0; i < 60; i++) {
			const double mid = (lo + hi) / 2.0;
			(BezierPoint(static_cast<float>(mid), curve).x < x ? lo : hi) = mid;
		}
		const float expected = BezierPoint(static_cast<float>(lo), curve).y;
		EXPECT_NEAR(BezierValueAtX(x, e0, e1, e2, e3), expected, 0.2f) << x;
	}
}

TEST(Numeric, SmoothKeyValueStaysBetweenItsKeys)
{
	const unsigned seed = std::random_device()();
	SCOPED_TRACE("seed " + std::to_string(seed));
	std::mt19937 random(seed);
	std::uniform_real_distribution<float> value(-100.0f, 100.0f);
	std::uniform_real_distribution<float> gap(0.5f, 20.0f);
	for (int i = 0; i < 500; i++) {
		const VD_Vector2 previous(0.0f, value(random));
		const VD_Vector2 start(previous.x + gap(random), value(random));
		const VD_Vector2 end(start.x + gap(random), value(random));
		const VD_Vector2 next(end.x + gap(random), value(random));
		const float low = std::min(start.y, end.y);
		const float high = std::max(start.y, end.y);
		for (int k = 0; k <= 10; k++) {
			const float x = start.x + (end.x - start.x) * static_cast<float>(k) / 10.0f;
			const float y = SmoothKeyValue(x, previous, start, end, next);
			ASSERT_GE(y, low - 1e-3f);
			ASSERT_LE(y, high + 1e-3f);
		}
		EXPECT_NEAR(SmoothKeyValue(start.x, previous, start, end, next), start.y, 1e-4f);
		EXPECT_NEAR(SmoothKeyValue(end.x, previous, start, end, next), end.y, 1e-4f);
	}
}

TEST(Numeric, SmoothKeyValueOfEquallySpacedRampIsLinear)
{
	const VD_Vector2 previous(0.0f, 0.0f), start(1.0f, 1.0f), end(2.0f, 2.0f), next(3.0f, 3.0f);
	EXPECT_NEAR(SmoothKeyValue(1.5f, previous, start, end, next), 1.5f, 1e-5f);
	// Flat keys stay flat.
	EXPECT_FLOAT_EQ(
	    SmoothKeyValue(1.5f, previous, VD_Vector2(1.0f, 4.0f), VD_Vector2(2.0f, 4.0f), next), 4.0f);
}

// The noise table built independently: 32768 values of the seed-666 sequence.
std::vector<float> ReferenceNoiseTable()
{
	std::vector<float> table;
	std::thread([&table] {
		SeedRand15(666);
		for (int i = 0; i < 32768; i++)
			table.push_back(static_cast<float>(Rand15()) / 32767.0f * 2.0f - 1.0f);
	}).join();
	return table;
}

float ReferenceNoise(const std::vector<float>& table, const VD_Vector3& p, float a, float f)
{
	const double coords[3] = {p.x * f + 0.001209, p.y * f + 0.001306, p.z * f + 0.001413};
	int lo[3];
	int hi[3];
	double frac[3];
	for (int axis = 0; axis < 3; axis++) {
		const double base = std::floor(coords[axis]);
		frac[axis] = coords[axis] - base;
		lo[axis] = ((static_cast<int>(base) % 32) + 32) % 32;
		hi[axis] = (lo[axis] + 1) % 32;
	}
	double sum = 0.0;
	for (int corner = 0; corner < 8; corner++) {
		const int i = (corner & 1) ? hi[0] : lo[0];
		const int j = (corner & 2) ? hi[1] : lo[1];
		const int k = (corner & 4) ? hi[2] : lo[2];
		const double weight = ((corner & 1) ? frac[0] : 1.0 - frac[0])
		    * ((corner & 2) ? frac[1] : 1.0 - frac[1]) * ((corner & 4) ? frac[2] : 1.0 - frac[2]);
		sum += weight * table[i * 1024 + j * 32 + k];
	}
	return static_cast<float>(sum * a);
}

TEST(Numeric, NoiseInterpolatesTheSeed666Table)
{
	const std::vector<float> table = ReferenceNoiseTable();
	std::mt19937 random(7);
	std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f);
	for (int n = 0; n < 200; n++) {
		const VD_Vector3 p(coordinate(random), coordinate(random), coordinate(random));
		EXPECT_NEAR(Noise(p, 2.0f, 0.7f), ReferenceNoise(table, p, 2.0f, 0.7f), 1e-4f);
	}
}

TEST(Numeric, NoiseRangeAndPeriod)
{
	std::mt19937 random(11);
	std::uniform_real_distribution<float> coordinate(-10.0f, 10.0f);
	const float f = 2.0f;
	for (int n = 0; n < 200; n++) {
		const VD_Vector3 p(coordinate(random), coordinate(random), coordinate(random));
		const float value = Noise(p, 3.0f, f);
		EXPECT_LE(std::fabs(value), 3.0f);
		// Period 32 / f on every axis.
		EXPECT_NEAR(Noise(p + VD_Vector3(16.0f, 0.0f, 0.0f), 3.0f, f), value, 1e-4f);
		EXPECT_NEAR(Noise(p + VD_Vector3(0.0f, -16.0f, 16.0f), 3.0f, f), value, 1e-4f);
	}
	EXPECT_EQ(Noise(VD_Vector3(1.0f, 2.0f, 3.0f), 5e-7f, 1.0f), 0.0f);
	// Coordinates beyond the integer range and non-finite ones still answer within range.
	EXPECT_LE(std::fabs(Noise(VD_Vector3(3e9f, -7e12f, 1e30f), 1.0f, 1.0f)), 1.0f);
	EXPECT_LE(std::fabs(Noise(
	              VD_Vector3(std::numeric_limits<float>::infinity(), 0.0f, 0.0f), 1.0f, 1.0f)),
	    1.0f);
}

TEST(Numeric, TurbulenceSumsOctaves)
{
	const VD_Vector3 p(1.3f, -2.7f, 0.4f);
	const float a = 1.0f;
	float expected = 0.0f;
	float amplitude = a;
	int octaves = 0;
	for (float f = 1.0f; f > 0.001f; f /= 2.0f, amplitude /= 2.0f, octaves++)
		expected += std::fabs(Noise(p, amplitude, f));
	EXPECT_EQ(octaves, 10);
	EXPECT_FLOAT_EQ(Turbulence(p, a, 1.0f), expected);
	EXPECT_GE(Turbulence(p, a, 1.0f), 0.0f);
	EXPECT_EQ(Turbulence(p, 1e-7f, 1.0f), 0.0f);
	EXPECT_EQ(Turbulence(p, 1.0f, 0.0f), 0.0f);
	EXPECT_EQ(Turbulence(p, 1.0f, std::numeric_limits<float>::infinity()), 0.0f);
}

TEST(Numeric, NoiseAndTurbulenceVectorsSampleOffsetPoints)
{
	const VD_Vector3 p(0.3f, 0.6f, 0.9f);
	const VD_Vector3 n3 = NoiseVector3(p, 1.0f, 0.5f);
	EXPECT_EQ(n3.x, Noise(p, 1.0f, 0.5f));
	EXPECT_EQ(n3.y, Noise(VD_Vector3(16.3f, 0.6f, 0.9f), 1.0f, 0.5f));
	EXPECT_EQ(n3.z, Noise(VD_Vector3(16.3f, 0.6f, 16.9f), 1.0f, 0.5f));

	const VD_Vector2 n2 = NoiseVector2(VD_Vector2(0.3f, 0.6f), 1.0f, 0.5f);
	EXPECT_EQ(n2.x, Noise(VD_Vector3(0.3f, 0.6f, 0.0f), 1.0f, 0.5f));
	EXPECT_EQ(n2.y, Noise(VD_Vector3(16.3f, 0.6f, 0.0f), 1.0f, 0.5f));

	const VD_Vector2 t2 = TurbulenceVector2(VD_Vector2(0.3f, 0.6f), 2.0f, 0.5f, 4);
	const float z = 4.0f * 1.3f / 0.5f;
	EXPECT_EQ(t2.x, Turbulence(VD_Vector3(0.3f, 0.6f, z), 2.0f, 0.5f) - 1.0f);
	EXPECT_EQ(t2.y, Turbulence(VD_Vector3(16.3f, 0.6f, z), 2.0f, 0.5f) - 1.0f);

	const VD_Vector3 t3 = TurbulenceVector3(p, 1.0f, 0.5f);
	EXPECT_EQ(t3.z, Turbulence(VD_Vector3(16.3f, 0.6f, 16.9f), 1.0f, 0.5f));
}

TEST(Numeric, NoiseTableIsBuiltOnceUnderConcurrentFirstUse)
{
	const std::vector<float> table = ReferenceNoiseTable();
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; t++) {
		threads.emplace_back([&table, t] {
			const VD_Vector3 p(0.5f + t, 1.5f, 2.5f);
			EXPECT_NEAR(Noise(p, 1.0f, 1.0f), ReferenceNoise(table, p, 1.0f, 1.0f), 1e-5f);
		});
	}
	for (auto& thread : threads)
		thread.join();
}

// Building the table leaves the caller's sequence where it was, so that draws made after the
// first use of noise do not depend on whether the table had been built. The check runs in a
// fresh copy of the program, where the table is built for the first time.
TEST(Numeric, BuildingTheNoiseTableLeavesTheCallersSequence)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(
	    {
		    SeedRand15(5);
		    const int first = Rand15();
		    SeedRand15(5);
		    (void)Noise(VD_Vector3(0.5f, 1.5f, 2.5f), 1.0f, 1.0f);
		    std::exit(Rand15() == first ? 0 : 1);
	    },
	    ::testing::ExitedWithCode(0), "");
}

} // namespace
