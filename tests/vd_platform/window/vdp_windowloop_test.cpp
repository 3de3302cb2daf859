#include "vd_platform/window/vdp_windowloop.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/pump/vdp_pumpmessage.h"
#include "vd_platform/window/vdp_windowsystem.h"
#include "vd_platform/window/vdp_windowsystemfake.h"

namespace {

class Note : public vdp::PumpMessage {
public:
	Note(std::vector<std::string>& journal, std::string text)
	    : fJournal(journal)
	    , fText(std::move(text))
	{
	}
	void Deliver(vdp::PumpTarget) override { fJournal.push_back(fText); }

private:
	std::vector<std::string>& fJournal;
	std::string fText;
};

const char kTarget[] = "target";

class WindowLoopTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		vdp::ClearQuit();
		auto fake = std::make_unique<vdp::FakeWindowSystem>();
		fFake = fake.get();
		ASSERT_TRUE(vdp::WindowSystem::Install(std::move(fake)));
	}
	void TearDown() override
	{
		(void)vdp::WindowSystem::Install(nullptr);
		vdp::ClearQuit();
	}

	// Runs a main loop until the quit; answers how many turns it took.
	int RunMainLoop()
	{
		int turns = 0;
		while (vdp::NextMessage())
			turns++;
		return turns;
	}

	vdp::FakeWindowSystem* fFake = nullptr;
	std::vector<std::string> fJournal;
};

} // namespace

TEST_F(WindowLoopTest, AWorkersQuitEndsTheLoopAfterItsMessages)
{
	std::thread worker([this] {
		vdp::MessagePump::Shared().Post(kTarget, std::make_unique<Note>(fJournal, "work"));
		vdp::PostQuit(7);
	});
	RunMainLoop();
	worker.join();
	EXPECT_EQ(vdp::QuitCode(), 7);
	EXPECT_FALSE(vdp::QuitPending()) << "the loop took the quit";
	// The message was posted first; it is delivered by the turn that ends with the quit seen.
	vdp::MessagePump::Shared().PumpOne(false);
	EXPECT_EQ(fJournal, std::vector<std::string> {"work"});
}

TEST_F(WindowLoopTest, AQuitSeenByANestedLoopIsPostedAgainForTheLoopsAroundIt)
{
	bool nestedAnswer = true;
	bool quitAfterNested = false;
	fFake->InjectEvent([&] {
		// A modal loop runs inside the handling of an event; its own end never comes.
		fFake->InjectEvent([] { vdp::PostQuit(3); });
		nestedAnswer = vdp::RunNestedLoop([] { return false; });
		quitAfterNested = vdp::QuitPending();
		fJournal.push_back("nested loop returned");
	});
	RunMainLoop();
	EXPECT_FALSE(nestedAnswer);
	EXPECT_TRUE(quitAfterNested);
	EXPECT_EQ(vdp::QuitCode(), 3);
	EXPECT_EQ(fJournal, std::vector<std::string> {"nested loop returned"});
}

TEST_F(WindowLoopTest, ANestedLoopThatFinishesLeavesNoQuit)
{
	int turnsLeft = 3;
	fFake->InjectEvent([&] {
		for (int i = 0; i < 3; i++)
			fFake->InjectEvent([&] { turnsLeft--; });
		EXPECT_TRUE(vdp::RunNestedLoop([&] { return turnsLeft == 0; }));
		EXPECT_FALSE(vdp::QuitPending());
		vdp::PostQuit(0);
	});
	RunMainLoop();
	EXPECT_EQ(turnsLeft, 0);
}

TEST_F(WindowLoopTest, InjectedEventsRunOnThePumpThreadInOrder)
{
	std::thread::id pumpThread = std::this_thread::get_id();
	std::atomic<bool> wrongThread {false};
	std::thread worker([&] {
		for (int i = 0; i < 5; i++) {
			fFake->InjectEvent([&, i] {
				if (std::this_thread::get_id() != pumpThread)
					wrongThread = true;
				fJournal.push_back(std::to_string(i));
			});
		}
		fFake->InjectEvent([] { vdp::PostQuit(0); });
	});
	RunMainLoop();
	worker.join();
	EXPECT_FALSE(wrongThread);
	EXPECT_EQ(fJournal, (std::vector<std::string> {"0", "1", "2", "3", "4"}));
	EXPECT_EQ(fFake->PendingEvents(), 0);
}

TEST(WindowSystem, DpiComesFromTheSystemThenTheOverrideThenDefaultsTo96)
{
	auto fake = std::make_unique<vdp::FakeWindowSystem>();
	vdp::FakeWindowSystem* system = fake.get();
	ASSERT_TRUE(vdp::WindowSystem::Install(std::move(fake)));
	EXPECT_STREQ(vdp::WindowSystem::Current()->Name(), "fake");
	EXPECT_EQ(vdp::ScreenDpi(), 96);
	vdp::SetDpiOverride(144);
	EXPECT_EQ(vdp::ScreenDpi(), 144);
	system->SetReportedDpi(120);
	EXPECT_EQ(vdp::ScreenDpi(), 120);
	vdp::SetDpiOverride(0);
	(void)vdp::WindowSystem::Install(nullptr);
	EXPECT_EQ(vdp::WindowSystem::Current(), nullptr);
	EXPECT_EQ(vdp::ScreenDpi(), 96);
}

TEST(WindowSystem, WorkAreaOverride)
{
	int32_t l, t, r, b;
	EXPECT_FALSE(vdp::WorkAreaOverride(l, t, r, b));
	vdp::SetWorkAreaOverride(1, 2, 3, 4);
	ASSERT_TRUE(vdp::WorkAreaOverride(l, t, r, b));
	EXPECT_EQ((std::vector<int32_t> {l, t, r, b}), (std::vector<int32_t> {1, 2, 3, 4}));
	vdp::ClearWorkAreaOverride();
	EXPECT_FALSE(vdp::WorkAreaOverride(l, t, r, b));
}
