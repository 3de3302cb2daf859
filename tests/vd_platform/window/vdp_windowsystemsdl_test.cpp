#include "vd_platform/window/vdp_windowsystemsdl.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>

#include "vd_platform/fs/scoped_environment.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/pump/vdp_pumpmessage.h"
#include "vd_platform/window/vdp_nativewindow.h"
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

// A worker's posts and synchronous send reach the loop sleeping in the back end's wait, and end
// it with a quit.
void ExpectWorkersWakeTheLoop(const vdp::SdlWindowSystem& sdl)
{
	constexpr int kMessages = 200;
	std::atomic<int> delivered {0};
	const int64_t handledBefore = sdl.EventsHandled();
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
	EXPECT_LE(sdl.EventsHandled() - handledBefore, kMessages + 2);
}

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
	ExpectWorkersWakeTheLoop(*fSdl);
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

namespace {

constexpr char kX11WindowTitle[] = "SdlOnX11Test";

// SDL's X11 driver on the display of DISPLAY (skipped without one) with a shown window, and a
// connection of the test's own that reads what the server shows.
class SdlOnX11Test : public ::testing::Test {
protected:
	SdlOnX11Test()
	    : fDriver("SDL_VIDEODRIVER", "x11")
	{
	}
	void SetUp() override
	{
		const char* name = std::getenv("DISPLAY");
		if (name == nullptr || name[0] == '\0')
			GTEST_SKIP() << "no X display";
		vdp::ClearQuit();
		auto sdl = std::make_unique<vdp::SdlWindowSystem>();
		fSdl = sdl.get();
		if (!vdp::WindowSystem::Install(std::move(sdl)))
			GTEST_SKIP() << "SDL's X11 driver does not start";
		fX = vdp::OpenXDisplay(nullptr);
		ASSERT_NE(fX, nullptr);
		vdp::WindowParams params;
		params.title = kX11WindowTitle;
		params.width = 64;
		params.height = 48;
		fWindow = vdp::NativeWindow::Create(params);
		ASSERT_NE(fWindow, nullptr);
		fWindow->Show(false);
		fXWindow = _XWindowTitled(kX11WindowTitle);
		ASSERT_NE(fXWindow, ::Window(0));
		// Shown once the server maps it; a minute is far more than a loaded machine needs.
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
		XWindowAttributes attributes {};
		while (XGetWindowAttributes(fX, fXWindow, &attributes) != 0
		    && attributes.map_state != IsViewable && std::chrono::steady_clock::now() < deadline) {
			_Pump();
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
		ASSERT_EQ(attributes.map_state, IsViewable);
		_Pump();
	}
	void TearDown() override
	{
		for (vdp::NativeWindow* window : vdp::NativeWindow::LiveWindows())
			vdp::NativeWindow::Destroy(window);
		if (fX != nullptr)
			XCloseDisplay(fX);
		(void)vdp::WindowSystem::Install(nullptr);
		vdp::ClearQuit();
	}

	// The colour the server shows at a pixel of the window, 0xRRGGBB.
	uint32_t ShownColor(int32_t x, int32_t y)
	{
		XImage* image = XGetImage(fX, fXWindow, x, y, 1, 1, AllPlanes, ZPixmap);
		if (image == nullptr)
			return 0xFFFFFFFFu;
		const uint32_t pixel = uint32_t(XGetPixel(image, 0, 0)) & 0xFFFFFFu;
		XDestroyImage(image);
		return pixel;
	}
	void Fill(uint32_t color)
	{
		std::fill(fWindow->Surface(), fWindow->Surface() + 64 * 48, color);
	}

	ScopedEnvironment fDriver;
	vdp::SdlWindowSystem* fSdl = nullptr;
	Display* fX = nullptr;
	vdp::NativeWindow* fWindow = nullptr;
	::Window fXWindow = 0;

private:
	static void _Pump()
	{
		while (vdp::MessagePump::Shared().PumpOne(false)) { }
	}
	static ::Window _XWindowTitled(const char* title)
	{
		for (Uint32 id = 1; id < 1000; id++) {
			SDL_Window* window = SDL_GetWindowFromID(id);
			if (window == nullptr || std::strcmp(SDL_GetWindowTitle(window), title) != 0)
				continue;
			SDL_SysWMinfo info;
			SDL_VERSION(&info.version);
			if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11)
				return info.info.x11.window;
		}
		return 0;
	}
};

} // namespace

TEST_F(SdlOnX11Test, WorkersWakeTheLoopSleepingOnTheDisplayConnection)
{
	ExpectWorkersWakeTheLoop(*fSdl);
}

// The loop sleeps on the display connection itself: an event another client sends to the window
// ends the sleep, and SDL hands it on. A wake after half a minute only keeps a failing run from
// hanging.
TEST_F(SdlOnX11Test, AnEventFromTheDisplayEndsTheSleep)
{
	std::mutex lock;
	std::condition_variable changed;
	bool handled = false;
	bool rescued = false;
	const int64_t before = fSdl->EventsHandled();
	std::thread other([&] {
		Display* display = vdp::OpenXDisplay(nullptr);
		if (display != nullptr) {
			XEvent event {};
			event.xclient.type = ClientMessage;
			event.xclient.window = fXWindow;
			event.xclient.message_type = XInternAtom(display, "KOVO_TEST", False);
			event.xclient.format = 32;
			XSendEvent(display, fXWindow, False, NoEventMask, &event);
			XFlush(display);
		}
		std::unique_lock held(lock);
		if (!changed.wait_for(held, std::chrono::seconds(30), [&] { return handled; })) {
			rescued = true;
			vdp::MessagePump::Shared().Wake();
		}
		if (display != nullptr)
			XCloseDisplay(display);
	});
	while (fSdl->EventsHandled() == before)
		(void)vdp::MessagePump::Shared().PumpOne(true);
	{
		std::lock_guard held(lock);
		handled = true;
	}
	changed.notify_all();
	other.join();
	EXPECT_FALSE(rescued);
}

// Outside a batch a present shows at once; inside one, the window's areas reach the screen
// together at the batch's end.
TEST_F(SdlOnX11Test, PresentsInABatchReachTheScreenTogetherAtItsEnd)
{
	constexpr uint32_t kBlue = 0xFF0000FFu;
	constexpr uint32_t kRed = 0xFFFF0000u;
	Fill(kBlue);
	fWindow->Present({0, 0, 64, 48});
	EXPECT_EQ(ShownColor(10, 10), 0x0000FFu);
	Fill(kRed);
	{
		vdp::PresentBatch batch(fWindow);
		fWindow->Present({0, 0, 32, 48});
		{
			// Nested batches end with the outermost.
			vdp::PresentBatch inner(fWindow);
			fWindow->Present({32, 0, 64, 48});
		}
		EXPECT_EQ(ShownColor(10, 10), 0x0000FFu);
		EXPECT_EQ(ShownColor(50, 10), 0x0000FFu);
	}
	EXPECT_EQ(ShownColor(10, 10), 0xFF0000u);
	EXPECT_EQ(ShownColor(50, 10), 0xFF0000u);
}

