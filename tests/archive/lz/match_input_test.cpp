#include "archive/lz/match_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "archive/deflate/deflate_test_support.h"

using namespace deflate_test;

namespace {

// For one position, the nearest distance of a match at least k long, by brute force.
std::vector<uint32_t> brute_force(const bytes& data, size_t p, uint32_t window, uint32_t nice)
{
	std::vector<uint32_t> nearest(nice + 1, 0);
	const size_t limit = std::min<size_t>(nice, data.size() - p);
	for (size_t c = p; c-- > 0 && p - c <= window;) {
		size_t length = 0;
		while (length < limit && data[c + length] == data[p + length])
			++length;
		for (size_t k = 3; k <= length; ++k) {
			if (nearest[k] == 0)
				nearest[k] = static_cast<uint32_t>(p - c);
		}
	}
	return nearest;
}

TEST(match_input, finds_the_nearest_match_of_every_length)
{
	// Few distinct bytes: many candidates per position, trees that get deep.
	bytes data = random_bytes(6000, 61);
	for (auto& b : data)
		b %= 3;
	const uint32_t window = 1024;
	const uint32_t nice = 48;
	bytes_input source(data);
	lz::match_input finder(&source, window, nice, 10);
	std::vector<uint32_t> distances(nice + 1);
	for (size_t p = 0; p < data.size(); ++p) {
		ASSERT_EQ(finder.current(), p);
		const uint32_t best = finder.search(distances.data());
		const std::vector<uint32_t> expected = brute_force(data, p, window, nice);
		uint32_t expectedBest = 0;
		for (uint32_t k = 3; k <= nice; ++k) {
			if (expected[k])
				expectedBest = k;
		}
		if (expectedBest < 3) {
			ASSERT_LT(best, 3u) << "at " << p;
			continue;
		}
		ASSERT_EQ(best, expectedBest) << "at " << p;
		for (uint32_t k = 3; k <= best; ++k)
			ASSERT_EQ(distances[k] + 1, expected[k]) << "at " << p << ", length " << k;
	}
}

TEST(match_input, window_slides_over_long_inputs)
{
	// Longer than the buffer several times over: every position is searched
	// and a repeat one window back is still found after each move.
	const uint32_t window = 4096;
	bytes block = random_bytes(window, 62);
	bytes data;
	for (int i = 0; i < 100; ++i)
		data.insert(data.end(), block.begin(), block.end());
	bytes_input source(data, 777);
	lz::match_input finder(&source, window, 32, 10);
	std::vector<uint32_t> distances(33);
	size_t found = 0;
	for (size_t p = 0; p < data.size(); ++p) {
		const uint32_t best = finder.search(distances.data());
		if (p >= window && p + 3 <= data.size()) {
			ASSERT_GE(best, std::min<uint32_t>(32, static_cast<uint32_t>(data.size() - p)))
			    << "at " << p;
			if (best >= 3 && distances[3] + 1 <= window)
				++found;
		}
	}
	EXPECT_EQ(found, data.size() - window - 2);
	EXPECT_EQ(finder.current(), data.size());
}

} // namespace
