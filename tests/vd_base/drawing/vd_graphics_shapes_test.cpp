#include "vd_base/drawing/vd_graphics.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/graphics_test_util.h"
#include "vd_base/drawing/vd_blendpixel.h"
#include "vd_base/drawing/vd_coveragecomposite.h"
#include "vd_base/drawing/vd_rasterpolygon.h"
#include "vd_base/foundation/vd_matrix.h"

namespace {

constexpr uint32_t kRed = 0xFFFF0000u;

// Every pixel is painted exactly where the predicate says so.
void ExpectPainted(
    const Canvas& canvas, uint32_t background, const std::function<bool(int32_t, int32_t)>& inside)
{
	for (int32_t y = 0; y < canvas.image->Height(); y++) {
		for (int32_t x = 0; x < canvas.image->Width(); x++) {
			EXPECT_EQ(canvas.At(x, y) != background, inside(x, y)) << "pixel " << x << ", " << y;
		}
	}
}

bool InRect(int32_t x, int32_t y, int32_t l, int32_t t, int32_t r, int32_t b)
{
	return x >= l && x <= r && y >= t && y <= b;
}

// Counts the straight edges a shape receives.
class EdgeCounter : public GraphicsProbe {
public:
	using GraphicsProbe::GraphicsProbe;
	void AddEdge(const VD_Vector2& p1, const VD_Vector2& p2, float t1, float t2) override
	{
		edges++;
		GraphicsProbe::AddEdge(p1, p2, t1, t2);
	}
	int32_t edges = 0;
};

void AddSquare(VD_Graphics& g, float l, float t, float r, float b)
{
	g.AddLine(l, t, r, t);
	g.AddLine(r, t, r, b);
	g.AddLine(r, b, l, b);
	g.AddLine(l, b, l, t);
}

TEST(GraphicsShapes, ClosedSquareFillsItsPixelRectangle)
{
	Canvas canvas(20, 20);
	VD_Graphics& g = *canvas.graphics;
	g.SetColor(255, 0, 0, 255);
	g.BeginShape();
	AddSquare(g, 2.0f, 3.0f, 8.0f, 9.0f);
	EXPECT_TRUE(g.EndShape());
	ExpectPainted(canvas, 0, [](int32_t x, int32_t y) { return InRect(x, y, 3, 3, 8, 8); });
	EXPECT_EQ(canvas.At(3, 3), kRed);
}

// The vector view puts pixel edges on whole pixel coordinates: a square from -0.25 to 0.25 in a
// 64-pixel view has its edges at pixels 24 and 40. The plain fill takes a row where its centre lies
// inside but a column where its left edge does (crossing columns at x + 0.5, rounded), so its
// columns lie one to the right of the pixels the square covers; the area-coverage fill of high
// quality covers exactly those pixels, as cairo fills them.
TEST(GraphicsShapes, WholePixelSquareByFillPath)
{
	struct Case {
		bool highQuality;
		int32_t left, top, right, bottom;
	};
	const Case cases[] = {{false, 25, 24, 40, 39}, {true, 24, 24, 39, 39}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.highQuality);
		Canvas canvas(64, 64);
		VD_Graphics& g = *canvas.graphics;
		g.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
		g.ApplyViewTransform();
		g.SetHighQuality(c.highQuality);
		g.SetColor(255, 0, 0, 255);
		g.BeginShape();
		AddSquare(g, -0.25f, 0.25f, 0.25f, -0.25f);
		EXPECT_TRUE(g.EndShape());
		ExpectPainted(canvas, 0,
		    [&](int32_t x, int32_t y) { return InRect(x, y, c.left, c.top, c.right, c.bottom); });
		EXPECT_EQ(canvas.At(c.left, c.top), kRed);
		EXPECT_EQ(canvas.At(c.right, c.bottom), kRed);
	}
	// A filled rectangle covers its inclusive pixel rectangle whichever way it is drawn.
	Canvas canvas(64, 64);
	canvas.graphics->SetColor(255, 0, 0, 128);
	canvas.graphics->FillRect(VD_Rect(24, 24, 39, 39));
	ExpectPainted(canvas, 0, [](int32_t x, int32_t y) { return InRect(x, y, 24, 24, 39, 39); });
}

TEST(GraphicsShapes, TranslucentFillRectCoversTheInclusiveRectangle)
{
	Canvas canvas(16, 16, 0xFF204060u);
	VD_Graphics& g = *canvas.graphics;
	g.SetColor(200, 100, 0, 128);
	g.FillRect(VD_Rect(3, 4, 10, 12));
	ExpectPainted(
	    canvas, 0xFF204060u, [](int32_t x, int32_t y) { return InRect(x, y, 3, 4, 10, 12); });
	uint32_t expected = 0xFF204060u;
	BlendPixel32(reinterpret_cast<uint8_t*>(&expected), rgb_color {200, 100, 0, 128});
	EXPECT_EQ(canvas.At(5, 5), expected);
}

TEST(GraphicsShapes, OverlapAndHolesFollowTheEvenOddRule)
{
	Canvas overlap(20, 20);
	VD_Graphics& g = *overlap.graphics;
	g.SetColor(255, 0, 0, 255);
	g.BeginShape();
	AddSquare(g, 1.0f, 2.0f, 11.0f, 12.0f);
	AddSquare(g, 5.0f, 6.0f, 15.0f, 16.0f);
	EXPECT_TRUE(g.EndShape());
	ExpectPainted(overlap, 0, [](int32_t x, int32_t y) {
		return InRect(x, y, 2, 2, 11, 11) != InRect(x, y, 6, 6, 15, 15);
	});

	Canvas ring(24, 24);
	VD_Graphics& h = *ring.graphics;
	h.SetColor(255, 0, 0, 255);
	h.BeginShape();
	AddSquare(h, 1.0f, 2.0f, 21.0f, 22.0f);
	AddSquare(h, 7.0f, 8.0f, 15.0f, 16.0f);
	EXPECT_TRUE(h.EndShape());
	ExpectPainted(ring, 0, [](int32_t x, int32_t y) {
		return InRect(x, y, 2, 2, 21, 21) && !InRect(x, y, 8, 8, 15, 15);
	});
}

TEST(GraphicsShapes, OpenOutlinesReportAndFillByTheOddRule)
{
	Canvas canvas(20, 20);
	GraphicsProbe& g = *canvas.graphics;
	g.SetColor(255, 0, 0, 255);
	g.BeginShape();
	g.AddLine(2.0f, 2.0f, 10.0f, 12.0f);
	EXPECT_FALSE(g.EndShape());
	EXPECT_EQ(canvas.CountNot(0), 0);

	// A 'V' and a bar: three crossings a row, filled from the first to the last.
	g.BeginShape();
	g.AddLine(2.0f, 14.0f, 8.0f, 2.0f);
	g.AddLine(8.0f, 2.0f, 14.0f, 14.0f);
	g.AddLine(18.0f, 0.0f, 18.0f, 20.0f);
	EXPECT_FALSE(g.EndShape());
	EXPECT_EQ(g.Crossings(8), 3);
	EXPECT_EQ(canvas.At(5, 8), 0u);
	EXPECT_EQ(canvas.At(7, 8), kRed);
	EXPECT_EQ(canvas.At(15, 8), kRed);
	EXPECT_EQ(canvas.At(18, 8), kRed);
	EXPECT_EQ(canvas.At(19, 8), 0u);

	Canvas hatch(20, 20);
	GraphicsProbe& h = *hatch.graphics;
	(void)h.SetMaskMode(VD_Graphics::kMaskHatchFill);
	h.ClearOpenOutlineSeen();
	h.BeginShape();
	h.AddLine(2.0f, 2.0f, 10.0f, 12.0f);
	EXPECT_FALSE(h.EndShape());
	EXPECT_TRUE(h.OpenOutlineSeen());
	EXPECT_FALSE(g.OpenOutlineSeen()) << "another renderer's flag stays clear";
	EXPECT_EQ(hatch.CountNot(0), 0);
	h.ClearOpenOutlineSeen();
	EXPECT_FALSE(h.OpenOutlineSeen());
}

TEST(GraphicsShapes, HatchPaintsACheckerboardOfFourPixelBlocks)
{
	Canvas canvas(20, 20);
	VD_Graphics& g = *canvas.graphics;
	g.SetColor(255, 0, 0, 255);
	(void)g.SetMaskMode(VD_Graphics::kMaskHatchFill);
	g.BeginShape();
	AddSquare(g, -1.0f, 0.0f, 15.0f, 16.0f);
	EXPECT_TRUE(g.EndShape());
	EXPECT_FALSE(g.OpenOutlineSeen());
	ExpectPainted(canvas, 0,
	    [](int32_t x, int32_t y) { return InRect(x, y, 0, 0, 15, 15) && (x & 4) == (y & 4); });
}

TEST(GraphicsShapes, FillRectWritesDirectlyInsideTheClip)
{
	Canvas canvas(20, 20);
	VD_Graphics& g = *canvas.graphics;
	g.SetColor(0, 0, 0, 0);
	g.FillRect(VD_Rect(0, 0, 19, 19));
	EXPECT_EQ(canvas.CountNot(0), 0);
	g.SetColor(255, 0, 0, 255);
	g.SetClipRect(VD_Rect(5, 6, 9, 12));
	g.FillRect(VD_Rect(-5, -5, 30, 8));
	ExpectPainted(canvas, 0, [](int32_t x, int32_t y) { return InRect(x, y, 5, 6, 9, 8); });
}

TEST(GraphicsShapes, FillRectOnSmallerDepths)
{
	Canvas canvas16(6, 4, 0, 16);
	canvas16.graphics->SetColor(255, 128, 64, 255);
	canvas16.graphics->FillRect(VD_Rect(1, 1, 2, 2));
	EXPECT_EQ(Pixel16(*canvas16.image, 1, 1), 0xFC08);
	EXPECT_EQ(Pixel16(*canvas16.image, 0, 0), 0);

	Canvas canvas15(6, 4, 0, 15);
	canvas15.graphics->SetColor(255, 128, 64, 255);
	canvas15.graphics->PushMask(true);
	// An open mask level sends the rectangle through the shape fill.
	canvas15.graphics->FillRect(VD_Rect(1, 1, 2, 2));
	EXPECT_EQ(Pixel16(*canvas15.image, 2, 2), 0x7E08);
	EXPECT_EQ(Pixel16(*canvas15.image, 3, 2), 0);
}

TEST(GraphicsShapes, GradientRectBlendsAcrossRows)
{
	Canvas canvas(5, 3);
	VD_Graphics& g = *canvas.graphics;
	g.SetColor(9, 9, 9, 255);
	g.FillGradientRect(
	    VD_Rect(0, 0, 4, 2), 0.0f, true, rgb_color {255, 0, 0, 255}, rgb_color {0, 0, 255, 255});
	for (int32_t x = 0; x < 5; x++) {
		EXPECT_EQ(canvas.At(x, 0), 0xFFFF0000u);
		EXPECT_EQ(canvas.At(x, 1), 0xFF800080u);
		EXPECT_EQ(canvas.At(x, 2), 0xFF0000FFu);
	}
	EXPECT_EQ(g.GetColor().r, 9);

	Canvas across(3, 2);
	across.graphics->FillGradientRect(
	    VD_Rect(0, 0, 2, 1), 0.0f, false, rgb_color {0, 0, 0, 255}, rgb_color {255, 255, 255, 255});
	EXPECT_EQ(across.At(0, 1), 0xFF000000u);
	EXPECT_EQ(across.At(1, 1), 0xFF808080u);
	EXPECT_EQ(across.At(2, 0), 0xFFFFFFFFu);
}

// A clipped gradient paints only inside the clip, a black picture around it included, and each
// pixel it paints has the colour the whole rectangle's blend gives it there.
TEST(GraphicsShapes, GradientRectKeepsToTheClip)
{
	constexpr uint32_t kBlack = 0xFF000000u;
	for (const bool vertical : {true, false}) {
		SCOPED_TRACE(vertical ? "vertical" : "horizontal");
		Canvas whole(9, 9);
		whole.graphics->FillGradientRect(VD_Rect(0, 0, 8, 8), 0.0f, vertical,
		    rgb_color {255, 0, 0, 255}, rgb_color {0, 0, 255, 255});
		Canvas clipped(9, 9, kBlack);
		clipped.graphics->SetClipRect(VD_Rect(2, 3, 5, 6));
		clipped.graphics->FillGradientRect(VD_Rect(0, 0, 8, 8), 0.0f, vertical,
		    rgb_color {255, 0, 0, 255}, rgb_color {0, 0, 255, 255});
		for (int32_t y = 0; y < 9; y++) {
			for (int32_t x = 0; x < 9; x++) {
				const uint32_t expected = InRect(x, y, 2, 3, 5, 6) ? whole.At(x, y) : kBlack;
				EXPECT_EQ(clipped.At(x, y), expected) << "pixel " << x << ", " << y;
			}
		}
	}
}

struct SegmentCase {
	float halfLength;
	int32_t edges;
};

class GraphicsSegments : public ::testing::TestWithParam<SegmentCase> { };

TEST_P(GraphicsSegments, CurvesAreCutByTheTolerance)
{
	const SegmentCase& c = GetParam();
	VD_BaseImage image;
	ASSERT_EQ(image.Allocate(2000, 20, 32), 0);
	EdgeCounter g(image.Buffer());
	const VD_Vector2 curve[4]
	    = {{0.0f, 5.0f}, {c.halfLength, 10.0f}, {c.halfLength, 0.0f}, {2.0f * c.halfLength, 5.0f}};
	g.BeginShape();
	g.AddBezierEdges(curve);
	EXPECT_EQ(g.edges, c.edges);
}

INSTANTIATE_TEST_SUITE_P(Cases, GraphicsSegments,
    ::testing::Values(SegmentCase {7.0f, 2}, SegmentCase {7.5f, 4}, SegmentCase {12.5f, 6},
        SegmentCase {500.0f, 128}),
    [](const auto& info) {
	    // "half_7_5" for a half length of 7.5
	    std::string name("half_");
	    name.append(std::to_string(int(info.param.halfLength)));
	    const int tenths = int(info.param.halfLength * 10.0f) % 10;
	    if (tenths != 0) {
		    name.push_back('_');
		    name.append(std::to_string(tenths));
	    }
	    return name;
    });

TEST(GraphicsShapes, DiscCoversACircleAroundTheProjectedCentre)
{
	Canvas canvas(40, 40);
	VD_Graphics& g = *canvas.graphics;
	g.SetColor(255, 0, 0, 255);
	g.Translate(5.0f, 5.0f);
	g.FillDisc(VD_Vector2(15.0f, 15.0f), 10.0f);
	// A pixel is sampled at its column and between its row and the next.
	for (int32_t y = 0; y < 40; y++) {
		for (int32_t x = 0; x < 40; x++) {
			const float d1 = std::hypot(float(x) - 20.0f, float(y) - 20.0f);
			const float d2 = std::hypot(float(x) - 20.0f, float(y) + 0.5f - 20.0f);
			if (std::max(d1, d2) < 4.3f) {
				EXPECT_EQ(canvas.At(x, y), kRed) << x << ", " << y;
			} else if (std::min(d1, d2) > 5.7f) {
				EXPECT_EQ(canvas.At(x, y), 0u) << x << ", " << y;
			}
		}
	}
}

TEST(GraphicsShapes, OvalsCirclesAndRoundRectsStayInTheirBoxes)
{
	Canvas canvas(40, 30);
	VD_Graphics& g = *canvas.graphics;
	g.SetColor(255, 0, 0, 255);
	g.FillOval(VD_Rect(4, 6, 33, 21));
	EXPECT_EQ(canvas.At(18, 13), kRed);
	EXPECT_EQ(canvas.At(4, 6), 0u);
	for (int32_t y = 0; y < 30; y++)
		for (int32_t x = 0; x < 40; x++)
			if (canvas.At(x, y) != 0) {
				EXPECT_TRUE(InRect(x, y, 4, 6, 33, 21)) << x << ", " << y;
			}

	Canvas round(30, 30);
	round.graphics->FillRoundRect(VD_Rect(2, 3, 25, 20), 6.0f);
	EXPECT_EQ(round.At(14, 3), 0xFF000000u);
	EXPECT_EQ(round.At(2, 12), 0xFF000000u);
	EXPECT_EQ(round.At(2, 3), 0u);
	EXPECT_EQ(round.At(25, 20), 0u);
	EXPECT_EQ(round.At(26, 12), 0u);
}

TEST(GraphicsShapes, SmoothingAddsAnAntialiasedRim)
{
	Canvas canvas(40, 40);
	VD_Graphics& g = *canvas.graphics;
	g.SetColor(255, 255, 255, 255);
	g.SetSmoothing(true);
	g.FillCircle(VD_Vector2(20.3f, 19.6f), 10.0f);
	EXPECT_EQ(canvas.At(20, 20), 0xFFFFFFFFu);
	int32_t partial = 0;
	for (int32_t y = 0; y < 40; y++) {
		for (int32_t x = 0; x < 40; x++) {
			const uint32_t a = canvas.At(x, y) >> 24;
			partial += a > 0 && a < 255;
		}
	}
	EXPECT_GT(partial, 40);
	EXPECT_EQ(canvas.At(5, 5), 0u);
}

TEST(GraphicsShapes, MaskModesAddTestAndRemove)
{
	Canvas canvas(20, 20);
	GraphicsProbe& g = *canvas.graphics;
	g.PushMask(false);
	EXPECT_EQ(g.SetMaskMode(VD_Graphics::kMaskAdd), 8u);
	g.SetColor(255, 0, 0, 255);
	g.FillRect(VD_Rect(2, 2, 9, 9));
	EXPECT_EQ(canvas.CountNot(0), 0);
	EXPECT_EQ(g.MaskByte(2, 2), 1);
	EXPECT_EQ(g.MaskByte(10, 2), 0);

	(void)g.SetMaskMode(VD_Graphics::kMaskRemove);
	g.FillRect(VD_Rect(2, 2, 5, 9));
	EXPECT_EQ(g.MaskByte(5, 5), 0);
	EXPECT_EQ(g.MaskByte(6, 5), 1);

	(void)g.SetMaskMode(VD_Graphics::kMaskInsideFill);
	g.FillRect(VD_Rect(0, 0, 19, 19));
	ExpectPainted(canvas, 0, [](int32_t x, int32_t y) { return InRect(x, y, 6, 2, 9, 9); });

	// Paint through and remove: 17.
	g.SetColor(0, 0, 255, 255);
	(void)g.SetMaskMode(VD_Graphics::kMaskColorFill | VD_Graphics::kMaskRemove);
	g.FillRect(VD_Rect(8, 0, 19, 2));
	EXPECT_EQ(canvas.At(12, 0), 0xFF0000FFu);
	EXPECT_EQ(canvas.At(8, 2), 0xFF0000FFu);
	EXPECT_EQ(g.MaskByte(8, 2), 0);
	EXPECT_EQ(g.MaskByte(8, 3), 1);

	// Paint within the mask and remove: 20.
	(void)g.SetMaskMode(VD_Graphics::kMaskInsideFill | VD_Graphics::kMaskRemove);
	g.FillRect(VD_Rect(0, 5, 19, 5));
	EXPECT_EQ(canvas.At(7, 5), 0xFF0000FFu);
	EXPECT_EQ(canvas.At(3, 5), 0u);
	EXPECT_EQ(g.MaskByte(7, 5), 0);
	EXPECT_EQ(g.MaskByte(7, 6), 1);

	// Paint ignoring the mask and add: 12.
	(void)g.SetMaskMode(VD_Graphics::kMaskInsideFill | VD_Graphics::kMaskAdd);
	g.FillRect(VD_Rect(15, 15, 16, 16));
	EXPECT_EQ(canvas.At(15, 15), 0xFF0000FFu);
	EXPECT_EQ(g.MaskByte(16, 16), 1);
}

TEST(GraphicsShapes, HighQualityCoversEdgesPartially)
{
	Canvas canvas(40, 40);
	VD_Graphics& g = *canvas.graphics;
	g.SetHighQuality(true);
	g.SetColor(255, 255, 255, 255);
	g.BeginShape();
	g.AddCircle(VD_Vector2(20.0f, 20.0f), 15.0f);
	g.AddCircle(VD_Vector2(20.0f, 20.0f), 6.0f);
	EXPECT_TRUE(g.EndShape());
	EXPECT_EQ(canvas.At(20, 20), 0u);
	EXPECT_EQ(canvas.At(20, 10), 0xFFFFFFFFu);
	EXPECT_EQ(canvas.At(20, 30), 0xFFFFFFFFu);
	EXPECT_EQ(canvas.At(1, 1), 0u);
	int32_t partial = 0;
	for (int32_t y = 0; y < 40; y++) {
		for (int32_t x = 0; x < 40; x++) {
			const uint32_t a = canvas.At(x, y) >> 24;
			partial += a > 0 && a < 255;
		}
	}
	EXPECT_GT(partial, 60);
}

// A high-quality colour fill keeps only each row's parity of crossings; the full crossings of
// the plain fill are the reference for the closed-outline answer and every row's parity.
TEST(GraphicsShapes, HighQualityRowParityMatchesTheFullCrossings)
{
	const uint32_t seed = std::random_device {}();
	std::printf("HighQualityRowParityMatchesTheFullCrossings seed %" PRIu32 "\n", seed);
	std::mt19937 random(seed);
	std::uniform_real_distribution<float> across(-12.0f, 52.0f);
	std::uniform_int_distribution<int32_t> corners(2, 12);
	constexpr int32_t kSide = 40;
	Canvas fast(kSide, kSide);
	Canvas plain(kSide, kSide);
	GraphicsProbe& hq = *fast.graphics;
	GraphicsProbe& reference = *plain.graphics;
	hq.SetHighQuality(true);
	for (int32_t round = 0; round < 200; round++) {
		std::vector<VD_Vector2> points(size_t(corners(random)));
		for (VD_Vector2& p : points)
			p = VD_Vector2(across(random), across(random));
		// Every other outline is left open by one edge, some lie on whole or half rows.
		const bool open = round % 2 == 1;
		if (round % 5 == 0) {
			for (VD_Vector2& p : points)
				p.y = std::round(p.y * 2.0f) / 2.0f;
		}
		hq.BeginShape();
		reference.BeginShape();
		const size_t edges = open ? points.size() - 1 : points.size();
		for (size_t i = 0; i < edges; i++) {
			const VD_Vector2& a = points[i];
			const VD_Vector2& b = points[(i + 1) % points.size()];
			hq.AddEdge(a, b, -1.0f, -1.0f);
			reference.AddEdge(a, b, -1.0f, -1.0f);
		}
		for (int32_t y = 0; y < kSide; y++)
			ASSERT_EQ(hq.Crossings(y) & 1, reference.Crossings(y) & 1) << "round " << round << " row " << y;
		ASSERT_EQ(hq.EndShape(), reference.EndShape()) << "round " << round;
	}
}

TEST(GraphicsShapes, HighQualityFillAfterAStrokeStillTellsAnOpenOutline)
{
	// A stroke keeps no rows; the fills after it, plain and round-capped, keep theirs.
	Canvas canvas(40, 40);
	GraphicsProbe& g = *canvas.graphics;
	g.SetHighQuality(true);
	for (const bool round : {false, true}) {
		g.SetStrokeOptions(false, false, round, round);
		g.DrawFatLine(6.0f, 5.0f, 5.0f, 30.0f, 30.0f);
		g.SetStrokeOptions(false, false, false, false);
		g.BeginShape();
		g.AddEdge(VD_Vector2(4.0f, 30.0f), VD_Vector2(20.0f, 4.0f), -1.0f, -1.0f);
		EXPECT_EQ(g.Crossings(20), 1);
		EXPECT_FALSE(g.EndShape()) << round;
	}
}

TEST(GraphicsShapes, HighQualityMaskPassesKeepEveryCrossing)
{
	Canvas canvas(20, 20);
	GraphicsProbe& g = *canvas.graphics;
	g.SetHighQuality(true);
	(void)g.SetMaskMode(VD_Graphics::kMaskHatchFill);
	g.BeginShape();
	g.AddEdge(VD_Vector2(2.0f, 14.0f), VD_Vector2(8.0f, 2.0f), -1.0f, -1.0f);
	g.AddEdge(VD_Vector2(8.0f, 2.0f), VD_Vector2(14.0f, 14.0f), -1.0f, -1.0f);
	g.AddEdge(VD_Vector2(18.0f, 0.0f), VD_Vector2(18.0f, 20.0f), -1.0f, -1.0f);
	EXPECT_EQ(g.Crossings(8), 3);
	EXPECT_FALSE(g.EndShape());
}

TEST(GraphicsShapes, HighQualityChainsCurvesGivenOutOfOrder)
{
	Canvas ordered(40, 40);
	Canvas shuffled(40, 40);
	const float k = 10.0f * 0.5625f;
	const VD_Vector2 arcs[4][4] = {
	    {{10, 20}, {10, 20 - k}, {20 - k, 10}, {20, 10}},
	    {{20, 10}, {20 + k, 10}, {30, 20 - k}, {30, 20}},
	    {{30, 20}, {30, 20 + k}, {20 + k, 30}, {20, 30}},
	    {{20, 30}, {20 - k, 30}, {10, 20 + k}, {10, 20}},
	};
	const VD_Vector2 reversed[4] = {arcs[1][3], arcs[1][2], arcs[1][1], arcs[1][0]};
	for (Canvas* canvas : {&ordered, &shuffled}) {
		VD_Graphics& g = *canvas->graphics;
		g.SetHighQuality(true);
		g.SetColor(255, 0, 0, 255);
		g.BeginShape();
		if (canvas == &ordered) {
			for (const auto& arc : arcs)
				g.AddCurve(arc);
		} else {
			g.AddCurve(arcs[2]);
			g.AddCurve(arcs[0]);
			g.AddCurve(arcs[3]);
			g.AddCurve(reversed);
		}
		EXPECT_TRUE(g.EndShape());
	}
	EXPECT_EQ(ordered.At(20, 20), kRed);
	for (int32_t y = 0; y < 40; y++)
		for (int32_t x = 0; x < 40; x++)
			EXPECT_EQ(ordered.At(x, y), shuffled.At(x, y)) << x << ", " << y;
}

TEST(GraphicsShapes, HighQualityRoundRectIsFilledWhole)
{
	Canvas canvas(40, 30);
	VD_Graphics& g = *canvas.graphics;
	g.SetHighQuality(true);
	g.SetColor(0, 255, 0, 255);
	g.FillRoundRect(VD_Rect(3, 4, 35, 25), 5.0f);
	EXPECT_EQ(canvas.At(20, 15), 0xFF00FF00u);
	EXPECT_EQ(canvas.At(20, 5), 0xFF00FF00u);
	EXPECT_EQ(canvas.At(4, 15), 0xFF00FF00u);
	EXPECT_EQ(canvas.At(37, 15), 0u);
	EXPECT_EQ(canvas.At(1, 1), 0u);
}

TEST(GraphicsShapes, HighQualityOnSmallerDepthsFillsSpans)
{
	Canvas canvas(20, 20, 0, 16);
	VD_Graphics& g = *canvas.graphics;
	g.SetHighQuality(true);
	g.SetColor(255, 255, 255, 255);
	g.FillCircle(VD_Vector2(10.0f, 10.0f), 6.0f);
	EXPECT_EQ(Pixel16(*canvas.image, 10, 10), 0xFFFF);
	EXPECT_EQ(Pixel16(*canvas.image, 0, 0), 0);
}

TEST(GraphicsShapes, HighQualityFollowsANewTarget)
{
	Canvas first(30, 30);
	Canvas second(30, 30);
	VD_Graphics& g = *first.graphics;
	g.SetHighQuality(true);
	ASSERT_EQ(g.AttachBuffer(second.image->Buffer()), 0);
	g.SetColor(255, 0, 0, 255);
	g.FillCircle(VD_Vector2(15.0f, 15.0f), 8.0f);
	EXPECT_EQ(second.At(15, 15), kRed);
	EXPECT_EQ(first.CountNot(0), 0);
}

TEST(GraphicsShapes, HighQualityShapesStartWithNoCellsOfTheLastOne)
{
	Canvas canvas(40, 20);
	VD_Graphics& g = *canvas.graphics;
	g.SetHighQuality(true);
	g.SetColor(255, 0, 0, 255);
	(void)g.SetMaskMode(VD_Graphics::kMaskHatchFill);
	g.BeginShape();
	AddSquare(g, 1.0f, 2.0f, 11.0f, 12.0f);
	EXPECT_TRUE(g.EndShape());
	(void)g.SetMaskMode(VD_Graphics::kMaskColorFill);
	g.BeginShape();
	AddSquare(g, 25.0f, 2.0f, 35.0f, 12.0f);
	EXPECT_TRUE(g.EndShape());
	EXPECT_EQ(canvas.At(30, 6), kRed);
	// The hatched square keeps its checkerboard.
	for (int32_t y = 2; y < 12; y++)
		for (int32_t x = 2; x < 11; x++)
			EXPECT_EQ(canvas.At(x, y) == kRed, (x & 4) == (y & 4)) << x << ", " << y;
}

TEST(GraphicsShapes, ShapesBehindTheEyeAreClippedAtTheEyePlane)
{
	Canvas canvas(40, 40);
	GraphicsProbe& g = *canvas.graphics;
	// w = 1 - x / 20: points right of x = 20 lie behind the eye.
	VD_Matrix m;
	m.fM[3] = -0.05f;
	g.ApplyMatrix(m);
	g.SetColor(255, 0, 0, 255);
	g.BeginShape();
	AddSquare(g, 2.0f, 2.0f, 30.0f, 12.0f);
	EXPECT_TRUE(g.EndShape());
	EXPECT_TRUE(g.ShapeClipped());

	g.BeginShape();
	const VD_Vector2 curve[4] = {{2, 20}, {40, 20}, {40, 30}, {2, 30}};
	g.AddCurve(curve);
	EXPECT_TRUE(g.ShapeClipped());
	EXPECT_GE(g.ClipPointCount(), 1);
	(void)g.EndShape();
}

TEST(GraphicsShapes, RasterPolygonsProjectTheirVertices)
{
	Canvas canvas(40, 40);
	VD_Graphics& g = *canvas.graphics;
	g.SetColor(0, 0, 255, 255);
	VD_RasterPolygon polygon;
	polygon.Clear();
	polygon.count = 3;
	polygon.vertices[0].x = 5.0f;
	polygon.vertices[0].y = 5.0f;
	polygon.vertices[1].x = 35.0f;
	polygon.vertices[1].y = 5.0f;
	polygon.vertices[2].x = 5.0f;
	polygon.vertices[2].y = 35.0f;
	EXPECT_TRUE(g.DrawRasterPolygon(polygon, false));
	EXPECT_EQ(canvas.At(10, 10) & 0x00FFFFFFu, 0x0000FFu);
	EXPECT_EQ(canvas.At(34, 34), 0u);

	VD_Matrix behind;
	behind.fM[15] = -1.0f;
	g.ApplyMatrix(behind);
	polygon.vertices[0].x = 5.0f;
	EXPECT_FALSE(g.DrawRasterPolygon(polygon, false));
}

TEST(GraphicsShapes, RoughEdgesMoveTheOutlineRepeatably)
{
	Canvas rough(60, 60);
	Canvas again(60, 60);
	for (Canvas* canvas : {&rough, &again}) {
		canvas->graphics->SetRoughEdges(6.0f, 10.0f, 3);
		canvas->graphics->BeginShape();
		canvas->graphics->AddLine(10, 10, 50, 10);
		canvas->graphics->AddLine(50, 10, 50, 50);
		canvas->graphics->AddLine(50, 50, 10, 50);
		canvas->graphics->AddLine(10, 50, 10, 10);
		(void)canvas->graphics->EndShape();
	}
	Canvas square(60, 60);
	square.graphics->BeginShape();
	AddSquare(*square.graphics, 10, 10, 50, 50);
	(void)square.graphics->EndShape();
	int32_t differences = 0;
	for (int32_t y = 0; y < 60; y++) {
		for (int32_t x = 0; x < 60; x++) {
			EXPECT_EQ(rough.At(x, y), again.At(x, y));
			differences += rough.At(x, y) != square.At(x, y);
		}
	}
	EXPECT_GT(differences, 0);
	EXPECT_TRUE(rough.graphics->IsRoughEdges());
}

TEST(GraphicsShapes, BoundsTrackingWidensByHalfThePen)
{
	Canvas canvas(40, 40);
	VD_Graphics& g = *canvas.graphics;
	g.SetPenWidth(4);
	g.SetBoundsTracking(true);
	g.ResetBounds();
	g.BeginShape();
	g.AddLine(5.0f, 6.0f, 20.0f, 30.0f);
	float minX;
	float minY;
	float maxX;
	float maxY;
	g.GetBounds(minX, minY, maxX, maxY);
	EXPECT_EQ(minX, 3.0f);
	EXPECT_EQ(minY, 4.0f);
	EXPECT_EQ(maxX, 22.0f);
	EXPECT_EQ(maxY, 32.0f);
	g.ResetBounds();
	g.GetBounds(minX, minY, maxX, maxY);
	EXPECT_EQ(minX, 1000000.0f);
	EXPECT_EQ(maxY, -1000000.0f);
}

// Random outlines, self-crossing ones (even-odd) and ones reaching past the target among them:
// a fill painted through gives the pixels painting white coverage into the cleared box and
// compositing it would, for boxes and offsets that cut the box off at either buffer's edges.
TEST(GraphicsShapes, FillPaintedThroughMatchesTheCoverageComposite)
{
	const uint32_t seed = std::random_device {}();
	std::printf("FillPaintedThroughMatchesTheCoverageComposite seed %" PRIu32 "\n", seed);
	std::mt19937 random(seed);
	std::uniform_real_distribution<float> across(-8.0f, 58.0f);
	std::uniform_int_distribution<int32_t> corners(3, 9);
	std::uniform_int_distribution<int32_t> shift(-10, 10);
	std::uniform_int_distribution<int32_t> edge(-2, 52);
	std::uniform_int_distribution<uint32_t> anyPixel;
	constexpr int32_t kWide = 50;
	constexpr int32_t kHigh = 44;
	Canvas coverage(kWide, kHigh);
	Canvas garbage(kWide, kHigh);
	GraphicsProbe& buffered = *coverage.graphics;
	GraphicsProbe& through = *garbage.graphics;
	buffered.SetHighQuality(true);
	through.SetHighQuality(true);
	buffered.SetColor(255, 255, 255, 255);
	for (int32_t round = 0; round < 300; round++) {
		SCOPED_TRACE(round);
		Canvas expected(40, 36);
		for (int32_t y = 0; y < 36; y++)
			for (int32_t x = 0; x < 40; x++)
				Pixel32(*expected.image, x, y) = round % 4 == 0 ? 0u : anyPixel(random);
		Canvas actual(40, 36);
		for (int32_t y = 0; y < 36; y++)
			for (int32_t x = 0; x < 40; x++)
				Pixel32(*actual.image, x, y) = expected.At(x, y);
		// What the through renderer's own buffer holds never matters.
		for (int32_t y = 0; y < kHigh; y++)
			for (int32_t x = 0; x < kWide; x++)
				Pixel32(*garbage.image, x, y) = anyPixel(random);
		int32_t a = edge(random), b = edge(random), c = edge(random), d = edge(random);
		const VD_Rect box(std::clamp(std::min(a, b), 0, kWide - 1),
		    std::clamp(std::min(c, d), 0, kHigh - 1), std::clamp(std::max(a, b), 0, kWide - 1),
		    std::clamp(std::max(c, d), 0, kHigh - 1));
		const int32_t dx = shift(random), dy = shift(random);
		const uint32_t rgb = anyPixel(random) & 0x00FFFFFFu;
		std::vector<VD_Vector2> points(size_t(corners(random)));
		for (VD_Vector2& p : points)
			p = VD_Vector2(across(random), across(random));

		for (int32_t y = 0; y < kHigh; y++)
			for (int32_t x = 0; x < kWide; x++)
				Pixel32(*coverage.image, x, y)
				    = InRect(x, y, box.left, box.top, box.right, box.bottom) ? 0u
				                                                             : anyPixel(random);
		ASSERT_TRUE(through.BeginCompositeThrough(*actual.image->Buffer(), dx, dy, box, rgb));
		buffered.BeginShape();
		through.BeginShape();
		for (size_t i = 0; i < points.size(); i++) {
			buffered.AddEdge(points[i], points[(i + 1) % points.size()], -1.0f, -1.0f);
			through.AddEdge(points[i], points[(i + 1) % points.size()], -1.0f, -1.0f);
		}
		(void)buffered.EndShape();
		(void)through.EndShape();
		EXPECT_TRUE(through.EndCompositeThrough());
		VD_PixelBuffer region;
		ASSERT_EQ(coverage.image->Buffer()->SubBuffer(box, region, true), 0);
		CompositeCoverageOnto(
		    region, rgb, *expected.image->Buffer(), box.left + dx, box.top + dy, true);
		int32_t differing = 0;
		for (int32_t y = 0; y < 36; y++)
			for (int32_t x = 0; x < 40; x++)
				differing += actual.At(x, y) != expected.At(x, y);
		ASSERT_EQ(differing, 0);
	}
}

// Painting through takes one high-quality colour fill: anything else is refused and leaves dest
// as it was, and a renderer that paints otherwise never begins.
TEST(GraphicsShapes, PaintingThroughRefusesWhatItCannotFollow)
{
	const VD_Rect box(0, 0, 39, 39);
	const auto square = [](VD_Graphics& g, float from) {
		g.BeginShape();
		AddSquare(g, from, from, from + 20.0f, from + 20.0f);
		(void)g.EndShape();
	};
	const struct {
		const char* name;
		std::function<void(VD_Graphics&)> change;
	} refusals[] = {
	    {"high quality turned off", [](VD_Graphics& g) { g.SetHighQuality(false); }},
	    {"another mask mode", [](VD_Graphics& g) { g.SetMaskMode(VD_Graphics::kMaskHatchFill); }},
	    {"outline strokes", [](VD_Graphics& g) { g.SetOutlineCurves(true); }},
	};
	for (const auto& refusal : refusals) {
		SCOPED_TRACE(refusal.name);
		Canvas canvas(40, 40);
		Canvas dest(40, 40, 0xFF000000u);
		VD_Graphics& g = *canvas.graphics;
		g.SetHighQuality(true);
		ASSERT_TRUE(g.BeginCompositeThrough(*dest.image->Buffer(), 0, 0, box, 0xFF0000u));
		refusal.change(g);
		g.BeginShape();
		g.AddCircle(VD_Vector2(20.0f, 20.0f), 12.0f);
		(void)g.EndShape();
		EXPECT_FALSE(g.EndCompositeThrough());
		EXPECT_EQ(dest.CountNot(0xFF000000u), 0);
	}
	{
		// The first shape has gone through by the time the second is refused.
		SCOPED_TRACE("a second shape");
		Canvas canvas(40, 40);
		Canvas dest(40, 40, 0xFF000000u);
		canvas.graphics->SetHighQuality(true);
		ASSERT_TRUE(
		    canvas.graphics->BeginCompositeThrough(*dest.image->Buffer(), 0, 0, box, 0xFF0000u));
		square(*canvas.graphics, 4.0f);
		square(*canvas.graphics, 14.0f);
		EXPECT_FALSE(canvas.graphics->EndCompositeThrough());
		EXPECT_EQ(dest.At(30, 30), 0xFF000000u);
		EXPECT_EQ(dest.At(8, 8), 0xFFFF0000u);
	}
	Canvas canvas(40, 40);
	Canvas dest(40, 40);
	EXPECT_FALSE(
	    canvas.graphics->BeginCompositeThrough(*dest.image->Buffer(), 0, 0, box, 0xFF0000u));
	canvas.graphics->SetHighQuality(true);
	Canvas narrow(40, 40, 0, 8);
	EXPECT_FALSE(
	    canvas.graphics->BeginCompositeThrough(*narrow.image->Buffer(), 0, 0, box, 0xFF0000u));
	canvas.graphics->SetOutlineCurves(true);
	EXPECT_FALSE(
	    canvas.graphics->BeginCompositeThrough(*dest.image->Buffer(), 0, 0, box, 0xFF0000u));
}

// Fills and strokes painted into a window give, in its store, the very pixels they give in the
// window's box of the target, and leave the target untouched: random outlines (self-crossing and
// reaching past the target among them) and strokes from hairlines up with and without round caps,
// in grey and other colours (translucent ones in high quality), in high quality and in software,
// boxes cut at the target's edges, through one renderer whose store grows and is reused from
// window to window.
TEST(GraphicsShapes, WindowHoldsThePixelsOfItsBoxAndTheTargetNone)
{
	const uint32_t seed = std::random_device {}();
	std::printf("WindowHoldsThePixelsOfItsBoxAndTheTargetNone seed %" PRIu32 "\n", seed);
	std::mt19937 random(seed);
	std::uniform_real_distribution<float> across(-8.0f, 58.0f);
	std::uniform_real_distribution<float> width(0.2f, 14.0f);
	std::uniform_int_distribution<int32_t> corners(3, 9);
	std::uniform_int_distribution<int32_t> edge(-2, 52);
	constexpr int32_t kWide = 50;
	constexpr int32_t kHigh = 44;
	constexpr uint32_t kUntouched = 0xA5A5A5A5u;
	Canvas windowed(kWide, kHigh, kUntouched);
	GraphicsProbe& g = *windowed.graphics;
	for (int32_t round = 0; round < 400; round++) {
		SCOPED_TRACE(round);
		// Software fills take every other hundred rounds.
		const bool highQuality = round / 100 % 2 == 0;
		g.SetHighQuality(highQuality);
		Canvas full(kWide, kHigh);
		full.graphics->SetHighQuality(highQuality);
		// Software fills take opaque colours only.
		const uint8_t alpha = highQuality ? uint8_t(1 + random() % 255) : 255;
		const rgb_color colour = round % 2 == 0
		    ? rgb_color {255, 255, 255, 255}
		    : rgb_color {uint8_t(random()), uint8_t(random()), uint8_t(random()), alpha};
		g.SetColor(colour);
		full.graphics->SetColor(colour);
		const int32_t a = edge(random), b = edge(random), c = edge(random), d = edge(random);
		const VD_Rect box(std::clamp(std::min(a, b), 0, kWide - 1),
		    std::clamp(std::min(c, d), 0, kHigh - 1), std::clamp(std::max(a, b), 0, kWide - 1),
		    std::clamp(std::max(c, d), 0, kHigh - 1));
		std::vector<VD_Vector2> points(size_t(corners(random)));
		for (VD_Vector2& p : points)
			p = VD_Vector2(across(random), across(random));
		const float w0 = width(random), w1 = round % 3 == 0 ? w0 : width(random);
		const bool caps = round % 4 < 2;
		const auto draw = [&](VD_Graphics& graphics) {
			graphics.BeginShape();
			for (size_t i = 0; i < points.size(); i++)
				graphics.AddEdge(points[i], points[(i + 1) % points.size()], -1.0f, -1.0f);
			(void)graphics.EndShape();
			graphics.SetStrokeOptions(false, false, caps, caps);
			for (size_t i = 0; i + 3 < points.size(); i += 2)
				graphics.DrawFatLine(&points[i], w0, w1, -1.0f, 2.0f);
			graphics.SetStrokeOptions(false, false, false, false);
		};
		VD_PixelBuffer window;
		ASSERT_TRUE(g.BeginWindow(box, window));
		ASSERT_TRUE(g.IsWindowOpen());
		ASSERT_EQ(window.width, box.right - box.left + 1);
		ASSERT_EQ(window.height, box.bottom - box.top + 1);
		for (int32_t y = 0; y < window.height; y++)
			std::fill_n(
			    reinterpret_cast<uint32_t*>(window.data + y * window.rowBytes), window.width, 0u);
		draw(g);
		EXPECT_TRUE(g.EndWindow());
		draw(*full.graphics);
		int32_t differing = 0;
		for (int32_t y = 0; y < window.height; y++) {
			const auto* row = reinterpret_cast<const uint32_t*>(window.data + y * window.rowBytes);
			for (int32_t x = 0; x < window.width; x++)
				differing += row[x] != full.At(box.left + x, box.top + y);
		}
		ASSERT_EQ(differing, 0);
		ASSERT_EQ(windowed.CountNot(kUntouched), 0);
	}
}

// A window takes colour fills only, and in software only opaque unsmoothed ones: any other
// painting marks it refused and goes into the target as it would without one, and a renderer
// that cannot paint into a window never opens one.
TEST(GraphicsShapes, WindowRefusesWhatItCannotFollow)
{
	const VD_Rect box(5, 5, 34, 34);
	Canvas other(40, 40);
	const struct {
		const char* name;
		std::function<void(VD_Graphics&)> change;
		bool intoTarget;
		bool highQuality = true;
	} refusals[] = {
	    {"high quality turned off", [](VD_Graphics& g) { g.SetHighQuality(false); }, true},
	    {"high quality built again", [](VD_Graphics& g) { g.SetHighQuality(true); }, true},
	    {"another mask mode", [](VD_Graphics& g) { g.SetMaskMode(VD_Graphics::kMaskHatchFill); },
	        true},
	    {"a rectangle filled", [](VD_Graphics& g) { g.FillRect(VD_Rect(1, 1, 3, 3)); }, true},
	    {"a smooth line", [](VD_Graphics& g) { g.DrawSmoothLine(1.0f, 1.0f, 30.0f, 20.0f); }, true},
	    {"a new target", [&](VD_Graphics& g) { (void)g.AttachBuffer(other.image->Buffer()); },
	        false},
	    {"a translucent software fill",
	        [](VD_Graphics& g) {
		        g.SetHighQuality(false);
		        g.SetColor(255, 255, 255, 128);
	        },
	        true},
	    // Smoothed edges paint rims of their own.
	    {"a software fill smoothed once the window is open",
	        [](VD_Graphics& g) { g.SetSmoothing(true); }, true, false},
	};
	for (const auto& refusal : refusals) {
		SCOPED_TRACE(refusal.name);
		Canvas canvas(40, 40);
		VD_Graphics& g = *canvas.graphics;
		g.SetHighQuality(refusal.highQuality);
		g.SetColor(255, 255, 255, 255);
		VD_PixelBuffer window;
		ASSERT_TRUE(g.BeginWindow(box, window));
		refusal.change(g);
		g.BeginShape();
		g.AddCircle(VD_Vector2(20.0f, 20.0f), 12.0f);
		(void)g.EndShape();
		EXPECT_FALSE(g.EndWindow());
		EXPECT_EQ(canvas.CountNot(0u) > 0, refusal.intoTarget);
		// The next window starts afresh.
		g.SetMaskMode(VD_Graphics::kMaskColorFill);
		g.SetSmoothing(false);
		g.SetHighQuality(true);
		ASSERT_TRUE(g.BeginWindow(box, window));
		EXPECT_TRUE(g.EndWindow());
	}
	Canvas canvas(40, 40);
	VD_Graphics& g = *canvas.graphics;
	VD_PixelBuffer window;
	g.SetSmoothing(true);
	EXPECT_FALSE(g.BeginWindow(box, window)) << "smoothed software fills";
	g.SetSmoothing(false);
	g.SetHighQuality(true);
	EXPECT_FALSE(g.BeginWindow(VD_Rect(5, 5, 40, 30), window)) << "past the right edge";
	EXPECT_FALSE(g.BeginWindow(VD_Rect(-1, 5, 30, 30), window)) << "before the left edge";
	EXPECT_FALSE(g.BeginWindow(VD_Rect(5, 5, 4, 30), window)) << "no columns";
	ASSERT_TRUE(g.BeginWindow(box, window));
	EXPECT_FALSE(g.BeginWindow(box, window)) << "one open already";
	EXPECT_TRUE(g.EndWindow());
	g.SetOutlineCurves(true);
	EXPECT_FALSE(g.BeginWindow(box, window)) << "outline strokes";
	g.SetOutlineCurves(false);
	Canvas narrow(40, 40, 0, 8);
	VD_Graphics grey(narrow.image->Buffer());
	grey.SetHighQuality(true);
	EXPECT_FALSE(grey.BeginWindow(box, window)) << "8-bit target";
}

} // namespace
