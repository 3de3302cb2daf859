#include "vd_base/drawing/vd_median_p.h"

#include <cinttypes>
#include <cstdio>
#include <random>

#include <gtest/gtest.h>

#include "vd_base/drawing/drawing_test_util.h"
#include "vd_base/drawing/vd_pixelbuffer.h"

TEST(MedianFilterReference, RankOfTheWindow)
{
	auto source = MakeImage32(3, 3);
	const uint32_t values[9] = {7, 2, 9, 4, 5, 1, 8, 3, 6};
	for (int32_t i = 0; i < 9; i++)
		Pixel32(*source, i % 3, i / 3) = 0x80000000u | (values[i] << 16);
	auto dest = MakeImage32(3, 3);
	MedianFilterReference(*source->Buffer(), *dest->Buffer(), 1);
	// Nine values: the fourth smallest; the corner's four values (7, 2, 4, 5): the second.
	EXPECT_EQ(Pixel32(*dest, 1, 1), 0x80040000u);
	EXPECT_EQ(Pixel32(*dest, 0, 0), 0x80040000u);
}

// The sliding histograms against the plain sort over random sizes, radii (the toon filter's 5
// among them) and pictures, some with few colours so that ties are common.
TEST(MedianFilterReference, SlidingHistogramsGiveTheSameValues)
{
	const uint32_t seed = std::random_device {}();
	std::printf("MedianFilterReference seed %" PRIu32 "\n", seed);
	std::mt19937 random(seed);
	for (int32_t round = 0; round < 24; round++) {
		const int32_t width = 1 + int32_t(random() % 40);
		const int32_t height = 1 + int32_t(random() % 40);
		const int32_t radius = round % 4 == 0 ? 5 : int32_t(random() % 8);
		const uint32_t mask = round % 3 == 0 ? 0xFF030303u : 0xFFFFFFFFu;
		auto source = MakeImage32(width, height);
		for (int32_t y = 0; y < height; y++) {
			for (int32_t x = 0; x < width; x++)
				Pixel32(*source, x, y) = random() & mask;
		}
		auto fast = MakeImage32(width, height);
		auto plain = MakeImage32(width, height);
		source->Buffer()->MedianFilter(*fast->Buffer(), radius);
		MedianFilterReference(*source->Buffer(), *plain->Buffer(), radius);
		for (int32_t y = 0; y < height; y++) {
			for (int32_t x = 0; x < width; x++)
				ASSERT_EQ(Pixel32(*fast, x, y), Pixel32(*plain, x, y))
				    << x << "," << y << " of " << width << "x" << height << " radius " << radius
				    << " seed " << seed;
		}
	}
}
