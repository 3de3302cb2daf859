#include "vd_base/drawing/xgraphics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>

#include <gtest/gtest.h>

#include "drawing_test_util.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_blendtables.h"
#include "vd_base/drawing/vd_mippyramid.h"
#include "vd_base/drawing/vd_raster.h"
#include "vd_base/drawing/vd_raster3d.h"
#include "vd_base/drawing/vd_rasterpolygon.h"
#include "vd_base/foundation/vd_matrix.h"

namespace {

// A corner at target pixel (px, py) of a width x height target, in the normalised units of raster
// polygons, with texture fractions (u, v).
VD_RasterVertex Corner(int32_t width, int32_t height, float px, float py, float u, float v)
{
	const float halfWidth = float(width) / 2.0f;
	const float halfHeight = float(height) / 2.0f;
	VD_RasterVertex vertex {};
	vertex.x = (px - halfWidth) / halfHeight;
	vertex.y = (halfHeight - py) / halfHeight;
	vertex.u = u;
	vertex.v = v;
	vertex.w = 1.0f;
	return vertex;
}

// The rectangle x0..x1 by y0..y1 in target pixels, textured from u0..u1 and v0..v1.
VD_RasterPolygon Rect(int32_t width, int32_t height, int32_t kind, float x0, float y0, float x1,
    float y1, float u0 = 0.0f, float v0 = 0.0f, float u1 = 1.0f, float v1 = 1.0f)
{
	VD_RasterPolygon polygon;
	polygon.Clear();
	polygon.kind = uint8_t(kind);
	polygon.count = 4;
	polygon.vertices[0] = Corner(width, height, x0, y0, u0, v0);
	polygon.vertices[1] = Corner(width, height, x1, y0, u1, v0);
	polygon.vertices[2] = Corner(width, height, x1, y1, u1, v1);
	polygon.vertices[3] = Corner(width, height, x0, y1, u0, v1);
	return polygon;
}

uint16_t& At16(VD_BaseImage& image, int32_t x, int32_t y)
{
	return *reinterpret_cast<uint16_t*>(image.PixelAddress(x, y));
}

// A renderer with its mask bytes in view.
class XProbe : public XGraphics {
public:
	using XGraphics::XGraphics;

	uint8_t MaskByte(int32_t x, int32_t y) const
	{
		return fMask ? fMask[size_t(y) * size_t(fTarget.width) + size_t(x)] : 0;
	}
	uint8_t LevelBit() const { return fLevelBit; }
};

// A 32-bit target and texture with a renderer over the target.
class XGraphicsTest : public testing::Test {
protected:
	void SetUp() override
	{
		target = MakeImage32(32, 32, 0);
		graphics = std::make_unique<XProbe>(target->Buffer());
	}

	void UseTexture(int32_t width, int32_t height, uint32_t fill)
	{
		texture = MakeImage32(width, height, fill);
		graphics->SetTexture(texture->Buffer());
	}

	int32_t CountNot(uint32_t value) const
	{
		int32_t n = 0;
		for (int32_t y = 0; y < target->Height(); y++)
			for (int32_t x = 0; x < target->Width(); x++)
				n += Pixel32(*target, x, y) != value;
		return n;
	}

	std::unique_ptr<VD_BaseImage> target;
	std::unique_ptr<VD_BaseImage> texture;
	std::unique_ptr<XProbe> graphics;
};

TEST_F(XGraphicsTest, KindFourteenBlendsTheTexelByItsAlphaTimesTheColourAlpha)
{
	struct Case {
		uint32_t texel;
		uint8_t colorAlpha;
		uint32_t pixel;
		uint32_t expected;
	};
	const Case cases[]
	    = {// Over transparent black: the colour multiplied by the alpha, with the texel's alpha.
	        {0x80C86432, 255, 0x00000000,
	            0x80000000u | uint32_t(gMultiplyTable[128 * 256 + 0xC8]) << 16
	                | uint32_t(gMultiplyTable[128 * 256 + 0x64]) << 8
	                | gMultiplyTable[128 * 256 + 0x32]},
	        // Opaque texel at full colour alpha: written unchanged.
	        {0xFF123456, 255, 0xFF00FF00, 0xFF123456},
	        // Transparent texel, or transparent colour: the pixel stays.
	        {0x00FFFFFF, 255, 0x40102030, 0x40102030}, {0xFFFFFFFF, 0, 0x40102030, 0x40102030},
	        // The colour's alpha scales the coverage: 200 of 255 over an opaque white texel.
	        {0xFFC80000, 128, 0xFF000000,
	            0xFF000000u | uint32_t(gMultiplyTable[128 * 256 + 0xC8]) << 16}};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << std::hex << c.texel << " alpha " << int(c.colorAlpha));
		target = MakeImage32(8, 8, c.pixel);
		graphics = std::make_unique<XProbe>(target->Buffer());
		UseTexture(4, 4, c.texel);
		graphics->SetColor(255, 255, 255, c.colorAlpha);
		VD_RasterPolygon polygon = Rect(8, 8, kRasterFilteredTexture, 0, 0, 8, 8);
		ASSERT_TRUE(graphics->DrawRasterPolygon(polygon, true));
		EXPECT_EQ(CountNot(c.expected), 0) << std::hex << Pixel32(*target, 3, 3);
	}
}

TEST_F(XGraphicsTest, TintReplacesTheColourByTintAndGreyKeepingAlpha)
{
	UseTexture(4, 4, 0xFF306090);
	graphics->SetTint(rgb_color {255, 0, 0, 255});
	VD_RasterPolygon polygon = Rect(32, 32, kRasterFilteredTexture, 0, 0, 32, 32);
	ASSERT_TRUE(graphics->DrawRasterPolygon(polygon, true));
	EXPECT_EQ(Pixel32(*target, 10, 10), 0xFFFF0000u);

	// Half tint: half the tint plus half the texel's grey ((0x30 + 0x60 + 0x90) / 3 = 0x60).
	graphics->SetTint(rgb_color {255, 0, 0, 128});
	polygon = Rect(32, 32, kRasterFilteredTexture, 0, 0, 32, 32);
	ASSERT_TRUE(graphics->DrawRasterPolygon(polygon, true));
	const uint32_t grey = gMultiplyTable[127 * 256 + 0x60];
	const uint32_t red = gMultiplyTable[128 * 256 + 255] + grey;
	EXPECT_EQ(Pixel32(*target, 10, 10), 0xFF000000u | red << 16 | grey << 8 | grey);

	graphics->ClearTint();
	polygon = Rect(32, 32, kRasterFilteredTexture, 0, 0, 32, 32);
	ASSERT_TRUE(graphics->DrawRasterPolygon(polygon, true));
	EXPECT_EQ(Pixel32(*target, 10, 10), 0xFF306090u);
}

TEST_F(XGraphicsTest, KindTwelveCopiesOnlyOpaqueTexels)
{
	// Left half of the texture opaque enough (alpha 128), right half not (127).
	texture = MakeImage32(4, 1, 0);
	Pixel32(*texture, 0, 0) = Pixel32(*texture, 1, 0) = 0x80ABCDEF;
	Pixel32(*texture, 2, 0) = Pixel32(*texture, 3, 0) = 0x7F123456;
	graphics->SetTexture(texture->Buffer());
	VD_RasterPolygon polygon = Rect(32, 32, kRasterKeyedTexture, 0, 0, 32, 32);
	ASSERT_TRUE(graphics->DrawRasterPolygon(polygon, true));
	EXPECT_EQ(Pixel32(*target, 2, 5), 0x80ABCDEFu);
	EXPECT_EQ(Pixel32(*target, 29, 5), 0u);
}

TEST(XGraphics, KindTwelveOnSixteenBitTargetsCopiesTexelsWithTheOpacityBit)
{
	VD_BaseImage target;
	ASSERT_EQ(target.Allocate(16, 16, 15), 0);
	for (int32_t y = 0; y < 16; y++)
		for (int32_t x = 0; x < 16; x++)
			At16(target, x, y) = 0x0001;
	VD_BaseImage texture;
	ASSERT_EQ(texture.Allocate(4, 1, 15), 0);
	At16(texture, 0, 0) = At16(texture, 1, 0) = 0x8000 | 0x7C00;
	At16(texture, 2, 0) = At16(texture, 3, 0) = 0x03E0;
	XGraphics graphics(target.Buffer());
	graphics.SetTexture(texture.Buffer());
	VD_RasterPolygon polygon = Rect(16, 16, kRasterKeyedTexture, 0, 0, 16, 16);
	ASSERT_TRUE(graphics.DrawRasterPolygon(polygon, true));
	EXPECT_EQ(At16(target, 2, 3), 0xFC00);
	EXPECT_EQ(At16(target, 13, 3), 0x0001);

	// Kind 14 on a 16-bit target takes the same rule.
	At16(target, 2, 3) = 0x0001;
	polygon = Rect(16, 16, kRasterFilteredTexture, 0, 0, 16, 16);
	ASSERT_TRUE(graphics.DrawRasterPolygon(polygon, true));
	EXPECT_EQ(At16(target, 2, 3), 0xFC00);
	EXPECT_EQ(At16(target, 13, 3), 0x0001);
}

TEST_F(XGraphicsTest, MaskModesSetAndClearTheLevelBitUnderOpaqueTexels)
{
	// Opaque left half, transparent right half.
	texture = MakeImage32(4, 1, 0);
	Pixel32(*texture, 0, 0) = Pixel32(*texture, 1, 0) = 0xFF00FF00;
	graphics->SetTexture(texture->Buffer());
	graphics->PushMask(false);
	const uint8_t bit = graphics->LevelBit();
	ASSERT_NE(bit, 0);

	// 4 | 8: drawn without a mask test, and the bit set where the texel is opaque.
	(void)graphics->SetMaskMode(VD_Graphics::kMaskInsideFill | VD_Graphics::kMaskAdd);
	VD_RasterPolygon polygon = Rect(32, 32, kRasterFilteredTexture, 0, 0, 32, 32);
	ASSERT_TRUE(graphics->DrawRasterPolygon(polygon, true));
	EXPECT_EQ(Pixel32(*target, 3, 3), 0xFF00FF00u);
	EXPECT_EQ(graphics->MaskByte(3, 3) & bit, bit);
	EXPECT_EQ(graphics->MaskByte(28, 3) & bit, 0);

	// 16: only clears the bit under opaque texels; draws nothing.
	Pixel32(*target, 3, 3) = 0;
	(void)graphics->SetMaskMode(VD_Graphics::kMaskRemove);
	polygon = Rect(32, 32, kRasterFilteredTexture, 0, 0, 32, 32);
	ASSERT_TRUE(graphics->DrawRasterPolygon(polygon, true));
	EXPECT_EQ(Pixel32(*target, 3, 3), 0u);
	EXPECT_EQ(graphics->MaskByte(3, 3) & bit, 0);
}

TEST_F(XGraphicsTest, InsideFillWithoutAddDrawsOnlyInsideTheMask)
{
	UseTexture(4, 4, 0xFF0000FF);
	graphics->PushMask(false);
	// Mark the top half of the target as inside.
	(void)graphics->SetMaskMode(VD_Graphics::kMaskAdd);
	graphics->FillRect(VD_Rect(0, 0, 31, 15));
	(void)graphics->SetMaskMode(VD_Graphics::kMaskInsideFill);
	VD_RasterPolygon polygon = Rect(32, 32, kRasterFilteredTexture, 0, 0, 32, 32);
	ASSERT_TRUE(graphics->DrawRasterPolygon(polygon, true));
	EXPECT_EQ(Pixel32(*target, 5, 5), 0xFF0000FFu);
	EXPECT_EQ(Pixel32(*target, 5, 25), 0u);
}

TEST_F(XGraphicsTest, DimmedModeDrawsACheckerboard)
{
	UseTexture(4, 4, 0xFF0000FF);
	(void)graphics->SetMaskMode(VD_Graphics::kMaskHatchFill);
	VD_RasterPolygon polygon = Rect(32, 32, kRasterFilteredTexture, 0, 0, 32, 32);
	ASSERT_TRUE(graphics->DrawRasterPolygon(polygon, true));
	for (int32_t y = 0; y < 32; y += 3) {
		for (int32_t x = 0; x < 32; x += 3) {
			const bool drawn = (x & 4) == (y & 4);
			EXPECT_EQ(Pixel32(*target, x, y), drawn ? 0xFF0000FFu : 0u) << x << "," << y;
		}
	}
}

TEST_F(XGraphicsTest, WrapModeTwoLeavesPixelsBeyondTheTextureUntouched)
{
	UseTexture(4, 4, 0xFFFF0000);
	graphics->SetTextureWrap(kRasterWrapTransparent);
	// u runs to 2: the right half of the polygon lies beyond the texture.
	VD_RasterPolygon polygon = Rect(32, 32, kRasterKeyedTexture, 0, 0, 32, 32, 0, 0, 2, 1);
	ASSERT_TRUE(graphics->DrawRasterPolygon(polygon, true));
	EXPECT_EQ(Pixel32(*target, 4, 4), 0xFFFF0000u);
	EXPECT_EQ(Pixel32(*target, 27, 4), 0u);

	// Clamping instead stretches the edge texel over it.
	graphics->SetTextureWrap(kRasterWrapClamp);
	polygon = Rect(32, 32, kRasterKeyedTexture, 0, 0, 32, 32, 0, 0, 2, 1);
	ASSERT_TRUE(graphics->DrawRasterPolygon(polygon, true));
	EXPECT_EQ(Pixel32(*target, 27, 4), 0xFFFF0000u);
}

TEST_F(XGraphicsTest, PolygonsOutsideTheTargetAreRejected)
{
	UseTexture(4, 4, 0xFFFF0000);
	VD_RasterPolygon left = Rect(32, 32, kRasterKeyedTexture, -20, 0, -2, 10);
	EXPECT_FALSE(graphics->DrawRasterPolygon(left, true));
	VD_RasterPolygon below = Rect(32, 32, kRasterKeyedTexture, 0, 32, 10, 40);
	EXPECT_FALSE(graphics->DrawRasterPolygon(below, true));
	EXPECT_EQ(CountNot(0), 0);
	// Bounds grow only by polygons that were filled.
	VD_RasterPolygon inside = Rect(32, 32, kRasterKeyedTexture, 4, 6, 10, 12);
	EXPECT_TRUE(graphics->DrawRasterPolygon(inside, true));
	const float* bounds = graphics->PolygonBounds();
	EXPECT_FLOAT_EQ(bounds[0], 4.0f);
	EXPECT_FLOAT_EQ(bounds[1], 6.0f);
	EXPECT_FLOAT_EQ(bounds[3], 10.0f);
	EXPECT_FLOAT_EQ(bounds[4], 12.0f);
}

TEST_F(XGraphicsTest, OtherKindsLeaveTheTargetUntouched)
{
	UseTexture(4, 4, 0xFFFF0000);
	for (int32_t kind : {kRasterFlat, kRasterGouraud, kRasterTexture, kRasterBlendedTexture}) {
		VD_RasterPolygon polygon = Rect(32, 32, kind, 0, 0, 32, 32);
		(void)graphics->DrawRasterPolygon(polygon, true);
	}
	EXPECT_EQ(CountNot(0), 0);
}

// A texture whose every texel has its own colour: column in red, row in green.
std::unique_ptr<VD_BaseImage> IndexTexture(int32_t width, int32_t height)
{
	auto texture = MakeImage32(width, height, 0);
	for (int32_t y = 0; y < height; y++)
		for (int32_t x = 0; x < width; x++)
			Pixel32(*texture, x, y) = 0xFF000000u | uint32_t(x) << 16 | uint32_t(y) << 8;
	return texture;
}

TEST_F(XGraphicsTest, AnAxisAlignedTextureMapsOneTexelPerPixel)
{
	texture = IndexTexture(32, 32);
	graphics->SetTexture(texture->Buffer());
	// Coordinates as they come: clamping would pull the far corners in to texel 31.
	graphics->SetTextureWrap(kRasterWrapRepeat);
	VD_RasterPolygon polygon = Rect(32, 32, kRasterKeyedTexture, 0, 0, 32, 32);
	ASSERT_TRUE(graphics->DrawRasterPolygon(polygon, true));
	for (int32_t y = 0; y < 32; y++)
		for (int32_t x = 0; x < 32; x++)
			ASSERT_EQ(Pixel32(*target, x, y), Pixel32(*texture, x, y)) << x << "," << y;
}

// The world square (0..1, 0..1) seen in perspective: pixel x = (100 x + 2) / w and
// y = (60 y + 2) / w with w = 1 + 1.5 x, so that its far side is smaller.
class PerspectiveTest : public testing::Test {
protected:
	static constexpr float kSlope = 1.5f;

	void SetUp() override
	{
		target = MakeImage32(64, 64, 0);
		graphics = std::make_unique<XGraphics>(target->Buffer());
		texture = IndexTexture(16, 16);
		graphics->SetTexture(texture->Buffer());
		// Clamping would pull the far corners in by a texel; this test is about the mapping.
		graphics->SetTextureWrap(kRasterWrapRepeat);
		VD_Matrix m;
		m.Identity();
		m.fM[0] = 100.0f;
		m.fM[5] = 60.0f;
		m.fM[12] = 2.0f;
		m.fM[13] = 2.0f;
		m.fM[3] = kSlope;
		graphics->LoadIdentity();
		graphics->ApplyMatrix(m);
	}

	// The world point seen at pixel (px, py).
	static void Unproject(float px, float py, float& x, float& y)
	{
		x = (px - 2.0f) / (100.0f - kSlope * px);
		const float w = 1.0f + kSlope * x;
		y = (py * w - 2.0f) / 60.0f;
	}

	std::unique_ptr<VD_BaseImage> target;
	std::unique_ptr<VD_BaseImage> texture;
	std::unique_ptr<XGraphics> graphics;
};

TEST_F(PerspectiveTest, EveryPixelShowsTheTexelOfItsWorldPoint)
{
	VD_RasterPolygon polygon;
	polygon.Clear();
	polygon.kind = kRasterKeyedTexture;
	polygon.count = 4;
	const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
	for (int32_t i = 0; i < 4; i++) {
		polygon.vertices[i].x = corners[i][0];
		polygon.vertices[i].y = corners[i][1];
		polygon.vertices[i].u = corners[i][0];
		polygon.vertices[i].v = corners[i][1];
	}
	ASSERT_TRUE(graphics->DrawRasterPolygon(polygon, false));

	int32_t drawn = 0;
	int32_t exact = 0;
	int32_t farFromAffine = 0;
	for (int32_t py = 0; py < 64; py++) {
		for (int32_t px = 0; px < 64; px++) {
			const uint32_t pixel = Pixel32(*target, px, py);
			if (pixel == 0)
				continue;
			drawn++;
			float x;
			float y;
			Unproject(float(px) + 0.5f, float(py) + 0.5f, x, y);
			const int32_t column = int32_t((pixel >> 16) & 0xFF);
			const int32_t row = int32_t((pixel >> 8) & 0xFF);
			// Within a texel of the exact mapping, plus the part of a texel that the spans' start
			// at the edge rather than a pixel centre and the edges' row centres make up.
			ASSERT_LE(std::fabs(float(column) - x * 16.0f), 1.75f) << px << "," << py;
			ASSERT_LE(std::fabs(float(row) - y * 16.0f), 1.75f) << px << "," << py;
			exact += column == std::clamp(int32_t(x * 16.0f), 0, 15)
			    && row == std::clamp(int32_t(y * 16.0f), 0, 15);
			// Where a linear mapping along the row would be well outside that tolerance.
			const float left = 2.0f;
			const float right = 102.0f / (1.0f + kSlope);
			const float linear = (float(px) + 0.5f - left) / (right - left);
			farFromAffine += std::fabs(linear - x) * 16.0f >= 2.5f;
		}
	}
	EXPECT_GT(drawn, 600);
	EXPECT_GT(exact, drawn * 8 / 10);
	// The check means something: many pixels would fail it under linear interpolation.
	EXPECT_GT(farFromAffine, drawn / 4);
}

TEST_F(PerspectiveTest, APolygonBehindTheEyeIsRejected)
{
	VD_RasterPolygon polygon = Rect(64, 64, kRasterKeyedTexture, 0, 0, 1, 1);
	for (int32_t i = 0; i < 4; i++)
		polygon.vertices[i].x = -2.0f;
	EXPECT_FALSE(graphics->DrawRasterPolygon(polygon, false));
}

TEST_F(XGraphicsTest, TextureLevelsFollowTheStampSize)
{
	auto source = MakeImage32(256, 256, 0xFF808080);
	VD_MipPyramid pyramid;
	pyramid.Build(*source->Buffer());
	ASSERT_GE(pyramid.LevelCount(), 4);
	target = MakeImage32(400, 400, 0);
	graphics = std::make_unique<XProbe>(target->Buffer());
	graphics->SetTexture(source->Buffer());
	graphics->SetTextureLevels(&pyramid);
	struct Case {
		float size;
		int32_t expectedWidth;
	};
	for (const Case c : {Case {50.0f, 64}, Case {300.0f, 256}, Case {20.0f, 32}}) {
		VD_RasterPolygon polygon
		    = Rect(400, 400, kRasterFilteredTexture, 10, 10, 10 + c.size, 10 + c.size);
		ASSERT_TRUE(graphics->DrawTexturedPolygon(polygon));
		EXPECT_EQ(graphics->Texture().width, c.expectedWidth) << c.size;
	}
	// The fixed-point fill takes level 0.
	VD_RasterPolygon polygon = Rect(400, 400, kRasterFilteredTexture, 10, 10, 30, 30);
	ASSERT_TRUE(graphics->DrawRasterPolygon(polygon, true));
	EXPECT_EQ(graphics->Texture().width, 256);
}

TEST_F(XGraphicsTest, FloatStampsBlendLikeTheFixedPath)
{
	UseTexture(8, 8, 0x80C86432);
	VD_RasterPolygon polygon = Rect(32, 32, kRasterFilteredTexture, 0, 0, 32, 32);
	ASSERT_TRUE(graphics->DrawTexturedPolygon(polygon));
	const uint32_t expected = 0x80000000u | uint32_t(gMultiplyTable[128 * 256 + 0xC8]) << 16
	    | uint32_t(gMultiplyTable[128 * 256 + 0x64]) << 8 | gMultiplyTable[128 * 256 + 0x32];
	EXPECT_EQ(Pixel32(*target, 16, 16), expected);
	EXPECT_EQ(Pixel32(*target, 31, 31), expected);
}

TEST_F(XGraphicsTest, SmoothFloatSpansLayTheSampleOverThePixel)
{
	target = MakeImage32(16, 16, 0xFF0000FF);
	graphics = std::make_unique<XProbe>(target->Buffer());
	UseTexture(4, 4, 0x80FF0000);
	graphics->SetSmoothTexture(true);
	VD_RasterPolygon polygon = Rect(16, 16, kRasterFilteredTexture, 0, 0, 16, 16);
	ASSERT_TRUE(graphics->DrawTexturedPolygon(polygon));
	const uint32_t red = gMultiplyTable[128 * 256 + 255];
	const uint32_t blue = gMultiplyTable[127 * 256 + 255];
	EXPECT_EQ(Pixel32(*target, 8, 8), 0xFF000000u | red << 16 | blue);
}

TEST_F(XGraphicsTest, AFivePointPolygonWithTheOpenGLPathOnIsFilledInSoftware)
{
	UseTexture(4, 4, 0xFF00FF00);
	graphics->SetOpenGL(true);
	VD_RasterPolygon polygon;
	polygon.Clear();
	polygon.kind = kRasterKeyedTexture;
	polygon.count = 5;
	const float points[5][2] = {{16, 2}, {30, 12}, {24, 30}, {8, 30}, {2, 12}};
	for (int32_t i = 0; i < 5; i++)
		polygon.vertices[i] = Corner(32, 32, points[i][0], points[i][1], 0.5f, 0.5f);
	ASSERT_TRUE(graphics->DrawRasterPolygon(polygon, true));
	EXPECT_EQ(Pixel32(*target, 16, 16), 0xFF00FF00u);
	EXPECT_EQ(Pixel32(*target, 1, 1), 0u);
}

TEST(XGraphics, SampleTextureSmoothInterpolatesAndLendsColourToTransparentTexels)
{
	auto texture = MakeImage32(2, 2, 0);
	Pixel32(*texture, 0, 0) = 0xFF000000;
	Pixel32(*texture, 1, 0) = 0xFFFF0000;
	Pixel32(*texture, 0, 1) = 0x00000000;
	Pixel32(*texture, 1, 1) = 0x00000000;
	XGraphics graphics;
	graphics.SetTexture(texture->Buffer());
	// Halfway along the top row.
	rgb_color c = graphics.SampleTextureSmooth(0x8000, 0);
	EXPECT_EQ(c.r, 128);
	EXPECT_EQ(c.a, 255);
	// Halfway down: the transparent bottom takes the top's colour, only alpha halves.
	c = graphics.SampleTextureSmooth(0, 0x8000);
	EXPECT_EQ(c.r, 0);
	EXPECT_EQ(c.a, 128);
	// A fully transparent neighbourhood gives 0.
	Pixel32(*texture, 0, 0) = 0;
	Pixel32(*texture, 1, 0) = 0;
	c = graphics.SampleTextureSmooth(0x4000, 0x4000);
	EXPECT_EQ(c.a, 0);
	EXPECT_EQ(c.r, 0);
}

TEST(XGraphics, SeedRandomGivesTheReferenceSequence)
{
	XGraphics graphics;
	graphics.SeedRandom(5489);
	const uint32_t expected[] = {3499211612u, 581869302u, 3890346734u, 3586334585u, 545404204u};
	for (uint32_t value : expected)
		EXPECT_EQ(graphics.Random().Next(), value);
}

TEST(XGraphics, AttachingABufferWithoutPixelsFailsAndDrawsNothing)
{
	auto image = MakeImage32(40, 20, 0);
	XGraphics graphics;
	EXPECT_EQ(graphics.AttachBuffer(image->Buffer()), 0);
	auto texture = MakeImage32(4, 4, 0xFFFFFFFF);
	graphics.SetTexture(texture->Buffer());
	EXPECT_EQ(graphics.AttachBuffer(nullptr), -3);
	VD_RasterPolygon polygon = Rect(40, 20, kRasterKeyedTexture, 0, 0, 40, 20);
	EXPECT_FALSE(graphics.DrawRasterPolygon(polygon, true));
	EXPECT_EQ(Pixel32(*image, 20, 10), 0u);
}

TEST_F(XGraphicsTest, SetTextureWithTheSameBufferChangesNothingAndNullForgetsIt)
{
	UseTexture(4, 8, 0xFF00FF00);
	graphics->SetTexture(texture->Buffer());
	EXPECT_EQ(graphics->Texture().height, 8);
	auto taller = MakeImage32(4, 16, 0xFFFF0000);
	graphics->SetTexture(taller->Buffer());
	EXPECT_EQ(graphics->Texture().height, 16);
	VD_RasterPolygon polygon = Rect(32, 32, kRasterKeyedTexture, 0, 0, 32, 32);
	ASSERT_TRUE(graphics->DrawRasterPolygon(polygon, true));
	EXPECT_EQ(Pixel32(*target, 31, 31), 0xFFFF0000u);
	graphics->SetTexture(nullptr);
	EXPECT_EQ(graphics->Texture().data, nullptr);
	// Without a texture nothing is sampled or drawn.
	target = MakeImage32(32, 32, 0);
	(void)graphics->AttachBuffer(target->Buffer());
	polygon = Rect(32, 32, kRasterKeyedTexture, 0, 0, 32, 32);
	(void)graphics->DrawRasterPolygon(polygon, true);
	EXPECT_EQ(CountNot(0), 0);
}

// Picking on the depth buffer.

TEST_F(XGraphicsTest, PickReportsDrawingIntoTheAreaOnce)
{
	VD_Raster3D* raster = graphics->Raster3D();
	ASSERT_NE(raster, nullptr);
	graphics->BeginPicking(VD_Point(16, 16), 2);
	EXPECT_FALSE(graphics->Pick());

	VD_RasterPolygon polygon = Rect(32, 32, kRasterFlat, 8, 8, 24, 24);
	for (int32_t i = 0; i < 4; i++)
		polygon.vertices[i].z = 0.5f;
	ASSERT_TRUE(raster->FillPolygon(polygon));
	EXPECT_TRUE(graphics->Pick());
	EXPECT_FALSE(graphics->Pick());
}

TEST_F(XGraphicsTest, PickingOutsideTheTargetOrWithoutDepthsFindsNothing)
{
	graphics->BeginPicking(VD_Point(16, 16), 2);
	EXPECT_FALSE(graphics->Pick());
	(void)graphics->Raster3D();
	graphics->BeginPicking(VD_Point(40, 3), 2);
	EXPECT_FALSE(graphics->Pick());
	graphics->BeginPicking(VD_Point(-1, 3), 2);
	EXPECT_FALSE(graphics->Pick());
}

TEST_F(XGraphicsTest, BeginDrawClearsTheDepthsInSoftware)
{
	VD_Raster3D* raster = graphics->Raster3D();
	VD_RasterPolygon polygon = Rect(32, 32, kRasterFlat, 0, 0, 32, 32);
	for (int32_t i = 0; i < 4; i++)
		polygon.vertices[i].z = 0.5f;
	ASSERT_TRUE(raster->FillPolygon(polygon));
	ASSERT_NE(raster->DepthRow(5)[5], VD_Raster3D::kFarDepth);
	graphics->BeginDraw();
	EXPECT_EQ(raster->DepthRow(5)[5], VD_Raster3D::kFarDepth);
}

} // namespace
