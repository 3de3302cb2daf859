#include "vd_base/drawing/vd_scanlinerasterizer.h"

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_composite_p.h"
#include "vd_base/drawing/vd_rowtable.h"
#include "vd_base/drawing/vd_scanlinepaint_p.h"
#include "vd_base/foundation/rgb_color.h"

namespace {

constexpr rgb_color kOpaqueWhite {255, 255, 255, 255};

// A 32-bit pixel area with its row table.
struct ScanCanvas {
	ScanCanvas(int32_t w, int32_t h, uint32_t fill = 0)
	    : width(w)
	    , height(h)
	    , pixels(static_cast<size_t>(w * h), fill)
	    , table(reinterpret_cast<uint8_t*>(pixels.data()), w, h, w * 4)
	{
	}
	uint32_t At(int32_t x, int32_t y) const { return pixels[y * width + x]; }

	int32_t width;
	int32_t height;
	std::vector<uint32_t> pixels;
	VD_RowTable table;
};

int32_t Sub(double pixels)
{
	return static_cast<int32_t>(pixels * 256.0);
}

// An axis-aligned rectangle contour; clockwise on screen unless reversed.
void AddRect(
    VD_ScanlineRasterizer& r, double x0, double y0, double x1, double y1, bool reversed = false)
{
	r.MoveTo(Sub(x0), Sub(y0));
	if (!reversed) {
		r.LineTo(Sub(x1), Sub(y0));
		r.LineTo(Sub(x1), Sub(y1));
		r.LineTo(Sub(x0), Sub(y1));
	} else {
		r.LineTo(Sub(x0), Sub(y1));
		r.LineTo(Sub(x1), Sub(y1));
		r.LineTo(Sub(x1), Sub(y0));
	}
	r.LineTo(Sub(x0), Sub(y0));
}

// One byte of a pixel painted with weight coverage * alpha over old.
uint32_t PaintedByte(uint32_t old, uint32_t target, uint32_t coverage, uint32_t alpha)
{
	const int32_t k = static_cast<int32_t>(coverage * alpha);
	if (k == 65025)
		return target;
	return static_cast<uint32_t>(
	    (static_cast<int32_t>(old) * 65536
	        + k * (static_cast<int32_t>(target) - static_cast<int32_t>(old)))
	    >> 16);
}

// The grey of white painted at a mapped coverage over transparent black.
uint32_t WhiteAt(uint32_t coverage)
{
	const uint32_t c = PaintedByte(0, 255, coverage, 255);
	return c << 24 | c << 16 | c << 8 | c;
}

TEST(ScanlineRasterizer, CoverageTableSamples)
{
	EXPECT_EQ(VD_ScanlineRasterizer::MapCoverage(0), 0);
	EXPECT_EQ(VD_ScanlineRasterizer::MapCoverage(64), 39);
	EXPECT_EQ(VD_ScanlineRasterizer::MapCoverage(128), 85);
	EXPECT_EQ(VD_ScanlineRasterizer::MapCoverage(255), 255);
	for (uint32_t raw = 1; raw < 256; raw++) {
		EXPECT_GE(
		    VD_ScanlineRasterizer::MapCoverage(raw), VD_ScanlineRasterizer::MapCoverage(raw - 1));
		EXPECT_LE(VD_ScanlineRasterizer::MapCoverage(raw), raw);
	}
}

TEST(ScanlineRasterizer, AlignedSquarePaintsExactlyItsPixels)
{
	ScanCanvas canvas(32, 32, 0x11223344);
	VD_ScanlineRasterizer r;
	AddRect(r, 10, 10, 20, 20);
	r.Render(canvas.table, rgb_color {0x10, 0x20, 0x30, 255});
	for (int32_t y = 0; y < 32; y++) {
		for (int32_t x = 0; x < 32; x++) {
			const bool inside = x >= 10 && x < 20 && y >= 10 && y < 20;
			EXPECT_EQ(canvas.At(x, y), inside ? 0xFF102030u : 0x11223344u) << x << "," << y;
		}
	}
	EXPECT_EQ(r.MinX(), 10);
	EXPECT_EQ(r.MaxX(), 21);
	EXPECT_EQ(r.MinY(), 10);
	EXPECT_EQ(r.MaxY(), 21);
}

TEST(ScanlineRasterizer, HalfPixelOffsetSquareHasHalfAndQuarterEdges)
{
	ScanCanvas canvas(32, 32);
	VD_ScanlineRasterizer r;
	AddRect(r, 10.5, 10.5, 20.5, 20.5);
	r.Render(canvas.table, kOpaqueWhite);
	const uint32_t half = WhiteAt(VD_ScanlineRasterizer::MapCoverage(128));
	const uint32_t quarter = WhiteAt(VD_ScanlineRasterizer::MapCoverage(64));
	struct Case {
		int32_t x, y;
		uint32_t expected;
	};
	const Case cases[] = {
	    {10, 10, quarter},
	    {20, 10, quarter},
	    {10, 20, quarter},
	    {20, 20, quarter},
	    {10, 15, half},
	    {20, 15, half},
	    {15, 10, half},
	    {15, 20, half},
	    {11, 11, 0xFFFFFFFF},
	    {19, 19, 0xFFFFFFFF},
	    {15, 15, 0xFFFFFFFF},
	    {9, 15, 0},
	    {21, 15, 0},
	    {15, 9, 0},
	    {15, 21, 0},
	};
	for (const Case& c : cases)
		EXPECT_EQ(canvas.At(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST(ScanlineRasterizer, HalfCoveredPixelFromSlantedEdge)
{
	// A right triangle over one pixel: its diagonal halves the pixel.
	ScanCanvas canvas(4, 4);
	VD_ScanlineRasterizer r;
	r.MoveTo(Sub(1), Sub(1));
	r.LineTo(Sub(2), Sub(1));
	r.LineTo(Sub(2), Sub(2));
	r.Render(canvas.table, kOpaqueWhite);
	EXPECT_EQ(canvas.At(1, 1), WhiteAt(VD_ScanlineRasterizer::MapCoverage(128)));
	EXPECT_EQ(canvas.At(0, 1), 0u);
	EXPECT_EQ(canvas.At(2, 1), 0u);
	EXPECT_EQ(canvas.At(1, 2), 0u);
}

TEST(ScanlineRasterizer, FillRulesOnOverlappingSquares)
{
	struct Case {
		bool evenOdd;
		bool secondReversed;
		bool overlapPainted;
	};
	const Case cases[] = {
	    {true, false, false},
	    {true, true, false},
	    {false, false, true},
	    {false, true, false},
	};
	for (const Case& c : cases) {
		ScanCanvas canvas(40, 40);
		VD_ScanlineRasterizer r;
		r.SetEvenOdd(c.evenOdd);
		AddRect(r, 5, 5, 25, 25);
		AddRect(r, 15, 15, 35, 35, c.secondReversed);
		r.Render(canvas.table, kOpaqueWhite);
		EXPECT_EQ(canvas.At(10, 10), 0xFFFFFFFFu);
		EXPECT_EQ(canvas.At(30, 30), 0xFFFFFFFFu);
		EXPECT_EQ(canvas.At(20, 20), c.overlapPainted ? 0xFFFFFFFFu : 0u)
		    << "even-odd " << c.evenOdd << " reversed " << c.secondReversed;
	}
}

TEST(ScanlineRasterizer, StarCentreByFillRule)
{
	for (const bool evenOdd : {true, false}) {
		ScanCanvas canvas(100, 100);
		VD_ScanlineRasterizer r;
		r.SetEvenOdd(evenOdd);
		const double pi = std::acos(-1.0);
		for (int32_t i = 0; i < 5; i++) {
			const double angle = -pi / 2 + (i * 2 % 5) * 2 * pi / 5;
			const int32_t x = Sub(50 + 45 * std::cos(angle));
			const int32_t y = Sub(50 + 45 * std::sin(angle));
			if (i == 0)
				r.MoveTo(x, y);
			else
				r.LineTo(x, y);
		}
		r.Render(canvas.table, kOpaqueWhite);
		EXPECT_EQ(canvas.At(50, 50), evenOdd ? 0u : 0xFFFFFFFFu);
		// A point of the star is painted under either rule.
		EXPECT_EQ(canvas.At(50, 12), 0xFFFFFFFFu);
	}
}

// A pixel half covered by one square and whole by another reads 384 with the same winding and
// 128 with opposite ones: even-odd folds 384 back to 128, non-zero winding takes it for a whole
// pixel; the second square's pixels alone read 256 or -256, whole under either rule.
TEST(ScanlineRasterizer, PartialCoverageOverAnotherShapeByFillRule)
{
	struct Case {
		bool evenOdd;
		bool reversed;
		uint32_t overlap;
	};
	const Case cases[] = {
	    {true, false, 128},
	    {true, true, 128},
	    {false, false, 255},
	    {false, true, 128},
	};
	for (const Case& c : cases) {
		ScanCanvas canvas(40, 40);
		VD_ScanlineRasterizer r;
		r.SetEvenOdd(c.evenOdd);
		AddRect(r, 5, 5, 25, 25);
		AddRect(r, 15.5, 15, 35, 35, c.reversed);
		r.Render(canvas.table, kOpaqueWhite);
		EXPECT_EQ(canvas.At(15, 20), WhiteAt(VD_ScanlineRasterizer::MapCoverage(c.overlap)))
		    << "even-odd " << c.evenOdd << " reversed " << c.reversed;
		EXPECT_EQ(canvas.At(30, 30), 0xFFFFFFFFu);
	}
}

// Compositing straight onto a buffer paints what Render into a cleared buffer and the coverage
// composite of the box would, and nothing outside the box; a shape beside the box, to any side
// and at negative columns, paints nothing.
TEST(ScanlineRasterizer, CompositeOntoPaintsOnlyInsideTheBox)
{
	constexpr uint32_t kGround = 0xFF102030u;
	constexpr uint32_t kColour = 0x00C08040u;
	struct Case {
		const char* name;
		double x0, y0, x1, y1;
	};
	const Case cases[] = {{"across the box", 3.5, 4.25, 30.5, 20.75},
	    {"inside", 12.5, 12.5, 18.5, 18.5}, {"left, at negative columns", -40.5, 10.5, -20.5, 20.5},
	    {"right", 33.5, 10.5, 39.5, 20.5}, {"above", 10.5, -30.5, 20.5, -5.5},
	    {"below", 10.5, 31.5, 20.5, 39.5}};
	for (const Case& c : cases) {
		VD_ScanlineRasterizer r;
		AddRect(r, c.x0, c.y0, c.x1, c.y1);
		ScanCanvas coverage(40, 40);
		r.Render(coverage.table, kOpaqueWhite);
		ScanCanvas expected(40, 40, kGround);
		for (int32_t y = 8; y < 30; y++) {
			for (int32_t x = 10; x < 32; x++) {
				const uint32_t sa = (coverage.At(x, y) >> 16) & 0xFF;
				if (sa != 0)
					expected.pixels[size_t(y * 40 + x)]
					    = CompositeCoveragePixel(expected.At(x, y), sa, kColour, true);
			}
		}
		ScanCanvas painted(40, 40, kGround);
		VD_CoverageComposite through;
		through.data = reinterpret_cast<uint8_t*>(painted.pixels.data());
		through.rowBytes = 40 * 4;
		through.left = 10;
		through.top = 8;
		through.right = 32;
		through.bottom = 30;
		through.rgb = kColour;
		r.CompositeOnto(through);
		EXPECT_EQ(painted.pixels, expected.pixels) << c.name;
	}
}

TEST(ScanlineRasterizer, LineToAfterRenderAddsNothing)
{
	ScanCanvas first(32, 32);
	ScanCanvas second(32, 32);
	VD_ScanlineRasterizer r;
	AddRect(r, 2, 2, 8, 8);
	r.Render(first.table, kOpaqueWhite);
	r.LineTo(Sub(30), Sub(30));
	r.LineTo(Sub(30), Sub(2));
	r.Render(second.table, kOpaqueWhite);
	EXPECT_EQ(first.pixels, second.pixels);
	EXPECT_EQ(second.At(25, 10), 0u);

	// The next MoveTo starts a new shape without the old cells.
	ScanCanvas third(32, 32);
	AddRect(r, 20, 20, 24, 24);
	r.Render(third.table, kOpaqueWhite);
	EXPECT_EQ(third.At(4, 4), 0u);
	EXPECT_EQ(third.At(21, 21), 0xFFFFFFFFu);
}

// A LineTo before any MoveTo once added cover to the "no cell" marker at column 32767, and the
// sweep wrote a span up to it, far past the scanline.
TEST(ScanlineRasterizer, LineToBeforeAnyMoveToStartsTheContour)
{
	ScanCanvas canvas(32, 32);
	ScanCanvas reference(32, 32);
	VD_ScanlineRasterizer r;
	r.LineTo(Sub(4), Sub(4));
	r.LineTo(Sub(12), Sub(4));
	r.LineTo(Sub(12), Sub(12));
	r.LineTo(Sub(4), Sub(12));
	EXPECT_LT(r.MaxX(), 32);
	r.Render(canvas.table, kOpaqueWhite);
	VD_ScanlineRasterizer s;
	AddRect(s, 4, 4, 12, 12);
	s.Render(reference.table, kOpaqueWhite);
	EXPECT_EQ(canvas.pixels, reference.pixels);

	// Likewise after a Reset.
	ScanCanvas again(32, 32);
	r.Reset();
	r.LineTo(Sub(4), Sub(4));
	r.LineTo(Sub(12), Sub(4));
	r.LineTo(Sub(12), Sub(12));
	r.LineTo(Sub(4), Sub(12));
	r.Render(again.table, kOpaqueWhite);
	EXPECT_EQ(again.pixels, reference.pixels);
}

TEST(ScanlineRasterizer, OpenContoursAreClosed)
{
	// Closed explicitly, closed by the next MoveTo, closed by Render: the same picture.
	const auto triangle = [](VD_ScanlineRasterizer& r, double dx, bool close) {
		r.MoveTo(Sub(3 + dx), Sub(3.3));
		r.LineTo(Sub(12.7 + dx), Sub(6));
		r.LineTo(Sub(5.2 + dx), Sub(14.6));
		if (close)
			r.LineTo(Sub(3 + dx), Sub(3.3));
	};
	ScanCanvas closed(40, 20);
	ScanCanvas byMove(40, 20);
	ScanCanvas byRender(40, 20);
	{
		VD_ScanlineRasterizer r;
		triangle(r, 0, true);
		triangle(r, 20, true);
		r.Render(closed.table, kOpaqueWhite);
	}
	{
		VD_ScanlineRasterizer r;
		triangle(r, 0, false);
		triangle(r, 20, true);
		r.Render(byMove.table, kOpaqueWhite);
	}
	{
		VD_ScanlineRasterizer r;
		triangle(r, 0, true);
		triangle(r, 20, false);
		r.Render(byRender.table, kOpaqueWhite);
	}
	EXPECT_EQ(closed.pixels, byMove.pixels);
	EXPECT_EQ(closed.pixels, byRender.pixels);
}

TEST(ScanlineRasterizer, PaintBlendsEveryByteTowardTheColour)
{
	struct Case {
		rgb_color color;
		uint32_t before;
	};
	const Case cases[] = {
	    {{200, 100, 50, 255}, 0x80402010},
	    {{200, 100, 50, 128}, 0xFF000000},
	    {{0, 0, 0, 128}, 0xFFFFFFFF},
	    {{255, 255, 255, 1}, 0x00000000},
	};
	for (const Case& c : cases) {
		ScanCanvas canvas(8, 8, c.before);
		VD_ScanlineRasterizer r;
		AddRect(r, 2, 2, 6, 6);
		r.Render(canvas.table, c.color);
		const uint32_t target[4] = {c.color.b, c.color.g, c.color.r, c.color.a};
		uint32_t expected = 0;
		for (int32_t byte = 0; byte < 4; byte++) {
			const uint32_t old = (c.before >> (byte * 8)) & 0xFF;
			expected |= PaintedByte(old, target[byte], 255, c.color.a) << (byte * 8);
		}
		EXPECT_EQ(canvas.At(3, 3), expected) << std::hex << c.before;
		EXPECT_EQ(canvas.At(1, 1), c.before);
	}
	// Alpha 128 moves an opaque pixel's alpha byte toward 128 instead of compositing.
	ScanCanvas canvas(8, 8, 0xFF000000);
	VD_ScanlineRasterizer r;
	AddRect(r, 2, 2, 6, 6);
	r.Render(canvas.table, rgb_color {0, 0, 0, 128});
	EXPECT_EQ(canvas.At(3, 3) >> 24, 191u);
}

TEST(ScanlineRasterizer, ClippedShapeKeepsItsCoverage)
{
	// The same shape drawn 10 pixels further in shows the unclipped coverage.
	const auto shape = [](VD_ScanlineRasterizer& r, double offset) {
		r.MoveTo(Sub(-6.3 + offset), Sub(-4.7 + offset));
		r.LineTo(Sub(9.4 + offset), Sub(-2.2 + offset));
		r.LineTo(Sub(7.9 + offset), Sub(11.6 + offset));
		r.LineTo(Sub(-3.1 + offset), Sub(8.25 + offset));
	};
	ScanCanvas clipped(16, 16);
	ScanCanvas whole(32, 32);
	VD_ScanlineRasterizer r;
	shape(r, 0);
	r.Render(clipped.table, kOpaqueWhite);
	shape(r, 10);
	r.Render(whole.table, kOpaqueWhite);
	for (int32_t y = 0; y < 16; y++) {
		for (int32_t x = 0; x < 16; x++) {
			const uint32_t expected = x + 10 < 32 && y + 10 < 32 ? whole.At(x + 10, y + 10) : 0;
			EXPECT_EQ(clipped.At(x, y), expected) << x << "," << y;
		}
	}
	EXPECT_NE(clipped.At(0, 0), 0u);
}

// A table placed at an origin inside the shape's area paints there what a table over the whole
// area does and nothing past its own pixels: random shapes reaching past the area, in grey and
// in colour, with guard rows and columns around the table.
TEST(ScanlineRasterizer, PlacedTablePaintsItsPartOfTheWholeArea)
{
	const uint32_t seed = std::random_device {}();
	std::printf("placed table seed %u\n", seed);
	std::mt19937 random(seed);
	std::uniform_real_distribution<double> across(-6.0, 46.0);
	constexpr int32_t kWide = 40;
	constexpr int32_t kHigh = 36;
	constexpr uint32_t kGuard = 0x5A5A5A5Au;
	VD_ScanlineRasterizer r;
	for (int32_t round = 0; round < 200; round++) {
		const int32_t width = 1 + int32_t(random() % kWide);
		const int32_t height = 1 + int32_t(random() % kHigh);
		const int32_t left = int32_t(random() % uint32_t(kWide - width + 1));
		const int32_t top = int32_t(random() % uint32_t(kHigh - height + 1));
		const rgb_color color = round % 2 == 0 ? kOpaqueWhite
		                                       : rgb_color {uint8_t(random()), uint8_t(random()),
		                                           uint8_t(random()), uint8_t(1 + random() % 255)};
		const uint32_t under = round % 3 == 0 ? 0u : uint32_t(random());
		ScanCanvas whole(kWide, kHigh, under);
		// The table's pixels lie one pixel in from every side of the store.
		ScanCanvas store(width + 2, height + 2, kGuard);
		for (int32_t y = 1; y <= height; y++)
			for (int32_t x = 1; x <= width; x++)
				store.pixels[size_t(y * store.width + x)] = under;
		VD_RowTable placed(reinterpret_cast<uint8_t*>(store.pixels.data() + store.width + 1),
		    uint32_t(width), uint32_t(height), store.width * 4);
		const int32_t corners = 3 + int32_t(random() % 6);
		const auto shape = [&](std::mt19937 points) {
			r.MoveTo(Sub(across(points)), Sub(across(points)));
			for (int32_t i = 1; i < corners; i++)
				r.LineTo(Sub(across(points)), Sub(across(points)));
		};
		const std::mt19937 points(random());
		shape(points);
		r.Render(whole.table, color);
		shape(points);
		r.Render(placed, color, left, top);
		for (int32_t y = 0; y < store.height; y++) {
			for (int32_t x = 0; x < store.width; x++) {
				const bool inside = x >= 1 && x <= width && y >= 1 && y <= height;
				const uint32_t expected = inside ? whole.At(left + x - 1, top + y - 1) : kGuard;
				ASSERT_EQ(store.At(x, y), expected)
				    << "seed " << seed << " round " << round << " at " << x << "," << y;
			}
		}
	}
}

TEST(ScanlineRasterizer, ShapesBeyondTheTargetPaintNothingThere)
{
	ScanCanvas canvas(16, 16, 0x01020304);
	VD_ScanlineRasterizer r;
	AddRect(r, -40, 3, -20, 9);
	AddRect(r, 30, 3, 50, 9);
	AddRect(r, 3, 20, 9, 40);
	AddRect(r, 3, -40, 9, -20);
	r.Render(canvas.table, kOpaqueWhite);
	for (uint32_t pixel : canvas.pixels)
		EXPECT_EQ(pixel, 0x01020304u);
}

TEST(ScanlineRasterizer, EmptyAndDegenerateShapesPaintNothing)
{
	ScanCanvas canvas(16, 16, 0x01020304);
	VD_ScanlineRasterizer r;
	EXPECT_EQ(r.SortedCells(), nullptr);
	r.Render(canvas.table, kOpaqueWhite);
	// A contour along one line encloses nothing.
	r.MoveTo(Sub(2), Sub(2));
	r.LineTo(Sub(12), Sub(12));
	r.LineTo(Sub(2), Sub(2));
	r.Render(canvas.table, kOpaqueWhite);
	for (uint32_t pixel : canvas.pixels)
		EXPECT_EQ(pixel, 0x01020304u);
}

TEST(ScanlineRasterizer, ManyCellsAcrossBlocksAndReuse)
{
	// A circle of radius 600 touches far more than one block of cells.
	const auto circle = [](VD_ScanlineRasterizer& r) {
		const double pi = std::acos(-1.0);
		for (int32_t i = 0; i < 720; i++) {
			const double angle = i * pi / 360;
			const int32_t x = Sub(640 + 600 * std::cos(angle));
			const int32_t y = Sub(640 + 600 * std::sin(angle));
			if (i == 0)
				r.MoveTo(x, y);
			else
				r.LineTo(x, y);
		}
	};
	ScanCanvas first(1280, 1280);
	ScanCanvas second(1280, 1280);
	VD_ScanlineRasterizer r;
	circle(r);
	r.Render(first.table, kOpaqueWhite);
	EXPECT_GT(r.CellCount(), 4096u);
	circle(r);
	r.Render(second.table, kOpaqueWhite);
	EXPECT_EQ(first.pixels, second.pixels);
	EXPECT_EQ(first.At(640, 640), 0xFFFFFFFFu);
	EXPECT_EQ(first.At(640, 30), 0u);
	EXPECT_EQ(first.At(2, 2), 0u);
	// The sorted cells come in (row, column) order.
	const VD_CoverageCell* cells = r.SortedCells();
	ASSERT_NE(cells, nullptr);
	for (uint32_t i = 1; i < r.CellCount(); i++)
		ASSERT_LE(cells[i - 1].packed, cells[i].packed);
	EXPECT_EQ(cells[r.CellCount()].x, 0x7FFF);
	EXPECT_EQ(cells[r.CellCount()].y, 0x7FFF);
}

// Shapes up to 256 columns wide are summed in a grid instead of sorted; the same shape with a
// speck far to its right is wide enough for the sort. The speck lies beyond the canvas, so both
// must paint the same pixels, whatever the fill rule, colour or way of painting, and a shape
// painted twice (its grid gathered again) or after another must paint as it did alone.
TEST(ScanlineRasterizer, NarrowShapesPaintAsThroughTheSort)
{
	const uint32_t seed = std::random_device {}();
	std::printf("seed %u\n", seed);
	std::mt19937 random(seed);
	std::uniform_int_distribution<uint32_t> byte(0, 255);
	constexpr int32_t kWidth = 300;
	constexpr int32_t kHeight = 260;
	const double widths[] = {3, 63, 64, 65, 129, 250};
	for (int32_t round = 0; round < 48; round++) {
		SCOPED_TRACE(testing::Message() << "seed " << seed << " round " << round);
		const double width = widths[round % 6];
		const double height = std::uniform_real_distribution<double>(2, 250)(random);
		const double x0 = std::uniform_real_distribution<double>(-2, 40)(random);
		const double y0 = std::uniform_real_distribution<double>(-2, 6)(random);
		std::uniform_real_distribution<double> across(0, width);
		std::uniform_real_distribution<double> down(0, height);
		const int32_t corners = std::uniform_int_distribution<int32_t>(3, 30)(random);
		std::vector<std::pair<int32_t, int32_t>> points;
		for (int32_t k = 0; k < corners; k++)
			points.emplace_back(Sub(x0 + across(random)), Sub(y0 + down(random)));
		const bool evenOdd = round % 2 == 0;
		const rgb_color color {uint8_t(byte(random)), uint8_t(byte(random)), uint8_t(byte(random)),
		    uint8_t(round % 3 == 0 ? 255 : byte(random))};
		const auto add = [&](VD_ScanlineRasterizer& r, bool speck) {
			r.SetEvenOdd(evenOdd);
			r.MoveTo(points[0].first, points[0].second);
			for (size_t k = 1; k < points.size(); k++)
				r.LineTo(points[k].first, points[k].second);
			if (speck)
				AddRect(r, x0 + 400, y0 + 1, x0 + 400.5, y0 + 1.5);
		};
		const uint32_t background = byte(random) * 0x01010101u ^ (round % 4 == 0 ? 0x00FF0000u : 0u);
		ScanCanvas grid(kWidth, kHeight, background);
		ScanCanvas again(kWidth, kHeight, background);
		ScanCanvas sorted(kWidth, kHeight, background);
		ScanCanvas later(kWidth, kHeight, background);
		VD_ScanlineRasterizer r;
		add(r, false);
		r.Render(grid.table, color);
		r.Render(again.table, color);
		add(r, true);
		r.Render(sorted.table, color);
		AddRect(r, 1, 1, 20, 30);
		r.Render(later.table, color);
		add(r, false);
		r.Render(later.table, color);
		ASSERT_EQ(grid.pixels, sorted.pixels);
		ASSERT_EQ(again.pixels, sorted.pixels);
		ScanCanvas rectThenShape(kWidth, kHeight, background);
		VD_ScanlineRasterizer fresh;
		AddRect(fresh, 1, 1, 20, 30);
		fresh.Render(rectThenShape.table, color);
		add(fresh, true);
		fresh.Render(rectThenShape.table, color);
		ASSERT_EQ(later.pixels, rectThenShape.pixels);

		std::vector<uint32_t> frameGrid(size_t(kWidth) * kHeight, background);
		std::vector<uint32_t> frameSorted = frameGrid;
		VD_CoverageComposite through;
		through.rowBytes = kWidth * 4;
		through.dx = 3;
		through.dy = 2;
		through.left = 5;
		through.top = 1;
		through.right = kWidth - 3;
		through.bottom = kHeight - 2;
		through.rgb = uint32_t(color.r) << 16 | uint32_t(color.g) << 8 | color.b;
		through.data = reinterpret_cast<uint8_t*>(frameGrid.data());
		add(r, false);
		r.CompositeOnto(through);
		through.data = reinterpret_cast<uint8_t*>(frameSorted.data());
		add(r, true);
		r.CompositeOnto(through);
		ASSERT_EQ(frameGrid, frameSorted);
	}
}

TEST(ScanlineRasterizer, CoordinatesFarOutsideAreClamped)
{
	ScanCanvas canvas(16, 16);
	VD_ScanlineRasterizer r;
	r.MoveTo(Sub(2), Sub(2));
	r.LineTo(1000000000, Sub(2));
	r.LineTo(1000000000, 1000000000);
	r.LineTo(Sub(2), 1000000000);
	r.Render(canvas.table, kOpaqueWhite);
	EXPECT_EQ(canvas.At(1, 1), 0u);
	EXPECT_EQ(canvas.At(2, 2), 0xFFFFFFFFu);
	EXPECT_EQ(canvas.At(15, 15), 0xFFFFFFFFu);
	EXPECT_LE(r.MaxX(), 23001);
}

TEST(ScanlineRasterizer, TotalCoverageApproximatesArea)
{
	// Raw coverage sums to the exact area; the painted mapping is below the diagonal, so the
	// painted sum of a shape with long slanted edges stays under the area but close to it.
	ScanCanvas canvas(64, 64);
	VD_ScanlineRasterizer r;
	r.MoveTo(Sub(5.3), Sub(4.1));
	r.LineTo(Sub(58.7), Sub(9.6));
	r.LineTo(Sub(31.2), Sub(60.4));
	r.Render(canvas.table, kOpaqueWhite);
	double painted = 0;
	for (uint32_t pixel : canvas.pixels)
		painted += (pixel & 0xFF) / 255.0;
	const double area = std::abs((58.7 - 5.3) * (60.4 - 4.1) - (31.2 - 5.3) * (9.6 - 4.1)) / 2;
	EXPECT_LT(painted, area);
	EXPECT_GT(painted, area - 0.25 * 3 * 60);
}

TEST(ScanlinePaint, RowsAndSpansClippedToTheTable)
{
	// Spans at columns -3..1 and 6..9 of an 8-wide table, on row 1 and on rows beyond it.
	const auto spans = [](VD_ScanlineRasterizer& r, double y) {
		AddRect(r, -3, y, 2, y + 1);
		AddRect(r, 6, y, 10, y + 1);
	};
	ScanCanvas canvas(8, 3);
	VD_ScanlineRasterizer r;
	spans(r, 1);
	r.Render(canvas.table, kOpaqueWhite);
	const uint32_t expected[8] = {~0u, ~0u, 0, 0, 0, 0, ~0u, ~0u};
	for (int32_t x = 0; x < 8; x++) {
		EXPECT_EQ(canvas.At(x, 1), expected[x]) << x;
		EXPECT_EQ(canvas.At(x, 0), 0u);
		EXPECT_EQ(canvas.At(x, 2), 0u);
	}
	for (const double row : {-1.0, 3.0}) {
		ScanCanvas untouched(8, 3);
		spans(r, row);
		r.Render(untouched.table, kOpaqueWhite);
		for (uint32_t pixel : untouched.pixels)
			EXPECT_EQ(pixel, 0u);
	}
}

TEST(ScanlinePaint, FastSpanMatchesReference)
{
	const uint32_t seed = std::random_device {}();
	std::printf("solid span seed %u\n", seed);
	std::mt19937 random(seed);
	for (int32_t round = 0; round < 400; round++) {
		const int32_t count = static_cast<int32_t>(random() % 70);
		std::vector<uint32_t> pixels(static_cast<size_t>(count));
		for (int32_t i = 0; i < count; i++)
			pixels[i] = random();
		const uint32_t color = random();
		// Plenty of the extreme weights that take other paths.
		const uint32_t pick = random() % 4;
		const uint32_t alpha = round % 3 == 0 ? 255 : (color >> 24);
		const uint32_t coverage = pick == 0 ? 1 : (pick == 1 ? 255 : random() % 256);
		const int32_t k = static_cast<int32_t>(coverage * alpha);
		std::vector<uint32_t> expected = pixels;
		for (uint32_t& pixel : expected) {
			uint32_t painted = 0;
			for (int32_t byte = 0; byte < 4; byte++) {
				const uint32_t shift = uint32_t(byte) * 8;
				painted |= PaintedByte((pixel >> shift) & 0xFF, (color >> shift) & 0xFF,
				               coverage, alpha)
				    << shift;
			}
			pixel = painted;
		}
		std::vector<uint32_t> reference = pixels;
		BlendSolidSpan32Reference(reference.data(), count, color, k);
		ASSERT_EQ(reference, expected) << "seed " << seed << " round " << round;
		BlendSolidSpan32(pixels.data(), count, color, k);
		ASSERT_EQ(pixels, expected) << "seed " << seed << " round " << round;
	}
}

// The grey blend against the four-byte blend: every grey pixel under grey colours and weights
// across the range, and pixels with unequal bytes, which it must hand to the four-byte blend.
TEST(ScanlinePaint, GreyPixelBlendMatchesTheFourByteBlend)
{
	const uint32_t seed = std::random_device {}();
	std::printf("grey pixel seed %u\n", seed);
	std::mt19937 random(seed);
	for (const uint32_t level : {0u, 1u, 128u, 254u, 255u}) {
		const uint32_t grey = level * 0x01010101u;
		for (int32_t k = 0; k <= 65025; k += k < 600 || k > 64400 ? 1 : 97) {
			for (uint32_t v = 0; v < 256; v++) {
				const uint32_t pixel = v * 0x01010101u;
				ASSERT_EQ(BlendCoverageGreyPixel32(pixel, grey, k),
				    BlendCoveragePixel32(pixel, grey, k))
				    << "grey " << level << " pixel " << v << " k " << k;
			}
			const uint32_t mixed = random() | 0x00000100u;
			const uint32_t unequal = (mixed & 0xFF) == ((mixed >> 8) & 0xFF) ? mixed ^ 1u : mixed;
			ASSERT_EQ(BlendCoverageGreyPixel32(unequal, grey, k),
			    BlendCoveragePixel32(unequal, grey, k))
			    << "seed " << seed << " grey " << level << " pixel " << unequal << " k " << k;
		}
	}
}

} // namespace
