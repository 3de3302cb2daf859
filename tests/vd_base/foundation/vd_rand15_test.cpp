#include "vd_base/foundation/vd_rand15.h"

#include <thread>

#include <gtest/gtest.h>

namespace {

// The Microsoft C run time's rand() after the default seed of 1.
constexpr int kSeedOneSequence[]
    = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};

TEST(Rand15, EachThreadStartsWithSeedOne)
{
	std::thread([] {
		for (int expected : kSeedOneSequence)
			EXPECT_EQ(Rand15(), expected);
	}).join();
}

TEST(Rand15, SeedRestartsTheSequenceOfTheCallingThreadOnly)
{
	SeedRand15(1);
	EXPECT_EQ(Rand15(), 41);
	EXPECT_EQ(Rand15(), 18467);
	// Another thread's seed does not touch this thread's sequence.
	std::thread([] { SeedRand15(12345); }).join();
	EXPECT_EQ(Rand15(), 6334);
	SeedRand15(1);
	EXPECT_EQ(Rand15(), 41);
}

TEST(Rand15, ValuesStayWithinFifteenBits)
{
	SeedRand15(0xDEADBEEF);
	for (int i = 0; i < 10000; i++) {
		const int value = Rand15();
		ASSERT_GE(value, 0);
		ASSERT_LE(value, 32767);
	}
}

} // namespace
