// Geometry that a hostile document can give the renderer: crossings far outside the target,
// the rasteriser's own marker values as coordinates, NaN and infinite vertices, grids finer than
// a pixel and images zoomed a millionfold. Each draw must finish promptly, write nothing outside
// the target and leave inside it what a reference draw, with nothing clipped, leaves there.

#include "vd_base/drawing/vd_graphics.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render_fuzz_input.h"
#include "vd_base/drawing/graphics_test_util.h"

namespace {

constexpr uint32_t kBackground = 0xFF102030u;
constexpr int32_t kSide = 20;
// Far enough that the reference target holds every crossing of the cases below.
constexpr int32_t kMargin = 1300;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// A case draws in target pixels shifted by (offset, offset); the reference draw leaves out what
// the renderer must drop, so that it draws the finite rest alone.
struct HostileCase {
	const char* name;
	bool highQuality;
	bool smoothing;
	std::function<void(VD_Graphics&, float offset, bool reference)> draw;
};

void Edges(VD_Graphics& g, const std::vector<VD_Vector2>& points, float offset)
{
	g.BeginShape();
	for (size_t i = 0; i + 1 < points.size(); i++) {
		const VD_Vector2 a(points[i].x + offset, points[i].y + offset);
		const VD_Vector2 b(points[i + 1].x + offset, points[i + 1].y + offset);
		g.AddEdge(a, b, -1.0f, -1.0f);
	}
	(void)g.EndShape();
}

// Three vertical edges: every row has an odd number of crossings.
void ThreeVerticals(VD_Graphics& g, float a, float b, float c, float offset)
{
	g.BeginShape();
	for (float x : {a, b, c})
		g.AddEdge(VD_Vector2(x + offset, -5.0f + offset), VD_Vector2(x + offset, 25.0f + offset),
		    -1.0f, -1.0f);
	(void)g.EndShape();
}

const std::vector<HostileCase>& Cases()
{
	static const std::vector<HostileCase> cases = {
	    {"OddCrossingsLeftOfTheTarget", false, false,
	        [](VD_Graphics& g, float o, bool) { ThreeVerticals(g, -10.0f, -5.0f, 10.0f, o); }},
	    {"OddCrossingsRightOfTheTarget", false, false,
	        [](VD_Graphics& g, float o, bool) { ThreeVerticals(g, 10.0f, 25.0f, 30.0f, o); }},
	    {"OddCrossingsOnBothSides", false, true,
	        [](VD_Graphics& g, float o, bool) { ThreeVerticals(g, -7.0f, 5.0f, 28.0f, o); }},
	    {"SlantedOddCrossingsAcrossTheLeftEdge", false, false,
	        [](VD_Graphics& g, float o, bool) {
		        g.BeginShape();
		        g.AddEdge(VD_Vector2(-30.0f + o, -2.0f + o), VD_Vector2(6.0f + o, 24.0f + o), -1, -1);
		        g.AddEdge(VD_Vector2(-4.0f + o, 30.0f + o), VD_Vector2(-3.0f + o, -9.0f + o), -1, -1);
		        g.AddEdge(VD_Vector2(12.0f + o, -3.0f + o), VD_Vector2(14.0f + o, 23.0f + o), -1, -1);
		        (void)g.EndShape();
	        }},
	    {"MaskUpdateWithOddCrossingsLeft", false, false,
	        [](VD_Graphics& g, float o, bool) {
		        g.PushMask(false);
		        (void)g.SetMaskMode(VD_Graphics::kMaskAdd);
		        ThreeVerticals(g, -10.0f, -5.0f, 10.0f, o);
		        (void)g.SetMaskMode(VD_Graphics::kMaskInsideFill);
		        const auto at = int32_t(o);
		        g.FillRect(VD_Rect(at - 5, at - 5, at + 25, at + 25));
		        g.PopMask();
		        (void)g.SetMaskMode(VD_Graphics::kMaskColorFill);
	        }},
	    {"HighQualityEdgeFromTheStartMarker", true, false,
	        [](VD_Graphics& g, float o, bool) {
		        Edges(g,
		            {{-1234.0f, -1234.0f}, {15.0f, 2.0f}, {17.0f, 18.0f}, {2.0f, 14.0f},
		                {-1234.0f, -1234.0f}},
		            o);
	        }},
	    {"HighQualityFirstVertexNaN", true, false,
	        [](VD_Graphics& g, float o, bool reference) {
		        if (reference)
			        Edges(g, {{15.0f, 2.0f}, {17.0f, 18.0f}, {2.0f, 14.0f}, {15.0f, 2.0f}}, o);
		        else
			        Edges(g,
			            {{kNaN, kNaN}, {15.0f, 2.0f}, {17.0f, 18.0f}, {2.0f, 14.0f}, {15.0f, 2.0f}},
			            o);
	        }},
	    {"NaNVertexDropsItsEdges", false, false,
	        [](VD_Graphics& g, float o, bool reference) {
		        // The square's rows keep their pairs; the spike through the NaN vertex goes.
		        const VD_Vector2 square[5]
		            = {{2.0f, 2.0f}, {16.0f, 2.0f}, {16.0f, 16.0f}, {2.0f, 16.0f}, {2.0f, 2.0f}};
		        g.BeginShape();
		        for (int i = 0; i < 4; i++) {
			        g.AddEdge(VD_Vector2(square[i].x + o, square[i].y + o),
			            VD_Vector2(square[i + 1].x + o, square[i + 1].y + o), -1, -1);
		        }
		        if (!reference) {
			        g.AddEdge(VD_Vector2(5.0f + o, 5.0f + o), VD_Vector2(kNaN, 9.0f), -1, -1);
			        g.AddEdge(VD_Vector2(kInfinity, kNaN), VD_Vector2(5.0f + o, 5.0f + o), -1, -1);
		        }
		        (void)g.EndShape();
	        }},
	    {"SmoothLineWithANaNEnd", false, true,
	        [](VD_Graphics& g, float o, bool reference) {
		        g.DrawSmoothLine(1.0f + o, 1.0f + o, 18.0f + o, 11.0f + o);
		        if (!reference)
			        g.DrawSmoothLine(3.0f + o, 3.0f + o, kNaN, 15.0f + o);
	        }},
	    {"SmoothShapeWithANaNVertex", false, true,
	        [](VD_Graphics& g, float o, bool reference) {
		        g.BeginShape();
		        g.AddLine(2.0f + o, 2.0f + o, 17.0f + o, 3.0f + o);
		        g.AddLine(17.0f + o, 3.0f + o, 9.0f + o, 17.0f + o);
		        g.AddLine(9.0f + o, 17.0f + o, 2.0f + o, 2.0f + o);
		        if (!reference)
			        g.AddLine(9.0f + o, 17.0f + o, kNaN, kNaN);
		        (void)g.EndShape();
	        }},
	    {"InfiniteCurveAndDot", true, false,
	        [](VD_Graphics& g, float o, bool reference) {
		        g.FillDisc(VD_Vector2(10.0f + o, 10.0f + o), 8.0f);
		        if (reference)
			        return;
		        const VD_Vector2 curve[4]
		            = {{o, o}, {kInfinity, 3.0f}, {-kInfinity, 9.0f}, {15.0f + o, 15.0f + o}};
		        g.BeginShape();
		        g.AddBezierEdges(curve);
		        (void)g.EndShape();
		        g.FillBezierDot(curve, 0.5f, 6.0f);
		        const VD_Vector2 finite[4]
		            = {{o, o}, {5.0f + o, o}, {10.0f + o, o}, {15.0f + o, 15.0f + o}};
		        g.FillBezierDot(finite, kNaN, 6.0f);
		        g.FillBezierDot(finite, 0.5f, kInfinity);
	        }},
	    {"GridFinerThanAPixel", false, false,
	        [](VD_Graphics& g, float o, bool reference) {
		        g.Translate(10.0f + o, 10.0f + o);
		        if (!reference) {
			        for (int32_t style = 0; style < 3; style++) {
				        GridStyle = style;
				        g.DrawGrid(1e-7f);
				        g.DrawGrid(0.5f);
			        }
			        GridStyle = 0;
		        }
		        g.LoadIdentity();
	        }},
	};
	return cases;
}

class HostileGeometry : public ::testing::TestWithParam<HostileCase> { };

TEST_P(HostileGeometry, FinishesAndMatchesAnUnclippedReference)
{
	const HostileCase& c = GetParam();
	Canvas small(kSide, kSide, kBackground);
	Canvas large(kSide + 2 * kMargin, kSide + 2 * kMargin, kBackground);
	for (Canvas* canvas : {&small, &large}) {
		VD_Graphics& g = *canvas->graphics;
		g.SetHighQuality(c.highQuality);
		g.SetSmoothing(c.smoothing);
		g.SetColor(200, 40, 10, 255);
	}
	c.draw(*small.graphics, 0.0f, false);
	c.draw(*large.graphics, float(kMargin), true);
	for (int32_t y = 0; y < kSide; y++) {
		for (int32_t x = 0; x < kSide; x++)
			ASSERT_EQ(small.At(x, y), large.At(x + kMargin, y + kMargin)) << x << ", " << y;
	}
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileGeometry, ::testing::ValuesIn(Cases()),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

// The span walk once started an odd row's last span at the end of a span left of the target.
TEST(HostileGeometry, OddCrossingsLeftOfThe32BitTargetFillOnlyInside)
{
	Canvas canvas(kSide, kSide, kBackground);
	ThreeVerticals(*canvas.graphics, -10.0f, -5.0f, 10.0f, 0.0f);
	for (int32_t y = 0; y < kSide; y++) {
		for (int32_t x = 0; x < kSide; x++)
			EXPECT_EQ(canvas.At(x, y) != kBackground, x <= 10) << x << ", " << y;
	}
}

// An opaque image zoomed a millionfold: only the visible part is scaled, and compositing it
// gives what the clipped copy gives.
TEST(HostileGeometry, MillionfoldZoomOfAnImageScalesTheVisiblePartOnly)
{
	auto image = MakeImage32(100, 100);
	for (int32_t y = 0; y < 100; y++)
		for (int32_t x = 0; x < 100; x++)
			Pixel32(*image, x, y) = 0xFF000000u | uint32_t(x << 8) | uint32_t(y);
	constexpr float kZoomed = 100.0f * 1e6f;
	for (bool smooth : {false, true}) {
		for (const VD_Vector2 at : {VD_Vector2(-5e7f, -5e7f), VD_Vector2(5.0f, -3e7f),
		         VD_Vector2(-kZoomed + 7.0f, 3.0f)}) {
			Canvas composited(kSide, kSide, kBackground);
			Canvas copied(kSide, kSide, kBackground);
			composited.graphics->CompositeImageInRect(
			    image->Buffer(), at.x, at.y, kZoomed, kZoomed, smooth, false);
			copied.graphics->DrawImageInRect(image->Buffer(), at.x, at.y, kZoomed, kZoomed, smooth);
			EXPECT_EQ(composited.CountNot(kBackground), copied.CountNot(kBackground));
			for (int32_t y = 0; y < kSide; y++) {
				for (int32_t x = 0; x < kSide; x++)
					ASSERT_EQ(composited.At(x, y), copied.At(x, y)) << x << ", " << y;
			}
		}
	}
}

TEST(HostileGeometry, ImageSizesBeyondThirtyTwoBitsAreRefused)
{
	auto image = MakeImage32(4, 4, 0xFFFFFFFFu);
	Canvas canvas(kSide, kSide, kBackground);
	VD_Graphics& g = *canvas.graphics;
	g.CompositeImageInRect(image->Buffer(), -1e10f, -1e10f, 3e10f, 3e10f, false, false);
	g.DrawImageInRect(image->Buffer(), -1e10f, -1e10f, 3e10f, 3e10f, true);
	g.CompositeImageInRect(image->Buffer(), kNaN, 0.0f, 10.0f, 10.0f, false, false);
	g.CompositeImageInRect(image->Buffer(), 0.0f, 0.0f, kInfinity, 10.0f, false, false);
	EXPECT_EQ(canvas.CountNot(kBackground), 0);
}

// Every seed of the renderer's fuzz target, reproducers included, drawn by the plain build.
TEST(HostileGeometry, FuzzSeedsDrawWithoutFault)
{
	const std::filesystem::path folder(KOVO_RENDER_FUZZ_SEEDS);
	ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
	int32_t seeds = 0;
	for (const auto& entry : std::filesystem::directory_iterator(folder)) {
		std::ifstream file(entry.path(), std::ios::binary);
		const std::vector<char> bytes(
		    (std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
		SCOPED_TRACE(entry.path().filename().string());
		DrawFuzzInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
		seeds++;
	}
	EXPECT_GT(seeds, 0);
}

} // namespace
