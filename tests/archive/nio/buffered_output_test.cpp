#include "archive/nio/buffered_output.h"

#include <gtest/gtest.h>

#include "archive/archive_test_support.h"

namespace {

using archive_test::memory_output;

TEST(BufferedOutputTest, FlushesOnlyWhenFull)
{
	memory_output target;
	nio::buffered_output out(&target, 4096);
	out.open();
	const std::string block(4095, 'a');
	out.write(block.data(), block.size());
	EXPECT_EQ(target.fWrites, 0);
	out.write(block.data(), block.size());
	ASSERT_EQ(target.fWrites, 1);
	EXPECT_EQ(target.fWriteSizes[0], 4095u);
	EXPECT_EQ(out.tell(), 8190u);
	out.close();
	EXPECT_EQ(target.fData.size(), 8190u);
}

TEST(BufferedOutputTest, LargeWriteGoesStraightThroughAfterAFlush)
{
	memory_output target;
	nio::buffered_output out(&target, 4096);
	out.open();
	out.put('x');
	const std::string block(4096, 'b');
	out.write(block.data(), block.size());
	ASSERT_EQ(target.fWrites, 2);
	EXPECT_EQ(target.fWriteSizes[0], 1u);
	EXPECT_EQ(target.fWriteSizes[1], 4096u);
	EXPECT_EQ(out.tell(), 4097u);
}

TEST(BufferedOutputTest, SeekAndResize)
{
	memory_output target;
	nio::buffered_output out(&target, 64);
	out.open();
	out.write("0123456789", 10);
	ASSERT_TRUE(out.seek(2));
	out.write("ab", 2);
	EXPECT_EQ(out.tell(), 4u);
	ASSERT_TRUE(out.resize(3));
	out.close();
	EXPECT_EQ(target.fData, "01a");
}

TEST(BufferedOutputTest, SizeCountsPendingBytes)
{
	memory_output target;
	nio::buffered_output out(&target, 64);
	out.open();
	out.write("abc", 3);
	EXPECT_EQ(out.size(), 3u);
	EXPECT_EQ(target.fData.size(), 0u);
}

} // namespace
