#include "vd_base/drawing/vd_raster.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_palette.h"
#include "vd_base/drawing/vd_rasterpolygon.h"

namespace {

// A target of 1, 2 or 4 bytes per pixel over its own memory.
struct Target {
	Target(int32_t w, int32_t h, int32_t bytes, uint32_t fill = 0)
	    : memory(static_cast<size_t>(w * h * bytes))
	{
		buffer.data = memory.data();
		buffer.width = w;
		buffer.height = h;
		buffer.bytesPerPixel = bytes;
		buffer.depth = bytes == 1 ? 8 : (bytes == 2 ? 15 : 32);
		buffer.rowBytes = w * bytes;
		Fill(fill);
	}
	void Fill(uint32_t value)
	{
		for (int32_t y = 0; y < buffer.height; y++) {
			for (int32_t x = 0; x < buffer.width; x++)
				Set(x, y, value);
		}
	}
	void Set(int32_t x, int32_t y, uint32_t value)
	{
		std::memcpy(Address(x, y), &value, static_cast<size_t>(buffer.bytesPerPixel));
	}
	uint32_t At(int32_t x, int32_t y) const
	{
		uint32_t value = 0;
		std::memcpy(&value, memory.data() + (y * buffer.width + x) * buffer.bytesPerPixel,
		    static_cast<size_t>(buffer.bytesPerPixel));
		return value;
	}
	uint8_t* Address(int32_t x, int32_t y)
	{
		return memory.data() + (y * buffer.width + x) * buffer.bytesPerPixel;
	}

	std::vector<uint8_t> memory;
	VD_PixelBuffer buffer;
};

struct Point {
	double x, y;
};

// A polygon of the given target pixel corners, every other attribute 0.
VD_RasterPolygon Polygon(
    const VD_PixelBuffer& target, int32_t kind, std::initializer_list<Point> points)
{
	VD_RasterPolygon polygon;
	polygon.Clear();
	polygon.kind = static_cast<uint8_t>(kind);
	const double halfWidth = target.width / 2.0;
	const double halfHeight = target.height / 2.0;
	for (const Point& p : points) {
		VD_RasterVertex& v = polygon.vertices[polygon.count++];
		v.x = static_cast<float>((p.x - halfWidth) / halfHeight);
		v.y = static_cast<float>((halfHeight - p.y) / halfHeight);
	}
	return polygon;
}

VD_RasterPolygon Rectangle(
    const VD_PixelBuffer& target, int32_t kind, double x0, double y0, double x1, double y1)
{
	return Polygon(target, kind, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

void SetAll(VD_RasterPolygon& polygon, float VD_RasterVertex::*field, float value)
{
	for (int32_t i = 0; i < polygon.count; i++)
		polygon.vertices[i].*field = value;
}

void SetColorAll(VD_RasterPolygon& polygon, float r, float g, float b, float a)
{
	SetAll(polygon, &VD_RasterVertex::red, r);
	SetAll(polygon, &VD_RasterVertex::green, g);
	SetAll(polygon, &VD_RasterVertex::blue, b);
	SetAll(polygon, &VD_RasterVertex::alpha, a);
}

// a * b / 255 rounded, as the blend tables hold it.
uint32_t Multiply(uint32_t a, uint32_t b)
{
	return static_cast<uint32_t>(std::lround(a * b / 255.0));
}

// Colour 0xAARRGGBB with translucent alpha over a pixel.
uint32_t ExpectedBlend(uint32_t color, uint32_t pixel)
{
	const uint32_t a = color >> 24;
	uint32_t out = std::min<uint32_t>(255, (pixel >> 24) + a) << 24;
	for (int32_t shift = 0; shift < 24; shift += 8) {
		const uint32_t c = (color >> shift) & 0xFF;
		const uint32_t p = (pixel >> shift) & 0xFF;
		out |= std::min<uint32_t>(255, Multiply(a, c) + Multiply(255 - a, p)) << shift;
	}
	return out;
}

struct RasterBox {
	int32_t minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1, count = 0;
};

RasterBox ChangedBox(const Target& target, uint32_t background)
{
	RasterBox box;
	for (int32_t y = 0; y < target.buffer.height; y++) {
		for (int32_t x = 0; x < target.buffer.width; x++) {
			if (target.At(x, y) == background)
				continue;
			box.minX = std::min(box.minX, x);
			box.maxX = std::max(box.maxX, x);
			box.minY = std::min(box.minY, y);
			box.maxY = std::max(box.maxY, y);
			box.count++;
		}
	}
	return box;
}

TEST(RasterPolygon, ClearEmptiesTheRecord)
{
	VD_RasterPolygon polygon;
	std::memset(&polygon, 0x5A, sizeof(polygon));
	polygon.Clear();
	EXPECT_EQ(polygon.kind, 0);
	EXPECT_EQ(polygon.count, 0);
	for (const VD_RasterVertex& v : polygon.vertices) {
		EXPECT_EQ(v.x, 0.0f);
		EXPECT_EQ(v.alpha, 0.0f);
	}
}

TEST(Raster, RowAndColumnRulesOfBothPaths)
{
	struct Case {
		double x0, y0, x1, y1;
		RasterBox fixedBox, floatBox;
	};
	// Fixed point: columns whose centres lie inside, rows k with y0 < k + 0.5 <= y1. Floating
	// point: columns floor(x0) + 1 to floor(x1), the same rows.
	const Case cases[] = {
	    {10, 5.5, 20, 20.5, {10, 6, 19, 20}, {11, 6, 20, 20}},
	    {10.5, 5, 20.5, 20, {11, 5, 20, 19}, {11, 5, 20, 19}},
	    {10.25, 5.25, 20.75, 20.75, {10, 5, 20, 20}, {11, 5, 20, 20}},
	    {10.75, 5.75, 20.25, 20.25, {11, 6, 19, 19}, {11, 6, 20, 19}},
	};
	for (const Case& c : cases) {
		for (const bool floating : {false, true}) {
			Target target(64, 64, 4);
			VD_Raster raster;
			raster.AttachBuffer(target.buffer);
			raster.SetColor(255, 255, 255);
			VD_RasterPolygon polygon = Rectangle(target.buffer,
			    floating ? kRasterGouraudAlpha : kRasterFlat, c.x0, c.y0, c.x1, c.y1);
			SetColorAll(polygon, 1, 1, 1, 1);
			ASSERT_TRUE(
			    floating ? raster.FillPolygonInterpolated(polygon) : raster.FillPolygon(polygon));
			const RasterBox expected = floating ? c.floatBox : c.fixedBox;
			const RasterBox box = ChangedBox(target, 0);
			EXPECT_EQ(box.minX, expected.minX) << c.x0 << " floating " << floating;
			EXPECT_EQ(box.minY, expected.minY) << c.y0 << " floating " << floating;
			EXPECT_EQ(box.maxX, expected.maxX) << c.x1 << " floating " << floating;
			EXPECT_EQ(box.maxY, expected.maxY) << c.y1 << " floating " << floating;
			EXPECT_EQ(box.count,
			    (expected.maxX - expected.minX + 1) * (expected.maxY - expected.minY + 1));
		}
	}
}

TEST(Raster, TriangleRowsAtVertexCentres)
{
	// The top vertex lies on row 5's centre and does not fill it; row 25's centre lies on the
	// bottom edge and is filled.
	Target target(64, 64, 4);
	VD_Raster raster;
	raster.AttachBuffer(target.buffer);
	raster.SetColor(255, 255, 255);
	VD_RasterPolygon polygon
	    = Polygon(target.buffer, kRasterFlat, {{20.5, 5.5}, {36, 25.5}, {5, 25.5}});
	ASSERT_TRUE(raster.FillPolygon(polygon));
	const RasterBox box = ChangedBox(target, 0);
	EXPECT_EQ(box.minY, 6);
	EXPECT_EQ(box.maxY, 25);
	// Preparation left the corners in target pixels.
	EXPECT_FLOAT_EQ(polygon.vertices[0].x, 20.5f);
	EXPECT_FLOAT_EQ(polygon.vertices[0].y, 5.5f);
}

// How often each pixel of a 64 x 48 target is painted by the triangles.
std::vector<int32_t> Coverage(bool floating, const std::vector<std::array<Point, 3>>& triangles)
{
	Target target(64, 48, 4);
	std::vector<int32_t> counts(64 * 48, 0);
	VD_Raster raster;
	raster.AttachBuffer(target.buffer);
	raster.SetColor(255, 255, 255);
	for (const std::array<Point, 3>& t : triangles) {
		target.Fill(0);
		VD_RasterPolygon polygon = Polygon(
		    target.buffer, floating ? kRasterGouraudAlpha : kRasterFlat, {t[0], t[1], t[2]});
		SetColorAll(polygon, 1, 1, 1, 1);
		if (floating)
			(void)raster.FillPolygonInterpolated(polygon);
		else
			(void)raster.FillPolygon(polygon);
		for (int32_t y = 0; y < 48; y++) {
			for (int32_t x = 0; x < 64; x++)
				counts[y * 64 + x] += target.At(x, y) != 0 ? 1 : 0;
		}
	}
	return counts;
}

// Where a shared corner may land: anywhere, on a quarter-pixel grid, on a pixel centre (the
// fixed-point path's sample) or on a whole x at a row centre (the floating-point path's).
double Place(int32_t style, double value, bool vertical)
{
	switch (style) {
	case 1:
		return std::round(value * 4) / 4;
	case 2:
		return std::floor(value) + 0.5;
	case 3:
		return vertical ? std::floor(value) + 0.5 : std::floor(value);
	default:
		return value;
	}
}

void ExpectEachPixelOnce(
    const std::vector<std::array<Point, 3>>& triangles, uint32_t seed, int32_t round)
{
	for (const bool floating : {false, true}) {
		const std::vector<int32_t> counts = Coverage(floating, triangles);
		for (size_t i = 0; i < counts.size(); i++) {
			ASSERT_EQ(counts[i], 1) << "seed " << seed << " round " << round << " floating "
			                        << floating << " pixel " << i % 64 << "," << i / 64;
		}
	}
}

TEST(Raster, FanOfTrianglesCoversEveryPixelOnce)
{
	const uint32_t seed = std::random_device {}();
	std::printf("triangle fan seed %u\n", seed);
	std::mt19937 random(seed);
	std::uniform_real_distribution<double> unit(0.0, 1.0);
	const double pi = std::acos(-1.0);
	for (int32_t round = 0; round < 32; round++) {
		const int32_t style = round % 4;
		const Point centre {
		    Place(style, 4 + unit(random) * 56, false), Place(style, 4 + unit(random) * 40, true)};
		const int32_t corners = 6 + static_cast<int32_t>(random() % 7);
		std::vector<Point> ring;
		for (int32_t i = 0; i < corners; i++) {
			// Gaps below 60 degrees keep the target inside the ring.
			const double step = 2 * pi / corners;
			const double angle = i * step + (unit(random) - 0.5) * step * 0.5;
			ring.push_back({Place(style % 2, 32 + 120 * std::cos(angle), false),
			    Place(style % 2, 24 + 120 * std::sin(angle), true)});
		}
		std::vector<std::array<Point, 3>> triangles;
		for (size_t i = 0; i < ring.size(); i++)
			triangles.push_back({centre, ring[i], ring[(i + 1) % ring.size()]});
		ExpectEachPixelOnce(triangles, seed, round);
	}
}

TEST(Raster, TriangulatedGridCoversEveryPixelOnce)
{
	const uint32_t seed = std::random_device {}();
	std::printf("triangle grid seed %u\n", seed);
	std::mt19937 random(seed);
	std::uniform_real_distribution<double> jitter(-4.0, 4.0);
	for (int32_t round = 0; round < 8; round++) {
		const int32_t style = round % 4;
		// Corners 16 pixels apart from -16 to 80 and -16 to 64; the inner ones moved a little.
		Point corners[7][6];
		for (int32_t i = 0; i < 7; i++) {
			for (int32_t j = 0; j < 6; j++) {
				const bool inner = i > 0 && i < 6 && j > 0 && j < 5;
				const double x = -16 + i * 16 + (inner ? jitter(random) : 0);
				const double y = -16 + j * 16 + (inner ? jitter(random) : 0);
				corners[i][j] = {Place(style, x, false), Place(style, y, true)};
			}
		}
		std::vector<std::array<Point, 3>> triangles;
		for (int32_t i = 0; i < 6; i++) {
			for (int32_t j = 0; j < 5; j++) {
				const Point& a = corners[i][j];
				const Point& b = corners[i + 1][j];
				const Point& c = corners[i + 1][j + 1];
				const Point& d = corners[i][j + 1];
				if ((i + j) % 2 == 0) {
					triangles.push_back({a, b, c});
					triangles.push_back({a, c, d});
				} else {
					triangles.push_back({a, b, d});
					triangles.push_back({b, c, d});
				}
			}
		}
		ExpectEachPixelOnce(triangles, seed, round);
	}
}

TEST(Raster, PolygonsOutsideAreRejected)
{
	Target target(32, 32, 4, 0x12345678);
	VD_Raster raster;
	raster.AttachBuffer(target.buffer);
	raster.ResetBounds();
	int32_t minX = 0;
	int32_t minY = 0;
	int32_t maxX = 0;
	int32_t maxY = 0;
	EXPECT_FALSE(raster.ClippedBounds(minX, minY, maxX, maxY));
	struct Case {
		double x0, y0, x1, y1;
	};
	const Case outside[]
	    = {{-20, 5, -1, 10}, {40, 5, 50, 10}, {32, 5, 50, 10}, {5, -9, 10, -0.5}, {5, 32, 10, 40}};
	for (const Case& c : outside) {
		for (const bool floating : {false, true}) {
			VD_RasterPolygon polygon
			    = Rectangle(target.buffer, kRasterFlat, c.x0, c.y0, c.x1, c.y1);
			EXPECT_FALSE(
			    floating ? raster.FillPolygonInterpolated(polygon) : raster.FillPolygon(polygon));
		}
	}
	EXPECT_FALSE(raster.ClippedBounds(minX, minY, maxX, maxY));
	for (uint8_t byte : target.memory)
		EXPECT_NE(byte, 0xFF);

	VD_RasterPolygon nan = Rectangle(target.buffer, kRasterFlat, 2, 2, 8, 8);
	nan.vertices[1].x = std::nanf("");
	EXPECT_FALSE(raster.FillPolygon(nan));

	VD_RasterPolygon partly = Rectangle(target.buffer, kRasterFlat, -10.2, 3.6, 12.4, 40);
	EXPECT_TRUE(raster.FillPolygon(partly));
	ASSERT_TRUE(raster.ClippedBounds(minX, minY, maxX, maxY));
	EXPECT_EQ(minX, 0);
	EXPECT_EQ(minY, 4);
	EXPECT_EQ(maxX, 12);
	EXPECT_EQ(maxY, 32);
}

TEST(Raster, FlatColourOnEveryDepth)
{
	struct Case {
		int32_t bytes;
		uint32_t expected;
	};
	const Case cases[] = {{1, 42}, {2, 0x7C00}, {4, 0xFFFF0000}};
	for (const Case& c : cases) {
		Target target(16, 16, c.bytes);
		VD_Raster raster;
		raster.AttachBuffer(target.buffer);
		raster.SetColor(255, 0, 0);
		EXPECT_EQ(raster.Color(), 0xFFFF0000u);
		VD_RasterPolygon polygon = Rectangle(target.buffer, kRasterFlat, 2, 2, 10, 10);
		ASSERT_TRUE(raster.FillPolygon(polygon));
		EXPECT_EQ(target.At(5, 5), c.expected) << c.bytes;
		EXPECT_EQ(target.At(12, 12), 0u);
	}
}

TEST(Raster, ShadedFlatByIntensity)
{
	struct Case {
		float intensity;
		uint32_t expected32;
	};
	const Case cases[] = {
	    // 128/255 becomes 128, the unchanged palette colour; 0.5 becomes 127, a shade darker.
	    {128.0f / 255.0f, 0xFFFF0000},
	    {0.5f, 0xFFFD0000},
	    {0.0f, 0xFF000000},
	    {1.0f, 0xFFFFFFFF},
	};
	for (const Case& c : cases) {
		Target target(16, 16, 4);
		VD_Raster raster;
		raster.AttachBuffer(target.buffer);
		// Nearly red: the nearest palette colour is pure red.
		raster.SetColor(250, 8, 8);
		VD_RasterPolygon polygon = Rectangle(target.buffer, kRasterShadedFlat, 2, 2, 10, 10);
		SetAll(polygon, &VD_RasterVertex::intensity, c.intensity);
		ASSERT_TRUE(raster.FillPolygon(polygon));
		EXPECT_EQ(target.At(5, 5), c.expected32) << c.intensity;
	}
	for (const int32_t bytes : {1, 2}) {
		Target target(16, 16, bytes);
		VD_Raster raster;
		raster.AttachBuffer(target.buffer);
		raster.SetColor(250, 8, 8);
		VD_RasterPolygon polygon = Rectangle(target.buffer, kRasterShadedFlat, 2, 2, 10, 10);
		SetAll(polygon, &VD_RasterVertex::intensity, 128.0f / 255.0f);
		ASSERT_TRUE(raster.FillPolygon(polygon));
		EXPECT_EQ(target.At(5, 5), bytes == 1 ? 42u : 0x7C00u);
	}
}

TEST(Raster, ShadingTables)
{
	Target target(4, 4, 4);
	VD_Raster raster;
	raster.AttachBuffer(target.buffer);
	const uint32_t* shade = VD_Raster::ShadingTable32();
	ASSERT_NE(shade, nullptr);
	// Entry 42 is pure red: below 128 the channels scale down, above they move toward white.
	EXPECT_EQ(shade[42 * 256 + 0], 0xFF000000u);
	EXPECT_EQ(shade[42 * 256 + 64], 0xFF7F0000u);
	EXPECT_EQ(shade[42 * 256 + 128], 0xFFFF0000u);
	EXPECT_EQ(shade[42 * 256 + 192], 0xFFFF8080u);
	EXPECT_EQ(shade[42 * 256 + 255], 0xFFFFFFFFu);
	EXPECT_EQ(VD_Raster::ShadingTable15()[42 * 256 + 128], 0x7C00);
	EXPECT_EQ(VD_Raster::ShadingTable8()[42 * 256 + 128], 42);
	EXPECT_EQ(VD_Raster::ShadingTable8()[42 * 256 + 0], 0);
}

TEST(Raster, GouraudKinds)
{
	{
		Target target(16, 16, 4);
		VD_Raster raster;
		raster.AttachBuffer(target.buffer);
		VD_RasterPolygon polygon = Rectangle(target.buffer, kRasterGouraud, 2, 2, 10, 10);
		SetColorAll(polygon, 1.0f, 0.5f, 0.25f, 0.0f);
		ASSERT_TRUE(raster.FillPolygon(polygon));
		EXPECT_EQ(target.At(5, 5), 0xFFFF7F3Fu);
		// Kind 2 reports true even when it lies wholly outside.
		VD_RasterPolygon outside = Rectangle(target.buffer, kRasterGouraud, -9, 2, -3, 10);
		EXPECT_TRUE(raster.FillPolygon(outside));
	}
	{
		Target target(16, 16, 2);
		VD_Raster raster;
		raster.AttachBuffer(target.buffer);
		VD_RasterPolygon polygon = Rectangle(target.buffer, kRasterGouraud, 2, 2, 10, 10);
		SetColorAll(polygon, 1.0f, 0.5f, 0.25f, 0.0f);
		ASSERT_TRUE(raster.FillPolygon(polygon));
		EXPECT_EQ(target.At(5, 5), (31u << 10) | (15u << 5) | 7u);
	}
	{
		Target target(16, 16, 1);
		VD_Raster raster;
		raster.AttachBuffer(target.buffer);
		VD_RasterPolygon polygon = Rectangle(target.buffer, kRasterGouraud, 2, 2, 10, 10);
		SetColorAll(polygon, 0.0f, 0.0f, 1.0f, 0.0f);
		ASSERT_TRUE(raster.FillPolygon(polygon));
		EXPECT_EQ(target.At(5, 5), 32u);
	}
	{
		// Kind 3 writes colour and alpha unchanged.
		Target target(16, 16, 4, 0xFFFFFFFF);
		VD_Raster raster;
		raster.AttachBuffer(target.buffer);
		VD_RasterPolygon polygon = Rectangle(target.buffer, kRasterGouraudAlpha, 2, 2, 10, 10);
		SetColorAll(polygon, 0.0f, 1.0f, 0.0f, 0.5f);
		ASSERT_TRUE(raster.FillPolygon(polygon));
		EXPECT_EQ(target.At(5, 5), 0x7F00FF00u);
	}
	{
		// A ramp from black at the left to red at the right rises across the row.
		Target target(64, 8, 4);
		VD_Raster raster;
		raster.AttachBuffer(target.buffer);
		VD_RasterPolygon polygon = Rectangle(target.buffer, kRasterGouraud, 0, 0, 64, 8);
		polygon.vertices[1].red = polygon.vertices[2].red = 1.0f;
		ASSERT_TRUE(raster.FillPolygon(polygon));
		EXPECT_EQ(target.At(0, 4), 0xFF000000u);
		// The truncated per-pixel step ends just short of the right edge's value.
		EXPECT_GE(target.At(63, 4), 0xFFFE0000u);
		for (int32_t x = 1; x < 64; x++)
			EXPECT_GE(target.At(x, 4), target.At(x - 1, 4));
	}
}

// Fills a rectangle over most of a target of pixel value `before` with a one-texel texture.
uint32_t OneTexel(
    int32_t kind, uint32_t texel, uint32_t before, bool floating = false, int32_t bytes = 4)
{
	Target texture(1, 1, bytes, texel);
	Target target(8, 8, bytes, before);
	VD_Raster raster;
	raster.AttachBuffer(target.buffer);
	raster.SetTexture(&texture.buffer);
	VD_RasterPolygon polygon = Rectangle(target.buffer, kind, 1, 1, 7, 7);
	SetAll(polygon, &VD_RasterVertex::intensity, 128.0f / 255.0f);
	EXPECT_TRUE(floating ? raster.FillPolygonInterpolated(polygon) : raster.FillPolygon(polygon));
	return target.At(4, 4);
}

TEST(Raster, TexelOperationsOfTheFixedPath)
{
	struct Case {
		int32_t kind;
		uint32_t texel, before, expected;
	};
	const uint32_t half = 0x80204060;
	const Case cases[] = {
	    {kRasterTexture, 0x12345678, 0xFFFFFFFF, 0x12345678},
	    {kRasterAveragedTexture, 0xFF8040C0, 0x00FFFFFF, 0xFF8040C0},
	    {kRasterAveragedTexture, 0xFF8040C0, 0xFF204060, 0xFE504090},
	    {kRasterDifferenceTexture, 0xFF8040C0, 0x00102030, 0xFF8040C0},
	    {kRasterDifferenceTexture, 0x10204060, 0x80604020, 0xFF400040},
	    {kRasterKeyedTexture, 0x00FF0000, 0xFF00FF00, 0xFF00FF00},
	    {kRasterKeyedTexture, 0x01FF0000, 0xFF00FF00, 0x01FF0000},
	    {kRasterBlendedTexture, 0x00FF0000, 0xFF00FF00, 0xFF00FF00},
	    {kRasterBlendedTexture, 0xFFFF0000, 0x8000FF00, 0xFFFF0000},
	    {kRasterBlendedTexture, half, 0x40A0B0C0, ExpectedBlend(half, 0x40A0B0C0)},
	    {kRasterFilteredTexture, half, 0x40A0B0C0, ExpectedBlend(half, 0x40A0B0C0)},
	    {kRasterFilteredTexture, 0xFF00FF00, 0x12345678, 0xFF00FF00},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(OneTexel(c.kind, c.texel, c.before), c.expected)
		    << "kind " << c.kind << std::hex << " texel " << c.texel << " over " << c.before;
	}
	// Kinds this path does not draw.
	for (const int32_t kind : {4, 5, 6, 8, 15})
		EXPECT_EQ(OneTexel(kind, 0xFFFFFFFF, 0x01020304), 0x01020304u) << kind;
}

TEST(Raster, TexelOperationsOfSmallerDepths)
{
	EXPECT_EQ(OneTexel(kRasterTexture, 0x1234, 0x7FFF, false, 2), 0x1234u);
	EXPECT_EQ(OneTexel(kRasterKeyedTexture, 0x1234, 0x7FFF, false, 2), 0x7FFFu);
	EXPECT_EQ(OneTexel(kRasterBlendedTexture, 0x9234, 0x7FFF, false, 2), 0x9234u);
	EXPECT_EQ(OneTexel(kRasterTexture, 7, 3, false, 1), 7u);
	EXPECT_EQ(OneTexel(kRasterKeyedTexture, 0, 3, false, 1), 3u);
	EXPECT_EQ(OneTexel(kRasterFilteredTexture, 9, 3, false, 1), 9u);
}

TEST(Raster, ShadedTextureReadsPaletteIndexes)
{
	Target texture(1, 1, 1, 42);
	for (const int32_t bytes : {1, 2, 4}) {
		Target target(8, 8, bytes);
		VD_Raster raster;
		raster.AttachBuffer(target.buffer);
		raster.SetTexture(&texture.buffer);
		VD_RasterPolygon polygon = Rectangle(target.buffer, kRasterShadedTexture, 1, 1, 7, 7);
		SetAll(polygon, &VD_RasterVertex::intensity, 128.0f / 255.0f);
		ASSERT_TRUE(raster.FillPolygon(polygon));
		const uint32_t expected = bytes == 1 ? 42u : (bytes == 2 ? 0x7C00u : 0xFFFF0000u);
		EXPECT_EQ(target.At(4, 4), expected) << bytes;
	}
}

TEST(Raster, MissingOrMismatchedTextureDrawsNothing)
{
	Target target(8, 8, 4, 0x01020304);
	Target texture16(2, 2, 2, 0xFFFF);
	VD_Raster raster;
	raster.AttachBuffer(target.buffer);
	for (const int32_t kind : {7, 9, 12, 13, 14}) {
		VD_RasterPolygon polygon = Rectangle(target.buffer, kind, 1, 1, 7, 7);
		EXPECT_TRUE(raster.FillPolygon(polygon));
	}
	raster.SetTexture(&texture16.buffer);
	for (const int32_t kind : {7, 9, 12, 13, 14}) {
		VD_RasterPolygon polygon = Rectangle(target.buffer, kind, 1, 1, 7, 7);
		EXPECT_TRUE(raster.FillPolygon(polygon));
		VD_RasterPolygon again = Rectangle(target.buffer, kind, 1, 1, 7, 7);
		EXPECT_TRUE(raster.FillPolygonInterpolated(again));
	}
	raster.SetTexture(nullptr);
	EXPECT_EQ(raster.Texture().data, nullptr);
	for (uint32_t y = 0; y < 8; y++) {
		for (uint32_t x = 0; x < 8; x++)
			EXPECT_EQ(target.At(x, y), 0x01020304u);
	}
}

TEST(Raster, TextureColumnsFollowU)
{
	Target texture(4, 1, 4);
	for (int32_t x = 0; x < 4; x++)
		texture.Set(x, 0, 0xFF000000u | static_cast<uint32_t>(x + 1));
	Target target(4, 4, 4);
	VD_Raster raster;
	raster.AttachBuffer(target.buffer);
	raster.SetTexture(&texture.buffer);
	VD_RasterPolygon polygon = Rectangle(target.buffer, kRasterTexture, 0, 0, 4, 4);
	polygon.vertices[1].u = polygon.vertices[2].u = 1.0f;
	ASSERT_TRUE(raster.FillPolygon(polygon));
	for (int32_t y = 0; y < 4; y++) {
		for (int32_t x = 0; x < 4; x++)
			EXPECT_EQ(target.At(x, y), 0xFF000000u | static_cast<uint32_t>(x + 1)) << x << "," << y;
	}
	// u = 1 was clamped to the last texel column.
	EXPECT_FLOAT_EQ(polygon.vertices[1].u, 3.0f);
}

TEST(Raster, KeyedTextureThresholdDiffersByPath)
{
	// Alpha 1..127: the fixed-point path copies the texel, the floating-point path skips it.
	EXPECT_EQ(OneTexel(kRasterKeyedTexture, 0x64AABBCC, 0xFF000000, false), 0x64AABBCCu);
	EXPECT_EQ(OneTexel(kRasterKeyedTexture, 0x64AABBCC, 0xFF000000, true), 0xFF000000u);
	EXPECT_EQ(OneTexel(kRasterKeyedTexture, 0x80AABBCC, 0xFF000000, true), 0x80AABBCCu);
	EXPECT_EQ(OneTexel(kRasterBlendedTexture, 0x80204060, 0x40A0B0C0, true),
	    ExpectedBlend(0x80204060, 0x40A0B0C0));
	EXPECT_EQ(OneTexel(kRasterFilteredTexture, 0xFF204060, 0x40A0B0C0, true), 0xFF204060u);
}

TEST(Raster, FloatingPathDrawsOnly32Bits)
{
	Target target(8, 8, 2, 0x1234);
	VD_Raster raster;
	raster.AttachBuffer(target.buffer);
	VD_RasterPolygon polygon = Rectangle(target.buffer, kRasterGouraudAlpha, 1, 1, 7, 7);
	SetColorAll(polygon, 1, 1, 1, 1);
	EXPECT_TRUE(raster.FillPolygonInterpolated(polygon));
	EXPECT_EQ(target.At(4, 4), 0x1234u);
}

uint32_t sCallbackColor = 0;
float sLastU = -1;

uint32_t CallbackColor(float u, float v, void* userData)
{
	sLastU = u;
	return *static_cast<const uint32_t*>(userData);
}

TEST(Raster, CallbackKinds)
{
	struct Case {
		int32_t kind;
		uint32_t callback, before, expected;
	};
	const Case cases[] = {
	    // Red is the callback's low byte and the pixel's third.
	    {kRasterCallbackColor, 0x80112233, 0xFFFFFFFF, 0x80332211},
	    {kRasterCallbackBlend, 0x00112233, 0x40506070, 0x40506070},
	    {kRasterCallbackBlend, 0xFF112233, 0x40506070, 0xFF332211},
	    {kRasterCallbackBlend, 0x80112233, 0x40506070, ExpectedBlend(0x80332211, 0x40506070)},
	};
	for (const Case& c : cases) {
		Target target(8, 8, 4, c.before);
		VD_Raster raster;
		raster.AttachBuffer(target.buffer);
		sCallbackColor = c.callback;
		raster.SetColorCallback(CallbackColor, &sCallbackColor);
		VD_RasterPolygon polygon = Rectangle(target.buffer, c.kind, 1, 1, 7, 7);
		SetAll(polygon, &VD_RasterVertex::u, 0.25f);
		ASSERT_TRUE(raster.FillPolygonInterpolated(polygon));
		EXPECT_EQ(target.At(4, 4), c.expected) << std::hex << c.callback;
		// Values of these kinds are not scaled to the texture.
		EXPECT_FLOAT_EQ(sLastU, 0.25f);
	}
	// Without a callback nothing is drawn.
	Target target(8, 8, 4, 0x01020304);
	VD_Raster raster;
	raster.AttachBuffer(target.buffer);
	VD_RasterPolygon polygon = Rectangle(target.buffer, kRasterCallbackColor, 1, 1, 7, 7);
	EXPECT_TRUE(raster.FillPolygonInterpolated(polygon));
	EXPECT_EQ(target.At(4, 4), 0x01020304u);
}

TEST(Raster, NearestTexelWrapModes)
{
	// Two texels A, B; u runs from -2.25 to 3.75 texels over columns 0 to 12, so column x
	// samples u = -2.25 + x / 2, rounded half away from zero.
	const uint32_t a = 0xFFAA0000;
	const uint32_t b = 0xFF00BB00;
	const uint32_t background = 0x01010101;
	Target texture(2, 1, 4);
	texture.Set(0, 0, a);
	texture.Set(1, 0, b);
	struct Case {
		int32_t mode;
		uint32_t expected[12];
	};
	const uint32_t o = background;
	const Case cases[] = {
	    {kRasterWrapRepeat, {a, b, b, a, a, b, b, a, a, b, b, a}},
	    // Clamped at the corners to 0..1 texels: u = x / 12.
	    {kRasterWrapClamp, {a, a, a, a, a, b, b, b, b, b, b, b}},
	    {kRasterWrapTransparent, {o, o, o, a, a, b, b, o, o, o, o, o}},
	};
	for (const Case& c : cases) {
		Target target(16, 4, 4, background);
		VD_Raster raster;
		raster.AttachBuffer(target.buffer);
		raster.SetTexture(&texture.buffer);
		raster.SetWrapMode(c.mode);
		VD_RasterPolygon polygon = Rectangle(target.buffer, kRasterKeyedTexture, 0, 0, 12, 4);
		polygon.vertices[0].u = polygon.vertices[3].u = -1.125f;
		polygon.vertices[1].u = polygon.vertices[2].u = 1.875f;
		ASSERT_TRUE(raster.FillPolygonInterpolated(polygon));
		for (int32_t x = 1; x <= 12; x++)
			EXPECT_EQ(target.At(x, 2), c.expected[x - 1]) << "mode " << c.mode << " column " << x;
		EXPECT_EQ(target.At(0, 2), background);
	}
}

TEST(Raster, FilteredTextureOutsideIsTransparentInWrapModeTwo)
{
	Target texture(2, 2, 4, 0xFF336699);
	Target target(16, 4, 4, 0x01010101);
	VD_Raster raster;
	raster.AttachBuffer(target.buffer);
	raster.SetTexture(&texture.buffer);
	raster.SetWrapMode(kRasterWrapTransparent);
	VD_RasterPolygon polygon = Rectangle(target.buffer, kRasterFilteredTexture, 0, 0, 12, 4);
	polygon.vertices[0].u = polygon.vertices[3].u = -1.1f;
	polygon.vertices[1].u = polygon.vertices[2].u = 1.9f;
	polygon.vertices[0].v = polygon.vertices[1].v = 0.25f;
	polygon.vertices[2].v = polygon.vertices[3].v = 0.25f;
	ASSERT_TRUE(raster.FillPolygonInterpolated(polygon));
	// u = -2.2 + x / 2 texels: inside for columns 5..8.
	for (int32_t x = 1; x <= 12; x++) {
		const bool inside = x >= 5 && x <= 8;
		EXPECT_EQ(target.At(x, 2), inside ? 0xFF336699u : 0x01010101u) << x;
	}
}

TEST(Raster, FixedPointBilinearSampler)
{
	Target texture(2, 2, 4);
	texture.Set(0, 0, 0xFF000000);
	texture.Set(1, 0, 0xFF0000FE);
	texture.Set(0, 1, 0xFFFE0000);
	texture.Set(1, 1, 0x00FFFFFF);
	VD_Raster raster;
	raster.SetTexture(&texture.buffer);
	struct Case {
		int32_t mode;
		double u, v;
		uint32_t expected;
	};
	const Case cases[] = {
	    {kRasterWrapClamp, 0, 0, 0xFF000000},
	    {kRasterWrapClamp, 0.5, 0, 0xFF00007F},
	    // The bottom right texel is transparent and takes its partner's colour.
	    {kRasterWrapClamp, 0.5, 1, 0x80FE0000},
	    {kRasterWrapClamp, 0.5, 0.5, 0xBF7F0040},
	    // Column 1's partner is column 0 again.
	    {kRasterWrapClamp, 1.5, 0, 0xFF00007F},
	    {kRasterWrapRepeat, -0.5, 0, 0xFF00007F},
	    {kRasterWrapRepeat, 2, 0, 0xFF000000},
	    {kRasterWrapTransparent, -0.5, 0, 0},
	    {kRasterWrapTransparent, 2, 0, 0},
	    // A transparent top row takes the colour of the row below.
	    {kRasterWrapTransparent, 1, 1, 0x000000FE},
	};
	for (const Case& c : cases) {
		raster.SetWrapMode(c.mode);
		const uint32_t sample = raster.SampleBilinear(
		    static_cast<int32_t>(c.u * 65536), static_cast<int32_t>(c.v * 65536));
		EXPECT_EQ(sample, c.expected) << "mode " << c.mode << " at " << c.u << "," << c.v;
	}
}

TEST(Raster, SetColorForms)
{
	Target target(4, 4, 2);
	VD_Raster raster;
	EXPECT_EQ(raster.Color(), 0xFFFFFFFFu);
	raster.AttachBuffer(target.buffer);
	raster.SetColor(0x12, 0x34, 0x56);
	EXPECT_EQ(raster.Color(), 0xFF123456u);
	VD_RasterPolygon polygon = Rectangle(target.buffer, kRasterFlat, 0, 0, 4, 4);
	ASSERT_TRUE(raster.FillPolygon(polygon));
	EXPECT_EQ(target.At(1, 1), (0x12u >> 3) << 10 | (0x34u >> 3) << 5 | (0x56u >> 3));
}

// A rasteriser that counts the spans it is asked for and may be told to draw every polygon.
class RasterTestCountingSpans : public VD_Raster {
public:
	explicit RasterTestCountingSpans(bool skipsInvisible)
	{
		fSkipsInvisibleTexels = skipsInvisible;
	}
	void DrawSpanBetween(int32_t row, const VD_RasterEdgeFloat& left,
	    const VD_RasterEdgeFloat& right, int32_t kind) override
	{
		spans++;
		VD_Raster::DrawSpanBetween(row, left, right, kind);
	}
	int32_t spans = 0;
};

// A picture drawn as an image layer draws it: a 40 x 40 grid of triangle pairs over the whole
// texture, turned and sheared a little. Polygons that can reach only fully transparent texels
// are passed over, and the pixels are exactly those of drawing every polygon.
TEST(Raster, PolygonsOverOnlyTransparentTexelsArePassedOverWithTheSamePixels)
{
	struct Visible {
		int32_t x, y;
		uint32_t colour;
	};
	struct Case {
		const char* name;
		std::vector<Visible> texels;
		// Whether the visible texels' bounds are small enough that most spans go.
		bool small;
	};
	const Case cases[] = {
	    {"one texel inside", {{9, 5, 0xFF20C040}}, true},
	    {"a translucent texel at a corner", {{0, 0, 0x80FF0000}}, true},
	    // Their bounds take in most of the texture.
	    {"texels at the far edges", {{15, 3, 0xFF0000FF}, {6, 11, 0xC0FFFF00}}, false},
	    {"nothing visible", {}, true},
	};
	constexpr int32_t kCells = 40;
	for (const Case& c : cases) {
		Target texture(16, 12, 4, 0x00FFFFFF);
		for (const Visible& texel : c.texels)
			texture.Set(texel.x, texel.y, texel.colour);
		for (int32_t kind : {kRasterKeyedTexture, kRasterBlendedTexture, kRasterFilteredTexture}) {
			for (int32_t mode : {kRasterWrapClamp, kRasterWrapTransparent, kRasterWrapRepeat}) {
				SCOPED_TRACE(std::string(c.name) + ", kind " + std::to_string(kind) + ", mode "
				    + std::to_string(mode));
				Target drawn[2] = {Target(96, 72, 4, 0x10203040), Target(96, 72, 4, 0x10203040)};
				int32_t spans[2] = {0, 0};
				for (int32_t skipping = 0; skipping < 2; skipping++) {
					RasterTestCountingSpans raster(skipping == 1);
					raster.AttachBuffer(drawn[skipping].buffer);
					raster.SetTexture(&texture.buffer);
					raster.SetWrapMode(mode);
					const auto corner = [&](int32_t column, int32_t row) -> Point {
						const double s = double(column) / kCells;
						const double t = double(row) / kCells;
						return {5.3 + 80.0 * s + 7.0 * t, 4.1 + 6.0 * s + 60.0 * t};
					};
					for (int32_t row = 0; row < kCells; row++) {
						for (int32_t column = 0; column < kCells; column++) {
							const int32_t triangles[2][3][2]
							    = {{{0, 0}, {1, 1}, {1, 0}}, {{0, 0}, {1, 1}, {0, 1}}};
							for (const auto& triangle : triangles) {
								VD_RasterPolygon polygon = Polygon(drawn[skipping].buffer, kind,
								    {corner(column + triangle[0][0], row + triangle[0][1]),
								        corner(column + triangle[1][0], row + triangle[1][1]),
								        corner(column + triangle[2][0], row + triangle[2][1])});
								for (int32_t i = 0; i < 3; i++) {
									polygon.vertices[i].u = float(column + triangle[i][0]) / kCells;
									polygon.vertices[i].v = float(row + triangle[i][1]) / kCells;
								}
								ASSERT_TRUE(raster.FillPolygonInterpolated(polygon));
							}
						}
					}
					spans[skipping] = raster.spans;
				}
				EXPECT_EQ(drawn[1].memory, drawn[0].memory);
				if (mode == kRasterWrapRepeat)
					EXPECT_EQ(spans[1], spans[0]);
				else if (c.small)
					EXPECT_LT(spans[1] * 4, spans[0]) << spans[1] << " of " << spans[0];
				else
					EXPECT_LT(spans[1], spans[0]);
			}
		}
	}
}

// A new texture is searched afresh: what was invisible in the last one may show in this one.
TEST(Raster, ANewTextureIsSearchedForItsVisibleTexelsAfresh)
{
	Target first(4, 4, 4, 0);
	Target second(4, 4, 4, 0);
	second.Set(3, 3, 0xFF112233);
	Target target(8, 8, 4, 0x01010101);
	VD_Raster raster;
	raster.AttachBuffer(target.buffer);
	for (const Target* texture : {&first, &second}) {
		raster.SetTexture(&texture->buffer);
		VD_RasterPolygon polygon = Rectangle(target.buffer, kRasterBlendedTexture, 0, 0, 8, 8);
		for (int32_t i = 0; i < 4; i++) {
			polygon.vertices[i].u = (i == 1 || i == 2) ? 1.0f : 0.0f;
			polygon.vertices[i].v = i >= 2 ? 1.0f : 0.0f;
		}
		ASSERT_TRUE(raster.FillPolygonInterpolated(polygon));
	}
	EXPECT_EQ(target.At(7, 7), 0xFF112233u);
	EXPECT_EQ(target.At(1, 1), 0x01010101u);
}

} // namespace
