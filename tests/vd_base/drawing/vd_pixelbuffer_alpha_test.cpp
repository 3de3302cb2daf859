#include "vd_base/drawing/vd_pixelbuffer.h"

#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/drawing_test_util.h"
#include "vd_base/drawing/vd_blendtables.h"
#include "vd_base/drawing/vd_imageops.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_rect.h"

namespace {

uint32_t Argb(uint32_t a, uint32_t rgb)
{
	return (a << 24) | rgb;
}

std::unique_ptr<VD_BaseImage> Alphas(
    std::initializer_list<uint32_t> alphas, uint32_t rgb = 0x123456)
{
	auto image = MakeImage32(int32_t(alphas.size()), 1);
	int32_t x = 0;
	for (uint32_t a : alphas)
		Pixel32(*image, x++, 0) = Argb(a, rgb);
	return image;
}

std::vector<uint32_t> AlphaTestRow(VD_BaseImage& image, int32_t y = 0)
{
	std::vector<uint32_t> out;
	for (int32_t x = 0; x < image.Width(); x++)
		out.push_back(Pixel32(image, x, y) >> 24);
	return out;
}

std::unique_ptr<VD_BaseImage> Mask8(
    int32_t width, int32_t height, std::initializer_list<uint8_t> values)
{
	auto image = std::make_unique<VD_BaseImage>();
	EXPECT_EQ(image->Allocate(width, height, 8), 0);
	int32_t i = 0;
	for (uint8_t v : values) {
		image->PixelAddress(i % width, i / width)[0] = v;
		i++;
	}
	return image;
}

void ExpectRect(const VD_Rect& r, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
	EXPECT_EQ(r.left, left);
	EXPECT_EQ(r.top, top);
	EXPECT_EQ(r.right, right);
	EXPECT_EQ(r.bottom, bottom);
}

} // namespace

TEST(AlphaOperations, HardEdgeAlpha)
{
	std::initializer_list<uint32_t> in = {0, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129,
	    130, 131, 132, 133, 134, 135, 136, 137, 255};
	auto image = Alphas(in);
	image->Buffer()->HardEdgeAlpha();
	EXPECT_EQ(AlphaTestRow(*image),
	    (std::vector<uint32_t> {0, 0, 0, 16, 32, 48, 64, 80, 96, 112, 128, 143, 159, 175, 191, 207,
	        223, 239, 255, 255, 255}));
	EXPECT_EQ(Pixel32(*image, 5, 0) & 0x00FFFFFF, 0x123456u);
}

TEST(AlphaOperations, InvertSetRemap)
{
	auto image = Alphas({0, 1, 128, 255});
	image->Buffer()->InvertAlpha();
	EXPECT_EQ(AlphaTestRow(*image), (std::vector<uint32_t> {255, 254, 127, 0}));
	image->Buffer()->SetAlpha(77);
	EXPECT_EQ(AlphaTestRow(*image), (std::vector<uint32_t> {77, 77, 77, 77}));
	EXPECT_EQ(Pixel32(*image, 2, 0) & 0x00FFFFFF, 0x123456u);

	image = Alphas({0, 1, 2, 128, 255});
	image->Buffer()->RemapAlpha(0, 255, 128);
	EXPECT_EQ(AlphaTestRow(*image), (std::vector<uint32_t> {0, 1, 1, 64, 128}));
	image = Alphas({0, 1, 128, 255});
	image->Buffer()->RemapAlpha(255, 0, 255);
	EXPECT_EQ(AlphaTestRow(*image), (std::vector<uint32_t> {255, 254, 127, 0}));
	image = Alphas({0, 50, 100, 150, 200});
	image->Buffer()->RemapAlpha(50, 150, 200);
	EXPECT_EQ(AlphaTestRow(*image), (std::vector<uint32_t> {0, 0, 100, 200, 200}));
	// Equal ends: a step at low instead of a division by zero.
	image = Alphas({0, 99, 100, 255});
	image->Buffer()->RemapAlpha(100, 100, 180);
	EXPECT_EQ(AlphaTestRow(*image), (std::vector<uint32_t> {0, 0, 180, 180}));
}

TEST(AlphaOperations, AlphaToGreyAndMaskToColor)
{
	auto image = Alphas({0, 99, 255});
	image->Buffer()->AlphaToGrey();
	EXPECT_EQ(Pixel32(*image, 0, 0), 0xFF000000u);
	EXPECT_EQ(Pixel32(*image, 1, 0), 0xFF636363u);
	EXPECT_EQ(Pixel32(*image, 2, 0), 0xFFFFFFFFu);
	image->Buffer()->MaskToColor(rgb_color {10, 20, 30, 0});
	EXPECT_EQ(Pixel32(*image, 0, 0), 0x000A141Eu);
	EXPECT_EQ(Pixel32(*image, 1, 0), 0x630A141Eu);
	EXPECT_EQ(Pixel32(*image, 2, 0), 0xFF0A141Eu);
}

TEST(AlphaOperations, BleedIntoTransparent)
{
	auto image = MakeImage32(4, 3, 0x00ABCDEF);
	Pixel32(*image, 0, 0) = 0xFFFF0000u;
	Pixel32(*image, 2, 0) = 0x800000FFu;
	image->Buffer()->BleedIntoTransparent();
	// (1, 0) sees both: red (255 + 0) / 2 = 127.5 -> 128, blue 128.
	EXPECT_EQ(Pixel32(*image, 1, 0), 0x00800080u);
	// (0, 1) sees only the red pixel; (3, 0) only the blue one.
	EXPECT_EQ(Pixel32(*image, 0, 1), 0x00FF0000u);
	EXPECT_EQ(Pixel32(*image, 3, 0), 0x000000FFu);
	// Beyond their reach nothing changes, not even from bled neighbours.
	EXPECT_EQ(Pixel32(*image, 0, 2), 0x00ABCDEFu);
	EXPECT_EQ(Pixel32(*image, 3, 2), 0x00ABCDEFu);
	EXPECT_EQ(Pixel32(*image, 0, 0), 0xFFFF0000u);
}

TEST(AlphaMasks, CopyAlphaTo)
{
	auto source = MakeImage32(3, 2, 0x40FFFFFF);
	auto dest = MakeImage32(2, 3, 0xFF123456);
	source->Buffer()->CopyAlphaTo(*dest->Buffer());
	EXPECT_EQ(Pixel32(*dest, 1, 1), 0x40123456u);
	EXPECT_EQ(Pixel32(*dest, 1, 2), 0xFF123456u);
}

TEST(AlphaMasks, MaskAlphaOnto)
{
	auto mask = Alphas({0, 255, 128, 64});
	auto dest = Alphas({255, 200, 200, 0, 90}, 0xABCDEF);
	mask->Buffer()->MaskAlphaOnto(*dest->Buffer(), 0, 0);
	EXPECT_EQ(
	    AlphaTestRow(*dest), (std::vector<uint32_t> {0, 200, gMultiplyTable[128 * 256 + 200], 0, 90}));
	EXPECT_EQ(Pixel32(*dest, 0, 0) & 0x00FFFFFF, 0xABCDEFu);

	// Placed at x = -1, mask column 1 lands on destination column 0.
	dest = Alphas({200, 200, 200, 200, 200});
	mask->Buffer()->MaskAlphaOnto(*dest->Buffer(), -1, 0);
	EXPECT_EQ(AlphaTestRow(*dest),
	    (std::vector<uint32_t> {
	        200, gMultiplyTable[128 * 256 + 200], gMultiplyTable[64 * 256 + 200], 200, 200}));
	dest = Alphas({200, 200});
	mask->Buffer()->MaskAlphaOnto(*dest->Buffer(), 2, 0);
	mask->Buffer()->MaskAlphaOnto(*dest->Buffer(), 0, 1);
	mask->Buffer()->MaskAlphaOnto(*dest->Buffer(), -4, 0);
	EXPECT_EQ(AlphaTestRow(*dest), (std::vector<uint32_t> {200, 200}));
}

TEST(AlphaMasks, MaskAlpha8OntoAndTiles)
{
	auto mask = Mask8(2, 2, {0, 255, 128, 64});
	auto dest = MakeImage32(3, 3, 0xC8000000);
	mask->Buffer()->MaskAlpha8Onto(*dest->Buffer(), 1, 1);
	EXPECT_EQ(AlphaTestRow(*dest, 0), (std::vector<uint32_t> {200, 200, 200}));
	EXPECT_EQ(AlphaTestRow(*dest, 1), (std::vector<uint32_t> {200, 0, 200}));
	EXPECT_EQ(AlphaTestRow(*dest, 2),
	    (std::vector<uint32_t> {
	        200, gMultiplyTable[128 * 256 + 200], gMultiplyTable[64 * 256 + 200]}));

	// Masks of other depths do nothing.
	auto wide = MakeImage32(2, 2, 0);
	auto untouched = MakeImage32(2, 2, 0xC8000000);
	wide->Buffer()->MaskAlpha8Onto(*untouched->Buffer(), 0, 0);
	wide->Buffer()->TileMaskOnto(*untouched->Buffer(), 0, 0);
	EXPECT_EQ(AlphaTestRow(*untouched), (std::vector<uint32_t> {200, 200}));

	// Offsets (3, 1) on a 2 x 2 mask become (-1, -1): destination (X, Y) takes mask value
	// ((X + 1) % 2, (Y + 1) % 2).
	auto tiled = MakeImage32(5, 3, 0xFF000000);
	mask->Buffer()->TileMaskOnto(*tiled->Buffer(), 3, 1);
	const uint8_t values[2][2] = {{0, 255}, {128, 64}};
	for (int32_t y = 0; y < 3; y++) {
		for (int32_t x = 0; x < 5; x++)
			EXPECT_EQ(Pixel32(*tiled, x, y) >> 24, values[(y + 1) % 2][(x + 1) % 2])
			    << x << "," << y;
	}
	// A far negative offset tiles with the same phase.
	auto far = MakeImage32(5, 3, 0xFF000000);
	mask->Buffer()->TileMaskOnto(*far->Buffer(), -1001, -7);
	for (int32_t y = 0; y < 3; y++) {
		for (int32_t x = 0; x < 5; x++)
			EXPECT_EQ(Pixel32(*far, x, y), Pixel32(*tiled, x, y)) << x << "," << y;
	}
}

TEST(AlphaMasks, EraseAlphaOnto)
{
	auto mask = Alphas({100, 100, 255});
	auto dest = Alphas({0, 150, 50}, 0x00FF00);
	mask->Buffer()->EraseAlphaOnto(*dest->Buffer(), 0, 0);
	EXPECT_EQ(AlphaTestRow(*dest), (std::vector<uint32_t> {0, 50, 0}));
	EXPECT_EQ(Pixel32(*dest, 1, 0) & 0x00FFFFFF, 0x00FF00u);

	VD_BaseImage rgb;
	ASSERT_EQ(rgb.Allocate(3, 1, 24), 0);
	rgb.Pixels()[3] = 99;
	mask->Buffer()->EraseAlphaOnto(*rgb.Buffer(), 0, 0);
	EXPECT_EQ(rgb.Pixels()[3], 99);
}

TEST(CoverageTests, OpaqueAndTransparent)
{
	EXPECT_TRUE(MakeImage32(3, 2, 0xFF000000)->Buffer()->IsOpaque());
	EXPECT_FALSE(Alphas({255, 254})->Buffer()->IsOpaque());
	EXPECT_TRUE(MakeImage32(3, 2, 0x00FFFFFF)->Buffer()->IsTransparent());
	EXPECT_FALSE(Alphas({0, 1})->Buffer()->IsTransparent());
	VD_BaseImage image;
	ASSERT_EQ(image.Allocate(2, 2, 24), 0);
	EXPECT_TRUE(image.Buffer()->IsOpaque());
	EXPECT_FALSE(image.Buffer()->IsTransparent());
	VD_PixelBuffer empty;
	empty.depth = 32;
	empty.bytesPerPixel = 4;
	EXPECT_TRUE(empty.IsOpaque());
}

TEST(CoverageTests, OpaqueBounds)
{
	auto image = MakeImage32(10, 8, 0x00FFFFFF);
	VD_Rect rect;
	EXPECT_FALSE(image->Buffer()->OpaqueBounds(&rect));
	ExpectRect(rect, 20, 18, -10, -10);
	EXPECT_FALSE(image->Buffer()->OpaqueBounds(nullptr));
	Pixel32(*image, 3, 2) = 0x01000000;
	Pixel32(*image, 7, 5) = 0x80000000;
	EXPECT_TRUE(image->Buffer()->OpaqueBounds(&rect));
	ExpectRect(rect, 3, 2, 7, 5);
	EXPECT_TRUE(image->Buffer()->OpaqueBounds(nullptr));

	VD_BaseImage indexed;
	ASSERT_EQ(indexed.Allocate(2, 2, 8), 0);
	rect.Set(1, 2, 3, 4);
	EXPECT_TRUE(indexed.Buffer()->OpaqueBounds(&rect));
	ExpectRect(rect, 1, 2, 3, 4);
}

TEST(CoverageTests, IsTransparentIn)
{
	auto image = MakeImage32(10, 10, 0);
	Pixel32(*image, 8, 8) = 0xFF000000;
	VD_PixelBuffer& b = *image->Buffer();
	// The box 0..5 x 0..5 is clear; 0..8 x 0..8 holds the opaque pixel.
	EXPECT_TRUE(b.IsTransparentIn(0.0f, 0.5f, 0.2f, 0.0f, 0.1f, 0.5f));
	EXPECT_FALSE(b.IsTransparentIn(0.0f, 0.8f, 0.3f, 0.0f, 0.8f, 0.1f));
	// 0.84 x 10 rounds to 8.
	EXPECT_FALSE(b.IsTransparentIn(0.84f, 0.84f, 0.84f, 0.84f, 0.84f, 0.84f));
	EXPECT_TRUE(b.IsTransparentIn(0.86f, 0.86f, 0.86f, 0.84f, 0.84f, 0.84f));
	// All points beyond the right edge: the box shrinks onto column 9, which is clear...
	EXPECT_TRUE(b.IsTransparentIn(1.5f, 2.0f, 3.0f, 0.0f, 1.0f, 0.5f));
	Pixel32(*image, 9, 3) = 0x01000000;
	// ...until a pixel of that column shows.
	EXPECT_FALSE(b.IsTransparentIn(1.5f, 2.0f, 1e30f, 0.0f, 1.0f, 0.5f));
	// All to the left: column 0 of row 3, which is clear.
	EXPECT_TRUE(b.IsTransparentIn(-5.0f, -2.0f, -1.0f, 0.3f, 0.3f, 0.3f));

	VD_BaseImage indexed;
	ASSERT_EQ(indexed.Allocate(2, 2, 8), 0);
	EXPECT_FALSE(indexed.Buffer()->IsTransparentIn(0, 1, 1, 0, 0, 1));
	VD_PixelBuffer empty;
	empty.bytesPerPixel = 4;
	EXPECT_FALSE(empty.IsTransparentIn(0, 1, 1, 0, 0, 1));
}

TEST(CoverageRects, OpaqueRect)
{
	auto image = MakeImage32(100, 100, 0);
	ExpectRect(OpaqueRect(*image->Buffer()), 0, 0, 99, 99);
	Pixel32(*image, 50, 50) = 0x10000000;
	ExpectRect(OpaqueRect(*image->Buffer()), 42, 42, 58, 58);
	Pixel32(*image, 3, 97) = 0x10000000;
	ExpectRect(OpaqueRect(*image->Buffer()), 0, 42, 58, 99);

	VD_BaseImage rgb;
	ASSERT_EQ(rgb.Allocate(7, 5, 24), 0);
	ExpectRect(OpaqueRect(*rgb.Buffer()), 0, 0, 6, 4);
}

TEST(CoverageRects, ChangedRect)
{
	auto a = MakeImage32(6, 5, 0x11223344);
	auto b = MakeImage32(6, 5, 0x11223344);
	VD_Rect changed = ChangedRect(*a->Buffer(), *b->Buffer());
	ExpectRect(changed, 6, 5, -1, -1);
	EXPECT_LT(changed.right, changed.left);
	Pixel32(*b, 4, 1) = 0x11223345;
	Pixel32(*b, 2, 3) = 0x01223344;
	ExpectRect(ChangedRect(*a->Buffer(), *b->Buffer()), 2, 1, 4, 3);

	auto c = Mask8(4, 3, {});
	auto d = Mask8(4, 3, {0, 0, 0, 0, 0, 0, 7});
	ExpectRect(ChangedRect(*c->Buffer(), *d->Buffer()), 2, 1, 2, 1);

	VD_BaseImage e, f;
	ASSERT_EQ(e.Allocate(3, 3, 16), 0);
	ASSERT_EQ(f.Allocate(3, 3, 16), 0);
	f.Pixels()[0] = 1;
	ExpectRect(ChangedRect(*e.Buffer(), *f.Buffer()), 3, 3, -1, -1);
}
