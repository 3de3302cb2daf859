#include "vd_platform/pump/vdp_timertable.h"

#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowmessages.h"
#include "vd_platform/window/vdp_windowsystemfake.h"

namespace {

std::vector<std::pair<vdp::NativeWindow*, uintptr_t>> sTicks;

intptr_t RecordTicks(vdp::NativeWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
	if (message == vdp::kWmTimer)
		sTicks.emplace_back(window, wParam);
	return vdp::NativeWindow::DefaultProcedure(window, message, wParam, lParam);
}

// Timers on the fake system's virtual clock, through the shared pump as the windows use them.
class TimerTableTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		sTicks.clear();
		auto fake = std::make_unique<vdp::FakeWindowSystem>();
		fFake = fake.get();
		ASSERT_TRUE(vdp::WindowSystem::Install(std::move(fake)));
		fTable = &vdp::MessagePump::Shared().Timers();
	}

	void TearDown() override
	{
		for (vdp::NativeWindow* window : vdp::NativeWindow::LiveWindows())
			vdp::NativeWindow::Destroy(window);
		ASSERT_TRUE(vdp::WindowSystem::Install(nullptr));
		EXPECT_EQ(fTable->Count(), 0);
	}

	vdp::NativeWindow* NewWindow()
	{
		vdp::WindowParams params;
		params.procedure = &RecordTicks;
		return vdp::NativeWindow::Create(params);
	}

	void Advance(uint32_t ms)
	{
		fFake->AdvanceClock(ms);
		while (vdp::MessagePump::Shared().PumpOne(false)) { }
	}

	vdp::FakeWindowSystem* fFake = nullptr;
	vdp::TimerTable* fTable = nullptr;
};

TEST_F(TimerTableTest, TicksOnTheVirtualClockOnly)
{
	vdp::NativeWindow* window = NewWindow();
	ASSERT_TRUE(vdp::NativeWindow::SetTimer(window, 7, 100));
	EXPECT_EQ(fTable->MillisecondsUntilDue(), 100);
	Advance(99);
	EXPECT_TRUE(sTicks.empty());
	Advance(1);
	ASSERT_EQ(sTicks.size(), 1u);
	EXPECT_EQ(sTicks[0].first, window);
	EXPECT_EQ(sTicks[0].second, 7u);
	Advance(100);
	EXPECT_EQ(sTicks.size(), 2u);
}

TEST_F(TimerTableTest, ALateTimerTicksOnceAndRestartsFromThen)
{
	vdp::NativeWindow* window = NewWindow();
	ASSERT_TRUE(vdp::NativeWindow::SetTimer(window, 1, 50));
	Advance(1000);
	EXPECT_EQ(sTicks.size(), 1u);
	EXPECT_EQ(fTable->MillisecondsUntilDue(), 50);
}

TEST_F(TimerTableTest, ZeroPeriodRunsAtTheMinimum)
{
	vdp::NativeWindow* window = NewWindow();
	ASSERT_TRUE(vdp::NativeWindow::SetTimer(window, 1, 0));
	EXPECT_EQ(fTable->MillisecondsUntilDue(), int32_t(vdp::TimerTable::kMinimumPeriodMs));
	EXPECT_FALSE(vdp::MessagePump::Shared().PumpOne(false));
	EXPECT_TRUE(sTicks.empty());
}

TEST_F(TimerTableTest, SetAgainRestartsWithTheNewPeriod)
{
	vdp::NativeWindow* window = NewWindow();
	ASSERT_TRUE(vdp::NativeWindow::SetTimer(window, 3, 100));
	Advance(60);
	ASSERT_TRUE(vdp::NativeWindow::SetTimer(window, 3, 200));
	EXPECT_EQ(fTable->Count(), 1);
	Advance(100);
	EXPECT_TRUE(sTicks.empty());
	Advance(100);
	EXPECT_EQ(sTicks.size(), 1u);
}

TEST_F(TimerTableTest, KilledAndForeignTimers)
{
	vdp::NativeWindow* window = NewWindow();
	ASSERT_TRUE(vdp::NativeWindow::SetTimer(window, 3, 100));
	EXPECT_FALSE(vdp::NativeWindow::KillTimer(window, 4));
	EXPECT_TRUE(vdp::NativeWindow::KillTimer(window, 3));
	EXPECT_FALSE(vdp::NativeWindow::KillTimer(window, 3));
	Advance(500);
	EXPECT_TRUE(sTicks.empty());
	EXPECT_FALSE(vdp::NativeWindow::SetTimer(nullptr, 1, 100));
}

TEST_F(TimerTableTest, TimersGoWithTheirWindow)
{
	vdp::NativeWindow* window = NewWindow();
	vdp::NativeWindow* other = NewWindow();
	ASSERT_TRUE(vdp::NativeWindow::SetTimer(window, 1, 100));
	ASSERT_TRUE(vdp::NativeWindow::SetTimer(other, 1, 100));
	vdp::NativeWindow::Destroy(window);
	EXPECT_FALSE(fTable->IsRunning(window, 1));
	Advance(100);
	ASSERT_EQ(sTicks.size(), 1u);
	EXPECT_EQ(sTicks[0].first, other);
}

TEST_F(TimerTableTest, PurgingTheConcernedObjectDropsTheTimerAndSaysSo)
{
	vdp::NativeWindow* window = NewWindow();
	int handler = 0;
	int dropped = 0;
	ASSERT_TRUE(vdp::NativeWindow::SetTimer(window, 1, 100, &handler, [&dropped] { dropped++; }));
	ASSERT_TRUE(vdp::NativeWindow::SetTimer(window, 2, 100));
	(void)vdp::MessagePump::Shared().Purge(&handler);
	EXPECT_EQ(dropped, 1);
	EXPECT_FALSE(fTable->IsRunning(window, 1));
	Advance(100);
	ASSERT_EQ(sTicks.size(), 1u);
	EXPECT_EQ(sTicks[0].second, 2u);
	// A kill is no drop.
	EXPECT_TRUE(vdp::NativeWindow::KillTimer(window, 2));
	EXPECT_EQ(dropped, 1);
}

TEST_F(TimerTableTest, APurgeFromAnotherThreadDropsOnTheNextPass)
{
	vdp::NativeWindow* window = NewWindow();
	int handler = 0;
	int dropped = 0;
	ASSERT_TRUE(vdp::NativeWindow::SetTimer(window, 1, 100, &handler, [&dropped] { dropped++; }));
	EXPECT_EQ(fTable->Drop(&handler, false), 1);
	EXPECT_EQ(dropped, 0);
	EXPECT_FALSE(fTable->IsRunning(window, 1));
	EXPECT_EQ(fTable->MillisecondsUntilDue(), 0);
	Advance(100);
	EXPECT_EQ(dropped, 1);
	EXPECT_TRUE(sTicks.empty());
}

TEST_F(TimerTableTest, AKillBeforeTheSweepCancelsTheDropCall)
{
	vdp::TimerTable table;
	int owner = 0;
	int handler = 0;
	int dropped = 0;
	ASSERT_TRUE(table.Set(
	    &owner, 1, 10, [] {}, &handler, [&dropped] { dropped++; }));
	EXPECT_EQ(table.Drop(&handler, false), 1);
	// The owner goes before the pump's next pass: it must not be called back.
	EXPECT_TRUE(table.Kill(&owner, 1));
	(void)table.DispatchPending();
	EXPECT_EQ(dropped, 0);
	EXPECT_EQ(table.Count(), 0);
}

TEST_F(TimerTableTest, ATickMayKillAnotherDueTimer)
{
	vdp::TimerTable table;
	int owner = 0;
	std::vector<int> ticked;
	ASSERT_TRUE(table.Set(&owner, 1, 10, [&] {
		ticked.push_back(1);
		(void)table.Kill(&owner, 2);
	}));
	ASSERT_TRUE(table.Set(&owner, 2, 10, [&] { ticked.push_back(2); }));
	fFake->AdvanceClock(10);
	EXPECT_TRUE(table.DispatchPending());
	EXPECT_EQ(ticked, std::vector<int> {1});
	EXPECT_EQ(table.Count(), 1);
}

TEST_F(TimerTableTest, TheClockMayWrap)
{
	vdp::TimerTable table;
	int owner = 0;
	int ticks = 0;
	fFake->AdvanceClock(0xFFFFFFFFu - vdp::FakeWindowSystem::ClockTicks() - 5);
	ASSERT_TRUE(table.Set(&owner, 1, 20, [&ticks] { ticks++; }));
	fFake->AdvanceClock(10);
	EXPECT_FALSE(table.DispatchPending());
	EXPECT_EQ(table.MillisecondsUntilDue(), 10);
	fFake->AdvanceClock(10);
	EXPECT_TRUE(table.DispatchPending());
	EXPECT_EQ(ticks, 1);
}

} // namespace
