#include "archive/lz/common_length.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <vector>

namespace {

TEST(common_length, matches_the_reference_over_random_strings)
{
	const uint32_t seed = std::random_device()();
	std::printf("common_length seed %u\n", seed);
	std::mt19937 rng(seed);
	std::vector<uint8_t> a(600), b(600);
	for (int round = 0; round < 20000; ++round) {
		// Equal prefixes of random length, then a difference (or none).
		const size_t limit = rng() % 300;
		const size_t from = limit ? rng() % (limit + 1) : 0;
		const size_t same = rng() % 320;
		for (size_t i = 0; i < a.size(); ++i) {
			a[i] = static_cast<uint8_t>(rng() % 4);
			b[i] = i < same ? a[i] : static_cast<uint8_t>(rng() % 4);
		}
		ASSERT_EQ(lz::common_length(a.data(), b.data(), from, limit),
		    lz::common_length_reference(a.data(), b.data(), from, limit))
		    << "seed " << seed << ", round " << round;
	}
}

TEST(common_length, stops_at_the_limit_and_the_first_difference)
{
	const uint8_t a[] = "abcdefghijklmnopqrstuvwxyz";
	const uint8_t b[] = "abcdefghijklmnopqrstuvwXYZ";
	EXPECT_EQ(lz::common_length(a, b, 0, 26), 23u);
	EXPECT_EQ(lz::common_length(a, b, 3, 10), 10u);
	EXPECT_EQ(lz::common_length(a, b, 23, 26), 23u);
	EXPECT_EQ(lz::common_length(a, b, 5, 5), 5u);
}

} // namespace
