#include "vd_base/drawing/vd_graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/graphics_test_util.h"
#include "vd_base/foundation/vd_matrix.h"

namespace {

constexpr uint32_t kBlack = 0xFF000000u;

std::vector<VD_Point> Painted(const Canvas& canvas, uint32_t background = 0)
{
	std::vector<VD_Point> points;
	for (int32_t y = 0; y < canvas.image->Height(); y++)
		for (int32_t x = 0; x < canvas.image->Width(); x++)
			if (canvas.At(x, y) != background)
				points.emplace_back(x, y);
	return points;
}

// Records the widths and parameters that reach the pixel stroke, and counts the edges of the
// first shape it ends.
class StrokeProbe : public GraphicsProbe {
public:
	using GraphicsProbe::GraphicsProbe;
	void FillBezierStroke(
	    const VD_Vector2 curve[4], float startWidth, float endWidth, float from, float to) override
	{
		widths.push_back(startWidth);
		widths.push_back(endWidth);
		GraphicsProbe::FillBezierStroke(curve, startWidth, endWidth, from, to);
	}
	void AddEdge(const VD_Vector2& p1, const VD_Vector2& p2, float t1, float t2) override
	{
		edges++;
		GraphicsProbe::AddEdge(p1, p2, t1, t2);
	}
	bool EndShape() override
	{
		if (firstShapeEdges < 0)
			firstShapeEdges = edges;
		return GraphicsProbe::EndShape();
	}
	std::vector<float> widths;
	int32_t edges = 0;
	int32_t firstShapeEdges = -1;
};

TEST(GraphicsLines, HorizontalPixelLineIsOneSpanWithBothEnds)
{
	Canvas canvas(20, 10);
	VD_Graphics& g = *canvas.graphics;
	g.MoveToPixel(3, 5);
	g.LineToPixel(9, 5);
	const std::vector<VD_Point> points = Painted(canvas);
	ASSERT_EQ(points.size(), 7u);
	EXPECT_EQ(points.front().x, 3);
	EXPECT_EQ(points.back().x, 9);
	EXPECT_EQ(canvas.At(3, 5), kBlack);
	EXPECT_EQ(g.PixelPosition().x, 9);
}

TEST(GraphicsLines, BresenhamStepsAlongTheMajorAxis)
{
	Canvas canvas(10, 10);
	VD_Graphics& g = *canvas.graphics;
	g.MoveToPixel(0, 0);
	g.LineToPixel(5, 2);
	const std::vector<VD_Point> points = Painted(canvas);
	const int32_t expected[6][2] = {{0, 0}, {1, 0}, {4, 2}, {5, 2}, {2, 1}, {3, 1}};
	ASSERT_EQ(points.size(), 6u);
	for (const auto& p : expected)
		EXPECT_EQ(canvas.At(p[0], p[1]), kBlack) << p[0] << ", " << p[1];

	Canvas steep(10, 10);
	steep.graphics->MoveToPixel(7, 9);
	steep.graphics->LineToPixel(6, 1);
	EXPECT_EQ(Painted(steep).size(), 9u);
	EXPECT_EQ(steep.At(7, 9), kBlack);
	EXPECT_EQ(steep.At(6, 1), kBlack);
}

TEST(GraphicsLines, PixelLinesStayInsideTheClip)
{
	Canvas canvas(20, 20);
	VD_Graphics& g = *canvas.graphics;
	g.SetClipRect(VD_Rect(5, 5, 14, 14));
	g.MoveToPixel(-10, -8);
	g.LineToPixel(30, 25);
	g.MoveToPixel(0, 10);
	g.LineToPixel(19, 10);
	g.FillVerticalSpan(-5, 40, 7);
	for (const VD_Point& p : Painted(canvas))
		EXPECT_TRUE(p.x >= 5 && p.x <= 14 && p.y >= 5 && p.y <= 14) << p.x << ", " << p.y;
	EXPECT_EQ(canvas.At(5, 10), kBlack);
	EXPECT_EQ(canvas.At(14, 10), kBlack);
	EXPECT_EQ(canvas.At(7, 5), kBlack);
	EXPECT_EQ(canvas.At(7, 14), kBlack);
}

TEST(GraphicsLines, WidePixelLinesStampTheirPen)
{
	Canvas canvas(30, 20);
	VD_Graphics& g = *canvas.graphics;
	g.SetPenWidth(3);
	g.MoveToPixel(5, 10);
	g.LineToPixel(15, 10);
	const std::vector<VD_Point> points = Painted(canvas);
	EXPECT_EQ(points.size(), 39u);
	for (const VD_Point& p : points)
		EXPECT_TRUE(p.x >= 4 && p.x <= 16 && p.y >= 9 && p.y <= 11) << p.x << ", " << p.y;
}

TEST(GraphicsLines, SmoothLineWithinOneMajorPixelDrawsNothing)
{
	Canvas canvas(20, 20);
	canvas.graphics->DrawSmoothLine(10.5f, 10.5f, 10.7f, 10.5f);
	EXPECT_EQ(canvas.CountNot(0), 0);
}

TEST(GraphicsLines, SmoothLineHasAGaussianProfileAndFadingEnds)
{
	Canvas canvas(40, 20);
	VD_Graphics& g = *canvas.graphics;
	g.SetColor(255, 255, 255, 255);
	g.DrawSmoothLine(2.0f, 10.5f, 30.0f, 10.5f);
	// 181 x 255 / 256 across the centre, 181 x 40 / 256 a pixel away.
	EXPECT_EQ(canvas.At(15, 10), 0xB4B4B4B4u);
	EXPECT_EQ(canvas.At(15, 9), 0x1C1C1C1Cu);
	EXPECT_EQ(canvas.At(15, 11), 0x1C1C1C1Cu);
	EXPECT_EQ(canvas.At(15, 8), 0u);
	EXPECT_EQ(canvas.At(15, 12), 0u);
	EXPECT_EQ(canvas.At(2, 10) >> 24, 86u);
	EXPECT_EQ(canvas.At(3, 10) >> 24, 177u);
	EXPECT_EQ(canvas.At(29, 10) >> 24, 92u);
	EXPECT_EQ(canvas.At(31, 10), 0u);
	EXPECT_EQ(canvas.At(1, 10), 0u);

	// Vertical and reversed lines mirror the profile.
	Canvas vertical(20, 40);
	vertical.graphics->SetColor(255, 255, 255, 255);
	vertical.graphics->DrawSmoothLine(10.5f, 30.0f, 10.5f, 2.0f);
	EXPECT_EQ(vertical.At(10, 15), 0xB4B4B4B4u);
	EXPECT_EQ(vertical.At(9, 15), 0x1C1C1C1Cu);
	EXPECT_EQ(vertical.At(10, 2) >> 24, 86u);
	EXPECT_EQ(vertical.At(10, 3) >> 24, 177u);
	EXPECT_EQ(vertical.At(10, 29) >> 24, 92u);
}

TEST(GraphicsLines, TranslucentSmoothLinesGetAQuarterOfTheCoverage)
{
	Canvas opaque(40, 20);
	Canvas translucent(40, 20);
	opaque.graphics->SetColor(255, 255, 255, 255);
	translucent.graphics->SetColor(255, 255, 255, 254);
	opaque.graphics->DrawSmoothLine(2.0f, 10.5f, 30.0f, 10.5f);
	translucent.graphics->DrawSmoothLine(2.0f, 10.5f, 30.0f, 10.5f);
	EXPECT_EQ(opaque.At(15, 10) >> 24, 180u);
	EXPECT_EQ(translucent.At(15, 10) >> 24, 45u);
}

TEST(GraphicsLines, DiagonalSmoothLinesAreWeightedBySlope)
{
	Canvas canvas(40, 40);
	VD_Graphics& g = *canvas.graphics;
	g.SetColor(255, 255, 255, 255);
	g.DrawSmoothLine(5.5f, 5.5f, 30.5f, 30.5f);
	// A slope of 1 uses the full weight: 255 at the centre.
	EXPECT_EQ(canvas.At(15, 15) >> 24, 255u);
	EXPECT_EQ(canvas.At(25, 5), 0u);
}

TEST(GraphicsLines, FatLineWidthsDependOnTheMode)
{
	Canvas canvas(40, 40);
	StrokeProbe g(canvas.image->Buffer());
	g.DrawFatLine(1.0f, 1.0f, 5.0f, 5.0f, 30.0f, 5.0f);
	g.DrawFatLine(1.0f, 2.0f, 5.0f, 5.0f, 30.0f, 5.0f);
	g.SetSmoothing(true);
	g.DrawFatLine(3.0f, 0.5f, 5.0f, 5.0f, 30.0f, 5.0f);
	g.SetSmoothing(false);
	g.SetHighQuality(true);
	g.DrawFatLine(1.0f, 1.0f, 5.0f, 5.0f, 30.0f, 5.0f);
	const std::vector<float> expected = {1.5f, 1.5f, 1.0f, 2.0f, 2.0f, 0.0f, 1.0f, 1.0f};
	EXPECT_EQ(g.widths, expected);
}

TEST(GraphicsLines, WideStrokesFillTheirWidth)
{
	Canvas canvas(60, 40);
	VD_Graphics& g = *canvas.graphics;
	g.SetColor(255, 0, 0, 255);
	g.DrawFatLine(9.0f, 10.0f, 20.0f, 50.0f, 20.0f);
	// Without smoothing the outline is one pixel narrower than the width.
	for (int32_t y = 17; y <= 23; y++)
		EXPECT_EQ(canvas.At(30, y), 0xFFFF0000u) << y;
	EXPECT_EQ(canvas.At(30, 13), 0u);
	EXPECT_EQ(canvas.At(30, 27), 0u);
	EXPECT_EQ(canvas.At(5, 20), 0u);
	EXPECT_EQ(canvas.At(55, 20), 0u);
}

TEST(GraphicsLines, RoundCapsUseAtLeastTenSegments)
{
	Canvas plain(40, 40);
	StrokeProbe g(plain.image->Buffer());
	const VD_Vector2 curve[4] = {{10, 10}, {11, 10}, {12, 10}, {13, 10}};
	g.FillBezierStroke(curve, 4.0f, 4.0f, -1.0f, 2.0f);
	EXPECT_EQ(g.firstShapeEdges, 2 * 2 + 2);

	Canvas capped(40, 40);
	StrokeProbe h(capped.image->Buffer());
	h.SetStrokeOptions(false, false, true, true);
	h.FillBezierStroke(curve, 4.0f, 4.0f, -1.0f, 2.0f);
	EXPECT_EQ(h.firstShapeEdges, 2 * 10 + 2);
	// The caps reach beyond the ends.
	EXPECT_EQ(capped.At(9, 10), kBlack);
	EXPECT_EQ(plain.At(9, 10), 0u);
}

TEST(GraphicsLines, PartialStrokesCoverOnlyTheirParameterRange)
{
	Canvas canvas(120, 20);
	VD_Graphics& g = *canvas.graphics;
	const VD_Vector2 curve[4] = {{10, 10}, {40, 10}, {70, 10}, {100, 10}};
	g.FillBezierStroke(curve, 6.0f, 6.0f, 0.25f, 0.75f);
	EXPECT_EQ(canvas.At(55, 10), kBlack);
	EXPECT_EQ(canvas.At(20, 10), 0u);
	EXPECT_EQ(canvas.At(90, 10), 0u);
	const std::vector<VD_Point> points = Painted(canvas);
	ASSERT_FALSE(points.empty());
	int32_t minX = 1000;
	int32_t maxX = -1;
	for (const VD_Point& p : points) {
		minX = std::min(minX, p.x);
		maxX = std::max(maxX, p.x);
	}
	EXPECT_NEAR(minX, 32, 2);
	EXPECT_NEAR(maxX, 77, 2);
}

TEST(GraphicsLines, ThinBeziersFollowTheCurve)
{
	Canvas canvas(40, 20);
	VD_Graphics& g = *canvas.graphics;
	const VD_Vector2 straight[4] = {{5, 5}, {12, 5}, {18, 5}, {25, 5}};
	g.DrawBezier(straight);
	for (int32_t x = 5; x <= 25; x++)
		EXPECT_EQ(canvas.At(x, 5), kBlack) << x;
	EXPECT_EQ(Painted(canvas).size(), 21u);

	const VD_Vector2 arch[4] = {{5, 18}, {5, 8}, {35, 8}, {35, 18}};
	g.DrawBezier(arch);
	EXPECT_EQ(canvas.At(20, 10) | canvas.At(20, 11) | canvas.At(20, 9), kBlack);
	EXPECT_EQ(canvas.At(20, 15), 0u);
}

TEST(GraphicsLines, LinesReachingBehindTheEyeStopAtTheEyePlane)
{
	Canvas canvas(40, 12);
	VD_Graphics& g = *canvas.graphics;
	// w = 1 - x / 20 and z = 0.5: the eye plane w = z lies at x = 10.
	VD_Matrix m;
	m.fM[3] = -0.05f;
	m.fM[14] = 0.5f;
	g.ApplyMatrix(m);
	g.DrawLine(2.0f, 5.0f, 30.0f, 5.0f);
	EXPECT_EQ(canvas.At(2, 6), kBlack);
	EXPECT_EQ(canvas.At(20, 10), kBlack);
	for (const VD_Point& p : Painted(canvas))
		EXPECT_LE(p.x, 20);
	const int32_t before = canvas.CountNot(0);
	g.DrawLine(25.0f, 2.0f, 30.0f, 2.0f);
	EXPECT_EQ(canvas.CountNot(0), before);
}

TEST(GraphicsLines, FramesOutlineTheirShapes)
{
	Canvas canvas(30, 30);
	VD_Graphics& g = *canvas.graphics;
	g.FrameRect(VD_Rect(3, 4, 12, 20));
	EXPECT_EQ(Painted(canvas).size(), size_t(2 * 10 + 2 * 17 - 4));
	EXPECT_EQ(canvas.At(12, 20), kBlack);
	EXPECT_EQ(canvas.At(7, 10), 0u);

	Canvas circle(40, 40);
	circle.graphics->FrameCircle(VD_Vector2(20.0f, 20.0f), 10.0f);
	EXPECT_EQ(circle.At(20, 20), 0u);
	EXPECT_EQ(circle.At(10, 20), kBlack);
	EXPECT_EQ(circle.At(30, 20), kBlack);
	EXPECT_EQ(circle.At(20, 10), kBlack);
	for (const VD_Point& p : Painted(circle)) {
		const float d = std::hypot(float(p.x) - 20.0f, float(p.y) - 20.0f);
		EXPECT_NEAR(d, 10.0f, 1.0f) << p.x << ", " << p.y;
	}

	Canvas pixel(40, 40);
	pixel.graphics->SetViewPixelScaling(2);
	pixel.graphics->BeginDraw();
	pixel.graphics->FrameCirclePixelRadius(VD_Vector2(10.0f, 10.0f), 5.0f);
	EXPECT_EQ(pixel.At(10, 20), kBlack);
	EXPECT_EQ(pixel.At(20, 20), 0u);

	Canvas round(30, 30);
	round.graphics->FrameRoundRect(VD_Rect(2, 2, 25, 20), 5.0f);
	EXPECT_EQ(round.At(14, 2), kBlack);
	EXPECT_EQ(round.At(2, 11), kBlack);
	EXPECT_EQ(round.At(2, 2), 0u);
}

TEST(GraphicsMarkers, MarkerFramesGrowWithThePixelScaling)
{
	Canvas canvas(40, 40);
	VD_Graphics& g = *canvas.graphics;
	g.SetViewPixelScaling(2);
	g.BeginDraw();
	g.DrawMarker(10.0f, 10.0f);
	const std::vector<VD_Point> points = Painted(canvas);
	EXPECT_EQ(points.size(), 32u);
	EXPECT_EQ(canvas.At(16, 16), kBlack);
	EXPECT_EQ(canvas.At(24, 24), kBlack);
	EXPECT_EQ(canvas.At(20, 20), 0u);

	Canvas outside(20, 20);
	outside.graphics->DrawMarker(-2.0f, 5.0f);
	EXPECT_EQ(outside.CountNot(0), 0);
	outside.graphics->DrawMarker(-1.0f, 5.0f);
	EXPECT_GT(outside.CountNot(0), 0);
}

TEST(GraphicsMarkers, FatMarkersAndSquaresFillAroundThePoint)
{
	Canvas canvas(20, 20);
	VD_Graphics& g = *canvas.graphics;
	g.DrawFatMarker(10.0f, 10.0f, 2.0f);
	const std::vector<VD_Point> points = Painted(canvas);
	EXPECT_EQ(points.size(), 16u);
	for (const VD_Point& p : points)
		EXPECT_TRUE(p.x >= 8 && p.x <= 11 && p.y >= 8 && p.y <= 11);

	Canvas square(20, 20);
	square.graphics->FillSquare(10.0f, 10.0f, 3.0f);
	EXPECT_EQ(square.At(10, 10), kBlack);
	EXPECT_EQ(Painted(square).size(), 36u);

	Canvas diamond(20, 20);
	diamond.graphics->DrawDiamondMarker(10.0f, 10.0f, 4.0f);
	EXPECT_EQ(diamond.At(10, 10), kBlack);
	EXPECT_EQ(diamond.At(7, 7), 0u);
	EXPECT_EQ(diamond.At(13, 13), 0u);
}

TEST(GraphicsFrames, SelectionRectInvertsADottedBorder)
{
	Canvas canvas(20, 20, 0x80102030u);
	VD_Graphics& g = *canvas.graphics;
	g.SelectionRect(VD_Rect(2, 3, 10, 9), false);
	// Corners belong to two lines and are inverted twice.
	EXPECT_EQ(canvas.At(2, 3), 0x80102030u);
	EXPECT_EQ(canvas.At(3, 3), 0x80102030u);
	EXPECT_EQ(canvas.At(4, 3), 0x80EFDFCFu);
	EXPECT_EQ(canvas.At(4, 9), 0x80EFDFCFu);
	EXPECT_EQ(canvas.At(10, 5), 0x80EFDFCFu);
	EXPECT_EQ(canvas.At(6, 6), 0x80102030u);
	g.SelectionRect(VD_Rect(2, 3, 10, 9), false);
	EXPECT_EQ(canvas.CountNot(0x80102030u), 0);

	g.SelectionRect(VD_Rect(2, 3, 10, 9), true);
	EXPECT_EQ(canvas.At(6, 6), 0x80EFDFCFu);
	EXPECT_EQ(canvas.At(3, 3), 0x80EFDFCFu);
	EXPECT_EQ(canvas.At(4, 3), 0x80102030u);
	EXPECT_EQ(canvas.At(2, 3), 0x80EFDFCFu);
	EXPECT_EQ(canvas.At(11, 3), 0x80102030u);
}

TEST(GraphicsFrames, DimRectDarkensAndMakesOpaque)
{
	Canvas canvas(4, 4, 0x0AC86428u);
	canvas.graphics->DimRect(VD_Rect(1, 1, 2, 2));
	EXPECT_EQ(canvas.At(1, 1), 0xFF190C05u);
	EXPECT_EQ(canvas.At(0, 0), 0x0AC86428u);
}

TEST(GraphicsLines, SmoothWideLinesAreShapes)
{
	Canvas canvas(40, 40);
	VD_Graphics& g = *canvas.graphics;
	g.SetColor(255, 255, 255, 255);
	g.SetSmoothing(true);
	g.SetPenWidth(6);
	g.MoveToPixel(5, 20);
	g.LineToPixel(35, 20);
	EXPECT_EQ(canvas.At(20, 20), 0xFFFFFFFFu);
	EXPECT_EQ(canvas.At(20, 18), 0xFFFFFFFFu);
	EXPECT_EQ(canvas.At(20, 12), 0u);
}

TEST(GraphicsGrid, StylesDrawTheirLines)
{
	const auto grid = [](int32_t style) {
		auto canvas = std::make_unique<Canvas>(100, 100);
		VD_Graphics& g = *canvas->graphics;
		GridStyle = style;
		g.Translate(50.0f, 50.0f);
		g.Scale(2.0f, 2.0f);
		g.DrawGrid(5.0f);
		return canvas;
	};
	auto square = grid(0);
	EXPECT_EQ(square->At(10, 37), kBlack);
	EXPECT_EQ(square->At(37, 10), kBlack);
	EXPECT_EQ(square->At(15, 37), 0u);

	auto polar = grid(1);
	EXPECT_EQ(polar->At(70, 50), kBlack);
	EXPECT_EQ(polar->At(75, 53), 0u);
	bool onCircle = false;
	for (int32_t dy = -1; dy <= 1; dy++)
		for (int32_t dx = -1; dx <= 1; dx++)
			onCircle = onCircle || polar->At(90 + dx, 55 + dy) == kBlack;
	EXPECT_TRUE(onCircle);

	auto isometric = grid(2);
	EXPECT_EQ(isometric->At(10, 37), kBlack);
	EXPECT_EQ(isometric->At(50, 50), kBlack);
	GridStyle = 0;
}

} // namespace

// An oval's outline: painted at its four extremes and along the diagonals, hollow inside,
// every painted pixel close to the ellipse.
TEST(GraphicsFrames, OvalOutlineFollowsTheEllipse)
{
	struct Case {
		VD_Rect rect;
		// As the slider draws its thumb: smoothed, with a coarse curve tolerance.
		bool smooth;
	};
	for (const Case& c : {Case {VD_Rect(5, 5, 34, 24), false}, Case {VD_Rect(2, 3, 12, 13), false},
	         Case {VD_Rect(10, 2, 17, 27), false}, Case {VD_Rect(5, 5, 34, 24), true},
	         Case {VD_Rect(2, 3, 12, 13), true}, Case {VD_Rect(20, 10, 30, 20), true}}) {
		SCOPED_TRACE(testing::Message() << c.rect.left << "," << c.rect.top << " " << c.rect.right
		                                << "," << c.rect.bottom << (c.smooth ? " smooth" : ""));
		Canvas canvas(40, 30);
		if (c.smooth) {
			canvas.graphics->SetSmoothing(true);
			canvas.graphics->SetBezierTolerance(1.0f);
		}
		canvas.graphics->FrameOval(c.rect);
		const float cx = (float(c.rect.left) + float(c.rect.right)) / 2.0f;
		const float cy = (float(c.rect.top) + float(c.rect.bottom)) / 2.0f;
		const float rx = (float(c.rect.right) - float(c.rect.left)) / 2.0f;
		const float ry = (float(c.rect.bottom) - float(c.rect.top)) / 2.0f;
		// A pixel within one of the point is painted (near opaque: smoothing must not fade
		// the outline anywhere along it).
		auto paintedNear = [&canvas](float x, float y) {
			for (int32_t dy = -1; dy <= 1; dy++)
				for (int32_t dx = -1; dx <= 1; dx++)
					if ((canvas.At(int32_t(std::lround(x)) + dx, int32_t(std::lround(y)) + dy)
					        >> 24)
					    >= 200)
						return true;
			return false;
		};
		const float d = std::sqrt(0.5f);
		const float probes[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {d, d}, {-d, d}, {d, -d},
		    {-d, -d}};
		for (const auto& p : probes)
			EXPECT_TRUE(paintedNear(cx + rx * p[0], cy + ry * p[1])) << p[0] << ", " << p[1];
		EXPECT_EQ(canvas.At(int32_t(cx), int32_t(cy)), 0u);
		const std::vector<VD_Point> points = Painted(canvas);
		// A closed outline: at least as many pixels as a quarter of the bounding rectangle's edge.
		EXPECT_GE(points.size(), size_t(rx + ry) * 2);
		for (const VD_Point& p : points) {
			// Smoothing's faint fringe aside.
			if (c.smooth && (canvas.At(p.x, p.y) >> 24) < 80)
				continue;
			const float ex = (float(p.x) - cx) / rx;
			const float ey = (float(p.y) - cy) / ry;
			const float r = std::sqrt(ex * ex + ey * ey);
			// Within about a pixel and a half of the curve (smoothing spreads it a pixel more).
			EXPECT_NEAR(r, 1.0f, (c.smooth ? 2.0f : 1.5f) / std::min(rx, ry))
			    << p.x << ", " << p.y;
		}
	}
}
