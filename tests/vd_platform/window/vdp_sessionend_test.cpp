#include "vd_platform/window/vdp_sessionend.h"

#include <signal.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "vd_platform/fs/scoped_environment.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_modalrun.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowloop.h"
#include "vd_platform/window/vdp_windowmessages.h"
#include "vd_platform/window/vdp_windowsystem.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_platform/window/vdp_windowsystemsdl.h"

namespace {

// What the window's procedure was asked at the end of the session, and its answer.
struct SessionQuestions {
	std::vector<intptr_t> flags;
	intptr_t answer = 1;
};
SessionQuestions sQuestions;

intptr_t AnswerSessionEnd(vdp::NativeWindow* window, uint32_t message, uintptr_t wParam,
    intptr_t lParam)
{
	if (message == vdp::kWmQueryEndSession) {
		sQuestions.flags.push_back(lParam);
		return sQuestions.answer;
	}
	return vdp::NativeWindow::DefaultProcedure(window, message, wParam, lParam);
}

vdp::NativeWindow* MakeAskedWindow()
{
	vdp::WindowParams params;
	params.title = "asked";
	params.width = 40;
	params.height = 30;
	params.procedure = &AnswerSessionEnd;
	return vdp::NativeWindow::Create(params);
}

// Turns the pump until the window was asked, for up to ten seconds of real time.
bool PumpUntilAsked(size_t count)
{
	const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
	while (sQuestions.flags.size() < count && std::chrono::steady_clock::now() < end) {
		if (!vdp::MessagePump::Shared().PumpOne(false))
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	return sQuestions.flags.size() >= count;
}

template <typename System> class SessionEndTest : public ::testing::Test {
protected:
	SessionEndTest()
	    : fDriver("SDL_VIDEODRIVER", "dummy")
	{
	}
	void SetUp() override
	{
		// The work is kept on the pump's thread only.
		vdp::MessagePump::Shared().BindToCurrentThread();
		vdp::ClearQuit();
		sQuestions = SessionQuestions();
		ASSERT_TRUE(vdp::WindowSystem::Install(std::make_unique<System>()));
		fWindow = MakeAskedWindow();
		ASSERT_NE(fWindow, nullptr);
	}
	void TearDown() override
	{
		vdp::NativeWindow::Destroy(fWindow);
		(void)vdp::WindowSystem::Install(nullptr);
		vdp::ClearQuit();
	}

	ScopedEnvironment fDriver;
	vdp::NativeWindow* fWindow = nullptr;
};

using FakeSessionEndTest = SessionEndTest<vdp::FakeWindowSystem>;
using SdlSessionEndTest = SessionEndTest<vdp::SdlWindowSystem>;

} // namespace

// A log-out's SIGTERM, the terminal's hang-up and its interrupt each keep the work first and
// then ask the window instead of ending the process; a refusal keeps the loop running, an
// agreement ends it. Once the watch is gone each signal's disposition is back.
TEST_F(FakeSessionEndTest, EachEndSignalKeepsTheWorkThenAsksTheWindowWhileWatched)
{
	for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
		SCOPED_TRACE(signal);
		vdp::ClearQuit();
		sQuestions = SessionQuestions();
		// From the default, whatever the test runner left (a background job ignores SIGINT).
		struct sigaction fallback {};
		fallback.sa_handler = SIG_DFL;
		sigemptyset(&fallback.sa_mask);
		struct sigaction outer {};
		ASSERT_EQ(sigaction(signal, &fallback, &outer), 0);
		// How many questions had been asked each time the work was kept.
		std::vector<size_t> kept;
		vdp::SetKeepWorkHook([&kept] { kept.push_back(sQuestions.flags.size()); });
		{
			vdp::SessionEndWatch watch;
			sQuestions.answer = 0;
			ASSERT_EQ(raise(signal), 0);
			ASSERT_TRUE(PumpUntilAsked(1));
			EXPECT_EQ(sQuestions.flags[0], vdp::kEndSessionLogoff);
			EXPECT_FALSE(vdp::QuitPending()) << "a refusal keeps the program running";
			sQuestions.answer = 1;
			ASSERT_EQ(raise(signal), 0);
			ASSERT_TRUE(PumpUntilAsked(2));
			EXPECT_TRUE(vdp::QuitPending());
		}
		vdp::SetKeepWorkHook({});
		EXPECT_EQ(kept, (std::vector<size_t> {0, 1})) << "the work is kept before each question";
		struct sigaction after {};
		ASSERT_EQ(sigaction(signal, &outer, &after), 0);
		EXPECT_EQ(after.sa_handler, SIG_DFL);
	}
}

// A signal found ignored (a program started with nohup) stays ignored under the watch; a pause
// gives every watched signal back what it did before, and its end takes them again.
TEST_F(FakeSessionEndTest, AnIgnoredSignalStaysIgnoredAndAPauseGivesTheSignalsBack)
{
	struct sigaction ignore {};
	ignore.sa_handler = SIG_IGN;
	sigemptyset(&ignore.sa_mask);
	struct sigaction outer {};
	ASSERT_EQ(sigaction(SIGHUP, &ignore, &outer), 0);
	const auto handler = [](int signal) {
		struct sigaction now {};
		(void)sigaction(signal, nullptr, &now);
		return now.sa_handler;
	};
	const auto termBefore = handler(SIGTERM);
	{
		vdp::SessionEndWatch watch;
		EXPECT_EQ(handler(SIGHUP), SIG_IGN);
		EXPECT_NE(handler(SIGTERM), termBefore);
		const auto watching = handler(SIGTERM);
		{
			vdp::SessionEndWatchPause pause;
			EXPECT_EQ(handler(SIGTERM), termBefore);
			EXPECT_EQ(handler(SIGHUP), SIG_IGN);
		}
		EXPECT_EQ(handler(SIGTERM), watching);
	}
	EXPECT_EQ(handler(SIGTERM), termBefore);
	ASSERT_EQ(sigaction(SIGHUP, &outer, nullptr), 0);
}

// The window system's own quit request is the same question.
TEST_F(SdlSessionEndTest, TheWindowSystemsQuitEventAsksTheWindow)
{
	const struct {
		intptr_t answer;
		bool quits;
	} cases[] = {{0, false}, {1, true}};
	for (const auto& c : cases) {
		vdp::ClearQuit();
		sQuestions.answer = c.answer;
		const size_t asked = sQuestions.flags.size();
		SDL_Event event {};
		event.type = SDL_QUIT;
		ASSERT_EQ(SDL_PushEvent(&event), 1);
		ASSERT_TRUE(PumpUntilAsked(asked + 1)) << c.answer;
		EXPECT_EQ(sQuestions.flags.back(), vdp::kEndSessionLogoff);
		EXPECT_EQ(vdp::QuitPending(), c.quits) << c.answer;
	}
}

// A session's end during a modal run ends the run as its Cancel would and asks the window only
// once the run has gone, at a turn of the outermost loop, where nothing holds what the end
// destroys.
TEST_F(FakeSessionEndTest, DuringAModalRunTheRunEndsFirstThenTheWindowIsAsked)
{
	bool cancelled = false;
	std::optional<vdp::ModalRun> run(std::in_place, [&cancelled] { cancelled = true; });
	EXPECT_FALSE(vdp::EndSession());
	EXPECT_TRUE(cancelled);
	EXPECT_TRUE(sQuestions.flags.empty()) << "asked inside the run";
	run.reset();
	vdp::MessagePump::Shared().PostCall(nullptr, [] {});
	EXPECT_FALSE(vdp::NextMessage()) << "the agreed end ends the loop";
	ASSERT_EQ(sQuestions.flags.size(), 1u);
	EXPECT_EQ(sQuestions.flags[0], vdp::kEndSessionLogoff);
}
