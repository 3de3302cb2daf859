#include "vd_guibase/shell/vd_wnd.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/pump/vdp_timertable.h"
#include "vd_platform/window/vdp_keyboard.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowloop.h"
#include "vd_platform/window/vdp_windowmessages.h"
#include "vd_platform/window/vdp_windowsystemfake.h"

namespace {

// A window as dialogs make them: one that may accept a close while it runs modally.
class ModalWnd : public VD_Wnd {
public:
	explicit ModalWnd(VD_Wnd* owner = nullptr, bool* destroyed = nullptr)
	    : VD_Wnd("Modal", VD_Rect(10, 20, 109, 69), false, 0, owner)
	    , fDestroyed(destroyed)
	{
	}
	~ModalWnd() override
	{
		if (fDestroyed != nullptr)
			*fDestroyed = true;
	}

	bool CanClose() override { return acceptClose || VD_Wnd::CanClose(); }
	void Show() override
	{
		VD_Wnd::Show();
		if (onShow)
			onShow();
	}

	bool acceptClose = false;
	std::function<void()> onShow;

private:
	bool* fDestroyed;
};

// Records the messages that reach it, and runs a step when one does.
class ModalRecorder : public VD_Handler {
public:
	void HandleMessage(VD_Message* message) override
	{
		codes.push_back(message->fWhat);
		VD_String activate;
		if (message->FindString("Activate", activate))
			activations.push_back(activate.Buffer());
		if (onMessage)
			onMessage(message);
	}
	std::vector<int32_t> codes;
	std::vector<std::string> activations;
	std::function<void(VD_Message*)> onMessage;
};

class ModalTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		(void)RecordMainThread();
		vdp::Keyboard::ReleaseAll();
		vdp::ClearQuit();
		auto fake = std::make_unique<vdp::FakeWindowSystem>();
		fFake = fake.get();
		ASSERT_TRUE(vdp::WindowSystem::Install(std::move(fake)));
	}

	void TearDown() override
	{
		for (vdp::NativeWindow* window : vdp::NativeWindow::LiveWindows())
			vdp::NativeWindow::Destroy(window);
		Drain();
		EXPECT_EQ(vdp::MessagePump::Shared().Timers().Count(), 0);
		(void)vdp::WindowSystem::Install(nullptr);
		vdp::ClearQuit();
	}

	void Drain()
	{
		while (vdp::MessagePump::Shared().PumpOne(false)) { }
	}

	// Runs the step inside a message of the window, as a button of it would: the window
	// procedure holds the window's mutex meanwhile.
	void RunInMessageOf(VD_Wnd* window, std::function<void()> step)
	{
		ModalRecorder runner;
		runner.onMessage = [&step](VD_Message*) { step(); };
		auto message = std::make_unique<VD_Message>(1);
		message->SetPtr("handler", &runner);
		ASSERT_TRUE(VD_Wnd::PostUserMessage(window, std::move(message), false));
		Drain();
	}

	// Advances the virtual clock and runs what fell due.
	void Advance(uint32_t ms)
	{
		fFake->AdvanceClock(ms);
		Drain();
	}

	vdp::FakeWindowSystem* fFake = nullptr;
};

// #pragma mark - Modal runs

TEST_F(ModalTest, APostedCloseEndsTheRunWhileAWorkerTakesTheMainMutex)
{
	auto* main = new VD_Wnd("Main", VD_Rect(0, 0, 199, 99), false, 0, nullptr);
	bool dialogDestroyed = false;
	auto* dialog = new ModalWnd(main, &dialogDestroyed);
	dialog->acceptClose = true;
	vdp::NativeWindow* dialogNative = dialog->GetHWND();

	std::atomic<bool> running {false};
	std::atomic<int> ticks {0};
	bool mainEnabledDuringRun = true;
	int32_t disableCountDuringRun = 0;
	dialog->onShow = [&] { running = true; };
	ASSERT_NE(dialog->StartTimer(0.1f, nullptr, 0,
	              [&](VD_Handler*, int32_t) {
		              mainEnabledDuringRun = main->GetHWND()->IsEnabled();
		              disableCountDuringRun = main->modalDisableCount;
		              ticks++;
	              }),
	    0);

	std::atomic<bool> workerLocked {false};
	std::thread worker([&] {
		while (!running)
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		// Limits far beyond what a loaded machine needs: they only keep a fault from hanging.
		if (main->Lock(60000)) {
			workerLocked = true;
			(void)main->Unlock();
		}
		fFake->AdvanceClock(100);
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
		while (ticks == 0 && std::chrono::steady_clock::now() < deadline)
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		fFake->InjectClose(dialogNative);
	});

	int32_t result = 0;
	bool mainHeldAfterRun = false;
	RunInMessageOf(main, [&] {
		result = dialog->DoModal();
		std::thread probe([&] { mainHeldAfterRun = !main->Lock(0); });
		probe.join();
	});
	worker.join();

	EXPECT_EQ(result, VD_Wnd::MSG_CANCEL);
	EXPECT_TRUE(workerLocked) << "the main window let go of its mutex while the dialog ran";
	EXPECT_TRUE(mainHeldAfterRun) << "and took it back before its message went on";
	EXPECT_GE(ticks, 1);
	EXPECT_FALSE(mainEnabledDuringRun);
	EXPECT_EQ(disableCountDuringRun, 1);
	EXPECT_TRUE(main->GetHWND()->IsEnabled());
	EXPECT_EQ(main->modalDisableCount, 0);
	EXPECT_FALSE(main->mutexReleasedForModal);
	EXPECT_TRUE(dialogDestroyed) << "the run's posted close destroyed the dialog";
	EXPECT_FALSE(vdp::NativeWindow::IsLive(dialogNative));
	main->Close();
}

// A close of the main window while a dialog runs over it ends the run as a close of the dialog
// would, with MSG_CANCEL; the main window goes only at the outermost loop's next turn, once the
// code that ran the dialog has gone on, not while it still holds what the close destroys.
TEST_F(ModalTest, TheMainWindowsCloseDuringARunEndsTheRunThenClosesTheWindow)
{
	bool mainDestroyed = false;
	auto* main = new ModalWnd(nullptr, &mainDestroyed);
	auto* dialog = new ModalWnd(main);
	dialog->onShow = [&] { fFake->InjectClose(main->GetHWND()); };
	int32_t result = 0;
	bool mainLivedAfterTheRun = false;
	RunInMessageOf(main, [&] {
		result = dialog->DoModal();
		// The caller's own loop afterwards (a wait for the dialog's window to go).
		Drain();
		mainLivedAfterTheRun = !mainDestroyed;
	});
	EXPECT_EQ(result, VD_Wnd::MSG_CANCEL);
	EXPECT_TRUE(mainLivedAfterTheRun);
	EXPECT_FALSE(mainDestroyed);
	vdp::MessagePump::Shared().PostCall(nullptr, [] {});
	ASSERT_TRUE(vdp::NextMessage());
	EXPECT_TRUE(mainDestroyed);
}

// A run without a loop of its own (a progress window's) ends with its caller's work, which the
// close waits for.
TEST_F(ModalTest, TheMainWindowsCloseWaitsForAProgressWindowsRun)
{
	bool mainDestroyed = false;
	auto* main = new ModalWnd(nullptr, &mainDestroyed);
	auto* progress = new ModalWnd(main);
	progress->BeginModal();
	fFake->InjectClose(main->GetHWND());
	Drain();
	EXPECT_TRUE(progress->IsModal());
	EXPECT_FALSE(progress->modalDone);
	EXPECT_FALSE(mainDestroyed);
	progress->EndModal();
	Drain();
	EXPECT_FALSE(mainDestroyed);
	vdp::MessagePump::Shared().PostCall(nullptr, [] {});
	ASSERT_TRUE(vdp::NextMessage());
	EXPECT_TRUE(mainDestroyed);
}

TEST_F(ModalTest, TheBaseWindowIgnoresACloseWhileModal)
{
	auto* dialog = new ModalWnd();
	int32_t result = 0;
	dialog->onShow = [&] {
		fFake->InjectClose(dialog->GetHWND());
		// Ends the run once the close was seen and ignored.
		fFake->InjectEvent([dialog] {
			EXPECT_FALSE(dialog->modalDone);
			dialog->EndModalLoop(7, false);
		});
	};
	result = dialog->DoModal();
	EXPECT_EQ(result, 7);
	EXPECT_FALSE(dialog->inModal);
	Drain();
	EXPECT_TRUE(vdp::NativeWindow::IsLive(dialog->GetHWND())) << "not closed after the run";
	dialog->Close();
}

TEST_F(ModalTest, EndModalLoopKeepsTheFirstResult)
{
	bool destroyed = false;
	auto* dialog = new ModalWnd(nullptr, &destroyed);
	dialog->onShow = [&] {
		fFake->InjectEvent([dialog] {
			dialog->EndModalLoop(5, true);
			dialog->EndModalLoop(9, false);
		});
	};
	EXPECT_EQ(dialog->DoModal(), 5);
	EXPECT_EQ(dialog->PumpMessage(), -1) << "the run has ended";
	EXPECT_FALSE(destroyed) << "closed only once the posted close is handled";
	Drain();
	EXPECT_TRUE(destroyed);
}

TEST_F(ModalTest, NestedRunsCountUpAndDown)
{
	auto* main = new VD_Wnd("Main", VD_Rect(0, 0, 199, 99), false, 0, nullptr);
	auto* first = new ModalWnd(main);
	auto* second = new ModalWnd(first);

	first->BeginModal();
	EXPECT_EQ(main->modalDisableCount, 1);
	EXPECT_EQ(first->modalDisableCount, 0) << "its own broadcast does not disable it";
	EXPECT_FALSE(main->GetHWND()->IsEnabled());
	EXPECT_TRUE(first->IsModal());

	second->BeginModal();
	EXPECT_EQ(main->modalDisableCount, 2);
	EXPECT_EQ(first->modalDisableCount, 1);
	EXPECT_FALSE(first->GetHWND()->IsEnabled());

	second->EndModal();
	EXPECT_EQ(main->modalDisableCount, 1);
	EXPECT_FALSE(main->GetHWND()->IsEnabled()) << "enabled only when no run is left";
	EXPECT_EQ(first->modalDisableCount, 0);
	EXPECT_TRUE(first->GetHWND()->IsEnabled());

	first->EndModal();
	EXPECT_EQ(main->modalDisableCount, 0);
	EXPECT_TRUE(main->GetHWND()->IsEnabled());
	EXPECT_FALSE(first->IsModal());
	Drain();
	EXPECT_EQ(main->CountLayers(), 0);
	EXPECT_EQ(vdp::NativeWindow::LiveWindows().size(), 1u) << "both runs closed their windows";
	main->Close();
}

TEST_F(ModalTest, NestedLoopsDisableTheFirstDialogWhileTheSecondRuns)
{
	auto* main = new VD_Wnd("Main", VD_Rect(0, 0, 199, 99), false, 0, nullptr);
	auto* first = new ModalWnd(main);
	auto* second = new ModalWnd(first);
	std::vector<int32_t> counts;
	first->onShow = [&] {
		fFake->InjectEvent([&] {
			counts.push_back(main->modalDisableCount);
			second->onShow = [&] {
				fFake->InjectEvent([&] {
					counts.push_back(main->modalDisableCount);
					counts.push_back(first->modalDisableCount);
					second->EndModalLoop(1, true);
				});
			};
			EXPECT_EQ(second->DoModal(), 1);
			counts.push_back(main->modalDisableCount);
			counts.push_back(first->modalDisableCount);
			first->EndModalLoop(2, true);
		});
	};
	EXPECT_EQ(first->DoModal(), 2);
	counts.push_back(main->modalDisableCount);
	EXPECT_EQ(counts, (std::vector<int32_t> {1, 2, 1, 1, 0, 0}));
	Drain();
	main->Close();
}

// A dialog owned by the main window but opened from another dialog (a picker a dialog runs with
// the main window as owner): when it ends, the keys go back to the dialog that opened it, the
// one still taking input, not to the main window its run still blocks.
TEST_F(ModalTest, TheKeysGoBackToTheDialogThatOpenedTheRunNotToItsBlockedOwner)
{
	auto* main = new VD_Wnd("Main", VD_Rect(0, 0, 199, 99), false, 0, nullptr);
	main->Show();
	auto* first = new ModalWnd(main);
	auto* picker = new ModalWnd(main);
	bool firstActiveAfterPick = false;
	bool mainEnabledAfterPick = true;
	first->onShow = [&] {
		fFake->InjectEvent([&] {
			picker->onShow = [&] { fFake->InjectEvent([&] { picker->EndModalLoop(1, true); }); };
			EXPECT_EQ(picker->DoModal(), 1);
			firstActiveAfterPick = first->GetHWND()->IsActive();
			mainEnabledAfterPick = main->GetHWND()->IsEnabled();
			first->EndModalLoop(2, true);
		});
	};
	EXPECT_EQ(first->DoModal(), 2);
	EXPECT_TRUE(firstActiveAfterPick);
	EXPECT_FALSE(mainEnabledAfterPick);
	// The outer run's end gives them to the owner, enabled again.
	EXPECT_TRUE(main->GetHWND()->IsActive());
	Drain();
	main->Close();
}

TEST_F(ModalTest, MalformedAndSurplusBroadcastsChangeNothing)
{
	auto* window = new VD_Wnd("W", VD_Rect(0, 0, 99, 99), false, 0, nullptr);
	const auto send = [window](const char* modal, const void* wnd, bool withWnd) {
		VD_Message message(VD_Wnd::MSG_WINDOW_MODAL);
		if (modal != nullptr)
			message.Set("Modal", modal);
		if (withWnd)
			message.SetPtr("Wnd", wnd);
		window->HandleMessage(&message);
	};
	int other = 0;
	send("TRUE", &other, false);
	send(nullptr, &other, true);
	send("TRUE", window, true);
	EXPECT_EQ(window->modalDisableCount, 0);
	EXPECT_TRUE(window->GetHWND()->IsEnabled());
	send("FALSE", &other, true);
	EXPECT_EQ(window->modalDisableCount, 0);
	EXPECT_TRUE(window->GetHWND()->IsEnabled());

	// Only a hold of the calling thread is given up.
	send("TRUE", &other, true);
	EXPECT_FALSE(window->mutexReleasedForModal);
	send("FALSE", &other, true);
	ASSERT_TRUE(window->Lock(-1));
	send("TRUE", &other, true);
	EXPECT_TRUE(window->mutexReleasedForModal);
	send("FALSE", &other, true);
	EXPECT_FALSE(window->mutexReleasedForModal);
	EXPECT_TRUE(window->Unlock()) << "the hold was taken back";
	window->Close();
}

TEST_F(ModalTest, AQuitEndsTheRunAndReachesTheLoopsAround)
{
	auto* dialog = new ModalWnd();
	dialog->onShow = [] { vdp::PostQuit(3); };
	EXPECT_EQ(dialog->DoModal(), -1);
	EXPECT_TRUE(vdp::QuitPending());
	EXPECT_EQ(vdp::QuitCode(), 3);
	EXPECT_EQ(dialog->PumpMessage(), -1);
	vdp::ClearQuit();
	Drain();
}

TEST_F(ModalTest, PumpMessageRunsTheCallersLoop)
{
	auto* dialog = new ModalWnd();
	dialog->BeginModal();
	EXPECT_TRUE(dialog->IsModalLoopRunning());
	fFake->InjectEvent([dialog] { dialog->EndModalLoop(4, false); });
	EXPECT_EQ(dialog->PumpMessage(), 4);
	EXPECT_EQ(dialog->PumpMessage(), -1);
	dialog->EndModal();
	EXPECT_FALSE(dialog->IsModal());
	dialog->Close();
}

TEST_F(ModalTest, ActivationBroadcastsAndResetsTheMouse)
{
	ModalRecorder recorder;
	VD_NotificationCenter::Get()->AddObserver(&recorder, VD_Wnd::MSG_WINDOW_ACTIVATED);
	auto* first = new VD_Wnd("A", VD_Rect(0, 0, 99, 99), false, 0, nullptr);
	auto* second = new VD_Wnd("B", VD_Rect(0, 0, 99, 99), false, 0, nullptr);
	first->leftDown = true;
	first->doubleClickRecognized = true;
	first->Show();
	EXPECT_FALSE(first->leftDown);
	EXPECT_FALSE(first->doubleClickRecognized);
	second->Show();
	Drain();
	EXPECT_EQ(recorder.activations, (std::vector<std::string> {"TRUE", "FALSE", "TRUE"}));
	VD_NotificationCenter::Get()->RemoveObserver(&recorder);
	first->Close();
	second->Close();
}

TEST_F(ModalTest, MessagesClimbToTheOwner)
{
	class OwnerWnd : public VD_Wnd {
	public:
		OwnerWnd()
		    : VD_Wnd("Owner", VD_Rect(0, 0, 99, 99), false, 0, nullptr)
		{
		}
		void HandleMessage(VD_Message* message) override { codes.push_back(message->fWhat); }
		std::vector<int32_t> codes;
	};
	auto* owner = new OwnerWnd();
	auto* owned = new VD_Wnd("Owned", VD_Rect(0, 0, 99, 99), false, 0, owner);
	VD_Message message(42);
	owned->HandleMessage(&message);
	EXPECT_EQ(owner->codes, std::vector<int32_t> {42});
	owner->Close();
}

// #pragma mark - Timers

class TimerTest : public ModalTest {
protected:
	void SetUp() override
	{
		ModalTest::SetUp();
		fWindow = new VD_Wnd("T", VD_Rect(0, 0, 99, 99), false, 0, nullptr);
	}
	void TearDown() override
	{
		if (fWindow != nullptr && vdp::NativeWindow::IsLive(fWindow->GetHWND()))
			fWindow->Close();
		ModalTest::TearDown();
	}

	std::vector<int32_t> Ids() const
	{
		std::vector<int32_t> ids;
		for (const auto& timer : fWindow->timers)
			ids.push_back(timer->id);
		return ids;
	}

	VD_Wnd* fWindow = nullptr;
};

TEST_F(TimerTest, IdsFillFromTheCountThenPassTheHighest)
{
	ModalRecorder target;
	EXPECT_EQ(fWindow->StartTimer(1, &target, 1, nullptr), 1);
	EXPECT_EQ(fWindow->StartTimer(1, &target, 1, nullptr), 2);
	EXPECT_EQ(fWindow->StartTimer(1, &target, 1, nullptr), 3);
	fWindow->StopTimer(1);
	EXPECT_EQ(fWindow->StartTimer(1, &target, 1, nullptr), 4) << "3 is taken, 3 the highest";
	for (int32_t id : {2, 3, 4})
		fWindow->StopTimer(id);
	for (int32_t i = 0; i < 5; i++)
		(void)fWindow->StartTimer(1, &target, 1, nullptr);
	for (int32_t id : {1, 2, 3, 4})
		fWindow->StopTimer(id);
	EXPECT_EQ(Ids(), std::vector<int32_t> {5});
	EXPECT_EQ(fWindow->StartTimer(1, &target, 1, nullptr), 2);
	fWindow->StopTimer(0);
	EXPECT_EQ(fWindow->CountTimers(), 2);
}

TEST_F(TimerTest, TicksSendTheCodeOnTheVirtualClock)
{
	ModalRecorder target;
	const int32_t id = fWindow->StartTimer(0.1f, &target, 77, nullptr);
	ASSERT_NE(id, 0);
	Advance(99);
	EXPECT_TRUE(target.codes.empty());
	Advance(1);
	EXPECT_EQ(target.codes, std::vector<int32_t> {77});
	Advance(100);
	EXPECT_EQ(target.codes.size(), 2u);
	EXPECT_EQ(fWindow->messageDepth, 0);
}

TEST_F(TimerTest, PeriodsRoundHalvesAwayFromZero)
{
	ModalRecorder target;
	// 12.5 ms is 13 ms.
	ASSERT_NE(fWindow->StartTimer(0.0125f, &target, 1, nullptr), 0);
	Advance(12);
	EXPECT_TRUE(target.codes.empty());
	Advance(1);
	EXPECT_EQ(target.codes.size(), 1u);
}

TEST_F(TimerTest, CallbacksReplaceTheCode)
{
	ModalRecorder target;
	std::vector<std::pair<VD_Handler*, int32_t>> calls;
	const int32_t id = fWindow->StartTimer(
	    0.05f, &target, 5, [&calls](VD_Handler* t, int32_t i) { calls.emplace_back(t, i); });
	Advance(50);
	ASSERT_EQ(calls.size(), 1u);
	EXPECT_EQ(calls[0].first, &target);
	EXPECT_EQ(calls[0].second, id);
	EXPECT_TRUE(target.codes.empty());
}

TEST_F(TimerTest, PauseKeepsTheRecordAndResumeRestarts)
{
	ModalRecorder target;
	const int32_t id = fWindow->StartTimer(0.1f, &target, 1, nullptr);
	fWindow->PauseTimer(id);
	Advance(300);
	EXPECT_TRUE(target.codes.empty());
	EXPECT_EQ(fWindow->CountTimers(), 1);
	EXPECT_EQ(fWindow->ResumeTimer(0.2f, id), id);
	Advance(199);
	EXPECT_TRUE(target.codes.empty());
	Advance(1);
	EXPECT_EQ(target.codes.size(), 1u);
	EXPECT_FLOAT_EQ(fWindow->timers[0]->seconds, 0.1f) << "the record keeps its old period";
	fWindow->StopTimer(id);
	EXPECT_EQ(fWindow->CountTimers(), 0);
	Advance(500);
	EXPECT_EQ(target.codes.size(), 1u);
}

TEST_F(TimerTest, ATargetThatGoesTakesItsTimersWithIt)
{
	ModalRecorder kept;
	auto gone = std::make_unique<ModalRecorder>();
	ASSERT_NE(fWindow->StartTimer(0.1f, gone.get(), 1, nullptr), 0);
	ASSERT_NE(fWindow->StartTimer(0.1f, &kept, 2, nullptr), 0);
	gone.reset();
	EXPECT_EQ(fWindow->CountTimers(), 1);
	EXPECT_EQ(fWindow->timers[0]->target, &kept);
	Advance(100);
	EXPECT_EQ(kept.codes, std::vector<int32_t> {2});
}

TEST_F(TimerTest, ATargetDeletedOnAWorkerThenItsWindowGo)
{
	auto gone = std::make_unique<ModalRecorder>();
	ASSERT_NE(fWindow->StartTimer(0.1f, gone.get(), 1, nullptr), 0);
	std::thread worker([&gone] { gone.reset(); });
	worker.join();
	EXPECT_EQ(fWindow->CountTimers(), 1) << "forgotten on the interface thread only";
	fWindow->Close();
	fWindow = nullptr;
	Advance(100);
	EXPECT_EQ(vdp::MessagePump::Shared().Timers().Count(), 0);
}

TEST_F(TimerTest, AWindowStopsItsTimersWhenDestroyed)
{
	ModalRecorder target;
	ASSERT_NE(fWindow->StartTimer(0.1f, &target, 1, nullptr), 0);
	ASSERT_NE(fWindow->StartTimer(0.2f, &target, 1, nullptr), 0);
	fWindow->Close();
	fWindow = nullptr;
	EXPECT_EQ(vdp::MessagePump::Shared().Timers().Count(), 0);
	Advance(500);
	EXPECT_TRUE(target.codes.empty());
}

TEST_F(TimerTest, ACallbackThatDestroysItsWindow)
{
	bool destroyed = false;
	auto* window = new ModalWnd(nullptr, &destroyed);
	vdp::NativeWindow* native = window->GetHWND();
	ASSERT_NE(window->StartTimer(0.01f, nullptr, 0,
	              [native](VD_Handler*, int32_t) { vdp::NativeWindow::Destroy(native); }),
	    0);
	Advance(10);
	EXPECT_TRUE(destroyed);
	EXPECT_FALSE(vdp::NativeWindow::IsLive(native));
}

TEST_F(TimerTest, ATickInsideAnotherTicksModalLoopLeavesBothWindowsWhole)
{
	auto* dialog = new ModalWnd();
	int32_t dialogTicks = 0;
	ASSERT_NE(dialog->StartTimer(0.01f, nullptr, 0,
	              [&](VD_Handler*, int32_t) {
		              if (dialog->IsModal()) {
			              dialogTicks++;
			              dialog->EndModalLoop(1, false);
		              }
	              }),
	    0);
	ASSERT_NE(fWindow->StartTimer(0.01f, nullptr, 0,
	              [&](VD_Handler*, int32_t id) {
		              fWindow->StopTimer(id);
		              dialog->onShow = [this] { fFake->AdvanceClock(10); };
		              EXPECT_EQ(dialog->DoModal(), 1);
	              }),
	    0);
	Advance(10);
	EXPECT_EQ(dialogTicks, 1);
	EXPECT_EQ(fWindow->messageDepth, 0) << "the outer tick's frame was closed";
	EXPECT_EQ(dialog->messageDepth, 0);
	EXPECT_TRUE(fWindow->Lock(0));
	(void)fWindow->Unlock();
	dialog->Close();
}

} // namespace
