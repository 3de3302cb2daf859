#include "vd_base/drawing/vd_pixelbuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/drawing_test_util.h"
#include "vd_base/drawing/vd_dithernoise_p.h"
#include "vd_base/drawing/vd_palette.h"
#include "vd_base/foundation/rgb_color.h"

namespace {

std::unique_ptr<VD_BaseImage> MakeImage(int32_t width, int32_t height, int32_t depth)
{
	auto image = std::make_unique<VD_BaseImage>();
	if (image->Allocate(width, height, depth) != 0)
		return nullptr;
	return image;
}

uint8_t& Index(VD_BaseImage& image, int32_t x, int32_t y)
{
	return image.RowAddress(y)[x];
}

TEST(DitherNoise, ValuesLieInZeroToEight)
{
	const int32_t* table = DitherNoiseTable();
	int32_t sum = 0;
	for (int32_t i = 0; i < kDitherNoiseCount; i++) {
		ASSERT_GE(table[i], 0);
		ASSERT_LE(table[i], 8);
		sum += table[i];
	}
	// Not all alike: a real spread of noise around 3.5.
	EXPECT_GT(sum, kDitherNoiseCount * 2);
	EXPECT_LT(sum, kDitherNoiseCount * 5);
	EXPECT_EQ(DitherNoiseTable(), table);
}

// In a fresh process, threads that all convert at once share one table, filled once from the
// program's own generator (each new thread starts it at seed 1).
TEST(DitherNoiseDeathTest, FirstUseFromManyThreadsFillsOneTable)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(
	    {
		    auto source = MakeImage32(64, 8, 0xFF7B7B7Bu);
		    std::vector<std::unique_ptr<VD_BaseImage>> outputs;
		    for (int i = 0; i < 6; i++)
			    outputs.push_back(MakeImage(64, 8, 16));
		    std::vector<std::thread> threads;
		    for (int i = 0; i < 6; i++) {
			    threads.emplace_back([&, i] {
				    VD_PixelBuffer from = *source->Buffer();
				    from.DitherTo16Bit(*outputs[size_t(i)]->Buffer());
			    });
		    }
		    for (std::thread& thread : threads)
			    thread.join();
		    for (int i = 1; i < 6; i++) {
			    if (std::memcmp(outputs[0]->Pixels(), outputs[size_t(i)]->Pixels(), 64 * 8 * 2)
			        != 0)
				    std::_Exit(2);
		    }
		    // The first values of the generator from seed 1 are 41, 18467, 6334, 26500.
		    const int32_t* table = DitherNoiseTable();
		    if (table[0] != 0 || table[1] != 4 || table[2] != 1 || table[3] != 6)
			    std::_Exit(3);
		    std::_Exit(0);
	    },
	    ::testing::ExitedWithCode(0), "");
}

TEST(DitherTo16Bit, AddsNoiseThenPacks)
{
	auto source = MakeImage32(7, 3);
	for (int32_t y = 0; y < 3; y++) {
		for (int32_t x = 0; x < 7; x++)
			Pixel32(*source, x, y) = 0x80000000u | uint32_t(x * 40 << 16) | uint32_t(y * 100 << 8)
			    | uint32_t(250 - x * 30);
	}
	auto dest16 = MakeImage(7, 3, 16);
	auto dest15 = MakeImage(7, 3, 15);
	source->Buffer()->DitherTo16Bit(*dest16->Buffer());
	Pixel32(*source, 6, 2) = 0x7F000000u;
	source->Buffer()->DitherTo15Bit(*dest15->Buffer());

	const int32_t* noise = DitherNoiseTable();
	int32_t k = 0;
	for (int32_t y = 0; y < 3; y++) {
		for (int32_t x = 0; x < 7; x++) {
			const uint32_t r = std::min<uint32_t>(255, uint32_t(x * 40) + uint32_t(noise[k]));
			const uint32_t g = std::min<uint32_t>(255, uint32_t(y * 100) + uint32_t(noise[k + 1]));
			const uint32_t b
			    = std::min<uint32_t>(255, uint32_t(250 - x * 30) + uint32_t(noise[k + 2]));
			k += 3;
			EXPECT_EQ(Pixel16(*dest16, x, y), ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
			const uint32_t opacity = (x == 6 && y == 2) ? 0 : 0x8000;
			if (x == 6 && y == 2) {
				EXPECT_EQ(Pixel16(*dest15, x, y), 0);
			} else {
				EXPECT_EQ(Pixel16(*dest15, x, y),
				    opacity | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
			}
		}
	}
}

TEST(DitherTo16Bit, EachCallRestartsTheTableAndWraps)
{
	// 400 pixels use 1200 values: the table wraps within the call and restarts with the next.
	auto source = MakeImage32(400, 1, 0xFF000000u);
	auto first = MakeImage(400, 1, 16);
	auto second = MakeImage(400, 1, 16);
	source->Buffer()->DitherTo16Bit(*first->Buffer());
	source->Buffer()->DitherTo16Bit(*second->Buffer());
	EXPECT_EQ(std::memcmp(first->Pixels(), second->Pixels(), 800), 0);
	const int32_t* noise = DitherNoiseTable();
	const int32_t k = (200 * 3) % kDitherNoiseCount;
	const uint32_t expected = (uint32_t(noise[k] >> 3) << 11) | (uint32_t(noise[k + 1] >> 2) << 5)
	    | uint32_t(noise[k + 2] >> 3);
	EXPECT_EQ(Pixel16(*first, 200, 0), expected);
}

TEST(DitherTo15Bit, OpacityBitFromAlpha)
{
	auto source = MakeImage32(2, 1, 0x80FFFFFFu);
	Pixel32(*source, 1, 0) = 0x7FFFFFFFu;
	auto dest = MakeImage(2, 1, 15);
	source->Buffer()->DitherTo15Bit(*dest->Buffer());
	EXPECT_EQ(Pixel16(*dest, 0, 0), 0xFFFF);
	EXPECT_EQ(Pixel16(*dest, 1, 0), 0x7FFF);
}

TEST(ConvertToIndexed, LooksUpTheDefaultPalette)
{
	auto source = MakeImage32(3, 1);
	Pixel32(*source, 0, 0) = 0xFF808080u;
	Pixel32(*source, 1, 0) = 0xFFFF0000u;
	Pixel32(*source, 2, 0) = 0x000000FFu;
	auto dest = MakeImage(3, 1, 8);
	source->Buffer()->ConvertToIndexed(*dest->Buffer(), false, nullptr, -1);
	EXPECT_EQ(Index(*dest, 0, 0), 16);
	EXPECT_EQ(Index(*dest, 1, 0), 42);
	EXPECT_EQ(Index(*dest, 2, 0), 32);
}

TEST(ConvertToIndexed, TransparentIndex)
{
	// A palette in which entry 255 is a colour of its own.
	std::vector<rgb_color> colors(256);
	for (int i = 0; i < 256; i++)
		colors[size_t(i)] = rgb_color {uint8_t(i), 0, 0, 255};
	colors[255] = rgb_color {0, 0, 255, 255};
	VD_Palette palette;
	ASSERT_EQ(palette.SetColors(256, colors.data()), 0);

	auto source = MakeImage32(3, 1);
	Pixel32(*source, 0, 0) = 0x640000FFu; // alpha 100
	Pixel32(*source, 1, 0) = 0xFF0000FFu; // opaque, the colour of entry 255
	Pixel32(*source, 2, 0) = 0xFF440000u; // exactly entry 0x44
	for (bool smooth : {false, true}) {
		auto dest = MakeImage(3, 1, 8);
		source->Buffer()->ConvertToIndexed(*dest->Buffer(), smooth, &palette, 255);
		EXPECT_EQ(Index(*dest, 0, 0), 255) << smooth;
		EXPECT_EQ(Index(*dest, 1, 0), 0) << smooth;
		EXPECT_EQ(Index(*dest, 2, 0), 0x44) << smooth;
	}
	auto dest = MakeImage(3, 1, 8);
	source->Buffer()->ConvertToIndexed(*dest->Buffer(), false, &palette, -1);
	EXPECT_EQ(Index(*dest, 0, 0), 255);
	EXPECT_EQ(Index(*dest, 1, 0), 255);
}

TEST(ConvertToIndexed, SmoothKeepsExactPaletteColours)
{
	const uint32_t colors[] = {0xFF808080u, 0xFFFF0000u, 0xFF0000FFu, 0xFF00FF00u, 0xFFFFFFFFu};
	auto source = MakeImage32(9, 6);
	for (int32_t y = 0; y < 6; y++) {
		for (int32_t x = 0; x < 9; x++)
			Pixel32(*source, x, y) = colors[(x + y * 2) % 5];
	}
	auto smooth = MakeImage(9, 6, 8);
	auto plain = MakeImage(9, 6, 8);
	source->Buffer()->ConvertToIndexed(*smooth->Buffer(), true, nullptr, -1);
	source->Buffer()->ConvertToIndexed(*plain->Buffer(), false, nullptr, -1);
	for (int32_t y = 0; y < 6; y++) {
		for (int32_t x = 0; x < 9; x++)
			EXPECT_EQ(Index(*smooth, x, y), Index(*plain, x, y)) << x << "," << y;
	}
}

TEST(ConvertToIndexed, SmoothDiffusesErrorsAndDithersEdges)
{
	// Grey 135 lies between palette greys 128 (index 16) and 136 (index 17).
	auto source = MakeImage32(4, 3, 0xFF878787u);
	auto dest = MakeImage(4, 3, 8);
	source->Buffer()->ConvertToIndexed(*dest->Buffer(), true, nullptr, -1);
	// Interior: 135 -> 16 (error 7: 3 right, 1 below left, 2 below); 138 -> 17; 137 -> 17; 135.
	EXPECT_EQ(Index(*dest, 1, 0), 16);
	EXPECT_EQ(Index(*dest, 2, 0), 17);
	EXPECT_EQ(Index(*dest, 1, 1), 17);
	EXPECT_EQ(Index(*dest, 2, 1), 16);
	// Edges take one noise value each, in scan order.
	const int32_t* noise = DitherNoiseTable();
	const int32_t edges[][2] = {{0, 0}, {3, 0}, {0, 1}, {3, 1}, {0, 2}, {1, 2}, {2, 2}, {3, 2}};
	for (int32_t k = 0; k < 8; k++) {
		const int32_t x = edges[k][0], y = edges[k][1];
		EXPECT_EQ(Index(*dest, x, y), noise[k] == 0 ? 16 : 17) << x << "," << y;
	}
}

TEST(ExpandIndexed, PaletteColoursWithTheirAlpha)
{
	auto source = MakeImage(3, 1, 8);
	Index(*source, 0, 0) = 42;
	Index(*source, 1, 0) = 0;
	Index(*source, 2, 0) = 63;
	auto dest = MakeImage32(3, 1);
	source->Buffer()->ExpandIndexed(*dest->Buffer(), nullptr);
	EXPECT_EQ(Pixel32(*dest, 0, 0), 0xFFFF0000u);
	EXPECT_EQ(Pixel32(*dest, 1, 0), 0xFF000000u);
	EXPECT_EQ(Pixel32(*dest, 2, 0), 0xFFFFFFFFu);

	// The palette's fourth byte becomes the alpha.
	const rgb_color colors[] = {{10, 20, 30, 40}};
	VD_Palette palette;
	ASSERT_EQ(palette.SetColors(1, colors), 0);
	source->Buffer()->ExpandIndexed(*dest->Buffer(), &palette);
	EXPECT_EQ(Pixel32(*dest, 1, 0), 0x280A141Eu);
	// Entries past the count repeat entry 0.
	EXPECT_EQ(Pixel32(*dest, 0, 0), 0x280A141Eu);
}

TEST(Conversions, MismatchedDestinationsAreLeftAlone)
{
	auto source = MakeImage32(4, 4, 0xFFFFFFFFu);
	auto small = MakeImage(3, 4, 16);
	source->Buffer()->DitherTo16Bit(*small->Buffer());
	EXPECT_EQ(Pixel16(*small, 0, 0), 0);
	auto wrongDepth = MakeImage(4, 4, 24);
	source->Buffer()->ConvertToIndexed(*wrongDepth->Buffer(), true, nullptr, -1);
	EXPECT_EQ(wrongDepth->Pixels()[0], 0);
}

} // namespace
