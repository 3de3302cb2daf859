#include "vd_base/drawing/vd_raster3d.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_blendtables.h"
#include "vd_base/drawing/vd_palette.h"
#include "vd_base/drawing/vd_rasterpolygon.h"

namespace {

constexpr int32_t kFar = VD_Raster3D::kFarDepth;

// An image of the given depth (8, 15 or 32) filled with one value.
std::unique_ptr<VD_BaseImage> MakeRasterImage(int32_t width, int32_t height, int32_t depth, uint32_t fill)
{
	auto image = std::make_unique<VD_BaseImage>();
	EXPECT_EQ(image->Allocate(width, height, depth), 0);
	for (int32_t y = 0; y < height; y++) {
		for (int32_t x = 0; x < width; x++) {
			uint8_t* p = image->PixelAddress(x, y);
			switch (image->BytesPerPixel()) {
			case 1:
				*p = static_cast<uint8_t>(fill);
				break;
			case 2:
				*reinterpret_cast<uint16_t*>(p) = static_cast<uint16_t>(fill);
				break;
			default:
				*reinterpret_cast<uint32_t*>(p) = fill;
				break;
			}
		}
	}
	return image;
}

uint32_t At(VD_BaseImage& image, int32_t x, int32_t y)
{
	const uint8_t* p = image.PixelAddress(x, y);
	switch (image.BytesPerPixel()) {
	case 1:
		return *p;
	case 2:
		return *reinterpret_cast<const uint16_t*>(p);
	default:
		return *reinterpret_cast<const uint32_t*>(p);
	}
}

// A corner at target pixel (px, py) with depth z/w = depth (-1..1, larger nearer), in clip
// coordinates at homogeneous w.
VD_RasterVertex RasterCorner(
    const VD_BaseImage& target, double px, double py, double depth, double w = 1.0)
{
	const double halfWidth = target.Width() / 2.0;
	const double halfHeight = target.Height() / 2.0;
	VD_RasterVertex v {};
	v.x = static_cast<float>((px - halfWidth) / halfHeight * w);
	v.y = static_cast<float>((halfHeight - py) / halfHeight * w);
	v.z = static_cast<float>(depth * w);
	v.w = static_cast<float>(w);
	return v;
}

VD_RasterPolygon Polygon3d(int32_t kind, std::initializer_list<VD_RasterVertex> corners)
{
	VD_RasterPolygon polygon;
	polygon.Clear();
	polygon.kind = static_cast<uint8_t>(kind);
	for (const VD_RasterVertex& c : corners)
		polygon.vertices[polygon.count++] = c;
	return polygon;
}

// The rectangle x0..x1 by y0..y1 at depth z (left edge) to zRight (right edge).
VD_RasterPolygon Quad(const VD_BaseImage& target, int32_t kind, double x0, double y0, double x1,
    double y1, double z, double zRight)
{
	return Polygon3d(kind,
	    {RasterCorner(target, x0, y0, z), RasterCorner(target, x1, y0, zRight), RasterCorner(target, x1, y1, zRight),
	        RasterCorner(target, x0, y1, z)});
}

VD_RasterPolygon Quad(
    const VD_BaseImage& target, int32_t kind, double x0, double y0, double x1, double y1, double z)
{
	return Quad(target, kind, x0, y0, x1, y1, z, z);
}

class Raster3DTest : public testing::Test {
protected:
	void SetUp() override
	{
		target = MakeRasterImage(32, 32, 32, 0);
		raster.AttachBuffer(*target->Buffer());
	}

	// Pixels that differ from the fill value 0.
	int32_t Drawn() const
	{
		int32_t count = 0;
		for (int32_t y = 0; y < target->Height(); y++) {
			for (int32_t x = 0; x < target->Width(); x++)
				count += At(*target, x, y) != 0 ? 1 : 0;
		}
		return count;
	}

	std::unique_ptr<VD_BaseImage> target;
	VD_Raster3D raster;
};

TEST_F(Raster3DTest, AttachingMakesAFarDepthBuffer)
{
	EXPECT_EQ(static_cast<uint32_t>(kFar), 0x80080000u);
	for (int32_t y = 0; y < 32; y++) {
		const int32_t* row = raster.DepthRow(y);
		ASSERT_NE(row, nullptr);
		for (int32_t x = 0; x < 32; x++)
			ASSERT_EQ(row[x], kFar);
	}
	EXPECT_EQ(raster.DepthRow(-1), nullptr);
	EXPECT_EQ(raster.DepthRow(32), nullptr);
}

TEST(VD_Raster3D, WithoutADepthBufferNothingIsDrawn)
{
	VD_Raster3D raster;
	EXPECT_EQ(raster.DepthRow(0), nullptr);
	auto target = MakeRasterImage(8, 8, 32, 0);
	VD_RasterPolygon polygon = Quad(*target, kRasterFlat, 0, 0, 8, 8, 0.0);
	EXPECT_FALSE(raster.FillPolygon(polygon));

	// An empty target leaves it without one too.
	raster.AttachBuffer(VD_PixelBuffer {});
	EXPECT_EQ(raster.DepthRow(0), nullptr);
	polygon = Quad(*target, kRasterFlat, 0, 0, 8, 8, 0.0);
	EXPECT_FALSE(raster.FillPolygon(polygon));
}

TEST(VD_Raster3D, ClearOnAttachOffLeavesANewBufferUncleared)
{
	VD_Raster3D raster;
	raster.SetClearOnAttach(false);
	auto target = MakeRasterImage(4, 4, 32, 0);
	raster.AttachBuffer(*target->Buffer());
	ASSERT_NE(raster.DepthRow(3), nullptr);
	EXPECT_NE(raster.DepthRow(3)[3], kFar);
	raster.ClearDepth();
	EXPECT_EQ(raster.DepthRow(3)[3], kFar);
}

TEST_F(Raster3DTest, ReattachingKeepsTheDepthsOfATargetOfTheSameSize)
{
	raster.SetColor(255, 0, 0);
	VD_RasterPolygon near = Quad(*target, kRasterFlat, 0, 0, 32, 32, 0.5);
	ASSERT_TRUE(raster.FillPolygon(near));

	// A second target of the same size: the earlier drawing still hides what lies behind it.
	auto second = MakeRasterImage(32, 32, 32, 0);
	raster.AttachBuffer(*second->Buffer());
	raster.SetColor(0, 0, 255);
	VD_RasterPolygon behind = Quad(*second, kRasterFlat, 0, 0, 32, 32, 0.25);
	EXPECT_TRUE(raster.FillPolygon(behind));
	EXPECT_EQ(At(*second, 16, 16), 0u);

	raster.ClearDepth();
	behind = Quad(*second, kRasterFlat, 0, 0, 32, 32, 0.25);
	EXPECT_TRUE(raster.FillPolygon(behind));
	EXPECT_EQ(At(*second, 16, 16), 0xFF0000FFu);

	// A target of another size gets a new, cleared buffer.
	auto other = MakeRasterImage(16, 8, 32, 0);
	raster.AttachBuffer(*other->Buffer());
	EXPECT_EQ(raster.DepthRow(8), nullptr);
	EXPECT_EQ(raster.DepthRow(7)[15], kFar);
	VD_RasterPolygon far = Quad(*other, kRasterFlat, 0, 0, 16, 8, -0.9);
	EXPECT_TRUE(raster.FillPolygon(far));
	EXPECT_EQ(At(*other, 8, 4), 0xFF0000FFu);
}

TEST_F(Raster3DTest, NearerDepthWinsWhateverTheDrawingOrder)
{
	// Two quads over the same area whose depths cross at the middle: the left half belongs to
	// the second, the right half to the first.
	const auto draw = [this](bool reversed) {
		target = MakeRasterImage(32, 32, 32, 0);
		raster.AttachBuffer(*target->Buffer());
		raster.ClearDepth();
		for (int32_t i = 0; i < 2; i++) {
			const bool first = (i == 0) != reversed;
			raster.SetColor(first ? 255 : 0, 0, first ? 0 : 255);
			VD_RasterPolygon quad = first ? Quad(*target, kRasterFlat, 2, 2, 30, 30, 0.2, 0.6)
			                              : Quad(*target, kRasterFlat, 2, 2, 30, 30, 0.6, 0.2);
			EXPECT_TRUE(raster.FillPolygon(quad));
		}
		std::vector<uint32_t> picture;
		for (int32_t y = 0; y < 32; y++) {
			for (int32_t x = 0; x < 32; x++)
				picture.push_back(At(*target, x, y));
		}
		return picture;
	};
	const std::vector<uint32_t> forward = draw(false);
	EXPECT_EQ(At(*target, 5, 16), 0xFF0000FFu);
	EXPECT_EQ(At(*target, 27, 16), 0xFFFF0000u);
	const std::vector<uint32_t> backward = draw(true);
	EXPECT_EQ(forward, backward);
}

TEST_F(Raster3DTest, EqualDepthsKeepTheFirstDrawn)
{
	raster.SetColor(255, 0, 0);
	VD_RasterPolygon first = Quad(*target, kRasterFlat, 0, 0, 20, 20, 0.3);
	ASSERT_TRUE(raster.FillPolygon(first));
	raster.SetColor(0, 255, 0);
	VD_RasterPolygon second = Quad(*target, kRasterFlat, 10, 10, 32, 32, 0.3);
	ASSERT_TRUE(raster.FillPolygon(second));
	EXPECT_EQ(At(*target, 15, 15), 0xFFFF0000u);
	EXPECT_EQ(At(*target, 25, 25), 0xFF00FF00u);
	// Depths are z/w times 32768 in 16.16.
	EXPECT_NEAR(raster.DepthRow(15)[15] / 65536.0, 0.3 * 32768.0, 0.01);
}

TEST(VD_Raster3D, ManyQuadsGiveTheSamePictureInEitherOrder)
{
	const uint32_t seed = std::random_device {}();
	SCOPED_TRACE(testing::Message() << "seed " << seed);
	std::mt19937 generator(seed);
	std::uniform_real_distribution<double> position(-8.0, 72.0);
	std::vector<VD_RasterPolygon> quads;
	std::vector<uint32_t> colors;
	auto target = MakeRasterImage(64, 64, 32, 0);
	for (int32_t i = 0; i < 24; i++) {
		const double x0 = position(generator);
		const double y0 = position(generator);
		// Distinct depths, each flat, so that no pixel is a tie.
		const double depth = -0.9 + i * 0.07;
		quads.push_back(Quad(*target, kRasterFlat, x0, y0, x0 + position(generator) / 2 + 4,
		    y0 + position(generator) / 2 + 4, depth));
		colors.push_back(generator() & 0xFFFFFF);
	}
	std::shuffle(quads.begin(), quads.end(), generator);
	const auto draw = [&](bool reversed) {
		auto image = MakeRasterImage(64, 64, 32, 0);
		VD_Raster3D raster;
		raster.AttachBuffer(*image->Buffer());
		for (size_t k = 0; k < quads.size(); k++) {
			const size_t i = reversed ? quads.size() - 1 - k : k;
			raster.SetColor(uint8_t(colors[i] >> 16), uint8_t(colors[i] >> 8), uint8_t(colors[i]));
			VD_RasterPolygon copy = quads[i];
			(void)raster.FillPolygon(copy);
		}
		std::vector<uint32_t> picture;
		for (int32_t y = 0; y < 64; y++) {
			for (int32_t x = 0; x < 64; x++)
				picture.push_back(At(*image, x, y));
		}
		return picture;
	};
	EXPECT_EQ(draw(false), draw(true));
}

TEST_F(Raster3DTest, PolygonsAreCutAtTheNearPlane)
{
	// Depth runs from 3 at the top row to -1 at the bottom; everything nearer than 1 is cut.
	VD_RasterPolygon quad = Polygon3d(kRasterFlat,
	    {RasterCorner(*target, 0, 0, 3.0), RasterCorner(*target, 32, 0, 3.0), RasterCorner(*target, 32, 32, -1.0),
	        RasterCorner(*target, 0, 32, -1.0)});
	raster.SetColor(255, 255, 255);
	EXPECT_TRUE(raster.FillPolygon(quad));
	for (int32_t y = 0; y < 32; y++) {
		const bool expected = y >= 16;
		EXPECT_EQ(At(*target, 10, y) != 0, expected) << "row " << y;
	}

	// Wholly in front of the near plane: clipped away, nothing drawn, still a success.
	target = MakeRasterImage(32, 32, 32, 0);
	raster.AttachBuffer(*target->Buffer());
	VD_RasterPolygon tooNear = Polygon3d(kRasterFlat,
	    {RasterCorner(*target, 0, 0, 1.5), RasterCorner(*target, 32, 0, 1.5), RasterCorner(*target, 16, 32, 1.1)});
	EXPECT_TRUE(raster.FillPolygon(tooNear));
	EXPECT_EQ(Drawn(), 0);
}

TEST_F(Raster3DTest, CornersBehindTheEyeAreClippedNotMirrored)
{
	// A projection with its near plane at w = 0.5: z = 1 - w, so z/w reaches 1 there. The quad
	// lies on a floor that runs from far ahead to behind the eye.
	const auto floor = [](double ndcX, double ndcY, double w) {
		VD_RasterVertex v {};
		v.x = static_cast<float>(ndcX * w);
		v.y = static_cast<float>(ndcY * w);
		v.w = static_cast<float>(w);
		v.z = static_cast<float>(1.0 - w);
		return v;
	};
	// In clip space the near corners have w -1; divided without clipping they would land in the
	// top half of the target, mirrored.
	VD_RasterPolygon quad = Polygon3d(kRasterFlat,
	    {floor(-0.5, -0.2, 4.0), floor(0.5, -0.2, 4.0), floor(-0.5, 0.8, -1.0),
	        floor(0.5, 0.8, -1.0)});
	std::swap(quad.vertices[2], quad.vertices[3]);
	raster.SetColor(255, 255, 255);
	EXPECT_TRUE(raster.FillPolygon(quad));
	EXPECT_GT(Drawn(), 0);
	for (int32_t y = 0; y < 16; y++) {
		for (int32_t x = 0; x < 32; x++)
			ASSERT_EQ(At(*target, x, y), 0u) << x << ", " << y;
	}
}

TEST_F(Raster3DTest, CullingKeepsOnlyFrontFaces)
{
	// Counter-clockwise with y upwards (bottom-left, bottom-right, top) has a negative area.
	const auto triangle = [this](bool mirrored) {
		const VD_RasterVertex a = RasterCorner(*target, 4, 28, 0.0);
		const VD_RasterVertex b = RasterCorner(*target, 28, 28, 0.0);
		const VD_RasterVertex c = RasterCorner(*target, 16, 4, 0.0);
		return mirrored ? Polygon3d(kRasterFlat, {a, c, b}) : Polygon3d(kRasterFlat, {a, b, c});
	};
	struct Case {
		bool culling;
		uint8_t winding;
		bool mirrored;
		bool drawn;
	};
	const Case cases[] = {
	    {true, 0, false, true},
	    {true, 0, true, false},
	    {true, 1, false, false},
	    {true, 1, true, true},
	    {false, 0, false, true},
	    {false, 0, true, true},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << "winding " << int(c.winding) << " mirrored "
		                                << c.mirrored << " culling " << c.culling);
		target = MakeRasterImage(32, 32, 32, 0);
		raster.AttachBuffer(*target->Buffer());
		raster.ClearDepth();
		if (c.culling)
			raster.SetCulling(c.winding);
		else
			raster.DisableCulling();
		raster.SetColor(10, 20, 30);
		VD_RasterPolygon polygon = triangle(c.mirrored);
		EXPECT_EQ(raster.FillPolygon(polygon), c.drawn);
		EXPECT_EQ(At(*target, 16, 20), c.drawn ? 0xFF0A141Eu : 0u);
	}

	// A degenerate triangle is never a front face.
	for (uint8_t winding : {uint8_t(0), uint8_t(1)}) {
		raster.SetCulling(winding);
		VD_RasterPolygon line = Polygon3d(kRasterFlat,
		    {RasterCorner(*target, 2, 2, 0.0), RasterCorner(*target, 10, 10, 0.0),
		        RasterCorner(*target, 20, 20, 0.0)});
		EXPECT_FALSE(raster.FillPolygon(line));
	}
}

TEST_F(Raster3DTest, FrontFacesTakeTheLightingBaseColour)
{
	raster.SetColor(10, 20, 30);
	raster.VD_Raster::SetColor(200, 0, 0);
	VD_RasterPolygon polygon = Polygon3d(kRasterFlat,
	    {RasterCorner(*target, 4, 28, 0.0), RasterCorner(*target, 28, 28, 0.0), RasterCorner(*target, 16, 4, 0.0)});
	EXPECT_TRUE(raster.FillPolygon(polygon));
	EXPECT_EQ(At(*target, 16, 20), 0xFFC80000u);

	raster.ClearDepth();
	raster.SetCulling(0);
	polygon = Polygon3d(kRasterFlat,
	    {RasterCorner(*target, 4, 28, 0.0), RasterCorner(*target, 28, 28, 0.0), RasterCorner(*target, 16, 4, 0.0)});
	EXPECT_TRUE(raster.FillPolygon(polygon));
	EXPECT_EQ(At(*target, 16, 20), 0xFF0A141Eu);
}

TEST_F(Raster3DTest, WhollyOutsideIsRejected)
{
	VD_RasterPolygon right = Quad(*target, kRasterFlat, 40, 4, 60, 20, 0.0);
	EXPECT_FALSE(raster.FillPolygon(right));
	EXPECT_EQ(Drawn(), 0);
	// Fewer than three corners after clipping, or from the start, draw nothing and succeed.
	VD_RasterPolygon one = Polygon3d(kRasterFlat, {RasterCorner(*target, 4, 4, 0.0)});
	EXPECT_TRUE(raster.FillPolygon(one));
	EXPECT_EQ(Drawn(), 0);
}

// What one covered pixel of each kind receives on a 32-bit target.
TEST_F(Raster3DTest, KindsOn32BitTargets)
{
	// Every corner has intensity i, colour (0.25, 0.5, 1.0) and the uniform texture's texel.
	const uint32_t texel = 0x80C86432; // alpha 128, red 200, green 100, blue 50
	auto texture = MakeRasterImage(4, 4, 32, texel);
	auto opaqueTexture = MakeRasterImage(4, 4, 32, 0xC8C86432);
	const uint8_t* m = gMultiplyTable.data();
	const auto lit = [m](uint32_t color, uint32_t i) {
		return (color & 0xFF000000u) | uint32_t(m[((color >> 16) & 0xFF) * 256 + i]) << 16
		    | uint32_t(m[((color >> 8) & 0xFF) * 256 + i]) << 8 | m[(color & 0xFF) * 256 + i];
	};
	struct Case {
		int32_t kind;
		float intensity;
		const VD_BaseImage* texture;
		bool drawn;
		uint32_t expected;
	};
	const uint32_t base = 0xFFC86432; // the lighting colour 200, 100, 50
	const Case cases[] = {
	    {kRasterFlat, 0.0f, nullptr, true, 0xFFC86432},
	    {kRasterShadedFlat, 0.5f, nullptr, true, lit(base, 127)},
	    {kRasterShadedFlat, 1.0f, nullptr, true, base},
	    {kRasterGouraud, 0.0f, nullptr, true, 0xFF3F7FFF},
	    {kRasterGouraudAlpha, 0.0f, nullptr, true, 0xFF3F7FFF},
	    {kRasterToonFlat, 0.4f, nullptr, true, 0xFF643219}, // halved
	    {kRasterToonFlat, 0.6f, nullptr, true, 0xFF964B25}, // halved plus quartered
	    {kRasterToonFlat, 0.9f, nullptr, true, base},
	    {kRasterShadedTexture, 0.5f, texture.get(), true, lit(texel, 127)},
	    {kRasterToonTexture, 0.6f, texture.get(), true, 0x80964B25},
	    {kRasterTexture, 0.0f, texture.get(), true, texel},
	    {kRaster3DFilteredTexture, 0.0f, texture.get(), false, 0}, // alpha below 129
	    {kRaster3DFilteredTexture, 0.0f, opaqueTexture.get(), true, 0xFFC86432},
	    {kRasterPerspectiveTexture, 0.0f, texture.get(), true, texel},
	    {kRasterPerspectiveFilteredTexture, 0.0f, texture.get(), true, 0xFFC86432},
	    {kRasterTexture, 0.0f, nullptr, false, 0}, // no texture
	    {5, 0.0f, nullptr, false, 0},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << "kind " << c.kind << " intensity " << c.intensity);
		target = MakeRasterImage(8, 8, 32, 0);
		raster.AttachBuffer(*target->Buffer());
		raster.ClearDepth();
		raster.SetColor(200, 100, 50);
		raster.SetTexture(
		    c.texture != nullptr ? const_cast<VD_BaseImage*>(c.texture)->Buffer() : nullptr);
		VD_RasterPolygon quad = Quad(*target, c.kind, 0, 0, 8, 8, 0.25);
		for (int32_t i = 0; i < quad.count; i++) {
			VD_RasterVertex& v = quad.vertices[i];
			v.intensity = c.intensity;
			v.red = 0.25f;
			v.green = 0.5f;
			v.blue = 1.0f;
			v.u = (i == 1 || i == 2) ? 1.0f : 0.0f;
			v.v = (i >= 2) ? 1.0f : 0.0f;
		}
		EXPECT_TRUE(raster.FillPolygon(quad));
		EXPECT_EQ(At(*target, 4, 4), c.drawn ? c.expected : 0u);
		EXPECT_EQ(raster.DepthRow(4)[4] != kFar, c.drawn);
	}
}

TEST(VD_Raster3D, KindsOnSmallerTargets)
{
	// Flat writes 5-6-5 while the Gouraud kinds write 15-bit colour; textures of the target's
	// depth are copied, the filtered kinds falling back to the plain ones.
	auto texture16 = MakeRasterImage(4, 4, 15, 0x7C1F);
	auto texture8 = MakeRasterImage(4, 4, 8, 77);
	struct Case {
		int32_t depth;
		int32_t kind;
		VD_BaseImage* texture;
		uint32_t expected;
	};
	const Case cases[] = {
	    {15, kRasterFlat, nullptr, (200u >> 3) << 11 | (100u >> 2) << 5 | (50u >> 3)},
	    {15, kRasterGouraudAlpha, nullptr, (63u >> 3) << 10 | (127u >> 3) << 5 | (255u >> 3)},
	    {15, kRasterGouraud, nullptr, (63u >> 3) << 10 | (127u >> 3) << 5 | (255u >> 3)},
	    {15, kRaster3DFilteredTexture, texture16.get(), 0x7C1F},
	    {15, kRasterPerspectiveFilteredTexture, texture16.get(), 0x7C1F},
	    {15, kRasterShadedFlat, nullptr, 0}, // worked out below
	    {8, kRasterTexture, texture8.get(), 77},
	    {8, kRasterPerspectiveTexture, texture8.get(), 77},
	    {8, kRasterToonTexture, texture8.get(), 77},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << "depth " << c.depth << " kind " << c.kind);
		auto target = MakeRasterImage(8, 8, c.depth, 0);
		VD_Raster3D raster;
		raster.AttachBuffer(*target->Buffer());
		raster.SetColor(200, 100, 50);
		raster.SetTexture(c.texture != nullptr ? c.texture->Buffer() : nullptr);
		VD_RasterPolygon quad = Quad(*target, c.kind, 0, 0, 8, 8, 0.25);
		for (int32_t i = 0; i < quad.count; i++) {
			quad.vertices[i].red = 0.25f;
			quad.vertices[i].green = 0.5f;
			quad.vertices[i].blue = 1.0f;
		}
		EXPECT_TRUE(raster.FillPolygon(quad));
		uint32_t expected = c.expected;
		if (c.kind == kRasterShadedFlat) {
			// The palette colour nearest the current colour, shaded by intensity 0.
			expected
			    = VD_Raster::ShadingTable15()[GetDefaultPalette()->IndexOf(200, 100, 50) * 256];
		}
		EXPECT_EQ(At(*target, 4, 4), expected);
		// Still depth-tested: the same quad further away leaves the pixels.
		VD_RasterPolygon behind = Quad(*target, kRasterFlat, 0, 0, 8, 8, 0.1);
		raster.SetColor(0, 0, 0);
		EXPECT_TRUE(raster.FillPolygon(behind));
		EXPECT_EQ(At(*target, 4, 4), expected);
	}
}

// Texels that name their own column and row.
std::unique_ptr<VD_BaseImage> CoordinateTexture(int32_t width, int32_t height)
{
	auto texture = MakeRasterImage(width, height, 32, 0);
	for (int32_t y = 0; y < height; y++) {
		for (int32_t x = 0; x < width; x++)
			*reinterpret_cast<uint32_t*>(texture->PixelAddress(x, y))
			    = 0xFF000000u | uint32_t(x) << 16 | uint32_t(y) << 8;
	}
	return texture;
}

TEST(VD_Raster3D, PerspectiveTexturesFollowTheExactMapping)
{
	auto target = MakeRasterImage(64, 64, 32, 0);
	auto texture = CoordinateTexture(32, 32);
	const double halfSize = 32.0;
	// A floor rectangle: its near edge (w 1) along the bottom, its far edge (w 4) a quarter as
	// wide. u runs left to right, v from the far edge (0) to the near edge (1).
	struct Screen {
		double x, y, w, u, v;
	};
	const Screen corners[4]
	    = {{4, 60, 1, 0, 1}, {60, 60, 1, 1, 1}, {39, 8, 4, 1, 0}, {25, 8, 4, 0, 0}};
	const auto polygon = [&](int32_t kind) {
		VD_RasterPolygon p;
		p.Clear();
		p.kind = static_cast<uint8_t>(kind);
		for (const Screen& c : corners) {
			VD_RasterVertex& v = p.vertices[p.count++];
			v.x = static_cast<float>((c.x - halfSize) / halfSize * c.w);
			v.y = static_cast<float>((halfSize - c.y) / halfSize * c.w);
			v.z = 0.0f;
			v.w = static_cast<float>(c.w);
			v.u = static_cast<float>(c.u);
			v.v = static_cast<float>(c.v);
		}
		return p;
	};
	// u/w, v/w and 1/w are affine on the screen: fit them through three corners and divide.
	const auto exact = [&](double px, double py, double& u, double& v) {
		const Screen& a = corners[0];
		const Screen& b = corners[1];
		const Screen& c = corners[3];
		const double det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
		const double s = ((px - a.x) * (c.y - a.y) - (c.x - a.x) * (py - a.y)) / det;
		const double t = ((b.x - a.x) * (py - a.y) - (px - a.x) * (b.y - a.y)) / det;
		const auto at
		    = [&](double fa, double fb, double fc) { return fa + (fb - fa) * s + (fc - fa) * t; };
		const double inverse = at(1 / a.w, 1 / b.w, 1 / c.w);
		u = at(a.u / a.w, b.u / b.w, c.u / c.w) / inverse;
		v = at(a.v / a.w, b.v / b.w, c.v / c.w) / inverse;
	};

	VD_Raster3D raster;
	raster.AttachBuffer(*target->Buffer());
	raster.SetTexture(texture->Buffer());
	VD_RasterPolygon perspective = polygon(kRasterPerspectiveTexture);
	ASSERT_TRUE(raster.FillPolygon(perspective));
	const int32_t samples[][2] = {{32, 12}, {30, 20}, {32, 30}, {20, 40}, {45, 50}, {32, 58}};
	double affineError = 0.0;
	for (const auto& sample : samples) {
		const int32_t x = sample[0];
		const int32_t y = sample[1];
		double u = 0;
		double v = 0;
		exact(x + 0.5, y + 0.5, u, v);
		const uint32_t p = At(*target, x, y);
		ASSERT_EQ(p >> 24, 0xFFu) << x << ", " << y;
		// A span steps from its left edge, so a texel may come from up to a pixel away.
		EXPECT_NEAR((p >> 16) & 0xFF, u * 32, 1.5) << x << ", " << y;
		EXPECT_NEAR((p >> 8) & 0xFF, v * 32, 1.5) << x << ", " << y;
	}

	// The affine kind bends the same texture.
	target = MakeRasterImage(64, 64, 32, 0);
	raster.AttachBuffer(*target->Buffer());
	raster.ClearDepth();
	VD_RasterPolygon affine = polygon(kRasterTexture);
	ASSERT_TRUE(raster.FillPolygon(affine));
	for (const auto& sample : samples) {
		double u = 0;
		double v = 0;
		exact(sample[0] + 0.5, sample[1] + 0.5, u, v);
		const uint32_t p = At(*target, sample[0], sample[1]);
		affineError = std::max(affineError, std::abs(((p >> 8) & 0xFF) - v * 32));
	}
	EXPECT_GT(affineError, 4.0);
}

TEST(VD_Raster3D, AffineTexturesRepeatOrClamp)
{
	auto target = MakeRasterImage(32, 8, 32, 0);
	auto texture = CoordinateTexture(8, 8);
	VD_Raster3D raster;
	raster.AttachBuffer(*target->Buffer());
	raster.SetTexture(texture->Buffer());
	const auto draw = [&](int32_t wrap) {
		raster.ClearDepth();
		raster.SetWrapMode(wrap);
		// u runs 0..2 across the target: twice the texture's width.
		VD_RasterPolygon quad = Quad(*target, kRasterTexture, 0, 0, 32, 8, 0.0);
		quad.vertices[1].u = quad.vertices[2].u = 2.0f;
		quad.vertices[2].v = quad.vertices[3].v = 1.0f;
		EXPECT_TRUE(raster.FillPolygon(quad));
	};
	draw(kRasterWrapRepeat);
	for (int32_t x = 0; x < 16; x++)
		EXPECT_EQ(At(*target, x, 3), At(*target, x + 16, 3)) << x;
	EXPECT_NE(At(*target, 4, 3), At(*target, 10, 3));
	// Clamping pulls the corners' coordinates into the texture: the texture is stretched once
	// across the quad.
	draw(kRasterWrapClamp);
	EXPECT_EQ((At(*target, 0, 3) >> 16) & 0xFF, 0u);
	EXPECT_GE((At(*target, 31, 3) >> 16) & 0xFF, 6u);
	for (int32_t x = 1; x < 32; x++)
		EXPECT_GE((At(*target, x, 3) >> 16) & 0xFF, (At(*target, x - 1, 3) >> 16) & 0xFF) << x;
}

TEST(VD_Raster3D, TheMaskHidesPixelsAndTheirDepth)
{
	auto target = MakeRasterImage(16, 16, 32, 0);
	auto texture = MakeRasterImage(8, 8, 32, 0xFF112233);
	// Red on the left half of the mask only.
	auto mask = MakeRasterImage(4, 4, 32, 0xFF000000);
	for (int32_t y = 0; y < 4; y++) {
		for (int32_t x = 0; x < 2; x++)
			*reinterpret_cast<uint32_t*>(mask->PixelAddress(x, y)) = 0xFFFF0000u;
	}
	VD_Raster3D raster;
	raster.AttachBuffer(*target->Buffer());
	raster.SetTexture(texture->Buffer());
	raster.SetSecondSource(mask->Buffer());
	for (int32_t kind :
	    {int32_t(kRasterTexture), int32_t(kRasterShadedTexture), int32_t(kRasterToonTexture)}) {
		SCOPED_TRACE(testing::Message() << "kind " << kind);
		target = MakeRasterImage(16, 16, 32, 0);
		raster.AttachBuffer(*target->Buffer());
		raster.ClearDepth();
		VD_RasterPolygon quad = Quad(*target, kind, 0, 0, 16, 16, 0.0);
		for (int32_t i = 0; i < 4; i++) {
			quad.vertices[i].u = (i == 1 || i == 2) ? 1.0f : 0.0f;
			quad.vertices[i].v = i >= 2 ? 1.0f : 0.0f;
			quad.vertices[i].intensity = 1.0f;
		}
		EXPECT_TRUE(raster.FillPolygon(quad));
		EXPECT_NE(At(*target, 3, 8), 0u);
		EXPECT_NE(raster.DepthRow(8)[3], kFar);
		EXPECT_EQ(At(*target, 12, 8), 0u);
		EXPECT_EQ(raster.DepthRow(8)[12], kFar);
	}
}

TEST_F(Raster3DTest, LinesWinOverSurfacesUpToTwentyUnitsInFront)
{
	raster.SetColor(0, 0, 255);
	VD_RasterPolygon surface = Quad(*target, kRasterFlat, 0, 0, 32, 32, 0.3);
	ASSERT_TRUE(raster.FillPolygon(surface));
	raster.SetColor(255, 255, 255);
	struct Case {
		int32_t row;
		double unitsBehind;
		bool drawn;
	};
	const Case cases[] = {{4, 0.0, true}, {10, 10.0, true}, {16, 30.0, false}, {22, -5.0, true}};
	for (const Case& c : cases) {
		const double depth = 0.3 - c.unitsBehind / 32768.0;
		VD_RasterPolygon line = Polygon3d(
		    kRasterFlat, {RasterCorner(*target, 2, c.row, depth), RasterCorner(*target, 29, c.row, depth)});
		EXPECT_TRUE(raster.FillPolygon(line));
		for (int32_t x = 2; x <= 29; x++)
			EXPECT_EQ(At(*target, x, c.row), c.drawn ? 0xFFFFFFFFu : 0xFF0000FFu)
			    << "row " << c.row << " column " << x;
		EXPECT_EQ(At(*target, 30, c.row), 0xFF0000FFu);
	}
}

TEST_F(Raster3DTest, LinesWalkEveryPixelOfTheMajorAxis)
{
	raster.SetColor(255, 0, 0);
	VD_RasterPolygon line
	    = Polygon3d(kRasterFlat, {RasterCorner(*target, 2, 3, 0.0), RasterCorner(*target, 12, 28, 0.0)});
	EXPECT_TRUE(raster.FillPolygon(line));
	for (int32_t y = 3; y <= 28; y++) {
		int32_t inRow = 0;
		for (int32_t x = 0; x < 32; x++)
			inRow += At(*target, x, y) != 0 ? 1 : 0;
		EXPECT_EQ(inRow, 1) << "row " << y;
	}
	EXPECT_EQ(At(*target, 2, 3), 0xFFFF0000u);
	EXPECT_EQ(At(*target, 12, 28), 0xFFFF0000u);
	EXPECT_EQ(Drawn(), 26);

	// Equal ends draw one point.
	target = MakeRasterImage(32, 32, 32, 0);
	raster.AttachBuffer(*target->Buffer());
	raster.ClearDepth();
	VD_RasterPolygon point
	    = Polygon3d(kRasterFlat, {RasterCorner(*target, 7, 9, 0.0), RasterCorner(*target, 7, 9, 0.0)});
	EXPECT_TRUE(raster.FillPolygon(point));
	EXPECT_EQ(Drawn(), 1);
	EXPECT_EQ(At(*target, 7, 9), 0xFFFF0000u);
}

TEST_F(Raster3DTest, WideLinesDrawSquaresOfTheBaseColour)
{
	raster.SetColor(0, 200, 0);
	raster.VD_Raster::SetColor(1, 1, 1);
	raster.SetLineWidth(3);
	VD_RasterPolygon point
	    = Polygon3d(kRasterFlat, {RasterCorner(*target, 10, 10, 0.0), RasterCorner(*target, 10, 10, 0.0)});
	EXPECT_TRUE(raster.FillPolygon(point));
	EXPECT_EQ(Drawn(), 9);
	for (int32_t y = 9; y <= 11; y++) {
		for (int32_t x = 9; x <= 11; x++)
			EXPECT_EQ(At(*target, x, y), 0xFF00C800u);
	}
	// At the target's corner the square is cut.
	VD_RasterPolygon corner
	    = Polygon3d(kRasterFlat, {RasterCorner(*target, 0, 0, 0.5), RasterCorner(*target, 0, 0, 0.5)});
	EXPECT_TRUE(raster.FillPolygon(corner));
	EXPECT_EQ(Drawn(), 13);
}

TEST_F(Raster3DTest, LinesAreClippedLikePolygons)
{
	// The same floor as the polygon case: one end far ahead, the other behind the eye.
	const auto floor = [](double ndcX, double ndcY, double w) {
		VD_RasterVertex v {};
		v.x = static_cast<float>(ndcX * w);
		v.y = static_cast<float>(ndcY * w);
		v.w = static_cast<float>(w);
		v.z = static_cast<float>(1.0 - w);
		return v;
	};
	raster.SetColor(255, 255, 255);
	VD_RasterPolygon line = Polygon3d(kRasterFlat, {floor(0.5, -0.5, 4.0), floor(-0.5, 0.5, -1.0)});
	EXPECT_TRUE(raster.FillPolygon(line));
	EXPECT_GT(Drawn(), 4);
	for (int32_t y = 0; y < 32; y++) {
		for (int32_t x = 0; x < 32; x++) {
			if (At(*target, x, y) != 0) {
				EXPECT_TRUE(x >= 23 && y >= 23) << x << ", " << y;
			}
		}
	}

	// An end wildly far to the side still draws the visible part, quickly.
	target = MakeRasterImage(32, 32, 32, 0);
	raster.AttachBuffer(*target->Buffer());
	raster.ClearDepth();
	VD_RasterVertex far = RasterCorner(*target, 16, 16, 0.0);
	far.x = 1e9f;
	VD_RasterPolygon wide = Polygon3d(kRasterFlat, {RasterCorner(*target, 16, 16, 0.0), far});
	EXPECT_TRUE(raster.FillPolygon(wide));
	for (int32_t x = 16; x < 32; x++)
		EXPECT_EQ(At(*target, x, 16), 0xFFFFFFFFu) << x;
}

TEST(VD_Raster3D, LinesNeed32BitTargets)
{
	auto target = MakeRasterImage(16, 16, 8, 0);
	VD_Raster3D raster;
	raster.AttachBuffer(*target->Buffer());
	raster.SetColor(255, 255, 255);
	VD_RasterPolygon line
	    = Polygon3d(kRasterFlat, {RasterCorner(*target, 1, 1, 0.0), RasterCorner(*target, 14, 1, 0.0)});
	EXPECT_TRUE(raster.FillPolygon(line));
	for (int32_t x = 0; x < 16; x++)
		EXPECT_EQ(At(*target, x, 1), 0u);
}

} // namespace
