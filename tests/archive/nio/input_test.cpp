#include "archive/nio/input.h"

#include <gtest/gtest.h>

#include "archive/nio/infinite_input.h"
#include "archive/nio/infinite_output.h"
#include "archive/archive_test_support.h"

namespace {

using archive_test::memory_input;
using archive_test::memory_output;

std::string Bytes(int from, int count)
{
	std::string s;
	for (int i = 0; i < count; ++i)
		s.push_back(static_cast<char>(from + i));
	return s;
}

TEST(InputTest, ReadOfNothingCallsNothing)
{
	memory_input in(Bytes(0, 10));
	char c;
	EXPECT_EQ(in.read(&c, 0), 0u);
	EXPECT_TRUE(in.fReads.empty());
}

TEST(InputTest, UnreadMovesTellBackAndIsDeliveredFirst)
{
	memory_input in(Bytes(0, 200));
	ASSERT_TRUE(in.seek(100));
	const std::string back = Bytes(50, 10);
	in.unread(back.data(), back.size());
	EXPECT_EQ(in.tell(), 90u);
	EXPECT_TRUE(in.pushed_back());
	char got[10];
	ASSERT_EQ(in.read(got, 10), 10u);
	EXPECT_EQ(std::string(got, 10), back);
	EXPECT_FALSE(in.pushed_back());
	EXPECT_EQ(in.tell(), 100u);
	EXPECT_EQ(in.get(), 100);
}

TEST(InputTest, UnreadInFrontOfCursorReusesTheBuffer)
{
	memory_input in(Bytes(0, 30));
	ASSERT_TRUE(in.seek(20));
	const std::string pushed = Bytes(100, 8);
	in.unread(pushed.data(), pushed.size());
	EXPECT_EQ(in.tell(), 12u);
	char got[5];
	ASSERT_EQ(in.read(got, 5), 5u);
	in.unread(got + 2, 3);
	EXPECT_EQ(in.tell(), 14u);
	char all[8];
	ASSERT_EQ(in.read(all, 8), 8u);
	EXPECT_EQ(std::string(all, 8), pushed.substr(2) + Bytes(20, 2));
}

TEST(InputTest, ReadAcrossPushbackAddsOneRawRead)
{
	memory_input in(Bytes(0, 20));
	ASSERT_TRUE(in.seek(4));
	const std::string back = Bytes(1, 3);
	in.unread(back.data(), 3);
	in.fReads.clear();
	char got[8];
	ASSERT_EQ(in.read(got, 8), 8u);
	EXPECT_EQ(std::string(got, 8), Bytes(1, 8));
	ASSERT_EQ(in.fReads.size(), 1u);
	EXPECT_EQ(in.fReads[0], 5u);
}

TEST(InputTest, SeekDropsPushback)
{
	memory_input in(Bytes(0, 20));
	const char x = 'x';
	in.unread(&x, 1);
	ASSERT_TRUE(in.seek(3));
	EXPECT_FALSE(in.pushed_back());
	EXPECT_EQ(in.get(), 3);
}

TEST(InputTest, SkipWithoutSeekingReadsExactly)
{
	memory_input in(Bytes(0, 100), false);
	EXPECT_EQ(in.skip(30), 30u);
	EXPECT_EQ(in.get(), 30);
	EXPECT_EQ(in.skip(500), 69u);
	EXPECT_EQ(in.get(), -1);
}

TEST(InputTest, SkipSeeksWhenItCan)
{
	memory_input in(Bytes(0, 100));
	EXPECT_EQ(in.skip(40), 40u);
	EXPECT_TRUE(in.fReads.empty());
	EXPECT_EQ(in.get(), 40);
}

TEST(InputTest, CopyToStopsAtTheEndOrTheCount)
{
	const std::string data = archive_test::sample_bytes(200000, 3);
	memory_input in(data);
	memory_output out;
	EXPECT_EQ(in.copy_to(out, 70000), 70000u);
	EXPECT_EQ(out.fData, data.substr(0, 70000));
	EXPECT_EQ(in.copy_to(out), 130000u);
	EXPECT_EQ(out.fData, data);
	for (size_t n : out.fWriteSizes)
		EXPECT_LE(n, 65536u);
}

TEST(InputTest, BytewiseVariants)
{
	memory_input in(Bytes(0, 10));
	EXPECT_EQ(in.skip_bytewise(3), 3u);
	memory_output out;
	EXPECT_EQ(in.copy_bytewise(out, 100), 7u);
	EXPECT_EQ(out.fData, Bytes(3, 7));
	memory_output filled;
	filled.fill(0xAB, 70000);
	EXPECT_EQ(filled.fData, std::string(70000, '\xAB'));
}

TEST(InputTest, FixedSizeIntegers)
{
	memory_input in(std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x11\x22\x33\x44\x12\x34\x56\x78"
	                            "\xAB\x9C",
	    18));
	EXPECT_EQ(in.read_le64(), 0x0807060504030201ull);
	EXPECT_EQ(in.read_le32(), 0x44332211u);
	EXPECT_EQ(in.read_be32(), 0x12345678u);
	EXPECT_EQ(in.read_u8(), 0xABu);
	// Bytes that do not arrive stay zero.
	EXPECT_EQ(in.read_le16(), 0x9Cu);
	EXPECT_EQ(in.read_le32(), 0u);
}

TEST(InfiniteStreamTest, InputFillsAndOutputCounts)
{
	nio::infinite_input zeros(0);
	char buffer[5] = {1, 1, 1, 1, 1};
	EXPECT_EQ(zeros.read(buffer, 5), 5u);
	EXPECT_EQ(std::string(buffer, 5), std::string(5, '\0'));
	EXPECT_EQ(zeros.size(), nio::kUnknown);
	EXPECT_TRUE(zeros.seek(1000));
	EXPECT_EQ(zeros.tell(), 1000u);

	nio::infinite_output sink;
	sink.write(buffer, 5);
	EXPECT_TRUE(sink.seek(100));
	EXPECT_EQ(sink.size(), 100u);
	EXPECT_TRUE(sink.resize(50));
	EXPECT_EQ(sink.tell(), 50u);
	EXPECT_EQ(sink.size(), 50u);
}

} // namespace
