#include "vd_base/foundation/vd_stopwatch.h"

#include <gtest/gtest.h>

#include "vd_platform/thread/vdp_thread.h"

namespace {

uint32_t sTicks = 0;

// Runs the tick count on a clock the test moves.
class FakeTicks : public testing::Test {
protected:
	void SetUp() override
	{
		sTicks = 1000;
		vdp::SetTickSource([] { return sTicks; });
	}
	void TearDown() override { vdp::SetTickSource(nullptr); }
};

using VD_StopwatchTest = FakeTicks;

TEST_F(VD_StopwatchTest, NeverStartedReadsZero)
{
	VD_Stopwatch stopwatch;
	EXPECT_FALSE(stopwatch.IsRunning());
	sTicks += 5000;
	EXPECT_EQ(stopwatch.ElapsedSeconds(), 0.0f);
	EXPECT_STREQ(stopwatch.ClassName(), "VD_Stopwatch");
	EXPECT_TRUE(stopwatch.IsKindOf("VD_Stopwatch"));
	EXPECT_TRUE(stopwatch.IsKindOf("VD_Object"));
	EXPECT_FALSE(stopwatch.IsKindOf("VD_String"));
}

TEST_F(VD_StopwatchTest, RunsStopsAndRestarts)
{
	VD_Stopwatch stopwatch;
	stopwatch.Start();
	sTicks += 1500;
	EXPECT_FLOAT_EQ(stopwatch.ElapsedSeconds(), 1.5f);
	sTicks += 250;
	EXPECT_FLOAT_EQ(stopwatch.Stop(), 1.75f);
	EXPECT_FALSE(stopwatch.IsRunning());
	sTicks += 10000;
	EXPECT_FLOAT_EQ(stopwatch.ElapsedSeconds(), 1.75f);
	stopwatch.Start();
	EXPECT_EQ(stopwatch.ElapsedSeconds(), 0.0f);
}

TEST_F(VD_StopwatchTest, ReadsRightAcrossTheTickWrapAround)
{
	sTicks = 0xFFFFFF00u;
	VD_Stopwatch stopwatch;
	stopwatch.Start();
	sTicks += 0x200; // wraps past 2^32
	EXPECT_FLOAT_EQ(stopwatch.ElapsedSeconds(), 0.512f);
}

} // namespace
