#include "archive/deflate/old_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/deflate/code_tables.h"
#include "archive/deflate/deflate_test_support.h"
#include "archive/deflate/new_input.h"

using namespace deflate_test;

namespace {

struct step {
	uint64_t at; // position of the step's first byte
	uint32_t length; // 1 for a literal
	uint32_t distance; // the distance itself, for a match
};

// Runs a match source to its end, checking that the steps rebuild the input.
template <class Source> std::vector<step> parse(Source& source, const bytes& data)
{
	std::vector<step> steps;
	bytes rebuilt;
	source.reset();
	while (!source.at_end()) {
		const uint64_t at = source.position();
		uint32_t distance = 0;
		const uint32_t length = source.next(distance);
		if (length < 3) {
			rebuilt.push_back(source.byte_at(-1));
			steps.push_back({at, 1, 0});
		} else {
			for (uint32_t i = 0; i < length; ++i)
				rebuilt.push_back(rebuilt[rebuilt.size() - distance - 1]);
			steps.push_back({at, length, distance + 1});
		}
		EXPECT_EQ(source.position(), rebuilt.size());
	}
	EXPECT_TRUE(rebuilt == data);
	return steps;
}

std::vector<step> old_parse(
    const bytes& data, int level, uint32_t window = 32768, uint32_t longest = 258)
{
	bytes_input in(data);
	deflate::old_input source(&in, window, longest);
	source.set_level(level);
	return parse(source, data);
}

const step* step_at(const std::vector<step>& steps, uint64_t at)
{
	for (const auto& s : steps) {
		if (s.at == at)
			return &s;
	}
	return nullptr;
}

bytes text(const std::string& s)
{
	return bytes(s.begin(), s.end());
}

TEST(old_input, chain_limit_and_nice_length_by_level)
{
	// The best match (eight bytes) is the fifth candidate back; four nearer
	// ones give four bytes.
	// Position 0 is never matched: the text starts one byte in.
	const std::string s
	    = "_abcdefgh!1234567abcdQ#2345678abcdR$3456789abcdS%456789:abcdT&56789:;abcdefgh";
	const bytes data = text(s);
	const uint64_t last = s.rfind("abcdefgh");
	const auto level1 = old_parse(data, 1);
	const step* at1 = step_at(level1, last);
	ASSERT_NE(at1, nullptr);
	EXPECT_EQ(at1->length, 4u);
	EXPECT_EQ(at1->distance, last - s.rfind("abcdT"));
	const auto level9 = old_parse(data, 9);
	const step* at9 = step_at(level9, last);
	ASSERT_NE(at9, nullptr);
	EXPECT_EQ(at9->length, 8u);
	EXPECT_EQ(at9->distance, last - 1);
}

TEST(old_input, a_good_match_quarters_the_next_search)
{
	// At 'Z' the only match is "Zbcdefghij" (10 bytes, at least level 6's
	// good length of 8), so the search one byte on walks a quarter of the
	// chain, 32 candidates. Its longer match (25 bytes) lies behind `decoys`
	// nearer candidates that share the first three bytes only.
	for (int decoys : {20, 40}) {
		std::string s = "_bcdefghijklmnopqrstuvwxyz=Zbcdefghij!";
		for (int i = 0; i < decoys; ++i) {
			s += "bcd";
			s += static_cast<char>(0x80 + i);
		}
		const uint64_t at = s.size();
		s += "Zbcdefghijklmnopqrstuvwxyz";
		const auto steps = old_parse(text(s), 6);
		const step* z = step_at(steps, at);
		ASSERT_NE(z, nullptr);
		if (decoys == 20) {
			// The long match is the 22nd candidate: found, and lazy
			// evaluation sends 'Z' alone.
			EXPECT_EQ(z->length, 1u);
			const step* b = step_at(steps, at + 1);
			ASSERT_NE(b, nullptr);
			EXPECT_EQ(b->length, 25u);
		} else {
			EXPECT_EQ(z->length, 10u);
		}
	}
}

TEST(old_input, short_matches_far_back_are_literals)
{
	for (size_t gap : {size_t(1024), size_t(1025)}) {
		// "xyz", filler without those letters, "xyz" again `gap` bytes later.
		bytes data = text("_xyz");
		for (size_t i = 3; i < gap; ++i)
			data.push_back(static_cast<uint8_t>(0x80 + (i * 37 + i / 120) % 120));
		const bytes tail = text("xyz!?");
		data.insert(data.end(), tail.begin(), tail.end());
		const auto steps = old_parse(data, 6);
		const step* s = step_at(steps, 1 + gap);
		ASSERT_NE(s, nullptr);
		if (gap == 1024) {
			EXPECT_EQ(s->length, 3u);
			EXPECT_EQ(s->distance, 1024u);
		} else {
			EXPECT_EQ(s->length, 1u);
		}
	}
}

TEST(old_input, lazy_evaluation_prefers_the_longer_match_one_byte_on)
{
	// At "abcdefg" the match "abc" (3) is found; one byte on, "bcdefg" (6)
	// is longer, so 'a' goes out as a literal first.
	const std::string s = "_abcXX--bcdefgYY==abcdefg";
	const auto steps = old_parse(text(s), 6);
	const uint64_t at = s.rfind("abcdefg");
	const step* a = step_at(steps, at);
	ASSERT_NE(a, nullptr);
	EXPECT_EQ(a->length, 1u);
	const step* b = step_at(steps, at + 1);
	ASSERT_NE(b, nullptr);
	EXPECT_EQ(b->length, 6u);
}

TEST(old_input, one_byte_and_empty_inputs)
{
	auto steps = old_parse({0x42}, 6);
	ASSERT_EQ(steps.size(), 1u);
	EXPECT_EQ(steps[0].length, 1u);
	EXPECT_TRUE(old_parse({}, 6).empty());
}

TEST(old_input, window_slides_and_longest_match_holds)
{
	// Several windows of text and runs: every step rebuilds the input
	// (checked by parse), no match is longer than allowed.
	bytes data = text_data(200000, 71);
	const bytes run(5000, 'z');
	data.insert(data.begin() + 70000, run.begin(), run.end());
	for (int level : {1, 6, 9}) {
		for (const auto& s : old_parse(data, level, 32768, 258))
			ASSERT_LE(s.length, 258u);
	}
	for (const auto& s : old_parse(data, 9, 65536, 257)) {
		ASSERT_LE(s.length, 257u);
		ASSERT_LE(s.distance, 65536u - 262);
	}
}

TEST(new_input, matches_stop_at_the_nice_length)
{
	// A run of 1,000 equal bytes: a literal, then matches of at most 64 at
	// distance 1.
	const bytes data(1000, 'q');
	bytes_input in(data);
	deflate::new_input source(&in, 32768, 64, 258 - 64);
	const auto steps = parse(source, data);
	ASSERT_GE(steps.size(), 2u);
	EXPECT_EQ(steps[0].length, 1u);
	for (size_t i = 1; i < steps.size(); ++i) {
		EXPECT_LE(steps[i].length, 64u);
		if (steps[i].length >= 3) {
			EXPECT_EQ(steps[i].distance, 1u);
		}
	}
}

// Bits of a parse under the starting cost model: 8 a literal, 5 plus extra
// bits for a length and for a distance code.
uint64_t starting_cost(const std::vector<step>& steps)
{
	const auto& codes = deflate::kCodeTables;
	uint64_t bits = 0;
	for (const auto& s : steps) {
		if (s.length == 1) {
			bits += 8;
			continue;
		}
		bits += 5 + codes.length_extra[codes.length_code[s.length - 3]];
		bits += 5 + codes.distance_extra[codes.distance_code(s.distance - 1)];
	}
	return bits;
}

TEST(new_input, optimal_parse_costs_no_more_than_the_lazy_one)
{
	const bytes data = text_data(100000, 72);
	bytes_input in(data);
	deflate::new_input optimal(&in, 32768, 128, 130);
	const uint64_t best = starting_cost(parse(optimal, data));
	const uint64_t lazy = starting_cost(old_parse(data, 9));
	EXPECT_LT(best, lazy);

	bytes_input one({0x42});
	deflate::new_input single(&one, 32768, 64, 194);
	EXPECT_EQ(parse(single, {0x42}).size(), 1u);
}

} // namespace
