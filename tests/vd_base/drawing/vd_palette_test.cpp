#include "vd_base/drawing/vd_palette.h"

#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/drawing_test_util.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/rgb_color.h"

namespace {

// The nearest entry by brute force: squared distance from the cell's centre, ties to the lower
// index, over all 256 entries.
uint8_t NearestEntry(const uint32_t* colors, int32_t r, int32_t g, int32_t b)
{
	int32_t best = 0;
	int32_t bestDistance = INT32_MAX;
	for (int32_t k = 0; k < 256; k++) {
		const int32_t dr = 8 * r + 4 - int32_t((colors[k] >> 16) & 0xFF);
		const int32_t dg = 8 * g + 4 - int32_t((colors[k] >> 8) & 0xFF);
		const int32_t db = 8 * b + 4 - int32_t(colors[k] & 0xFF);
		const int32_t d = dr * dr + dg * dg + db * db;
		if (d < bestDistance) {
			bestDistance = d;
			best = k;
		}
	}
	return uint8_t(best);
}

void ExpectCubeIsNearest(const VD_Palette& palette)
{
	const uint8_t* cube = palette.InverseCube();
	ASSERT_NE(cube, nullptr);
	for (int32_t r = 0; r < 32; r++) {
		for (int32_t g = 0; g < 32; g++) {
			for (int32_t b = 0; b < 32; b++) {
				ASSERT_EQ(cube[r * 1024 + g * 32 + b], NearestEntry(palette.Colors(), r, g, b))
				    << r << "," << g << "," << b;
			}
		}
	}
}

} // namespace

TEST(DefaultPalette, BuiltInEntries)
{
	const VD_Palette* palette = GetDefaultPalette();
	ASSERT_TRUE(palette->HasColors());
	EXPECT_EQ(palette->Count(), 256);
	for (int32_t i = 0; i < 32; i++)
		EXPECT_EQ(palette->ColorAt(uint8_t(i)), 0xFF000000u | uint32_t(i * 8) * 0x010101u) << i;
	const struct {
		int32_t index;
		uint32_t color;
	} entries[] = {{32, 0xFF0000FF}, {41, 0xFF00001E}, {42, 0xFFFF0000}, {52, 0xFF00FF00},
	    {62, 0xFF009833}, {63, 0xFFFFFFFF}, {64, 0xFFCBFFFF}, {152, 0xFFE68600}, {189, 0xFFFFAF13},
	    {216, 0xFFFFCB66}, {229, 0xFFFFE346}, {250, 0xFFFFFF00}, {255, 0xFFFFFFFF}};
	for (const auto& entry : entries)
		EXPECT_EQ(palette->ColorAt(uint8_t(entry.index)), entry.color) << entry.index;
}

TEST(DefaultPalette, LooksUpNearestEntries)
{
	const VD_Palette* palette = GetDefaultPalette();
	EXPECT_EQ(palette->IndexOf(128, 128, 128), 16);
	EXPECT_EQ(palette->IndexOf(255, 0, 0), 42);
	EXPECT_EQ(palette->IndexOf(0, 0, 255), 32);
	EXPECT_EQ(palette->IndexOf(0, 0, 0), 0);
	EXPECT_EQ(palette->IndexOf(255, 255, 255), 63);
	ExpectCubeIsNearest(*palette);
}

TEST(DefaultPalette, BuiltOnceForConcurrentFirstCallers)
{
	// Whoever calls first, every thread gets the same finished palette.
	std::vector<std::thread> threads;
	std::vector<const VD_Palette*> seen(8);
	std::vector<int> red(8);
	for (size_t i = 0; i < seen.size(); i++) {
		threads.emplace_back([&, i] {
			seen[i] = GetDefaultPalette();
			red[i] = seen[i]->IndexOf(255, 0, 0);
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	for (size_t i = 0; i < seen.size(); i++) {
		EXPECT_EQ(seen[i], GetDefaultPalette());
		EXPECT_EQ(red[i], 42);
	}
}

TEST(Palette, EmptyPalette)
{
	VD_Palette palette;
	EXPECT_FALSE(palette.HasColors());
	EXPECT_EQ(palette.IndexOf(10, 20, 30), 0);
	EXPECT_EQ(palette.Colors(), nullptr);
	VD_PaletteView view;
	EXPECT_EQ(palette.CopyView(view), -5);
	EXPECT_EQ(view.colors, nullptr);
}

TEST(Palette, SetColorsRepeatsTheFirstEntry)
{
	const rgb_color colors[] = {{10, 20, 30, 40}, {255, 0, 0, 255}, {0, 0, 255, 255}};
	VD_Palette palette;
	ASSERT_EQ(palette.SetColors(3, colors), 0);
	EXPECT_EQ(palette.Count(), 3);
	EXPECT_EQ(palette.ColorAt(0), 0x280A141Eu);
	EXPECT_EQ(palette.ColorAt(1), 0xFFFF0000u);
	EXPECT_EQ(palette.ColorAt(2), 0xFF0000FFu);
	for (int32_t i = 3; i < 256; i++)
		ASSERT_EQ(palette.ColorAt(uint8_t(i)), 0x280A141Eu) << i;
	EXPECT_EQ(palette.IndexOf(250, 5, 5), 1);
	EXPECT_EQ(palette.IndexOf(5, 5, 250), 2);
	ExpectCubeIsNearest(palette);

	VD_PaletteView view;
	ASSERT_EQ(palette.CopyView(view), 0);
	EXPECT_EQ(view.count, 3);
	EXPECT_EQ(view.colors, palette.Colors());
	EXPECT_EQ(view.cube, palette.InverseCube());

	// An empty list changes nothing.
	EXPECT_EQ(palette.SetColors(0, colors), -3);
	EXPECT_EQ(palette.SetColors(3, nullptr), -3);
	EXPECT_EQ(palette.Count(), 3);
	EXPECT_EQ(palette.ColorAt(1), 0xFFFF0000u);

	// More than 256 colours: the first 256.
	std::vector<rgb_color> many(300, rgb_color {1, 2, 3, 4});
	many[255] = rgb_color {9, 9, 9, 9};
	ASSERT_EQ(palette.SetColors(300, many.data()), 0);
	EXPECT_EQ(palette.Count(), 256);
	EXPECT_EQ(palette.ColorAt(255), 0x09090909u);
}

TEST(Palette, TiesKeepTheLowerIndex)
{
	// Cell (0, 0, 0) has its centre at (4, 4, 4): equally far from (8, 0, 0) and (0, 0, 0).
	const rgb_color firstFar[] = {{8, 0, 0, 255}, {0, 0, 0, 255}};
	VD_Palette palette;
	ASSERT_EQ(palette.SetColors(2, firstFar), 0);
	EXPECT_EQ(palette.IndexOf(0, 0, 0), 0);
	const rgb_color firstNear[] = {{0, 0, 0, 255}, {8, 0, 0, 255}};
	ASSERT_EQ(palette.SetColors(2, firstNear), 0);
	EXPECT_EQ(palette.IndexOf(0, 0, 0), 0);
	// Cell (1, 0, 0), centre (12, 4, 4), is nearer (8, 0, 0).
	EXPECT_EQ(palette.IndexOf(8, 0, 0), 1);
}

TEST(Palette, BuildFromImageSplitsTwoEqualColours)
{
	auto image = MakeImage32(4, 2, 0xFF0A141E);
	for (int32_t x = 0; x < 4; x++)
		Pixel32(*image, x, 1) = 0xFFC8141E;
	VD_Palette palette;
	EXPECT_EQ(palette.BuildFromImage(*image->Buffer(), 2), 0);
	EXPECT_EQ(palette.Count(), 4);
	EXPECT_EQ(palette.ColorAt(0), 0xFF000000u);
	EXPECT_EQ(palette.ColorAt(1), 0xFFFFFFFFu);
	EXPECT_EQ(palette.ColorAt(2), 0xFF0A141Eu);
	EXPECT_EQ(palette.ColorAt(3), 0xFFC8141Eu);
	EXPECT_EQ(palette.ColorAt(200), 0xFF000000u);
}

TEST(Palette, BuildFromImageMajorityColourSharesABox)
{
	// Red 10 covers three quarters: the split lands on it, so both colours move to the second
	// box and the first stays empty.
	auto image = MakeImage32(4, 1, 0xFF0A0000);
	Pixel32(*image, 3, 0) = 0xFF6E0000;
	VD_Palette palette;
	EXPECT_EQ(palette.BuildFromImage(*image->Buffer(), 2), 0);
	EXPECT_EQ(palette.Count(), 4);
	EXPECT_EQ(palette.ColorAt(2), 0xFF000000u);
	// Mean red (10 * 3 + 110) / 4 = 35.
	EXPECT_EQ(palette.ColorAt(3), 0xFF230000u);
}

TEST(Palette, BuildFromImageIgnoresNearlyTransparentPixels)
{
	auto image = MakeImage32(3, 3, 0x0CFF0000);
	VD_Palette palette;
	EXPECT_EQ(palette.BuildFromImage(*image->Buffer(), 5), 0);
	EXPECT_EQ(palette.Count(), 7);
	for (int32_t i = 2; i < 7; i++)
		EXPECT_EQ(palette.ColorAt(uint8_t(i)), 0xFF000000u) << i;
	// n is held to 2 .. 254.
	EXPECT_EQ(palette.BuildFromImage(*image->Buffer(), 1), 0);
	EXPECT_EQ(palette.Count(), 4);
	EXPECT_EQ(palette.BuildFromImage(*image->Buffer(), 400), 0);
	EXPECT_EQ(palette.Count(), 256);
}

TEST(Palette, BuildFromImageFindsEveryColourOfASmallImage)
{
	const uint32_t colors[] = {0xFF102030, 0xFFF01020, 0xFF20F010, 0xFF1020F0, 0xFF808080};
	auto image = MakeImage32(5, 4);
	for (int32_t y = 0; y < 4; y++) {
		for (int32_t x = 0; x < 5; x++)
			Pixel32(*image, x, y) = colors[(x + y) % 5];
	}
	VD_Palette palette;
	EXPECT_EQ(palette.BuildFromImage(*image->Buffer(), 8), 0);
	for (uint32_t color : colors) {
		const uint8_t index
		    = palette.IndexOf(uint8_t(color >> 16), uint8_t(color >> 8), uint8_t(color));
		EXPECT_EQ(palette.ColorAt(index), color) << std::hex << color;
	}
}
