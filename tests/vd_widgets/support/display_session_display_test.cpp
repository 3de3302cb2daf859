// A display of the test's own under openbox, as the display tests have it: it is ready only once
// openbox frames windows, a window mapped while openbox was starting included.
#include <chrono>
#include <string>
#include <thread>

#include <signal.h>

#include <gtest/gtest.h>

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
		GTEST_SKIP() << failed;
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
