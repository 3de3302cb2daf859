#include "archive/bzip2/block_sorter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "archive/archive_test_support.h"

namespace {

// The last column of the sorted rotations, and the row of rotation 0.
struct transformed {
	std::string last;
	int32_t origin;
};

transformed Transform(const std::string& block, bool fallback)
{
	bzip2::block_sorter sorter;
	const auto* bytes = reinterpret_cast<const uint8_t*>(block.data());
	const int32_t n = static_cast<int32_t>(block.size());
	transformed t;
	t.origin = fallback ? sorter.sort_fallback(bytes, n) : sorter.sort(bytes, n);
	for (int32_t i = 0; i < n; ++i)
		t.last.push_back(block[(sorter.rows()[i] + n - 1) % n]);
	return t;
}

transformed Naive(const std::string& block)
{
	const size_t n = block.size();
	std::vector<size_t> rows(n);
	std::iota(rows.begin(), rows.end(), 0);
	const std::string twice = block + block;
	std::stable_sort(rows.begin(), rows.end(),
	    [&](size_t a, size_t b) { return twice.compare(a, n, twice, b, n) < 0; });
	transformed t;
	t.origin = static_cast<int32_t>(std::find(rows.begin(), rows.end(), 0) - rows.begin());
	for (size_t r : rows)
		t.last.push_back(block[(r + n - 1) % n]);
	return t;
}

TEST(Bzip2BlockSorterTest, SmallBlocksMatchANaiveSort)
{
	const uint32_t seed = std::random_device()();
	std::printf("block sort seed %u\n", seed);
	std::mt19937 rng(seed);
	for (int round = 0; round < 200; ++round) {
		const size_t n = 1 + rng() % 300;
		const int alphabet = 1 + static_cast<int>(rng() % 4);
		std::string block;
		for (size_t i = 0; i < n; ++i)
			block.push_back(static_cast<char>('a' + rng() % alphabet));
		const transformed expected = Naive(block);
		const transformed got = Transform(block, false);
		ASSERT_EQ(got.last, expected.last) << "seed " << seed << ", round " << round;
		// Equal rotations may come in any order; the original pointer must
		// name a row that holds rotation 0's text.
		ASSERT_EQ(block[(block.size() + 0 - 1) % n], got.last[got.origin]);
	}
}

TEST(Bzip2BlockSorterTest, MainSortMatchesTheFallbackSort)
{
	const uint32_t seed = std::random_device()();
	std::printf("main sort seed %u\n", seed);
	std::mt19937 rng(seed);
	std::vector<std::string> blocks = {
	    archive_test::sample_bytes(16383, seed),
	    archive_test::sample_bytes(16384, seed + 1),
	    archive_test::sample_bytes(70000, seed + 2),
	};
	std::string binary;
	for (int i = 0; i < 40000; ++i)
		binary.push_back(static_cast<char>(rng() % (i < 20000 ? 256 : 3)));
	blocks.push_back(binary);
	for (const std::string& block : blocks) {
		SCOPED_TRACE(block.size());
		const transformed main = Transform(block, false);
		const transformed fallback = Transform(block, true);
		EXPECT_TRUE(main.last == fallback.last) << "seed " << seed;
		EXPECT_EQ(main.origin, fallback.origin) << "seed " << seed;
	}
}

TEST(Bzip2BlockSorterTest, RepetitiveBlocksFallBack)
{
	// Long equal stretches exhaust the main sort's budget.
	std::string pairs;
	while (pairs.size() < 50000)
		pairs += "ab";
	std::string period;
	while (period.size() < 60000)
		period += "abcabcabd";
	for (const std::string& block : {pairs, period}) {
		bzip2::block_sorter sorter;
		sorter.sort(
		    reinterpret_cast<const uint8_t*>(block.data()), static_cast<int32_t>(block.size()));
		EXPECT_TRUE(sorter.fell_back());
		EXPECT_TRUE(Transform(block, false).last == Transform(block, true).last);
	}
}

} // namespace
