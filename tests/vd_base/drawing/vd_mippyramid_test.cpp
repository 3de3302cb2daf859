#include "vd_base/drawing/vd_mippyramid.h"

#include <cstring>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "drawing_test_util.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"

namespace {

int32_t MipChannel(uint32_t pixel, int32_t shift)
{
	return static_cast<int32_t>((pixel >> shift) & 0xFF);
}

// A pyramid of a width x height source filled with one colour.
void BuildUniform(VD_MipPyramid& pyramid, int32_t width, int32_t height, uint32_t color)
{
	auto source = MakeImage32(width, height, color);
	ASSERT_NE(source, nullptr);
	pyramid.Build(*source->Buffer());
}

struct SizeCase {
	int32_t width;
	int32_t height;
	std::vector<std::pair<int32_t, int32_t>> levels;
};

TEST(VD_MipPyramid, LevelsHalveWhileBothSidesExceedFour)
{
	const SizeCase cases[] = {
	    {100, 100, {{100, 100}, {50, 50}, {25, 25}, {12, 12}, {6, 6}, {3, 3}}},
	    {4, 100, {{4, 100}}},
	    {100, 4, {{100, 4}}},
	    {5, 5, {{5, 5}, {2, 2}}},
	    {200, 100, {{200, 100}, {100, 50}, {50, 25}, {25, 12}, {12, 6}, {6, 3}}},
	    {1, 1, {{1, 1}}},
	};
	for (const SizeCase& c : cases) {
		SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
		VD_MipPyramid pyramid;
		BuildUniform(pyramid, c.width, c.height, 0xFF336699);
		ASSERT_TRUE(pyramid.HasLevels());
		ASSERT_EQ(pyramid.LevelCount(), static_cast<int32_t>(c.levels.size()));
		for (int32_t i = 0; i < pyramid.LevelCount(); i++) {
			VD_BaseImage* level = pyramid.Level(i);
			ASSERT_NE(level, nullptr);
			EXPECT_EQ(level->Width(), c.levels[size_t(i)].first) << "level " << i;
			EXPECT_EQ(level->Height(), c.levels[size_t(i)].second) << "level " << i;
			EXPECT_EQ(level->Depth(), 32);
		}
		EXPECT_EQ(pyramid.Level(pyramid.LevelCount()), nullptr);
		EXPECT_EQ(pyramid.Level(-1), nullptr);
	}
}

TEST(VD_MipPyramid, UnusableSourcesLeaveNoLevels)
{
	VD_MipPyramid pyramid;
	EXPECT_FALSE(pyramid.HasLevels());
	EXPECT_EQ(pyramid.BaseLevel(), nullptr);
	EXPECT_EQ(pyramid.LevelFor(10, 10), nullptr);

	VD_PixelBuffer empty;
	pyramid.Build(empty);
	EXPECT_FALSE(pyramid.HasLevels());

	// A 24-bit source would be misread as 32-bit words.
	VD_BaseImage deep24;
	ASSERT_EQ(deep24.Allocate(16, 16, 24), 0);
	BuildUniform(pyramid, 16, 16, 0xFF000000);
	ASSERT_TRUE(pyramid.HasLevels());
	pyramid.Build(*deep24.Buffer());
	EXPECT_FALSE(pyramid.HasLevels());
	EXPECT_EQ(pyramid.LevelCount(), 0);

	VD_BaseImage image;
	ASSERT_EQ(image.Allocate(8, 8, 32), 0);
	VD_PixelBuffer zeroWidth = *image.Buffer();
	zeroWidth.width = 0;
	pyramid.Build(zeroWidth);
	EXPECT_FALSE(pyramid.HasLevels());
}

TEST(VD_MipPyramid, ClearAndRebuildReplaceTheLevels)
{
	VD_MipPyramid pyramid;
	BuildUniform(pyramid, 64, 64, 0xFFFF0000);
	EXPECT_EQ(pyramid.LevelCount(), 5);
	BuildUniform(pyramid, 8, 8, 0xFF00FF00);
	ASSERT_EQ(pyramid.LevelCount(), 2);
	EXPECT_EQ(Pixel32(*pyramid.Level(0), 0, 0), 0xFF00FF00u);
	pyramid.Clear();
	EXPECT_FALSE(pyramid.HasLevels());
	EXPECT_EQ(pyramid.BaseLevel(), nullptr);
}

TEST(VD_MipPyramid, LevelForPicksTheSmallestLevelLargerThanTheSize)
{
	VD_MipPyramid pyramid;
	BuildUniform(pyramid, 100, 100, 0xFF808080);
	ASSERT_EQ(pyramid.LevelCount(), 6);
	struct Case {
		int32_t width;
		int32_t height;
		int32_t level;
	};
	const Case cases[] = {
	    {20, 20, 2}, // 25 pixels
	    {200, 200, 0}, {99, 99, 0}, {2, 2, 5}, // 3 pixels
	    {3, 3, 4}, // 3 is not greater than 3
	    {-5, -5, 5}, {24, 24, 2}, {25, 25, 1}, {49, 10, 1},
	    {10, 50, 0}, // both sides must be greater
	};
	for (const Case& c : cases) {
		EXPECT_EQ(pyramid.LevelFor(c.width, c.height), pyramid.Level(c.level)->Buffer())
		    << c.width << " x " << c.height;
	}
	EXPECT_EQ(pyramid.BaseLevel(), pyramid.Level(0)->Buffer());
}

TEST(VD_MipPyramid, BaseLevelIsAnExactCopyWhateverTheSourceStride)
{
	// A source whose rows are padded, and one that leaves its row length to be worked out.
	const int32_t width = 9;
	const int32_t height = 7;
	for (int32_t rowBytes : {width * 4 + 12, 0}) {
		const int32_t stride = rowBytes != 0 ? rowBytes : width * 4;
		std::vector<uint8_t> memory(size_t(stride * height), 0xEE);
		for (int32_t y = 0; y < height; y++) {
			for (int32_t x = 0; x < width; x++) {
				const uint32_t value = 0x80000000u | uint32_t(x * 16) << 16 | uint32_t(y * 16);
				std::memcpy(&memory[size_t(y * stride + x * 4)], &value, 4);
			}
		}
		VD_PixelBuffer source;
		source.data = memory.data();
		source.width = width;
		source.height = height;
		source.depth = 32;
		source.bytesPerPixel = 4;
		source.rowBytes = rowBytes;

		VD_MipPyramid pyramid;
		pyramid.Build(source);
		ASSERT_EQ(pyramid.LevelCount(), 2);
		VD_BaseImage& base = *pyramid.Level(0);
		for (int32_t y = 0; y < height; y++) {
			for (int32_t x = 0; x < width; x++) {
				EXPECT_EQ(
				    Pixel32(base, x, y), 0x80000000u | uint32_t(x * 16) << 16 | uint32_t(y * 16))
				    << x << ", " << y;
			}
		}
	}
}

TEST(VD_MipPyramid, UniformImagesKeepTheirColourAtEveryLevel)
{
	for (uint32_t color : {0xFF336699u, 0x80C04020u}) {
		VD_MipPyramid pyramid;
		BuildUniform(pyramid, 40, 24, color);
		ASSERT_EQ(pyramid.LevelCount(), 4);
		for (int32_t i = 1; i < pyramid.LevelCount(); i++) {
			VD_BaseImage& level = *pyramid.Level(i);
			for (int32_t y = 0; y < level.Height(); y++) {
				for (int32_t x = 0; x < level.Width(); x++) {
					const uint32_t p = Pixel32(level, x, y);
					for (int32_t shift : {0, 8, 16, 24})
						ASSERT_NEAR(MipChannel(p, shift), MipChannel(color, shift), 2)
						    << "level " << i << " at " << x << ", " << y;
				}
			}
		}
	}
}

TEST(VD_MipPyramid, SmallerLevelsAverageTheirPixels)
{
	// A one-pixel black and white checkerboard: a plain downscale would keep only one of them.
	auto source = MakeImage32(32, 32);
	ASSERT_NE(source, nullptr);
	for (int32_t y = 0; y < 32; y++) {
		for (int32_t x = 0; x < 32; x++)
			Pixel32(*source, x, y) = (x + y) % 2 == 0 ? 0xFFFFFFFFu : 0xFF000000u;
	}
	VD_MipPyramid pyramid;
	pyramid.Build(*source->Buffer());
	ASSERT_EQ(pyramid.LevelCount(), 4);
	VD_BaseImage& level = *pyramid.Level(1);
	for (int32_t y = 2; y < 14; y++) {
		for (int32_t x = 2; x < 14; x++) {
			const uint32_t p = Pixel32(level, x, y);
			EXPECT_EQ(MipChannel(p, 24), 255);
			EXPECT_NEAR(MipChannel(p, 16), 128, 10) << x << ", " << y;
			EXPECT_EQ(MipChannel(p, 16), MipChannel(p, 8));
		}
	}
}

TEST(VD_MipPyramid, TransparentPixelsLendNoColour)
{
	// Opaque red beside transparent green: averaging in premultiplied form keeps the colour red
	// and halves the coverage.
	auto source = MakeImage32(32, 32);
	ASSERT_NE(source, nullptr);
	for (int32_t y = 0; y < 32; y++) {
		for (int32_t x = 0; x < 32; x++)
			Pixel32(*source, x, y) = (x + y) % 2 == 0 ? 0xFFFF0000u : 0x0000FF00u;
	}
	VD_MipPyramid pyramid;
	pyramid.Build(*source->Buffer());
	for (int32_t i = 1; i < pyramid.LevelCount(); i++) {
		VD_BaseImage& level = *pyramid.Level(i);
		for (int32_t y = 1; y < level.Height() - 1; y++) {
			for (int32_t x = 1; x < level.Width() - 1; x++) {
				const uint32_t p = Pixel32(level, x, y);
				EXPECT_NEAR(MipChannel(p, 24), 128, 12) << "level " << i;
				EXPECT_GE(MipChannel(p, 16), 250) << "level " << i;
				EXPECT_LE(MipChannel(p, 8), 3) << "level " << i;
			}
		}
	}
}

} // namespace
