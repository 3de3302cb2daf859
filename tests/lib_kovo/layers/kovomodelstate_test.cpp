#include "lib_kovo/layers/kovomodelstate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

namespace {

class KovoModelStatePass : public testing::Test {
protected:
	void SetUp() override { fSaved = KovoModelState::Instance().displayQualityFlags; }
	void TearDown() override { KovoModelState::Instance().displayQualityFlags = fSaved; }

	uint32_t fSaved = 0;
};

TEST_F(KovoModelStatePass, PassBitsStayOnTheirThread)
{
	KovoModelState& state = KovoModelState::Instance();
	state.displayQualityFlags = 0x1FE;
	KovoModelState::DrawPass pass(0x2);
	EXPECT_EQ(state.DrawQualityFlags(), 0x2u);
	uint32_t seenByWorker = 0;
	bool workerLive = true;
	std::thread worker([&] {
		seenByWorker = state.DrawQualityFlags();
		KovoModelState::NoteLiveContentDrawn();
		workerLive = false;
	});
	worker.join();
	// A render on another thread draws with the process-wide bits, and its live content never
	// reaches this thread's pass.
	EXPECT_EQ(seenByWorker, 0x1FEu);
	EXPECT_FALSE(workerLive);
	EXPECT_FALSE(pass.LiveContentDrawn());
	EXPECT_EQ(state.displayQualityFlags, 0x1FEu);
}

TEST_F(KovoModelStatePass, PassesNestAndEndWithTheirScope)
{
	KovoModelState& state = KovoModelState::Instance();
	state.displayQualityFlags = 0x10;
	{
		KovoModelState::DrawPass outer(0x20);
		{
			KovoModelState::DrawPass inner(0x40);
			KovoModelState::NoteLiveContentDrawn();
			EXPECT_EQ(state.DrawQualityFlags(), 0x40u);
			EXPECT_TRUE(inner.LiveContentDrawn());
		}
		EXPECT_EQ(state.DrawQualityFlags(), 0x20u);
		EXPECT_FALSE(outer.LiveContentDrawn());
		outer.SetQualityFlags(0x24);
		EXPECT_EQ(state.DrawQualityFlags(), 0x24u);
	}
	EXPECT_EQ(state.DrawQualityFlags(), 0x10u);
	// Without a pass there is nobody to tell.
	KovoModelState::NoteLiveContentDrawn();
}

TEST_F(KovoModelStatePass, APassesViewModeStaysOnItsThreadAndWithItsScope)
{
	KovoModelState& state = KovoModelState::Instance();
	const int32_t saved = state.brvxViewMode;
	state.brvxViewMode = 1;
	{
		KovoModelState::DrawPass outer(0x20);
		// A pass that sets none leaves the program-wide mode.
		EXPECT_EQ(state.DrawViewMode(), 1);
		outer.SetViewMode(2);
		{
			KovoModelState::DrawPass inner(0x40);
			EXPECT_EQ(state.DrawViewMode(), 1);
			inner.SetViewMode(3);
			EXPECT_EQ(state.DrawViewMode(), 3);
		}
		EXPECT_EQ(state.DrawViewMode(), 2);
		int32_t seenByWorker = 0;
		std::thread worker([&] { seenByWorker = state.DrawViewMode(); });
		worker.join();
		EXPECT_EQ(seenByWorker, 1);
		EXPECT_EQ(state.brvxViewMode, 1);
	}
	EXPECT_EQ(state.DrawViewMode(), 1);
	state.brvxViewMode = saved;
}

} // namespace
