#include "archive/nio/huffman_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/basic/exception.h"

namespace {

using table15 = nio::huffman_table<19, 15>;

std::string build_error(std::vector<uint8_t> lengths)
{
	lengths.resize(19);
	table15 t;
	try {
		t.build(lengths.data());
	} catch (const basic::algorithm_exception& e) {
		return e.message();
	}
	return "";
}

// Decodes a 15-bit code value with a table: the symbol or -1.
template <class Table> int decode(const Table& t, uint32_t c)
{
	return t.symbol_of(c, t.length_of(c));
}

TEST(huffman_table, rejects_bad_length_sets)
{
	EXPECT_EQ(build_error({1, 1, 1}), "invalid Huffman codeword size set");
	EXPECT_EQ(build_error({1, 2}), "incomplete Huffman codeword size set");
	EXPECT_EQ(build_error({16, 1}), "Huffman codeword is too long");
	EXPECT_EQ(build_error({1, 1}), "");
	EXPECT_EQ(build_error({1}), "");
	EXPECT_EQ(build_error({}), "");

	nio::huffman_table<258, 20> wide;
	std::vector<uint8_t> lengths(258, 0);
	lengths[0] = 21;
	EXPECT_THROW(wide.build(lengths.data()), basic::algorithm_exception);
	lengths[0] = 20;
	lengths[1] = 20;
	EXPECT_THROW(wide.build(lengths.data()), basic::algorithm_exception);
}

TEST(huffman_table, two_one_bit_codes)
{
	std::vector<uint8_t> lengths(19, 0);
	lengths[0] = lengths[1] = 1;
	table15 t;
	t.build(lengths.data());
	EXPECT_EQ(t.limit[1], 1u << 15);
	EXPECT_EQ(decode(t, 0x0000), 0);
	EXPECT_EQ(decode(t, 0x3FFF), 0);
	EXPECT_EQ(decode(t, 0x4000), 1);
	EXPECT_EQ(decode(t, 0x7FFF), 1);
}

TEST(huffman_table, single_code_leaves_the_other_half_empty)
{
	std::vector<uint8_t> lengths(19, 0);
	lengths[7] = 1;
	table15 t;
	t.build(lengths.data());
	EXPECT_EQ(decode(t, 0x1234), 7);
	EXPECT_EQ(decode(t, 0x4000), -1);
	EXPECT_EQ(decode(t, 0x7FFF), -1);
}

TEST(huffman_table, empty_code_decodes_nothing)
{
	std::vector<uint8_t> lengths(19, 0);
	table15 t;
	t.build(lengths.data());
	for (uint32_t c : {0u, 1u, 0x4000u, 0x7FFFu})
		EXPECT_EQ(decode(t, c), -1);
}

TEST(huffman_table, fixed_literal_code)
{
	std::vector<uint8_t> lengths(288);
	for (int s = 0; s < 288; ++s)
		lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
	nio::huffman_table<288, 15> t;
	t.build(lengths.data());
	EXPECT_EQ(t.fast[0], 7);
	// Canonical codes, first bit highest: 256 is 0000000, 'A' (65) is 0x30 + 65.
	EXPECT_EQ(decode(t, 0u), 256);
	EXPECT_EQ(decode(t, (0x30u + 65) << 7), 65);
	EXPECT_EQ(decode(t, 0x190u << 6), 144);
	EXPECT_EQ(decode(t, 0x1FFu << 6), 255);
	EXPECT_EQ(decode(t, 0xC7u << 7), 287);
}

TEST(huffman_table, long_codes_use_the_limits)
{
	// Lengths 1, 2, ..., 14, 15, 15: a complete code with codes beyond the fast table.
	std::vector<uint8_t> lengths(19, 0);
	for (int s = 0; s < 15; ++s)
		lengths[s] = static_cast<uint8_t>(s + 1);
	lengths[15] = 15;
	table15 t;
	t.build(lengths.data());
	// Symbol s (s < 15) is s ones then a zero; 15 is fifteen ones.
	for (int s = 0; s < 15; ++s) {
		const uint32_t code = ((1u << s) - 1) << (15 - s);
		EXPECT_EQ(decode(t, code), s) << s;
		EXPECT_EQ(t.length_of(code), s + 1);
	}
	EXPECT_EQ(decode(t, 0x7FFF), 15);
}

} // namespace
