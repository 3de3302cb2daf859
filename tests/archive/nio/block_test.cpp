#include "archive/nio/block.h"

#include <gtest/gtest.h>

#include "archive/nio/exception.h"
#include "archive/nio/sudo_input.h"

namespace {

TEST(BlockTest, FixedSizeChannel)
{
	nio::block<1> b(12);
	b.write("0123456789ab", 12);
	try {
		b.put('x');
		FAIL();
	} catch (const nio::exception& e) {
		EXPECT_STREQ(e.message(), "buffer channel cannot write past the end of its buffer");
	}
	EXPECT_TRUE(b.seek(12));
	char c;
	EXPECT_EQ(b.read(&c, 1), 0u);
	EXPECT_EQ(b.get(), -1);
	try {
		b.seek(13);
		FAIL();
	} catch (const nio::exception& e) {
		EXPECT_STREQ(e.message(), "buffer channel cannot seek past the end of its buffer");
	}
	ASSERT_TRUE(b.seek(4));
	char got[8];
	EXPECT_EQ(b.read(got, 8), 8u);
	EXPECT_EQ(std::string(got, 8), "456789ab");
	EXPECT_EQ(b.size(), 12u);
}

TEST(BlockTest, FailedWriteWritesNothing)
{
	nio::block<1> b(4);
	b.write("ab", 2);
	EXPECT_THROW(b.write("cde", 3), nio::exception);
	EXPECT_EQ(b.tell(), 2u);
}

TEST(BlockTest, ResizeBelowThePositionRewinds)
{
	nio::block<1> b(10);
	b.write("0123456", 7);
	ASSERT_TRUE(b.resize(7));
	EXPECT_EQ(b.tell(), 0u);
	b.seek(3);
	ASSERT_TRUE(b.resize(20));
	EXPECT_EQ(b.tell(), 3u);
	EXPECT_EQ(std::string(b.data(), 7), "0123456");
}

TEST(BlockTest, CopyKeepsBytesAndPosition)
{
	nio::block<1> b(6);
	b.write("abcdef", 6);
	b.seek(2);
	nio::block<1> copy(b);
	EXPECT_EQ(copy.tell(), 2u);
	EXPECT_EQ(copy.get(), 'c');
	EXPECT_EQ(b.get(), 'c');
}

TEST(SudoInputTest, SameSeedSameBytes)
{
	nio::sudo_input a(12345);
	nio::sudo_input b(12345);
	uint8_t x[37], y[37];
	ASSERT_EQ(a.read(x, 37), 37u);
	ASSERT_EQ(b.read(y, 37), 37u);
	EXPECT_EQ(0, std::memcmp(x, y, 37));
}

TEST(SudoInputTest, SixBytesTakeTwoSteps)
{
	// drand48's generator, computed here independently.
	uint64_t state = (uint64_t(7) & 0xFFFFFFFFFFFFull) ^ 0x5DEECE66Dull;
	uint32_t values[3];
	for (uint32_t& v : values) {
		state = (state * 0x5DEECE66Dull + 11) & 0xFFFFFFFFFFFFull;
		v = static_cast<uint32_t>(state >> 16);
	}
	nio::sudo_input in(7);
	uint8_t got[6];
	ASSERT_EQ(in.read(got, 6), 6u);
	for (int i = 0; i < 4; ++i)
		EXPECT_EQ(got[i], uint8_t(values[0] >> (8 * i)));
	EXPECT_EQ(got[4], uint8_t(values[1]));
	EXPECT_EQ(got[5], uint8_t(values[1] >> 8));
	// The next read starts with a new step.
	uint8_t next;
	in.read(&next, 1);
	EXPECT_EQ(next, uint8_t(values[2]));
}

} // namespace
