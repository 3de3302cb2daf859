// Fills and strokes pinned to the pixels they drew before the rasteriser was made faster: a grid
// of wavy rings drawn the way a vector layer draws them (white coverage, then the colour
// composited onto the frame), and the edge cases of the stroke and fill paths. A change in any
// checksum is a change in a picture.

#include "vd_base/drawing/vd_graphics.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/graphics_test_util.h"
#include "vd_base/drawing/vd_coveragecomposite.h"
#include "vd_base/drawing/vd_rowtable.h"
#include "vd_base/drawing/vd_scanlinerasterizer.h"
#include "vd_base/foundation/rgb_color.h"

namespace {

constexpr float kPi = 3.14159265f;

using Ring = std::vector<std::array<VD_Vector2, 4>>;

// A closed smooth curve through points around (cx, cy) whose radius swings waves times.
Ring WavyRing(
    float cx, float cy, float radius, int32_t points, float wobble, float waves, float turn)
{
	std::vector<VD_Vector2> at(static_cast<size_t>(points));
	for (int32_t i = 0; i < points; i++) {
		const float angle = 2.0f * kPi * float(i) / float(points) + turn;
		const float r = radius * (1.0f + wobble * std::sin(waves * angle));
		at[size_t(i)] = VD_Vector2(cx + r * std::cos(angle), cy + r * std::sin(angle));
	}
	Ring curves;
	for (int32_t i = 0; i < points; i++) {
		const VD_Vector2 p0 = at[size_t((i + points - 1) % points)];
		const VD_Vector2 p1 = at[size_t(i)];
		const VD_Vector2 p2 = at[size_t((i + 1) % points)];
		const VD_Vector2 p3 = at[size_t((i + 2) % points)];
		curves.push_back({p1, p1 + (p2 - p0) / 6.0f, p2 - (p3 - p1) / 6.0f, p2});
	}
	return curves;
}

void FillRing(VD_Graphics& g, const Ring& ring)
{
	g.BeginShape();
	for (const auto& curve : ring)
		g.AddCurve(curve.data());
	(void)g.EndShape();
}

// Each segment stroked on its own, with round ends when asked.
void OutlineRing(VD_Graphics& g, const Ring& ring, float width, bool round = false)
{
	for (const auto& curve : ring) {
		g.SetStrokeOptions(false, false, round, round);
		g.DrawFatLine(curve.data(), width, width, -1.0f, 2.0f);
		g.SetStrokeOptions(false, false, false, false);
	}
}

// What a vector layer does for one pass: white coverage into a cleared work buffer, then the
// colour composited onto the frame through it.
void CompositePass(VD_Graphics& work, VD_BaseImage& coverage, VD_BaseImage& frame,
    rgb_color colour, const std::function<void(VD_Graphics&)>& draw)
{
	for (int32_t y = 0; y < coverage.Height(); y++)
		for (int32_t x = 0; x < coverage.Width(); x++)
			Pixel32(coverage, x, y) = 0;
	work.SetColor(255, 255, 255, 255);
	draw(work);
	const uint32_t rgb = uint32_t(colour.r) << 16 | uint32_t(colour.g) << 8 | colour.b;
	CompositeCoverageOnto(*coverage.Buffer(), rgb, *frame.Buffer(), 0, 0, true);
}

void RingGrid(Canvas& canvas)
{
	Canvas work(canvas.image->Width(), canvas.image->Height());
	VD_Graphics& g = *work.graphics;
	g.SetHighQuality(true);
	g.SetSmoothing(true);
	constexpr int32_t kColumns = 8;
	constexpr int32_t kRows = 4;
	for (int32_t i = 0; i < kColumns * kRows; i++) {
		const float cx = 30.0f + 60.0f * float(i % kColumns);
		const float cy = 34.0f + 66.0f * float(i / kColumns);
		const auto ring = WavyRing(cx, cy, 24.0f, 24, 0.25f, 4.0f, 0.07f * float(i));
		CompositePass(g, *work.image, *canvas.image,
		    rgb_color {uint8_t(40 + i * 5), uint8_t(90 + i * 3), uint8_t(200 - i * 4), 255},
		    [&](VD_Graphics& into) { FillRing(into, ring); });
		// Every other ring has round ends on its segments, as sharp points give.
		const bool round = i % 2 == 1;
		CompositePass(g, *work.image, *canvas.image, rgb_color {uint8_t(i), 20, 30, 255},
		    [&](VD_Graphics& into) { OutlineRing(into, ring, 5.0f, round); });
	}
}

void ThinAndFatStrokes(Canvas& canvas)
{
	VD_Graphics& g = *canvas.graphics;
	g.SetHighQuality(true);
	g.SetSmoothing(true);
	const float widths[] = {0.3f, 0.8f, 1.0f, 1.6f, 3.0f, 9.0f, 24.0f, 41.0f};
	for (int32_t i = 0; i < 8; i++) {
		const float x = 20.0f + 58.0f * float(i);
		const VD_Vector2 curve[4] = {{x, 20.0f}, {x + 50.0f, 60.0f}, {x - 30.0f, 140.0f},
		    {x + 20.0f, 240.0f}};
		g.SetColor(uint8_t(30 * i), 40, 160, i % 3 == 0 ? 255 : 140);
		g.SetStrokeOptions(i % 2 == 0, i % 2 == 0, i >= 4, i >= 4);
		g.DrawFatLine(curve, widths[i], widths[7 - i], -1.0f, 2.0f);
	}
	// Part of a stroke, and one that runs from thick to nothing.
	g.SetStrokeOptions(false, false, true, false);
	g.SetColor(200, 30, 30, 255);
	const VD_Vector2 arc[4] = {{20, 260}, {150, 200}, {300, 320}, {460, 250}};
	g.DrawFatLine(arc, 14.0f, 14.0f, 0.2f, 0.7f);
	g.SetColor(20, 120, 40, 200);
	g.DrawFatLine(arc, 30.0f, 0.0f, -1.0f, 2.0f);
	g.SetStrokeOptions(false, false, false, false);
}

void SharpJoins(Canvas& canvas)
{
	VD_Graphics& g = *canvas.graphics;
	g.SetHighQuality(true);
	g.SetSmoothing(true);
	// Zig-zags whose segments meet at ever sharper angles, with and without round ends.
	for (int32_t row = 0; row < 4; row++) {
		const float y = 40.0f + 75.0f * float(row);
		const float rise = 10.0f + 20.0f * float(row);
		g.SetColor(uint8_t(60 * row), 30, 90, row == 2 ? 150 : 255);
		for (int32_t k = 0; k < 6; k++) {
			const float x0 = 20.0f + 75.0f * float(k);
			const float y0 = k % 2 == 0 ? y + rise : y - rise;
			const float y1 = k % 2 == 0 ? y - rise : y + rise;
			g.SetStrokeOptions(false, false, row % 2 == 1, row % 2 == 1);
			g.DrawFatLine(12.0f, 12.0f, x0, y0, x0 + 75.0f, y1);
		}
	}
	g.SetStrokeOptions(false, false, false, false);
}

void ClippedAtTheEdges(Canvas& canvas)
{
	VD_Graphics& g = *canvas.graphics;
	g.SetHighQuality(true);
	g.SetSmoothing(true);
	const int32_t w = canvas.image->Width();
	const int32_t h = canvas.image->Height();
	// Rings across each edge and corner, filled and outlined.
	const VD_Vector2 centres[] = {{0, 0}, {float(w) / 2, -10}, {float(w) + 5, 0},
	    {float(w) + 3, float(h) / 2}, {float(w), float(h)}, {float(w) / 2, float(h) + 8},
	    {-4, float(h)}, {-12, float(h) / 2}};
	int32_t i = 0;
	for (const VD_Vector2& c : centres) {
		const auto ring = WavyRing(c.x, c.y, 40.0f, 24, 0.3f, 5.0f, 0.1f * float(i));
		g.SetColor(uint8_t(50 + 25 * i), 160, 90, 255);
		FillRing(g, ring);
		g.SetColor(10, 10, uint8_t(20 * i), 255);
		OutlineRing(g, ring, 7.0f);
		i++;
	}
	// The same through a clip rectangle inside the picture.
	g.SetClipRect(VD_Rect(100, 60, 379, 259));
	const auto ring = WavyRing(float(w) / 2, float(h) / 2, 130.0f, 24, 0.2f, 3.0f, 0.0f);
	g.SetColor(240, 200, 40, 180);
	FillRing(g, ring);
	g.SetColor(0, 0, 0, 255);
	OutlineRing(g, ring, 16.0f);
}

void SelfIntersectingFills(Canvas& canvas)
{
	VD_Graphics& g = *canvas.graphics;
	g.SetHighQuality(true);
	g.SetSmoothing(true);
	// A pentagram and a figure eight: the even-odd rule leaves their crossed parts open.
	g.SetColor(180, 40, 60, 255);
	g.BeginShape();
	for (int32_t k = 0; k < 5; k++) {
		const float a0 = -kPi / 2 + 4.0f * kPi * float(k) / 5.0f;
		const float a1 = -kPi / 2 + 4.0f * kPi * float(k + 1) / 5.0f;
		g.AddLine(120 + 100 * std::cos(a0), 150 + 100 * std::sin(a0), 120 + 100 * std::cos(a1),
		    150 + 100 * std::sin(a1));
	}
	(void)g.EndShape();
	g.SetColor(40, 80, 200, 160);
	g.BeginShape();
	const VD_Vector2 eight[2][4] = {{{300, 60}, {480, 60}, {240, 260}, {420, 260}},
	    {{420, 260}, {480, 260}, {240, 60}, {300, 60}}};
	for (const auto& curve : eight)
		g.AddCurve(curve);
	(void)g.EndShape();
	// Two overlapping contours in one shape: a square with a circle over one corner.
	g.SetColor(30, 150, 70, 255);
	g.BeginShape();
	g.AddLine(200, 200, 300, 200);
	g.AddLine(300, 200, 300, 300);
	g.AddLine(300, 300, 200, 300);
	g.AddLine(200, 300, 200, 200);
	g.AddCircle(VD_Vector2(300, 300), 45.0f);
	(void)g.EndShape();
}

// The coverage rasteriser under both fill rules, straight into the rows of the picture.
void FillRules(Canvas& canvas)
{
	VD_BaseImage& image = *canvas.image;
	image.Buffer()->EnsureRowBytes();
	VD_RowTable table(static_cast<uint8_t*>(image.Buffer()->data), uint32_t(image.Width()),
	    uint32_t(image.Height()), image.Buffer()->rowBytes);
	VD_ScanlineRasterizer r;
	for (int32_t rule = 0; rule < 2; rule++) {
		r.SetEvenOdd(rule == 0);
		const int32_t ox = rule * 240 * 256;
		// A pentagram, one contour.
		r.MoveTo(ox + 120 * 256, 40 * 256 + 77);
		for (int32_t k = 1; k <= 5; k++) {
			const float a = -kPi / 2 + 4.0f * kPi * float(k) / 5.0f;
			r.LineTo(ox + int32_t((120 + 100 * std::cos(a)) * 256),
			    int32_t((140 + 100 * std::sin(a)) * 256));
		}
		r.Render(table, rgb_color {200, 50, 50, 255});
		// Two squares wound the same way, then one against them.
		const int32_t squares[3][3] = {{40, 250, 1}, {80, 270, 1}, {120, 250, -1}};
		r.MoveTo(0, 0);
		r.Reset();
		for (const auto& s : squares) {
			const int32_t x = ox + s[0] * 256 + 31;
			const int32_t y = s[1] * 256 + 190;
			const int32_t d = 60 * 256;
			r.MoveTo(x, y);
			if (s[2] > 0) {
				r.LineTo(x + d, y);
				r.LineTo(x + d, y + d);
				r.LineTo(x, y + d);
			} else {
				r.LineTo(x, y + d);
				r.LineTo(x + d, y + d);
				r.LineTo(x + d, y);
			}
		}
		r.Render(table, rgb_color {40, 60, 190, 170});
	}
}

// The plain anti-aliased span path, which strokes with widened rows instead of coverage.
void PlainSmoothing(Canvas& canvas)
{
	VD_Graphics& g = *canvas.graphics;
	g.SetSmoothing(true);
	const auto ring = WavyRing(120, 160, 90, 24, 0.25f, 4.0f, 0.3f);
	g.SetColor(90, 170, 220, 255);
	FillRing(g, ring);
	g.SetColor(20, 20, 40, 255);
	OutlineRing(g, ring, 6.0f);
	g.SetColor(200, 90, 20, 150);
	const VD_Vector2 wave[4] = {{260, 40}, {420, 60}, {280, 260}, {460, 300}};
	g.DrawFatLine(wave, 18.0f, 4.0f, -1.0f, 2.0f);
}

// A view's quick drawing: rings in colour without the coverage rasteriser, every segment with
// round ends, with and without smoothing, some across the edges.
void ViewStrokes(Canvas& canvas)
{
	VD_Graphics& g = *canvas.graphics;
	for (int32_t i = 0; i < 12; i++) {
		g.SetSmoothing(i % 3 != 2);
		const float cx = -10.0f + 100.0f * float(i % 6);
		const float cy = 60.0f + 170.0f * float(i / 6);
		const auto ring = WavyRing(cx, cy, 45.0f, 24, 0.25f, 4.0f, 0.1f * float(i));
		g.SetColor(uint8_t(40 + 15 * i), uint8_t(200 - 10 * i), 120, i % 4 == 3 ? 160 : 255);
		FillRing(g, ring);
		g.SetColor(uint8_t(5 * i), 20, 30, 255);
		OutlineRing(g, ring, 4.0f + float(i % 4), true);
	}
}

// The quick strokes again, thin to thick and tapering, round-ended or square, whole and in
// part, opaque and see-through, with and without smoothing, some through a clip rectangle.
void ViewStrokesOfEveryWidth(Canvas& canvas)
{
	VD_Graphics& g = *canvas.graphics;
	const float widths[][2] = {{0.5f, 0.5f}, {1.0f, 1.0f}, {1.5f, 3.0f}, {2.0f, 2.0f},
	    {3.0f, 9.0f}, {6.0f, 6.0f}, {10.0f, 10.0f}, {17.0f, 4.0f}, {30.0f, 30.0f}, {2.5f, 41.0f}};
	for (int32_t i = 0; i < 10; i++) {
		for (int32_t pass = 0; pass < 2; pass++) {
			const float x = 12.0f + 46.0f * float(i) + (pass == 0 ? 0.0f : 0.37f);
			const float y = pass == 0 ? 10.0f : 165.0f;
			const VD_Vector2 curve[4] = {{x, y}, {x + 40.0f, y + 30.0f}, {x - 25.0f, y + 90.0f},
			    {x + 15.0f, y + 140.0f}};
			g.SetSmoothing(pass == 1 || i % 3 == 0);
			if (i == 6)
				g.SetClipRect(VD_Rect(290, 40, 330, 270));
			g.SetColor(uint8_t(20 * i), uint8_t(80 + 40 * pass), 150, i % 4 == 1 ? 120 : 255);
			const bool round = (i + pass) % 2 == 0;
			g.SetStrokeOptions(i % 3 == 1, i % 3 == 1, round, round || i == 9);
			const float from = i == 4 ? 0.15f : -1.0f;
			const float to = i == 4 ? 0.8f : i == 7 ? 0.55f : 2.0f;
			g.DrawFatLine(curve, widths[i][0], widths[i][1], from, to);
			g.ResetClip();
		}
	}
	g.SetStrokeOptions(false, false, false, false);
}

// The same painted by band renderers, three bands in reverse order, as a view's workers paint.
void ViewStrokesOfEveryWidthInBands(Canvas& canvas)
{
	VD_Graphics& g = *canvas.graphics;
	g.SetBandRunner(
	    [](int32_t bands, const std::function<void(int32_t)>& paint) {
		    for (int32_t band = bands - 1; band >= 0; band--)
			    paint(band);
	    },
	    3);
	const VD_Graphics::ShapeBatchScope batch(g);
	ViewStrokesOfEveryWidth(canvas);
}

struct PinnedCase {
	const char* name;
	void (*draw)(Canvas&);
	uint64_t checksum;
};

const PinnedCase kCases[] = {
    {"ring grid", RingGrid, 8825412116981319496ull},
    {"thin and fat strokes", ThinAndFatStrokes, 17687600281200338952ull},
    {"sharp joins", SharpJoins, 12684731976821539463ull},
    {"clipped at the edges", ClippedAtTheEdges, 6831083745916069010ull},
    {"self-intersecting fills", SelfIntersectingFills, 16709067064113173860ull},
    {"fill rules", FillRules, 7178167102235014083ull},
    {"plain smoothing", PlainSmoothing, 15962245565928327397ull},
    {"view strokes", ViewStrokes, 2215887705606180583ull},
    {"view strokes of every width", ViewStrokesOfEveryWidth, 17743780064184471130ull},
    {"view strokes of every width in bands", ViewStrokesOfEveryWidthInBands, 17743780064184471130ull},
};

TEST(GraphicsStrokesPinned, DrawsThePicturesTheyWerePinnedTo)
{
	for (const PinnedCase& c : kCases) {
		SCOPED_TRACE(c.name);
		Canvas canvas(480, 320, 0xFFF0ECE4u);
		c.draw(canvas);
		EXPECT_EQ(PixelChecksum(*canvas.image), c.checksum);
	}
}

} // namespace
