#include "vd_platform/window/vdp_windowsystemsdl.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>
#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include "vd_platform/fs/scoped_environment.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/pump/vdp_pumpmessage.h"
#include "vd_platform/window/vdp_windowloop.h"

namespace {

class Count : public vdp::PumpMessage {
public:
	explicit Count(std::atomic<int>& count)
	    : fCount(count)
	{
	}
	void Deliver(vdp::PumpTarget) override { fCount++; }

private:
	std::atomic<int>& fCount;
};

const char kSdlTarget[] = "target";

// Headless: SDL's dummy video driver needs no display.
class SdlWindowSystemTest : public ::testing::Test {
protected:
	SdlWindowSystemTest()
	    : fDriver("SDL_VIDEODRIVER", "dummy")
	{
	}
	void SetUp() override
	{
		vdp::ClearQuit();
		auto sdl = std::make_unique<vdp::SdlWindowSystem>();
		fSdl = sdl.get();
		ASSERT_TRUE(vdp::WindowSystem::Install(std::move(sdl)));
	}
	void TearDown() override
	{
		(void)vdp::WindowSystem::Install(nullptr);
		vdp::ClearQuit();
	}

	ScopedEnvironment fDriver;
	vdp::SdlWindowSystem* fSdl = nullptr;
};

} // namespace

TEST_F(SdlWindowSystemTest, DescribesTheDummyDisplay)
{
	EXPECT_STREQ(vdp::WindowSystem::Current()->Name(), "sdl");
	ASSERT_GE(fSdl->DisplayCount(), 1);
	vdp::DisplayInfo info;
	ASSERT_TRUE(fSdl->GetDisplay(0, info));
	EXPECT_TRUE(info.primary);
	EXPECT_GT(info.right, info.left);
	EXPECT_GT(info.bottom, info.top);
	EXPECT_GE(info.workRight, info.workLeft);
	EXPECT_FALSE(fSdl->GetDisplay(fSdl->DisplayCount(), info));
	EXPECT_FALSE(fSdl->GetDisplay(-1, info));
	uint8_t rgba[4];
	{
		// Only an X display can be read.
		ScopedEnvironment noDisplay("DISPLAY", nullptr);
		EXPECT_FALSE(fSdl->ScreenPixel(0, 0, rgba));
	}
	// The headless driver reports no dpi, so the override decides.
	vdp::SetDpiOverride(192);
	EXPECT_EQ(vdp::ScreenDpi(), fSdl->ReportedDpi() > 0 ? fSdl->ReportedDpi() : 192);
	vdp::SetDpiOverride(0);
}

TEST_F(SdlWindowSystemTest, ReadsTheDisplaysAgainOnlyAfterADisplayEvent)
{
	ASSERT_GE(fSdl->DisplayCount(), 1);
	vdp::DisplayInfo first;
	ASSERT_TRUE(fSdl->GetDisplay(0, first));
	const int64_t reads = fSdl->DisplayReads();
	// Asked at every copy to the screen: answered from the last reading.
	for (int i = 0; i < 50; i++) {
		vdp::DisplayInfo again;
		ASSERT_TRUE(fSdl->GetDisplay(0, again));
		EXPECT_EQ(again.right, first.right);
		EXPECT_EQ(again.workBottom, first.workBottom);
		EXPECT_EQ(again.primary, first.primary);
	}
	EXPECT_LE(fSdl->DisplayReads(), reads + 1);
	vdp::DisplayInfo outside;
	EXPECT_FALSE(fSdl->GetDisplay(fSdl->DisplayCount(), outside));

	// A display change is read afresh at the next question.
	SDL_Event event {};
	event.type = SDL_DISPLAYEVENT;
	event.display.display = 0;
	ASSERT_EQ(SDL_PushEvent(&event), 1);
	while (vdp::MessagePump::Shared().PumpOne(false)) { }
	const int64_t before = fSdl->DisplayReads();
	vdp::DisplayInfo changed;
	ASSERT_TRUE(fSdl->GetDisplay(0, changed));
	EXPECT_EQ(fSdl->DisplayReads(), before + 1);
	EXPECT_EQ(changed.right, first.right);
}

TEST_F(SdlWindowSystemTest, WorkersWakeTheLoopSleepingInSdlsWait)
{
	constexpr int kMessages = 200;
	std::atomic<int> delivered {0};
	std::thread worker([&] {
		for (int i = 0; i < kMessages; i++) {
			vdp::MessagePump::Shared().Post(kSdlTarget, std::make_unique<Count>(delivered));
			if (i % 50 == 0)
				std::this_thread::yield();
		}
		// A synchronous send from a worker is delivered by the loop and answered.
		EXPECT_TRUE(
		    vdp::MessagePump::Shared().Send(kSdlTarget, std::make_unique<Count>(delivered)));
		vdp::PostQuit(5);
	});
	while (vdp::NextMessage()) { }
	worker.join();
	vdp::MessagePump::Shared().PumpOne(false);
	EXPECT_EQ(delivered.load(), kMessages + 1);
	EXPECT_EQ(vdp::QuitCode(), 5);
	// Wakes are coalesced: far fewer SDL events than messages, and the bounded SDL queue
	// never fills.
	EXPECT_LE(fSdl->EventsHandled(), kMessages + 2);
}

TEST(XftDpi, ReadsTheResourceAmongOthers)
{
	struct Case {
		const char* resources;
		int32_t dpi;
	};
	const Case cases[] = {
	    {"Xft.dpi:\t96\n", 96},
	    {"Xcursor.size:\t24\nXft.antialias:\t1\nXft.dpi:\t143.8\nXft.hinting:\t1\n", 144},
	    {"Xft.dpi:\t192", 192},
	    {"Xcursor.size:\t24\n", 0},
	    {"Xft.dpi:\tlarge\n", 0},
	    {"Xft.dpi:\t99999\n", 0},
	    {"", 0},
	    {nullptr, 0},
	};
	for (const Case& c : cases)
		EXPECT_EQ(vdp::XftDpiFromResources(c.resources), c.dpi)
		    << (c.resources ? c.resources : "null");
}

TEST(XServerBusy, ConnectionsTurnedAwayAreTriedAgainAndAMissingServerIsNot)
{
	struct Case {
		const char* what;
		std::vector<int> failures; // errno of each failed attempt before one that succeeds
		bool succeeds;             // whether an attempt after the failures succeeds
		bool expected;
		size_t attempts;
	};
	const Case cases[] = {
	    {"first try", {}, true, true, 1},
	    {"queue full, then accepted", {EAGAIN, EAGAIN}, true, true, 3},
	    {"reset while busy, interrupted, then accepted", {ECONNRESET, EINTR}, true, true, 3},
	    {"no server", {ENOENT}, true, false, 1},
	    {"refused", {ECONNREFUSED}, true, false, 1},
	    {"busy to the end", {EAGAIN, EAGAIN, EAGAIN, EAGAIN, EAGAIN, EAGAIN, EAGAIN, EAGAIN},
	     true, false, 7},
	};
	for (const Case& c : cases) {
		size_t attempts = 0;
		const bool result = vdp::RetryWhileXServerBusy([&] {
			if (attempts < c.failures.size()) {
				errno = c.failures[attempts++];
				return false;
			}
			++attempts;
			return c.succeeds;
		});
		EXPECT_EQ(result, c.expected) << c.what;
		EXPECT_EQ(attempts, c.attempts) << c.what;
	}
}

namespace {

// Under X11, in a child process: starts the SDL back end, then lets the server answer one
// request of our own with the given error. Ends with 0 when the process outlives it.
[[noreturn]] void SdlProvokeXError(bool vanishedWindow)
{
	ScopedEnvironment driver("SDL_VIDEODRIVER", "x11");
	if (!vdp::WindowSystem::Install(std::make_unique<vdp::SdlWindowSystem>()))
		std::exit(3);
	Display* display = vdp::OpenXDisplay(nullptr);
	if (display == nullptr)
		std::exit(3);
	if (vanishedWindow) {
		// A clipboard requester that quit before the answer came.
		::Window gone
		    = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
		XDestroyWindow(display, gone);
		XSync(display, False);
		XEvent event {};
		event.xselection.type = SelectionNotify;
		event.xselection.requestor = gone;
		XSendEvent(display, gone, False, 0, &event);
	} else {
		(void)XGetAtomName(display, Atom(0x7FFFFFF));
	}
	XSync(display, False);
	XCloseDisplay(display);
	(void)vdp::WindowSystem::Install(nullptr);
	std::exit(0);
}

} // namespace

TEST(SdlWindowSystemOnX11, AWindowThatVanishedBeforeOurAnswerDoesNotEndTheProgram)
{
	const char* name = std::getenv("DISPLAY");
	if (name == nullptr || name[0] == '\0')
		GTEST_SKIP() << "no X display";
	{
		ScopedEnvironment driver("SDL_VIDEODRIVER", "x11");
		if (!vdp::WindowSystem::Install(std::make_unique<vdp::SdlWindowSystem>()))
			GTEST_SKIP() << "SDL's X11 driver does not start";
		(void)vdp::WindowSystem::Install(nullptr);
	}
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(SdlProvokeXError(true), ::testing::ExitedWithCode(0), "");
	// Any other error still ends the run as Xlib reports it: it is a fault of ours.
	EXPECT_EXIT(SdlProvokeXError(false), ::testing::ExitedWithCode(1), "BadAtom");
}
