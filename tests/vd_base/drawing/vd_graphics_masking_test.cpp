#include "vd_base/drawing/vd_graphics.h"

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <random>

#include <gtest/gtest.h>

#include "vd_base/drawing/drawing_test_util.h"

namespace {

constexpr uint32_t kMaskGreen = 0xFF00C800;
constexpr uint32_t kMaskRed = 0xFFC80000;

uint32_t MaskAlpha(VD_BaseImage& image, int32_t x, int32_t y)
{
	return Pixel32(image, x, y) >> 24;
}

bool MaskFill(VD_BaseImage& image, int32_t x, int32_t y, int32_t tolerance, bool reverse)
{
	VD_Graphics graphics;
	EXPECT_EQ(graphics.AttachBuffer(image.Buffer()), 0);
	return graphics.MaskingFill(x, y, tolerance, reverse);
}

} // namespace

TEST(MaskingFill, ClearsTheConnectedBackdropAndKeepsColours)
{
	// A green backdrop with a red figure; a second green area is cut off by a red wall.
	auto image = MakeImage32(40, 30, kMaskGreen);
	for (int32_t y = 10; y < 20; y++)
		for (int32_t x = 15; x < 25; x++)
			Pixel32(*image, x, y) = kMaskRed;
	for (int32_t y = 0; y < 30; y++)
		Pixel32(*image, 35, y) = kMaskRed;
	Pixel32(*image, 2, 2) = 0xFF05C305;
	ASSERT_TRUE(MaskFill(*image, 0, 0, 10, false));
	EXPECT_EQ(Pixel32(*image, 0, 0), kMaskGreen & 0x00FFFFFF);
	EXPECT_EQ(Pixel32(*image, 2, 2), 0x0005C305u);
	EXPECT_EQ(MaskAlpha(*image, 34, 29), 0u);
	EXPECT_EQ(Pixel32(*image, 20, 15), kMaskRed);
	EXPECT_EQ(Pixel32(*image, 35, 5), kMaskRed);
	EXPECT_EQ(MaskAlpha(*image, 37, 5), 255u);

	// Reverse makes the region opaque again.
	ASSERT_TRUE(MaskFill(*image, 3, 3, 10, true));
	EXPECT_EQ(Pixel32(*image, 0, 0), kMaskGreen);
	EXPECT_EQ(Pixel32(*image, 20, 15), kMaskRed);
}

TEST(MaskingFill, EdgePixelsWithinTwiceTheToleranceFillWithHalfOfIt)
{
	// Green, then a fringe 15 away (inside 2 x 10), then one 3 further (inside 10 / 2), then one
	// 30 away from the fringe.
	auto image = MakeImage32(8, 1, kMaskGreen);
	Pixel32(*image, 5, 0) = 0xFF00D700;
	Pixel32(*image, 6, 0) = 0xFF00DA00;
	Pixel32(*image, 7, 0) = 0xFF00F500;
	ASSERT_TRUE(MaskFill(*image, 0, 0, 10, false));
	EXPECT_EQ(MaskAlpha(*image, 4, 0), 0u);
	EXPECT_EQ(MaskAlpha(*image, 5, 0), 0u);
	EXPECT_EQ(MaskAlpha(*image, 6, 0), 0u);
	EXPECT_EQ(MaskAlpha(*image, 7, 0), 255u);

	// Reverse has no edge pass.
	auto transparent = MakeImage32(8, 1, kMaskGreen & 0x00FFFFFF);
	Pixel32(*transparent, 5, 0) = 0x0000D700;
	ASSERT_TRUE(MaskFill(*transparent, 0, 0, 10, true));
	EXPECT_EQ(MaskAlpha(*transparent, 4, 0), 255u);
	EXPECT_EQ(MaskAlpha(*transparent, 5, 0), 0u);
}

TEST(MaskingFill, RefusesOtherDepthsAndSeedsOutside)
{
	auto image = MakeImage32(4, 4, kMaskGreen);
	EXPECT_FALSE(MaskFill(*image, 4, 0, 10, false));
	EXPECT_FALSE(MaskFill(*image, -1, 0, 10, false));
	EXPECT_EQ(Pixel32(*image, 0, 0), kMaskGreen);
	VD_BaseImage grey;
	ASSERT_EQ(grey.Allocate(4, 4, 8), 0);
	VD_Graphics graphics;
	ASSERT_EQ(graphics.AttachBuffer(grey.Buffer()), 0);
	EXPECT_FALSE(graphics.MaskingFill(0, 0, 10, false));
}

// Regions whose runs nest far deeper than the 1023 runs a recursive fill allowed: a ragged path
// 3000 rows down, and a tall backdrop.
TEST(MaskingFill, RegionsOfAnySizeFillCompletely)
{
	auto snake = MakeImage32(3, 3000, kMaskRed);
	for (int32_t y = 0; y < 3000; y++) {
		Pixel32(*snake, 1, y) = kMaskGreen;
		if (y % 2 == 0)
			Pixel32(*snake, 0, y) = kMaskGreen;
	}
	ASSERT_TRUE(MaskFill(*snake, 0, 0, 0, false));
	EXPECT_EQ(MaskAlpha(*snake, 0, 2998), 0u);
	EXPECT_EQ(MaskAlpha(*snake, 1, 2999), 0u);
	EXPECT_EQ(MaskAlpha(*snake, 2, 2999), 255u);

	auto backdrop = MakeImage32(200, 2500, kMaskGreen);
	ASSERT_TRUE(MaskFill(*backdrop, 100, 1200, 4, false));
	for (int32_t y = 0; y < 2500; y += 97)
		ASSERT_EQ(MaskAlpha(*backdrop, 199, y), 0u) << y;
}

// Where the nesting stays well inside the recursive fill's budget, both fills change the same
// pixels, edge pass included.
TEST(MaskingFill, SamePixelsAsTheRecursiveFill)
{
	const uint32_t seed = std::random_device {}();
	std::printf("MaskingFill seed %" PRIu32 "\n", seed);
	std::mt19937 random(seed);
	for (int32_t round = 0; round < 40; round++) {
		const int32_t width = 1 + int32_t(random() % 24);
		const int32_t height = 1 + int32_t(random() % 24);
		auto image = MakeImage32(width, height);
		for (int32_t y = 0; y < height; y++) {
			for (int32_t x = 0; x < width; x++) {
				// Few shades, so that regions, fringes and half-tolerance fills all happen.
				const uint32_t shade = 100 + 6 * (random() % 8);
				const uint32_t alpha = random() % 5 == 0 ? 0 : 255;
				Pixel32(*image, x, y) = (alpha << 24) | (shade << 16) | (shade << 8) | shade;
			}
		}
		auto recursive = MakeImage32(width, height);
		for (int32_t y = 0; y < height; y++)
			for (int32_t x = 0; x < width; x++)
				Pixel32(*recursive, x, y) = Pixel32(*image, x, y);
		const int32_t x = int32_t(random() % uint32_t(width));
		const int32_t y = int32_t(random() % uint32_t(height));
		const int32_t tolerance = int32_t(random() % 20);
		const bool reverse = random() % 3 == 0;
		(void)MaskFill(*image, x, y, tolerance, reverse);
		VD_Graphics graphics;
		ASSERT_EQ(graphics.AttachBuffer(recursive->Buffer()), 0);
		(void)graphics.FloodFillAlpha(x, y, tolerance, reverse ? 1 : 0);
		for (int32_t j = 0; j < height; j++)
			for (int32_t i = 0; i < width; i++)
				ASSERT_EQ(Pixel32(*image, i, j), Pixel32(*recursive, i, j))
				    << i << "," << j << " round " << round << " seed " << seed;
	}
}
