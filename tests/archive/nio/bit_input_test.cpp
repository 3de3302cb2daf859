#include "archive/nio/bit_input.h"

#include <gtest/gtest.h>

#include "archive/deflate/deflate_test_support.h"

using namespace deflate_test;

namespace {

TEST(bit_input, low_first_fields)
{
	bytes_input source({0xA5, 0x0F});
	nio::bit_input<1, 1, 0> bits(&source);
	bits.open();
	EXPECT_EQ(bits.get_bits(4), 0x5);
	EXPECT_EQ(bits.get_bits(8), 0xFA);
	EXPECT_EQ(bits.get_bits(4), 0x0);
}

TEST(bit_input, high_first_fields)
{
	bytes_input source({0xA5, 0x0F});
	nio::bit_input<0, 0, 1> bits(&source);
	bits.open();
	EXPECT_EQ(bits.get_bits(4), 0xA);
	EXPECT_EQ(bits.get_bits(8), 0x50);
	EXPECT_EQ(bits.get_bits(4), 0xF);
	EXPECT_EQ(bits.get_bits(1), -1);
}

TEST(bit_input, peek_code_puts_the_first_bit_highest)
{
	// Stream bits of 0xB4 (1011 0100), least significant first: 0 0 1 0 1 1 0 1.
	bytes_input source({0xB4, 0x01});
	nio::bit_input<1, 1, 1> bits(&source);
	bits.open();
	EXPECT_EQ(bits.peek_code(3), 0b001u);
	EXPECT_EQ(bits.peek_bits(3), 0b100);
	bits.skip_bits(2);
	EXPECT_EQ(bits.peek_code(4), 0b1011u);
	bits.skip_bits(6);
	EXPECT_EQ(bits.peek_code(1), 1u);
	EXPECT_EQ(bits.get_bits(8), 1);
	// Past the end: the strict input answers -1, the code peek reads zeros.
	EXPECT_EQ(bits.peek_bits(1), -1);
	EXPECT_EQ(bits.peek_code(5), 0u);
}

TEST(bit_input, strict_input_fails_past_the_end)
{
	bytes_input source({0xFF});
	nio::bit_input<1, 1, 1> bits(&source);
	bits.open();
	EXPECT_TRUE(bits.need(8));
	EXPECT_FALSE(bits.need(9));
	EXPECT_EQ(bits.get_bits(12), -1);
	EXPECT_EQ(bits.count(), 0);
}

TEST(bit_input, zero_filling_input_counts_what_it_invents)
{
	bytes_input source({0xFF});
	nio::bit_input<1, 1, 0> bits(&source);
	bits.open();
	EXPECT_EQ(bits.get_bits(12), 0x0FF);
	EXPECT_EQ(bits.invented(), 1u);
	EXPECT_EQ(bits.get_bits(20), 0);
	EXPECT_EQ(bits.invented(), 3u);
}

TEST(bit_input, close_gives_back_the_bytes_not_touched)
{
	// Three bytes read ahead, ten bits consumed: the third byte goes back.
	bytes_input source({1, 2, 3, 4, 5});
	nio::bit_input<1, 1, 1> bits(&source);
	bits.open();
	ASSERT_TRUE(bits.need(24));
	bits.skip_bits(10);
	// The partly used second byte is where the bit input stands.
	EXPECT_EQ(bits.tell(), 1u);
	bits.close();
	EXPECT_EQ(source.tell(), 2u);
	EXPECT_EQ(source.rest(), (bytes {3, 4, 5}));
}

TEST(bit_input, high_first_close_and_bytes)
{
	bytes_input source({0x12, 0x34, 0x56, 0x78, 0x9A});
	nio::bit_input<0, 0, 1> bits(&source);
	bits.open();
	EXPECT_EQ(bits.get_bits(4), 0x1);
	ASSERT_TRUE(bits.need(20));
	// Whole bytes from the register: the partly used byte is not one of them.
	bits.skip_bits(4);
	uint8_t two[2];
	EXPECT_EQ(bits.read(two, 2), 2u);
	EXPECT_EQ(two[0], 0x34);
	EXPECT_EQ(two[1], 0x56);
	bits.close();
	EXPECT_EQ(source.rest(), (bytes {0x78, 0x9A}));
}

TEST(bit_input, zero_filling_close_gives_back_no_invented_byte)
{
	bytes_input source({0xAB, 0xCD});
	nio::bit_input<1, 1, 0> bits(&source);
	bits.open();
	EXPECT_EQ(bits.get_bits(4), 0xB);
	bits.peek_code(15);
	ASSERT_EQ(bits.invented(), 1u);
	bits.close();
	// Byte 0xCD was read ahead and is returned; the invented zero is not.
	EXPECT_EQ(source.rest(), (bytes {0xCD}));
}

} // namespace
