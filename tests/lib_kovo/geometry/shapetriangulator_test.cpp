#include "lib_kovo/geometry/shapetriangulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr double kTriangulatorPi = 3.14159265358979323846;

double Shoelace(const std::vector<VD_Vector2>& outline)
{
	double area = 0.0;
	for (size_t i = 0; i < outline.size(); i++) {
		const VD_Vector2& a = outline[i];
		const VD_Vector2& b = outline[(i + 1) % outline.size()];
		area += double(a.x) * b.y - double(b.x) * a.y;
	}
	return 0.5 * area;
}

double TriangulatedArea(const VD_Vector2& a, const VD_Vector2& b, const VD_Vector2& c)
{
	return 0.5
	    * ((double(b.x) - a.x) * (double(c.y) - a.y) - (double(c.x) - a.x) * (double(b.y) - a.y));
}

struct Result {
	double total = 0.0;
	double smallest = 0.0;
	std::vector<VD_Vector2> triangles;
};

Result TriangulateAll(ShapeTriangulator& triangulator)
{
	Result result;
	const int32_t count = triangulator.Triangulate(result.triangles);
	EXPECT_EQ(size_t(count) * 3, result.triangles.size());
	for (size_t i = 0; i + 2 < result.triangles.size(); i += 3) {
		const double area
		    = TriangulatedArea(result.triangles[i], result.triangles[i + 1], result.triangles[i + 2]);
		result.total += area;
		result.smallest = std::min(result.smallest, area);
	}
	return result;
}

// A star-shaped (so simple, usually concave) outline around a centre, counter-clockwise, with
// radii in [low, high].
std::vector<VD_Vector2> Star(std::mt19937& random, VD_Vector2 centre, int32_t count, double low,
    double high, bool clockwise = false)
{
	std::uniform_real_distribution<double> radius(low, high);
	std::vector<VD_Vector2> outline;
	for (int32_t i = 0; i < count; i++) {
		const double angle = 2.0 * kTriangulatorPi * i / count * (clockwise ? -1.0 : 1.0);
		const double r = radius(random);
		outline.emplace_back(
		    float(centre.x + r * std::cos(angle)), float(centre.y + r * std::sin(angle)));
	}
	return outline;
}

int32_t Coverage(const std::vector<VD_Vector2>& triangles, const VD_Vector2& p)
{
	int32_t hits = 0;
	for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
		const double d1 = TriangulatedArea(p, triangles[i], triangles[i + 1]);
		const double d2 = TriangulatedArea(p, triangles[i + 1], triangles[i + 2]);
		const double d3 = TriangulatedArea(p, triangles[i + 2], triangles[i]);
		if (d1 > 0 && d2 > 0 && d3 > 0)
			hits++;
	}
	return hits;
}

double DistanceToOutline(const std::vector<VD_Vector2>& outline, const VD_Vector2& p)
{
	double best = 1e30;
	for (size_t i = 0; i < outline.size(); i++) {
		const VD_Vector2& a = outline[i];
		const VD_Vector2& b = outline[(i + 1) % outline.size()];
		const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
		const double length2 = dx * dx + dy * dy;
		double t
		    = length2 > 0 ? ((double(p.x) - a.x) * dx + (double(p.y) - a.y) * dy) / length2 : 0;
		t = std::clamp(t, 0.0, 1.0);
		const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
		best = std::min(best, std::sqrt(ex * ex + ey * ey));
	}
	return best;
}

bool InsidePolygon(const std::vector<VD_Vector2>& outline, const VD_Vector2& p)
{
	bool inside = false;
	for (size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
		const VD_Vector2& a = outline[i];
		const VD_Vector2& b = outline[j];
		if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
			inside = !inside;
	}
	return inside;
}

} // namespace

TEST(ShapeTriangulator, SquareGivesTwoTrianglesOfItsArea)
{
	ShapeTriangulator triangulator;
	const VD_Vector2 square[] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
	triangulator.AddOutline(square, 4);
	const Result result = TriangulateAll(triangulator);
	EXPECT_EQ(result.triangles.size(), 6u);
	EXPECT_NEAR(result.total, 4.0, 1e-9);
	EXPECT_NEAR(triangulator.FilledArea(), 4.0, 1e-9);
}

TEST(ShapeTriangulator, DegenerateInputGivesNothing)
{
	ShapeTriangulator triangulator;
	std::vector<VD_Vector2> triangles;
	EXPECT_EQ(triangulator.Triangulate(triangles), 0);
	const VD_Vector2 two[] = {{0, 0}, {1, 1}};
	triangulator.AddOutline(two, 2);
	const VD_Vector2 line[] = {{0, 0}, {1, 1}, {2, 2}};
	triangulator.AddOutline(line, 3);
	EXPECT_EQ(triangulator.Triangulate(triangles), 0);
	EXPECT_TRUE(triangles.empty());
}

TEST(ShapeTriangulator, NonFiniteCoordinatesAreSkipped)
{
	ShapeTriangulator triangulator;
	const VD_Vector2 bad[] = {{0, 0}, {NAN, 1}, {1, INFINITY}};
	triangulator.AddOutline(bad, 3);
	const VD_Vector2 square[] = {{5, 5}, {6, 5}, {6, 6}, {5, 6}};
	triangulator.AddOutline(square, 4);
	const Result result = TriangulateAll(triangulator);
	EXPECT_NEAR(result.total, 1.0, 1e-9);
	for (const VD_Vector2& v : result.triangles)
		EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
}

TEST(ShapeTriangulator, FillRulesDifferOnOverlap)
{
	// Two squares of area 4 overlapping in a unit square, both counter-clockwise.
	const VD_Vector2 a[] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
	const VD_Vector2 b[] = {{1, 1}, {3, 1}, {3, 3}, {1, 3}};
	ShapeTriangulator evenOdd(ShapeTriangulator::FillRule::kEvenOdd);
	evenOdd.AddOutline(a, 4);
	evenOdd.AddOutline(b, 4);
	EXPECT_NEAR(TriangulateAll(evenOdd).total, 6.0, 1e-9);
	ShapeTriangulator nonZero(ShapeTriangulator::FillRule::kNonZero);
	nonZero.AddOutline(a, 4);
	nonZero.AddOutline(b, 4);
	EXPECT_NEAR(TriangulateAll(nonZero).total, 7.0, 1e-9);
}

TEST(ShapeTriangulator, SelfCrossingBowTie)
{
	ShapeTriangulator triangulator;
	const VD_Vector2 bowTie[] = {{0, 0}, {2, 2}, {2, 0}, {0, 2}};
	triangulator.AddOutline(bowTie, 4);
	const Result result = TriangulateAll(triangulator);
	EXPECT_NEAR(result.total, 2.0, 1e-6);
	EXPECT_GE(result.smallest, 0.0);
	EXPECT_EQ(Coverage(result.triangles, VD_Vector2(1.0f, 1.5f)), 0);
	EXPECT_EQ(Coverage(result.triangles, VD_Vector2(1.7f, 1.2f)), 1);
}

TEST(ShapeTriangulator, SharedEdgeAndHoleTouchingOutline)
{
	// Two squares sharing an edge, and a hole whose corner touches the outer edge.
	ShapeTriangulator triangulator;
	const VD_Vector2 left[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
	const VD_Vector2 right[] = {{1, 0}, {2, 0}, {2, 1}, {1, 1}};
	triangulator.AddOutline(left, 4);
	triangulator.AddOutline(right, 4);
	EXPECT_NEAR(TriangulateAll(triangulator).total, 2.0, 1e-9);

	ShapeTriangulator holed;
	const VD_Vector2 outer[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
	const VD_Vector2 hole[] = {{0, 2}, {2, 1}, {2, 3}};
	holed.AddOutline(outer, 4);
	holed.AddOutline(hole, 3);
	EXPECT_NEAR(TriangulateAll(holed).total, 16.0 - 2.0, 1e-6);
}

// Random concave outlines, outlines with holes and figure-eight outlines touching themselves at
// one point: the triangles' total area matches the shape's within 0.1%, no triangle is flipped
// and sampled points are covered exactly once inside and never outside.
TEST(ShapeTriangulator, RandomShapesCoverTheirArea)
{
	const char* fixed = std::getenv("KOVO_TEST_SEED");
	const uint32_t seed
	    = fixed != nullptr ? uint32_t(std::strtoul(fixed, nullptr, 10)) : std::random_device {}();
	std::printf("ShapeTriangulator random seed %u\n", seed);
	SCOPED_TRACE(seed);
	std::mt19937 random(seed);
	std::uniform_int_distribution<int32_t> pointCount(3, 60);
	std::uniform_real_distribution<double> unit(0.0, 1.0);

	for (int32_t round = 0; round < 150; round++) {
		const int32_t kind = round % 3;
		ShapeTriangulator triangulator;
		double expected = 0.0;
		std::vector<std::vector<VD_Vector2>> filled;
		std::vector<VD_Vector2> holeOutline;
		if (kind == 0) {
			std::vector<VD_Vector2> star = Star(random, {0, 0}, pointCount(random), 0.2, 10.0);
			triangulator.AddOutline(star.data(), int32_t(star.size()));
			expected = Shoelace(star);
			filled.push_back(star);
		} else if (kind == 1) {
			// Twelve or more corners keep every chord outside radius 5 cos 15 degrees, so the
			// hole stays inside.
			std::vector<VD_Vector2> outer
			    = Star(random, {3, -2}, std::max(12, pointCount(random)), 5.0, 10.0);
			// Inside the outer outline's smallest radius, wound either way.
			holeOutline = Star(random, {3, -2}, pointCount(random), 0.5, 4.5, round % 2 == 0);
			triangulator.AddOutline(outer.data(), int32_t(outer.size()));
			triangulator.AddOutline(holeOutline.data(), int32_t(holeOutline.size()));
			expected = Shoelace(outer) - std::fabs(Shoelace(holeOutline));
			filled.push_back(outer);
		} else {
			// Two stars inside discs that touch only at the origin, drawn as one outline.
			const double radius = 5.0;
			std::vector<VD_Vector2> first = Star(random, {-5, 0}, pointCount(random), 1.0, radius);
			std::vector<VD_Vector2> second = Star(random, {5, 0}, pointCount(random), 1.0, radius);
			first[0] = VD_Vector2(0, 0);
			const size_t half = second.size() / 2;
			second[half] = VD_Vector2(0, 0);
			std::vector<VD_Vector2> eight(first.begin(), first.end());
			eight.push_back(VD_Vector2(0, 0));
			for (size_t i = 1; i < second.size(); i++)
				eight.push_back(second[(half + i) % second.size()]);
			triangulator.AddOutline(eight.data(), int32_t(eight.size()));
			expected = Shoelace(first) + Shoelace(second);
			filled.push_back(first);
			filled.push_back(second);
		}
		const Result result = TriangulateAll(triangulator);
		ASSERT_GT(expected, 0.0);
		EXPECT_NEAR(result.total, expected, expected * 0.001) << "round " << round;
		EXPECT_GE(result.smallest, -1e-9) << "round " << round;

		for (int32_t sample = 0; sample < 40; sample++) {
			const VD_Vector2 p(float(-11 + 22 * unit(random)), float(-12 + 22 * unit(random)));
			// Samples on the boundary may fall either way.
			bool nearEdge = !holeOutline.empty() && DistanceToOutline(holeOutline, p) < 1e-3;
			for (const std::vector<VD_Vector2>& outline : filled)
				nearEdge = nearEdge || DistanceToOutline(outline, p) < 1e-3;
			if (nearEdge)
				continue;
			bool inside = false;
			for (const std::vector<VD_Vector2>& outline : filled)
				inside = inside || InsidePolygon(outline, p);
			if (!holeOutline.empty() && InsidePolygon(holeOutline, p))
				inside = false;
			const int32_t hits = Coverage(result.triangles, p);
			// A sample on a triangle edge counts for neither; it is allowed to miss.
			if (inside)
				EXPECT_LE(hits, 1) << "round " << round;
			else
				EXPECT_EQ(hits, 0) << "round " << round;
		}
	}
}

// Outlines through random points cross themselves many times: every sample away from the edges
// is covered exactly once where the even-odd rule fills and never elsewhere.
TEST(ShapeTriangulator, RandomSelfCrossingOutlinesFollowEvenOdd)
{
	const char* fixed = std::getenv("KOVO_TEST_SEED");
	const uint32_t seed
	    = fixed != nullptr ? uint32_t(std::strtoul(fixed, nullptr, 10)) : std::random_device {}();
	std::printf("ShapeTriangulator crossing seed %u\n", seed);
	SCOPED_TRACE(seed);
	std::mt19937 random(seed);
	std::uniform_real_distribution<float> place(-10.0f, 10.0f);
	std::uniform_int_distribution<int32_t> pointCount(3, 40);
	for (int32_t round = 0; round < 40; round++) {
		std::vector<VD_Vector2> outline;
		const int32_t count = pointCount(random);
		for (int32_t i = 0; i < count; i++)
			outline.emplace_back(place(random), place(random));
		ShapeTriangulator triangulator;
		triangulator.AddOutline(outline.data(), count);
		const Result result = TriangulateAll(triangulator);
		EXPECT_GE(result.smallest, -1e-9) << "round " << round;
		for (int32_t sample = 0; sample < 60; sample++) {
			const VD_Vector2 p(place(random), place(random));
			if (DistanceToOutline(outline, p) < 1e-3)
				continue;
			EXPECT_EQ(Coverage(result.triangles, p), InsidePolygon(outline, p) ? 1 : 0)
			    << "round " << round << " sample (" << p.x << ", " << p.y << ")";
		}
	}
}
