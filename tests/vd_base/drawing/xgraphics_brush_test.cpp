#include "vd_base/drawing/xgraphics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "drawing_test_util.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_curvequery.h"
#include "vd_base/drawing/vd_raster.h"
#include "vd_base/drawing/vd_rasterpolygon.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_vector2.h"

namespace {

constexpr float kBrushPi = 3.14159265f;

// A curve of straight segments between points, open or closed, answering as a document curve
// does: ends below 0.000001 and above 0.999999, the first handle vector as the tangent at 0.
class PolylineCurve : public VD_CurveQuery {
public:
	PolylineCurve(std::vector<VD_Vector2> points, bool closed)
	    : fPoints(std::move(points))
	    , fClosed(closed)
	{
	}

	// A circle of the given number of segments.
	static PolylineCurve Circle(VD_Vector2 centre, float radius, int32_t segments)
	{
		std::vector<VD_Vector2> points;
		for (int32_t i = 0; i < segments; i++) {
			const float a = 2.0f * kBrushPi * float(i) / float(segments);
			points.emplace_back(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a));
		}
		return PolylineCurve(std::move(points), true);
	}

	float CurveLength() override
	{
		float total = 0.0f;
		for (int32_t i = 0; i < Segments(); i++)
			total += (End(i) - Start(i)).Mag();
		return total;
	}

	VD_Vector2 GetPercentLocation(float t, bool) override
	{
		if (Segments() == 0)
			return VD_Vector2(0.0f, 0.0f);
		if (t < 0.000001f)
			return fPoints.front();
		if (t > 0.999999f)
			return fClosed ? fPoints.front() : fPoints.back();
		int32_t i = 0;
		float local = 0.0f;
		Locate(t, i, local);
		return Start(i) + (End(i) - Start(i)) * local;
	}

	VD_Vector2 GetPercentTangent(float t, bool) override
	{
		if (Segments() == 0)
			return VD_Vector2(0.0f, 0.0f);
		t = std::clamp(t, 0.0f, 1.0f);
		if (t == 0.0f)
			return (End(0) - Start(0)) / 3.0f;
		int32_t i = 0;
		float local = 0.0f;
		Locate(t, i, local);
		return (End(i) - Start(i)).Norm();
	}

private:
	int32_t Segments() const
	{
		const int32_t n = int32_t(fPoints.size());
		return n < 2 ? 0 : (fClosed ? n : n - 1);
	}
	VD_Vector2 Start(int32_t i) const { return fPoints[size_t(i)]; }
	VD_Vector2 End(int32_t i) const { return fPoints[size_t(i + 1) % fPoints.size()]; }
	void Locate(float t, int32_t& segment, float& local)
	{
		float remaining = t * CurveLength();
		for (segment = 0; segment < Segments() - 1; segment++) {
			const float length = (End(segment) - Start(segment)).Mag();
			if (remaining <= length)
				break;
			remaining -= length;
		}
		const float length = (End(segment) - Start(segment)).Mag();
		local = length > 0.0f ? std::clamp(remaining / length, 0.0f, 1.0f) : 0.0f;
	}

	std::vector<VD_Vector2> fPoints;
	bool fClosed;
};

// Records the stamps (raster polygons drawn as already transformed) and the shape edges.
class Recorder : public XGraphics {
public:
	using XGraphics::XGraphics;

	bool DrawRasterPolygon(VD_RasterPolygon& polygon, bool transformed) override
	{
		if (recordStamps && transformed) {
			stamps.push_back(polygon);
			return true;
		}
		return XGraphics::DrawRasterPolygon(polygon, transformed);
	}

	void AddEdge(const VD_Vector2& p1, const VD_Vector2& p2, float t1, float t2) override
	{
		edges.emplace_back(p1, p2);
		XGraphics::AddEdge(p1, p2, t1, t2);
	}

	// A stamp's centre in target pixels.
	VD_Vector2 Centre(const VD_RasterPolygon& stamp) const
	{
		float x = 0.0f;
		float y = 0.0f;
		for (int32_t i = 0; i < 4; i++) {
			x += stamp.vertices[i].x / 4.0f;
			y += stamp.vertices[i].y / 4.0f;
		}
		const float hw = float(Width()) / 2.0f;
		const float hh = float(Height()) / 2.0f;
		return VD_Vector2(x * hh + hw, hh - y * hh);
	}
	// The side of a stamp in target pixels.
	float Side(const VD_RasterPolygon& stamp) const
	{
		const VD_Vector2 a(stamp.vertices[0].x, stamp.vertices[0].y);
		const VD_Vector2 b(stamp.vertices[1].x, stamp.vertices[1].y);
		return (a - b).Mag() * float(Height()) / 2.0f;
	}

	bool recordStamps = true;
	std::vector<VD_RasterPolygon> stamps;
	std::vector<std::pair<VD_Vector2, VD_Vector2>> edges;
};

// A 200 x 100 target and a 32 x 32 brush texture; world units are target pixels unless a test
// sets a matrix.
class BrushTest : public testing::Test {
protected:
	void SetUp() override
	{
		target = MakeImage32(200, 100, 0);
		graphics = std::make_unique<Recorder>(target->Buffer());
		brush = MakeImage32(32, 32, 0xFFFFFFFF);
		graphics->SetTexture(brush->Buffer());
		graphics->SeedRandom(1);
	}

	// A straight pixel Bezier from (x0, y) to (x1, y).
	static void Straight(float x0, float x1, float y, VD_Vector2 out[4])
	{
		for (int32_t i = 0; i < 4; i++)
			out[i] = VD_Vector2(x0 + (x1 - x0) * float(i) / 3.0f, y);
	}

	std::vector<float> CentresX() const
	{
		std::vector<float> xs;
		for (const VD_RasterPolygon& stamp : graphics->stamps)
			xs.push_back(graphics->Centre(stamp).x);
		return xs;
	}

	std::unique_ptr<VD_BaseImage> target;
	std::unique_ptr<VD_BaseImage> brush;
	std::unique_ptr<Recorder> graphics;
};

TEST_F(BrushTest, StampsFollowTheSpacingAlongAStraightBezier)
{
	VD_Vector2 line[4];
	Straight(10.0f, 110.0f, 50.0f, line);
	graphics->StampBezier(line, 10, 10, false, 0, 0, 1.0f, false, 0, 0, 0, 1);
	const std::vector<float> xs = CentresX();
	ASSERT_EQ(xs.size(), 10u);
	for (size_t i = 0; i < xs.size(); i++) {
		EXPECT_NEAR(xs[i], 10.0f + 10.0f * float(i), 0.01f) << i;
		EXPECT_NEAR(graphics->Centre(graphics->stamps[i]).y, 50.0f, 0.01f);
		EXPECT_NEAR(graphics->Side(graphics->stamps[i]), 12.5f, 0.01f);
		EXPECT_EQ(graphics->stamps[i].kind, kRasterFilteredTexture);
		EXPECT_EQ(graphics->stamps[i].count, 4);
	}
}

TEST_F(BrushTest, NarrowSpacingIsFlooredByTheSegmentLimit)
{
	VD_Vector2 line[4];
	Straight(10.0f, 110.0f, 50.0f, line);
	graphics->SetSegmentLimit(128);
	graphics->StampBezier(line, 10, 10, false, 0, 0, 0.1f, false, 0, 0, 0, 1);
	const std::vector<float> xs = CentresX();
	ASSERT_GT(xs.size(), 70u);
	for (size_t i = 1; i < 20; i++)
		EXPECT_NEAR(xs[i] - xs[i - 1], 100.0f / 128.0f + 0.5f, 0.01f) << i;
}

TEST_F(BrushTest, OnlyStampsInsideTheFromToRangeAreDrawn)
{
	VD_Vector2 line[4];
	Straight(10.0f, 110.0f, 50.0f, line);
	graphics->StampBezier(line, 10, 10, false, 0, 0, 1.0f, false, 0, 0, 0.25f, 0.75f);
	for (float x : CentresX()) {
		EXPECT_GE(x, 10.0f + 100.0f * 0.25f - 10.0f - 0.01f);
		EXPECT_LE(x, 10.0f + 100.0f * 0.75f + 0.01f);
	}
	EXPECT_EQ(CentresX().size(), 5u);
}

TEST_F(BrushTest, ABezierOutsideTheClipDrawsNothing)
{
	VD_Vector2 line[4];
	Straight(300.0f, 400.0f, 50.0f, line);
	graphics->StampBezier(line, 10, 10, false, 0, 0, 1.0f, false, 0, 0, 0, 1);
	EXPECT_TRUE(graphics->stamps.empty());
}

TEST_F(BrushTest, TilesOfAStripAreUsedInTurn)
{
	auto strip = MakeImage32(32, 128, 0xFFFFFFFF);
	graphics->SetTexture(strip->Buffer());
	VD_Vector2 line[4];
	Straight(10.0f, 110.0f, 50.0f, line);
	graphics->StampBezier(line, 10, 10, false, 0, 0, 1.0f, false, 0, 0, 0, 1);
	ASSERT_GE(graphics->stamps.size(), 5u);
	const float expected[] = {0.0f, 0.25f, 0.5f, 0.75f, 0.0f};
	for (size_t i = 0; i < 5; i++) {
		const VD_RasterPolygon& stamp = graphics->stamps[i];
		EXPECT_FLOAT_EQ(stamp.vertices[0].v, expected[i]) << i;
		EXPECT_FLOAT_EQ(stamp.vertices[1].v, expected[i]) << i;
		EXPECT_FLOAT_EQ(stamp.vertices[2].v, expected[i] + 0.25f) << i;
		EXPECT_FLOAT_EQ(stamp.vertices[3].v, expected[i] + 0.25f) << i;
	}
}

TEST_F(BrushTest, RandomTilesRepeatAfterTheSameSeed)
{
	auto strip = MakeImage32(32, 128, 0xFFFFFFFF);
	graphics->SetTexture(strip->Buffer());
	VD_Vector2 line[4];
	Straight(10.0f, 190.0f, 50.0f, line);
	const auto tiles = [&](uint32_t seed) {
		graphics->stamps.clear();
		graphics->SeedRandom(seed);
		graphics->StampBezier(line, 10, 10, false, 0, 0, 0.5f, true, 0, 0, 0, 1);
		std::vector<float> v;
		for (const VD_RasterPolygon& stamp : graphics->stamps)
			v.push_back(stamp.vertices[0].v);
		return v;
	};
	const std::vector<float> first = tiles(11);
	EXPECT_EQ(tiles(11), first);
	EXPECT_NE(tiles(12), first);
	for (float v : first)
		EXPECT_TRUE(v == 0.0f || v == 0.25f || v == 0.5f || v == 0.75f) << v;
}

TEST_F(BrushTest, TextureOrientationFollowsTheTransform)
{
	VD_Vector2 line[4];
	Straight(10.0f, 110.0f, 50.0f, line);
	// The pixel view (y down) keeps the turn from x to y: u is exchanged.
	graphics->LoadIdentity();
	EXPECT_TRUE(graphics->TransformKeepsOrientation());
	graphics->DrawBrushBezier(line, 10, 10, false, 0, 0, 1.0f, false, 0, 0, 0, 1);
	ASSERT_FALSE(graphics->stamps.empty());
	EXPECT_FLOAT_EQ(graphics->stamps[0].vertices[0].u, 0.0f);
	EXPECT_FLOAT_EQ(graphics->stamps[0].vertices[1].u, 1.0f);
	EXPECT_FLOAT_EQ(graphics->stamps[0].vertices[2].u, 1.0f);
	EXPECT_FLOAT_EQ(graphics->stamps[0].vertices[3].u, 0.0f);

	// The usual y-up view turns the other way.
	graphics->stamps.clear();
	graphics->Translate(0.0f, 100.0f);
	graphics->Scale(1.0f, -1.0f);
	EXPECT_FALSE(graphics->TransformKeepsOrientation());
	graphics->DrawBrushBezier(line, 10, 10, false, 0, 0, 1.0f, false, 0, 0, 0, 1);
	ASSERT_FALSE(graphics->stamps.empty());
	EXPECT_FLOAT_EQ(graphics->stamps[0].vertices[0].u, 1.0f);
	EXPECT_FLOAT_EQ(graphics->stamps[0].vertices[1].u, 0.0f);
}

TEST_F(BrushTest, HairlineBrushesDrawNothing)
{
	VD_Vector2 line[4];
	Straight(10.0f, 110.0f, 50.0f, line);
	graphics->DrawBrushBezier(line, 0.2f, 0.2f, false, 0, 0, 1.0f, false, 0, 0, 0, 1);
	EXPECT_TRUE(graphics->stamps.empty());
	graphics->DrawBrushBezier(line, 0.2f, 0.3f, false, 0, 0, 1.0f, false, 0, 0, 0, 1);
	EXPECT_FALSE(graphics->stamps.empty());
}

TEST_F(BrushTest, TheSameSeedDrawsTheSameJitter)
{
	VD_Vector2 line[4];
	Straight(10.0f, 190.0f, 50.0f, line);
	const auto draw = [&](uint32_t seed) {
		graphics->stamps.clear();
		graphics->SeedRandom(seed);
		graphics->DrawBrushBezier(line, 10, 6, true, 1.5f, 0, 1.0f, false, 0, 0, 0, 1);
		std::vector<float> corners;
		for (const VD_RasterPolygon& stamp : graphics->stamps) {
			for (int32_t i = 0; i < 4; i++) {
				corners.push_back(stamp.vertices[i].x);
				corners.push_back(stamp.vertices[i].y);
			}
		}
		return corners;
	};
	const std::vector<float> first = draw(42);
	ASSERT_FALSE(first.empty());
	EXPECT_EQ(draw(42), first);
	EXPECT_NE(draw(43), first);
}

TEST_F(BrushTest, AngleScaleTurnsStampsByTheParameter)
{
	VD_Vector2 line[4];
	Straight(10.0f, 110.0f, 50.0f, line);
	// From angle 0 to a quarter turn along the line.
	graphics->StampBezier(line, 10, 10, false, 0, 1.0f, 1.0f, false, 0, kBrushPi / 2.0f, 0, 1);
	ASSERT_EQ(graphics->stamps.size(), 10u);
	// The last stamp (parameter 1): corner 0 lies at (s, s) turned a quarter, (-s, s).
	const VD_RasterPolygon& last = graphics->stamps.back();
	const VD_Vector2 centre = graphics->Centre(last);
	const float hh = 50.0f;
	const float cornerX = last.vertices[0].x * hh + 100.0f - centre.x;
	const float cornerY = hh - last.vertices[0].y * hh - centre.y;
	EXPECT_NEAR(cornerX, -6.25f, 0.01f);
	// y upwards in the stamp's units is y downwards in pixels.
	EXPECT_NEAR(cornerY, -6.25f, 0.01f);
	// The first stamp (parameter 0.1) is turned by a tenth of that.
	const VD_RasterPolygon& first = graphics->stamps.front();
	const VD_Vector2 c0 = graphics->Centre(first);
	const float dx = first.vertices[0].x * hh + 100.0f - c0.x;
	const float dy = -(hh - first.vertices[0].y * hh - c0.y);
	EXPECT_NEAR(std::atan2(dy, dx), kBrushPi / 4.0f + 0.1f * kBrushPi / 2.0f, 0.001f);
}

TEST_F(BrushTest, BrushStampsDrawTheTextureIntoTheTarget)
{
	graphics->recordStamps = false;
	graphics->SetColor(0, 0, 0, 255);
	VD_Vector2 line[4];
	Straight(20.0f, 180.0f, 50.0f, line);
	graphics->DrawBrushBezier(line, 8, 8, false, 0, 0, 0.5f, false, 0, 0, 0, 1);
	EXPECT_EQ(Pixel32(*target, 100, 50), 0xFFFFFFFFu);
	EXPECT_EQ(Pixel32(*target, 100, 60), 0u);
	// The float path draws the same stamps.
	auto second = MakeImage32(200, 100, 0);
	XGraphics floating(second->Buffer());
	floating.SetTexture(brush->Buffer());
	floating.SetFloatStamps(true);
	floating.DrawBrushBezier(line, 8, 8, false, 0, 0, 0.5f, false, 0, 0, 0, 1);
	EXPECT_EQ(Pixel32(*second, 100, 50), 0xFFFFFFFFu);
	EXPECT_EQ(Pixel32(*second, 100, 60), 0u);
}

// A view whose eye plane is x = -1: pixel x = (100 x + 150) / w with w = 1 + x.
void LookAlongX(XGraphics& graphics)
{
	VD_Matrix m;
	m.Identity();
	m.fM[0] = 100.0f;
	m.fM[12] = 150.0f;
	m.fM[13] = 50.0f;
	m.fM[3] = 1.0f;
	graphics.LoadIdentity();
	graphics.ApplyMatrix(m);
}

TEST_F(BrushTest, ABezierReachingBehindTheEyeGetsOneStampPerVisibleSixteenth)
{
	LookAlongX(*graphics);
	// x runs from -1.5 to 0.5: w is positive from parameter 0.25 on, so the sixteenths 5 to 15
	// are wholly visible and the fifth (index 4) crosses the eye plane.
	VD_Vector2 line[4];
	for (int32_t i = 0; i < 4; i++)
		line[i] = VD_Vector2(-1.5f + 2.0f * float(i) / 3.0f, 0.0f);
	graphics->SetBoundsTracking(true);
	graphics->ResetBounds();
	graphics->DrawBrushBezier(line, 10, 10, false, 0, 0, 1.0f, false, 0, 0, 0, 1);
	ASSERT_EQ(graphics->stamps.size(), 11u);
	for (const VD_RasterPolygon& stamp : graphics->stamps) {
		const VD_Vector2 c = graphics->Centre(stamp);
		EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y));
		EXPECT_NEAR(c.y, 50.0f / (1.0f + (c.x - 150.0f) / (100.0f - c.x)), 0.5f);
		EXPECT_NEAR(graphics->Side(stamp), 12.5f, 0.01f);
	}
	float minX;
	float minY;
	float maxX;
	float maxY;
	graphics->GetBounds(minX, minY, maxX, maxY);
	EXPECT_LE(minX, maxX);
	EXPECT_LT(maxX, 1000000.0f);
}

TEST_F(BrushTest, BrushCurvePointsBehindTheEyeAreSkipped)
{
	LookAlongX(*graphics);
	PolylineCurve line({{-1.5f, 0}, {0.5f, 0}}, false);
	graphics->DrawBrushCurve(&line, nullptr, 1, 0, 1, 10, 10, false, 0, 0, 1.0f, false, 0, 1);
	ASSERT_FALSE(graphics->stamps.empty());
	for (const VD_RasterPolygon& stamp : graphics->stamps) {
		const VD_Vector2 c = graphics->Centre(stamp);
		// Every stamp comes from a visible point: x >= 100 there (the image of x = 0.5 is 133).
		EXPECT_GE(c.x, 133.0f - 0.5f);
	}
}

// Patterned curves.

class PatternTest : public BrushTest {
protected:
	void SetUp() override
	{
		BrushTest::SetUp();
		// World units: 100 pixels each, y upwards, origin at the target's centre.
		graphics->LoadIdentity();
		graphics->Translate(100.0f, 50.0f);
		graphics->Scale(100.0f, -100.0f);
	}
};

TEST_F(PatternTest, AStraightPatternLeavesTheCurve)
{
	PolylineCurve curve = PolylineCurve::Circle(VD_Vector2(0, 0), 0.3f, 24);
	PolylineCurve flat({{0, 0}, {1, 0}}, false);
	for (float t : {0.0f, 0.1f, 0.37f, 0.5f, 0.93f}) {
		const VD_Vector2 plain = curve.GetPercentLocation(t, false);
		const VD_Vector2 p = graphics->PatternedPoint(&curve, &flat, 3, t);
		EXPECT_NEAR(p.x, plain.x, 1e-5f) << t;
		EXPECT_NEAR(p.y, plain.y, 1e-5f) << t;
		const VD_Vector2 none = graphics->PatternedPoint(&curve, nullptr, 3, t);
		EXPECT_NEAR(none.x, plain.x, 1e-6f) << t;
	}
}

TEST_F(PatternTest, APatternIsRepeatedAndScaledAlongTheCurve)
{
	PolylineCurve line({{0, 0}, {4, 0}}, false);
	PolylineCurve tent({{0, 0}, {0.5f, 0.25f}, {1, 0}}, false);
	// Two repeats over a length of 4: k = 4 / 2 / 1 = 2. At t = 0.125 the pattern is at a
	// quarter of its length, (0.25, 0.125): no deviation along, 0.25 across.
	VD_Vector2 p = graphics->PatternedPoint(&line, &tent, 2, 0.125f);
	EXPECT_NEAR(p.x, 0.5f, 1e-5f);
	EXPECT_NEAR(p.y, 0.25f, 1e-5f);
	p = graphics->PatternedPoint(&line, &tent, 2, 0.625f);
	EXPECT_NEAR(p.x, 2.5f, 1e-5f);
	EXPECT_NEAR(p.y, 0.25f, 1e-5f);
	// Repeat starts are on the curve.
	p = graphics->PatternedPoint(&line, &tent, 2, 0.5f);
	EXPECT_NEAR(p.y, 0.0f, 1e-5f);

	// The offset turns with the curve: along a vertical line "across" is to the left (-x).
	PolylineCurve up({{0, 0}, {0, 4}}, false);
	p = graphics->PatternedPoint(&up, &tent, 2, 0.125f);
	EXPECT_NEAR(p.x, -0.25f, 1e-5f);
	EXPECT_NEAR(p.y, 0.5f, 1e-5f);
}

TEST_F(PatternTest, ScreenLengthIsTheDiagonalOfTheStretchInPixels)
{
	PolylineCurve line({{-0.5f, 0}, {0.5f, 0}}, false);
	// L = 1 world unit: the images of (-0.707, -0.707) and (0.707, 0.707) are 200 pixels apart.
	// (The images are whole interface pixels.)
	EXPECT_NEAR(graphics->PatternedCurveScreenLength(&line, nullptr, 1, 0, 1), 200.0f, 1.5f);
	EXPECT_NEAR(graphics->PatternedCurveScreenLength(&line, nullptr, 1, 0, 0.5f), 100.0f, 1.5f);
}

TEST_F(PatternTest, BrushCurveStampsKeepTheirSpacingOnPartialStretches)
{
	PolylineCurve line({{-0.8f, 0}, {0.8f, 0}}, false);
	for (float end : {1.0f, 0.5f}) {
		SCOPED_TRACE(end);
		graphics->stamps.clear();
		graphics->DrawBrushCurve(
		    &line, nullptr, 1, 0.0f, end, 16, 16, false, 0, 0, 1.0f, false, 0, 1);
		const std::vector<float> xs = CentresX();
		ASSERT_GT(xs.size(), 5u);
		// A quarter of the width times the spacing apart, whatever the stretch.
		for (size_t i = 1; i < xs.size(); i++)
			EXPECT_NEAR(xs[i] - xs[i - 1], 4.0f, 0.05f) << i;
		EXPECT_NEAR(xs.front(), 20.0f, 0.01f);
		EXPECT_LE(xs.back(), 20.0f + 160.0f * end + 0.01f);
	}
}

TEST_F(PatternTest, BrushCurveRepeatsWithTheSameSeed)
{
	PolylineCurve circle = PolylineCurve::Circle(VD_Vector2(0, 0), 0.4f, 32);
	const auto draw = [&](uint32_t seed) {
		graphics->stamps.clear();
		graphics->SeedRandom(seed);
		graphics->DrawBrushCurve(&circle, nullptr, 1, 0, 1, 8, 4, true, 2.0f, 0, 1.0f, false, 0, 1);
		std::vector<float> corners;
		for (const VD_RasterPolygon& stamp : graphics->stamps)
			corners.push_back(stamp.vertices[0].x);
		return corners;
	};
	const std::vector<float> first = draw(5);
	ASSERT_GT(first.size(), 10u);
	EXPECT_EQ(draw(5), first);
	EXPECT_NE(draw(6), first);
}

TEST_F(PatternTest, StrokeWithAStraightPatternMatchesThePlainStroke)
{
	graphics->recordStamps = false;
	PolylineCurve circle = PolylineCurve::Circle(VD_Vector2(0, 0), 0.3f, 24);
	PolylineCurve flat({{0, 0}, {2, 0}}, false);
	graphics->SetColor(255, 0, 0, 255);
	graphics->StrokeCurve(&circle, nullptr, 1, 0, 0.7f, 0.05f, 0.1f, 0, 1);
	const std::vector<uint32_t> plain(reinterpret_cast<uint32_t*>(target->RowAddress(0)),
	    reinterpret_cast<uint32_t*>(target->RowAddress(0)) + 200 * 100);
	int32_t drawn = 0;
	for (uint32_t p : plain)
		drawn += p != 0;
	EXPECT_GT(drawn, 500);

	for (int32_t y = 0; y < 100; y++)
		for (int32_t x = 0; x < 200; x++)
			Pixel32(*target, x, y) = 0;
	graphics->StrokeCurve(&circle, &flat, 3, 0, 0.7f, 0.05f, 0.1f, 0, 1);
	int32_t differ = 0;
	for (int32_t y = 0; y < 100; y++)
		for (int32_t x = 0; x < 200; x++)
			differ += Pixel32(*target, x, y) != plain[size_t(y) * 200 + size_t(x)];
	EXPECT_EQ(differ, 0);
}

TEST_F(PatternTest, StrokesClampedToOneEndDrawNothing)
{
	graphics->recordStamps = false;
	PolylineCurve line({{-0.8f, 0}, {0.8f, 0}}, false);
	graphics->SetColor(255, 0, 0, 255);
	graphics->StrokeCurve(&line, nullptr, 1, 1.2f, 1.5f, 0.1f, 0.1f, 0, 1);
	graphics->StrokeCurve(&line, nullptr, 1, 0.5f, 0.5f, 0.1f, 0.1f, 0, 1);
	for (int32_t y = 0; y < 100; y++)
		for (int32_t x = 0; x < 200; x++)
			ASSERT_EQ(Pixel32(*target, x, y), 0u);
	// Clamped on one side only, the rest is drawn.
	graphics->StrokeCurve(&line, nullptr, 1, 0.5f, 1.5f, 0.1f, 0.1f, 0, 1);
	EXPECT_NE(Pixel32(*target, 150, 50), 0u);
	EXPECT_EQ(Pixel32(*target, 90, 50), 0u);
}

TEST_F(PatternTest, StrokeWidthRunsFromStartToEnd)
{
	graphics->recordStamps = false;
	PolylineCurve line({{-0.8f, 0}, {0.8f, 0}}, false);
	graphics->SetColor(255, 0, 0, 255);
	graphics->StrokeCurve(&line, nullptr, 1, 0, 1, 0.04f, 0.4f, 0, 1);
	const auto height = [&](int32_t x) {
		int32_t n = 0;
		for (int32_t y = 0; y < 100; y++)
			n += Pixel32(*target, x, y) != 0;
		return n;
	};
	EXPECT_NEAR(height(22), 4, 1);
	EXPECT_NEAR(height(178), 40, 1);
	EXPECT_GT(height(100), height(60));
}

TEST_F(PatternTest, HighQualityStrokeFillsOverlapsWithTheNonZeroRule)
{
	graphics->recordStamps = false;
	// A curl whose last leg crosses its first at the origin, pixel (100, 50).
	PolylineCurve curl({{-0.6f, 0}, {0.3f, 0}, {0.3f, 0.3f}, {0, 0.3f}, {0, -0.3f}}, false);
	graphics->SetColor(255, 0, 0, 255);
	// The plain fill is even-odd: the crossing is a hole.
	graphics->StrokeCurve(&curl, nullptr, 1, 0, 1, 0.1f, 0.1f, 0, 1);
	EXPECT_NE(Pixel32(*target, 100, 40), 0u);
	EXPECT_EQ(Pixel32(*target, 100, 50), 0u);

	graphics->SetHighQuality(true);
	graphics->StrokeCurve(&curl, nullptr, 1, 0, 1, 0.1f, 0.1f, 0, 1);
	EXPECT_EQ(Pixel32(*target, 100, 50), 0xFFFF0000u);
}

TEST_F(PatternTest, ShapeStretchesAreChainedAndReversed)
{
	// Triangle A, B, C from a plain curve A-B, a stretch given from C to B and a curve C-A.
	const VD_Vector2 a(-0.5f, -0.3f);
	const VD_Vector2 b(0.5f, -0.3f);
	const VD_Vector2 c(0.0f, 0.4f);
	PolylineCurve cb({c, b}, false);
	const VD_Vector2 ab[4] = {a, a + (b - a) / 3.0f, a + (b - a) * (2.0f / 3.0f), b};
	const VD_Vector2 ca[4] = {c, c + (a - c) / 3.0f, c + (a - c) * (2.0f / 3.0f), a};

	graphics->recordStamps = false;
	graphics->SetHighQuality(true);
	graphics->SetColor(0, 0, 255, 255);
	graphics->BeginShape();
	graphics->AddCurve(ab);
	graphics->AddCurveToShape(&cb, nullptr, 1, 0, 1);
	graphics->AddCurve(ca);
	EXPECT_TRUE(graphics->edges.empty());
	(void)graphics->EndShape();

	// Every edge continues the last: the stretch was turned to run from B to C.
	ASSERT_GT(graphics->edges.size(), 4u);
	for (size_t i = 1; i < graphics->edges.size(); i++) {
		const VD_Vector2 gap = graphics->edges[i].first - graphics->edges[i - 1].second;
		EXPECT_LT(gap.Mag(), 0.01f) << i;
	}
	EXPECT_EQ(Pixel32(*target, 100, 50) & 0xFFFFFF, 0x0000FFu);
	EXPECT_EQ(Pixel32(*target, 20, 10), 0u);
}

TEST_F(PatternTest, StretchesOutsideCollectingAreAddedAsEdgesAtOnce)
{
	graphics->recordStamps = false;
	PolylineCurve circle = PolylineCurve::Circle(VD_Vector2(0, 0), 0.3f, 24);
	graphics->SetColor(0, 255, 0, 255);
	graphics->BeginShape();
	graphics->AddCurveToShape(&circle, nullptr, 1, 0, 1);
	EXPECT_FALSE(graphics->edges.empty());
	(void)graphics->EndShape();
	EXPECT_EQ(Pixel32(*target, 100, 50), 0xFF00FF00u);
	EXPECT_EQ(Pixel32(*target, 100, 10), 0u);
	// A degenerate stretch adds nothing.
	graphics->edges.clear();
	graphics->AddCurveToShape(&circle, nullptr, 1, 0.5f, 0.5f);
	EXPECT_TRUE(graphics->edges.empty());
}

TEST_F(PatternTest, PatternedCurvesDrawAsPolylines)
{
	graphics->recordStamps = false;
	PolylineCurve line({{-0.8f, 0}, {0.8f, 0}}, false);
	PolylineCurve tent({{0, 0}, {0.5f, 0.25f}, {1, 0}}, false);
	graphics->SetColor(255, 255, 255, 255);
	graphics->DrawPatternedCurve(&line, &tent, 2, 0, 1);
	const auto near = [&](int32_t x, int32_t y) {
		for (int32_t dy = -1; dy <= 1; dy++)
			for (int32_t dx = -1; dx <= 1; dx++)
				if (Pixel32(*target, x + dx, y + dy) != 0)
					return true;
		return false;
	};
	// The tents peak at a quarter and three quarters, 0.2 world units up (k = 0.8).
	EXPECT_TRUE(near(60, 30));
	EXPECT_TRUE(near(140, 30));
	EXPECT_FALSE(near(100, 30));
	EXPECT_TRUE(near(100, 50));
}

} // namespace
