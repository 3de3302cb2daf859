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

} // namespace
