#include "archive/deflate/code_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <queue>
#include <random>
#include <vector>

namespace {

const uint8_t kNoExtra[1] = {0};

// Kraft sum of the lengths in units of 2^-15.
uint32_t kraft(const deflate::code_builder& b)
{
	uint32_t sum = 0;
	for (int s = 0; s < b.symbols(); ++s) {
		if (b.length(s))
			sum += 1u << (15 - b.length(s));
	}
	return sum;
}

TEST(code_builder, fibonacci_frequencies_are_limited_to_the_longest_code)
{
	deflate::code_builder b(19, kNoExtra, 19, 7);
	uint32_t f0 = 1, f1 = 1;
	for (int s = 0; s < 19; ++s) {
		for (uint32_t k = 0; k < f0; ++k)
			b.count(s);
		const uint32_t next = f0 + f1;
		f0 = f1;
		f1 = next;
	}
	b.build();
	uint64_t estimate = 0;
	for (int s = 0; s < 19; ++s) {
		EXPECT_GE(b.length(s), 1u);
		EXPECT_LE(b.length(s), 7u);
		estimate += uint64_t(b.frequency(s)) * b.length(s);
	}
	EXPECT_EQ(kraft(b), 1u << 15);
	EXPECT_EQ(b.estimate(), estimate);
	// More frequent symbols never get longer codes.
	for (int s = 1; s < 19; ++s)
		EXPECT_LE(b.length(s), b.length(s - 1));
}

TEST(code_builder, one_or_no_symbol_gets_a_partner)
{
	deflate::code_builder none(50, kNoExtra, 50, 15);
	none.build();
	EXPECT_EQ(none.length(0), 1u);
	EXPECT_EQ(none.length(1), 1u);
	EXPECT_EQ(none.max_code(), 1);

	deflate::code_builder one(50, kNoExtra, 50, 15);
	one.count(5);
	one.build();
	EXPECT_EQ(one.length(5), 1u);
	EXPECT_EQ(one.length(0), 1u);
	EXPECT_EQ(one.max_code(), 5);
	for (int s = 1; s < 5; ++s)
		EXPECT_EQ(one.length(s), 0u);
}

TEST(code_builder, codes_are_canonical_and_bit_reversed)
{
	// Frequencies 8, 4, 2, 1, 1: lengths 1, 2, 3, 4, 4; canonical codes 0,
	// 10, 110, 1110, 1111, sent low bit first.
	deflate::code_builder b(5, kNoExtra, 5, 15);
	const int frequencies[] = {8, 4, 2, 1, 1};
	for (int s = 0; s < 5; ++s)
		for (int k = 0; k < frequencies[s]; ++k)
			b.count(s);
	b.build();
	const uint32_t lengths[] = {1, 2, 3, 4, 4};
	const uint32_t codes[] = {0b0, 0b01, 0b011, 0b0111, 0b1111};
	for (int s = 0; s < 5; ++s) {
		EXPECT_EQ(b.length(s), lengths[s]);
		EXPECT_EQ(b.code(s), codes[s]);
	}
	EXPECT_EQ(b.estimate(), 8u * 1 + 4 * 2 + 2 * 3 + 4 + 4);
}

TEST(code_builder, extra_bits_count_in_the_estimate)
{
	const uint8_t extra[3] = {2, 3, 7};
	deflate::code_builder b(19, extra, 16, 7);
	b.count(0);
	b.count(18);
	b.count(18);
	b.build();
	EXPECT_EQ(b.estimate(), 1u * 1 + 2u * (1 + 7));
}

TEST(code_builder, codes_within_the_limit_are_optimal)
{
	// With no length cut, the size is that of any Huffman code: the sum of
	// the weights of all joined nodes. Flat and steep frequencies, many ties.
	const uint32_t seed = std::random_device()();
	std::printf("code_builder seed %u\n", seed);
	std::mt19937 rng(seed);
	for (int round = 0; round < 200; ++round) {
		deflate::code_builder b(286, kNoExtra, 286, 15);
		b.clear();
		std::priority_queue<uint64_t, std::vector<uint64_t>, std::greater<uint64_t>> queue;
		const uint32_t spread = 1u << (rng() % 12);
		for (int s = 0; s < 286; ++s) {
			const uint32_t f = rng() % 4 == 0 ? 0 : 1 + rng() % spread;
			for (uint32_t k = 0; k < f; ++k)
				b.count(s);
			if (f != 0)
				queue.push(f);
		}
		if (queue.size() < 2)
			continue;
		uint64_t optimal = 0;
		while (queue.size() > 1) {
			const uint64_t a = queue.top();
			queue.pop();
			const uint64_t c = queue.top();
			queue.pop();
			optimal += a + c;
			queue.push(a + c);
		}
		b.build();
		ASSERT_EQ(kraft(b), 1u << 15) << "seed " << seed << ", round " << round;
		uint32_t longest = 0;
		for (int s = 0; s < 286; ++s)
			longest = std::max(longest, b.length(s));
		if (longest < 15) {
			ASSERT_EQ(b.estimate(), optimal) << "seed " << seed << ", round " << round;
		}
	}
}

} // namespace
