#include "vd_platform/window/vdp_keepawake.h"

#include <thread>

#include <gtest/gtest.h>

TEST(KeepAwake, ARequestStandsUntilWithdrawnOnceOrItsThreadEnds)
{
	const uint32_t keep = vdp::kExecutionContinuous | vdp::kExecutionSystemRequired;
	EXPECT_FALSE(vdp::SystemKeptAwake());
	EXPECT_EQ(vdp::SetThreadExecutionState(keep), vdp::kExecutionContinuous);
	EXPECT_EQ(vdp::SetThreadExecutionState(keep), keep);
	EXPECT_TRUE(vdp::SystemKeptAwake());
	// Not a count: one withdrawal after two requests lets the system sleep.
	EXPECT_EQ(vdp::SetThreadExecutionState(vdp::kExecutionContinuous), keep);
	EXPECT_FALSE(vdp::SystemKeptAwake());

	std::thread worker([&] { (void)vdp::SetThreadExecutionState(keep); });
	worker.join();
	EXPECT_FALSE(vdp::SystemKeptAwake()) << "the request ended with its thread";

	// A request without the continuous flag changes no standing state.
	(void)vdp::SetThreadExecutionState(vdp::kExecutionSystemRequired);
	EXPECT_FALSE(vdp::SystemKeptAwake());
}
