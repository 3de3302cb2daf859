#include "vd_base/foundation/vd_frameratemeter.h"

#include <gtest/gtest.h>

#include "vd_platform/thread/vdp_thread.h"

namespace {

uint32_t sMeterTicks = 0;

class VD_FrameRateMeterTest : public testing::Test {
protected:
	void SetUp() override
	{
		sMeterTicks = 50000;
		vdp::SetTickSource([] { return sMeterTicks; });
	}
	void TearDown() override { vdp::SetTickSource(nullptr); }

	// One frame of the given length, then a gap before the next one starts.
	static void Frame(VD_FrameRateMeter& meter, uint32_t milliseconds, uint32_t gap = 0)
	{
		meter.FrameStarted();
		sMeterTicks += milliseconds;
		meter.FrameEnded();
		sMeterTicks += gap;
	}
};

TEST_F(VD_FrameRateMeterTest, AveragingModeWaitsForTenFrames)
{
	VD_FrameRateMeter meter;
	meter.Reset(0);
	for (int i = 0; i < 10; i++) {
		Frame(meter, 50);
		EXPECT_STREQ(meter.DisplayText().Buffer(), "Computing FPS...") << i;
	}
	Frame(meter, 50);
	EXPECT_STREQ(meter.DisplayText().Buffer(), "20 FPS (20-20)");
	// The next batch: slower frames lower the minimum.
	for (int i = 0; i < 11; i++)
		Frame(meter, 100);
	EXPECT_STREQ(meter.DisplayText().Buffer(), "10 FPS (10-20)");
}

TEST_F(VD_FrameRateMeterTest, AveragingModeShowsMoreThanSixty)
{
	VD_FrameRateMeter meter;
	meter.Reset(0);
	for (int i = 0; i < 11; i++)
		Frame(meter, 10);
	EXPECT_STREQ(meter.DisplayText().Buffer(), ">60 FPS");
	// The maximum is kept at 60 and a slower batch shows it.
	for (int i = 0; i < 11; i++)
		Frame(meter, 40);
	EXPECT_STREQ(meter.DisplayText().Buffer(), "25 FPS (25-60)");
}

TEST_F(VD_FrameRateMeterTest, PerSecondModeCountsFrames)
{
	VD_FrameRateMeter meter; // mode 1
	EXPECT_STREQ(meter.DisplayText().Buffer(), "Computing FPS...");
	for (int i = 0; i < 10; i++)
		Frame(meter, 20, 80);
	EXPECT_STREQ(meter.DisplayText().Buffer(), "Computing FPS...");
	Frame(meter, 20, 80); // 11 frames in 1.02 seconds
	EXPECT_STREQ(meter.DisplayText().Buffer(), "11 FPS (11-11)");
	for (int i = 0; i < 6; i++)
		Frame(meter, 150, 50);
	EXPECT_STREQ(meter.DisplayText().Buffer(), "5 FPS (5-11)");
}

TEST_F(VD_FrameRateMeterTest, ResetStartsAfresh)
{
	VD_FrameRateMeter meter;
	meter.Reset(0);
	for (int i = 0; i < 11; i++)
		Frame(meter, 50);
	meter.Reset(0);
	EXPECT_STREQ(meter.DisplayText().Buffer(), "Computing FPS...");
	for (int i = 0; i < 11; i++)
		Frame(meter, 100);
	EXPECT_STREQ(meter.DisplayText().Buffer(), "10 FPS (10-10)");
}

} // namespace
