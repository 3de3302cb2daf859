#include "archive/basic/buffer.h"

#include <gtest/gtest.h>

namespace {

TEST(BufferTest, ResizeKeepsTheCommonPrefix)
{
	basic::buffer<int> b(4);
	for (int i = 0; i < 4; ++i)
		b[i] = i + 1;
	b.resize(6);
	ASSERT_EQ(b.count(), 6u);
	EXPECT_EQ(b[3], 4);
	b.resize(2);
	EXPECT_EQ(b[0], 1);
	EXPECT_EQ(b[1], 2);
	b.resize(0);
	EXPECT_EQ(b.data(), nullptr);
	EXPECT_EQ(b.count(), 0u);
}

TEST(BufferTest, CopyIsDynamicAndIndependent)
{
	int memory[3] = {7, 8, 9};
	basic::buffer<int> borrowed(basic::buffer<int>::kBorrow, memory, 3);
	basic::buffer<int> copy(borrowed);
	EXPECT_TRUE(copy.dynamic());
	copy[0] = 1;
	EXPECT_EQ(memory[0], 7);
	basic::buffer<int> assigned;
	assigned = borrowed;
	EXPECT_EQ(assigned[2], 9);
}

TEST(BufferTest, StaticBufferRefusesResizeAndAssignment)
{
	int memory[2] = {};
	basic::buffer<int> borrowed(basic::buffer<int>::kBorrow, memory, 2);
	try {
		borrowed.resize(3);
		FAIL();
	} catch (const basic::exception& e) {
		EXPECT_STREQ(e.message(), "cannot resize a static buffer");
	}
	EXPECT_THROW(borrowed.reallocate(1), basic::exception);
	try {
		borrowed = basic::buffer<int>(1);
		FAIL();
	} catch (const basic::exception& e) {
		EXPECT_STREQ(e.message(), "cannot assign to a static buffer");
	}
	EXPECT_EQ(borrowed.data(), memory);
}

} // namespace
