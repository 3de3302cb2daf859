// A display of the test's own under openbox, as the display tests have it: it is ready only once
// openbox frames windows, a window mapped while openbox was starting included; and a window the
// window manager does not map fails its test within the show's limit, saying so, instead of
// holding the suite until CTest ends it.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <signal.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "support/skip_missing.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowsystemsdl.h"
// Brings in Xlib: after the framework's headers.
#include "vd_widgets/support/display_session.h"

namespace {

// Whether the window of that title is shown in a window manager's frame.
bool FramedAndShown(Display* display, const char* title)
{
	const Window window = xtest::WindowNamed(display, title);
	if (window == 0)
		return false;
	const Window parent = xtest::ParentOf(display, window);
	XWindowAttributes attributes {};
	return parent != 0 && parent != DefaultRootWindow(display)
	    && xtest::WindowAttributes(display, window, attributes)
	    && attributes.map_state == IsViewable;
}

// Waits, pumping, until the condition holds or a minute has passed; unlike the session's
// PumpUntil it goes on after a window was left unmapped.
bool PumpWhileWaiting(DisplaySession& session, const std::function<bool()>& condition)
{
	const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while (!condition()) {
		if (std::chrono::steady_clock::now() > end)
			return false;
		XSync(session.X(), False);
		DisplaySession::Pump();
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	return true;
}

vdp::NativeWindow* MakeWindow(const char* title)
{
	vdp::WindowParams params;
	params.title = title;
	params.x = 100;
	params.y = 100;
	params.width = 160;
	params.height = 90;
	return vdp::NativeWindow::Create(params);
}

// Stops the window manager until it ends; a watchdog lets it go on after a minute, so that a
// show that waits for it without a limit ends the test rather than the suite.
class StoppedWindowManager {
public:
	explicit StoppedWindowManager(pid_t manager)
	    : fManager(manager)
	{
		(void)kill(fManager, SIGSTOP);
		fWatchdog = std::thread([this] {
			std::unique_lock<std::mutex> lock(fMutex);
			if (!fWoken.wait_for(lock, std::chrono::seconds(60), [this] { return fDone; })) {
				fWatchdogWoke = true;
				(void)kill(fManager, SIGCONT);
			}
		});
	}
	~StoppedWindowManager() { Continue(); }
	StoppedWindowManager(const StoppedWindowManager&) = delete;
	StoppedWindowManager& operator=(const StoppedWindowManager&) = delete;

	void Continue()
	{
		{
			std::lock_guard<std::mutex> lock(fMutex);
			fDone = true;
		}
		fWoken.notify_all();
		if (fWatchdog.joinable())
			fWatchdog.join();
		(void)kill(fManager, SIGCONT);
	}
	// Whether the watchdog had to let the manager go on.
	bool WatchdogWoke() const { return fWatchdogWoke; }

private:
	pid_t fManager;
	std::mutex fMutex;
	std::condition_variable fWoken;
	bool fDone = false;
	std::atomic<bool> fWatchdogWoke {false};
	std::thread fWatchdog;
};

} // namespace

// Openbox names its check window on the root before it handles the windows being mapped, and a
// map request it takes in while it goes on starting stays unhandled until another event reaches
// it: a window mapped then (here while openbox is held just after naming its check window, as a
// loaded machine holds it) never appeared, and SDL's show waited for it without end. Once the
// display is ready that window is framed as well.
TEST(DisplaySessionUnderOpenbox, AWindowMappedWhileOpenboxStartsIsFramedOnceTheDisplayIsReady)
{
	PrivateDisplay screen;
	const std::string failed = screen.Start(true);
	if (!failed.empty())
		KOVO_SKIP_MISSING() << failed;
	Display* x = vdp::OpenXDisplay(screen.Name().c_str());
	ASSERT_NE(x, nullptr);
	const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while (!xtest::WindowManagerRuns(x) && std::chrono::steady_clock::now() < end)
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	ASSERT_TRUE(xtest::WindowManagerRuns(x));
	(void)kill(screen.ManagerPid(), SIGSTOP);
	const Window early = XCreateSimpleWindow(x, DefaultRootWindow(x), 100, 100, 160, 90, 0, 0, 0);
	XStoreName(x, early, "Kovo early window");
	XMapWindow(x, early);
	XSync(x, False);
	(void)kill(screen.ManagerPid(), SIGCONT);

	EXPECT_EQ(xtest::WaitUntilWindowManagerFrames(x), "");
	// Ten seconds are far more than openbox takes to frame a window it handles.
	const auto framing = std::chrono::steady_clock::now() + std::chrono::seconds(10);
	while (!FramedAndShown(x, "Kovo early window") && std::chrono::steady_clock::now() < framing)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	EXPECT_TRUE(FramedAndShown(x, "Kovo early window")) << "openbox left the window unhandled";
	XCloseDisplay(x);
}

// A window manager that never maps the window (here it is stopped): the show gives up after its
// limit and the test fails with a message naming the window; the window appears once the manager
// maps it after all.
TEST(DisplaySessionUnderOpenbox, AWindowTheManagerDoesNotMapFailsTheTestAndAppearsLater)
{
	DisplaySession display;
	const std::string skip = display.Open(DisplaySession::Kind::kOpenbox);
	if (!skip.empty())
		KOVO_SKIP_MISSING() << skip;
	ASSERT_NE(display.WindowManagerPid(), 0);
	vdp::NativeWindow* window = MakeWindow("Kovo unmapped window");
	ASSERT_NE(window, nullptr);
	::testing::TestPartResultArray failures;
	StoppedWindowManager stopped(display.WindowManagerPid());
	{
		::testing::ScopedFakeTestPartResultReporter reporter(
		    ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
		window->Show(true);
	}
	const bool waitedForTheManager = stopped.WatchdogWoke();
	EXPECT_FALSE(waitedForTheManager) << "the show waited until the window manager went on";
	ASSERT_EQ(failures.size(), 1);
	EXPECT_TRUE(failures.GetTestPartResult(0).nonfatally_failed());
	EXPECT_NE(std::string(failures.GetTestPartResult(0).message())
	              .find("did not map the window \"Kovo unmapped window\""),
	    std::string::npos)
	    << failures.GetTestPartResult(0).message();
	EXPECT_TRUE(display.WindowLeftUnmapped());
	// What the test would wait for next does not come: the wait ends at once.
	EXPECT_FALSE(display.PumpUntil([] { return false; }));
	if (!waitedForTheManager) {
		EXPECT_FALSE(FramedAndShown(display.X(), "Kovo unmapped window"));
	}

	stopped.Continue();
	EXPECT_TRUE(PumpWhileWaiting(display, [&] {
		return FramedAndShown(display.X(), "Kovo unmapped window");
	})) << "the window did not appear once the window manager went on";
	// Shown again once mapped, the window waits for nothing and reports nothing.
	window->Hide();
	window->Show(true);
	EXPECT_TRUE(PumpWhileWaiting(
	    display, [&] { return FramedAndShown(display.X(), "Kovo unmapped window"); }));
}

// Hidden before the stopped window manager got to it, the window stays hidden when the manager
// goes on: the show is taken back, not left for the manager to carry out.
TEST(DisplaySessionUnderOpenbox, AWindowHiddenBeforeTheManagerMapsItStaysHidden)
{
	DisplaySession display;
	const std::string skip = display.Open(DisplaySession::Kind::kOpenbox);
	if (!skip.empty())
		KOVO_SKIP_MISSING() << skip;
	vdp::NativeWindow* window = MakeWindow("Kovo withdrawn window");
	ASSERT_NE(window, nullptr);
	::testing::TestPartResultArray failures;
	{
		StoppedWindowManager stopped(display.WindowManagerPid());
		{
			::testing::ScopedFakeTestPartResultReporter reporter(
			    ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
			    &failures);
			window->Show(true);
		}
		window->Hide();
	}
	EXPECT_EQ(failures.size(), 1);
	// Once the manager frames a window mapped after the hidden one, it has handled that one's
	// request too.
	EXPECT_EQ(xtest::WaitUntilWindowManagerFrames(display.X()), "");
	const Window hidden = xtest::WindowNamed(display.X(), "Kovo withdrawn window");
	ASSERT_NE(hidden, 0u);
	XWindowAttributes attributes {};
	ASSERT_TRUE(xtest::WindowAttributes(display.X(), hidden, attributes));
	EXPECT_EQ(attributes.map_state, IsUnmapped);
	EXPECT_FALSE(xtest::ListedAsClient(display.X(), hidden));
}
