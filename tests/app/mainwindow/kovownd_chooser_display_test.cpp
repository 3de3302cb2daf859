// The file chooser (the real zenity) over the main window on a display of the test's own with
// openbox, which raises a window on a click: File > Open by its shortcut, then a click on the
// main window that waits for the chooser brings the chooser to the front with the keys, as a
// click on a window a modal window blocks does.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

#include "support/skip_missing.h"
#include "vd_platform/window/vdp_windowsystem.h"
#include "vd_widgets/support/private_display.h"
#include "mainwindow/mainwindow_display_fixture.h"

namespace {

// The zenity this test process started; 0 for none.
pid_t ChooserChild()
{
	return RunningChildNamed(getpid(), "zenity");
}

class ChooserOnDisplay : public MainWindowOnDisplay {
protected:
	DisplaySession::Kind SessionKind() const override { return DisplaySession::Kind::kOpenbox; }

	void SetUp() override
	{
		if (!TestToolInstalled("zenity"))
			KOVO_SKIP_MISSING() << "zenity is not installed (scripts/install-deps)";
		MainWindowOnDisplay::SetUp();
		if (IsSkipped() || HasFatalFailure())
			return;
		vdp::SetChooser({});
		vdp::SetChooserProgram("");
	}
	void TearDown() override
	{
		// A chooser left by a failed step goes with the test.
		for (pid_t pid = ChooserChild(); pid != 0; pid = ChooserChild()) {
			(void)kill(pid, SIGKILL);
			if (!fSession.PumpUntil([pid] { return ChooserChild() != pid; }))
				break;
		}
		MainWindowOnDisplay::TearDown();
	}

	// The client window of the process, as the window manager lists it; 0 for none.
	Window ClientOf(pid_t pid) const
	{
		if (pid == 0)
			return 0;
		for (unsigned long client :
		    xtest::Property32(fX, DefaultRootWindow(fX), "_NET_CLIENT_LIST", XA_WINDOW)) {
			const std::vector<unsigned long> owner
			    = xtest::Property32(fX, client, "_NET_WM_PID", XA_CARDINAL);
			XWindowAttributes attributes {};
			if (!owner.empty() && pid_t(owner[0]) == pid
			    && xtest::WindowAttributes(fX, client, attributes)
			    && attributes.map_state == IsViewable)
				return client;
		}
		return 0;
	}
	// Whether the window manager stacks the first client above the second.
	bool StackedAbove(Window upper, Window lower) const
	{
		const std::vector<unsigned long> stacking
		    = xtest::Property32(fX, DefaultRootWindow(fX), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
		int32_t upperAt = -1;
		int32_t lowerAt = -1;
		for (size_t i = 0; i < stacking.size(); i++) {
			if (stacking[i] == upper)
				upperAt = int32_t(i);
			if (stacking[i] == lower)
				lowerAt = int32_t(i);
		}
		return upperAt >= 0 && lowerAt >= 0 && upperAt > lowerAt;
	}
	Window ActiveClient() const
	{
		const std::vector<unsigned long> active
		    = xtest::Property32(fX, DefaultRootWindow(fX), "_NET_ACTIVE_WINDOW", XA_WINDOW);
		return active.empty() ? 0 : Window(active[0]);
	}
	// Waits until the window manager has handled what the server gave it so far (a click):
	// it answers a request for a new window's frame extents in its turn. False when it never
	// answers.
	bool WindowManagerCaughtUp()
	{
		const Window asking = XCreateSimpleWindow(fX, DefaultRootWindow(fX), 0, 0, 8, 8, 0, 0, 0);
		XEvent request {};
		request.xclient.type = ClientMessage;
		request.xclient.window = asking;
		request.xclient.message_type = XInternAtom(fX, "_NET_REQUEST_FRAME_EXTENTS", False);
		request.xclient.format = 32;
		XSendEvent(fX, DefaultRootWindow(fX), False,
		    SubstructureRedirectMask | SubstructureNotifyMask, &request);
		XSync(fX, False);
		const bool answered = fSession.PumpUntil([&] {
			return !xtest::Property32(fX, asking, "_NET_FRAME_EXTENTS", XA_CARDINAL).empty();
		});
		XDestroyWindow(fX, asking);
		XSync(fX, False);
		return answered;
	}
	// A point of the main window well clear of the client window (with its frame).
	VD_Point MainPointBeside(Window client) const
	{
		int x = 0;
		int y = 0;
		XWindowAttributes attributes {};
		(void)xtest::ClientCorner(fX, client, x, y);
		(void)xtest::WindowAttributes(fX, client, attributes);
		constexpr int32_t kClear = 60;
		const vdp::NativeWindow& main = *fMain->GetHWND();
		for (const VD_Point& point : {VD_Point(main.X() + 20, main.Y() + 20),
		         VD_Point(main.X() + main.Width() - 20, main.Y() + 20),
		         VD_Point(main.X() + 20, main.Y() + main.Height() - 20),
		         VD_Point(main.X() + main.Width() - 20, main.Y() + main.Height() - 20)}) {
			if (point.x < x - kClear || point.x > x + attributes.width + kClear
			    || point.y < y - kClear || point.y > y + attributes.height + kClear)
				return point;
		}
		return VD_Point(main.X() + 20, main.Y() + 20);
	}
};

TEST_F(ChooserOnDisplay, AClickOnTheWaitingMainWindowBringsTheChooserToTheFront)
{
	vdp::WindowSystem* system = vdp::WindowSystem::Current();
	ASSERT_NE(system, nullptr);
	const Window main = Window(system->ServerWindowId(fMain->GetHWND()));
	ASSERT_NE(main, Window(0));
	struct {
		pid_t pid = 0;
		Window chooser = 0;
		Window transientFor = 0;
		bool clicked = false;
		bool above = false;
		bool active = false;
		bool done = false;
	} seen;
	const auto transientFor = [this](Window window) {
		xtest::VanishedWindowsTolerated tolerated(fX);
		Window parent = 0;
		return XGetTransientForHint(fX, window, &parent) != 0 ? parent : Window(0);
	};
	// Once the chooser shows and has had the time to be attached: a click on the main window
	// beside it; then where the chooser stands, and the chooser is closed.
	const auto close = [&] {
		// The chooser holding the keys takes Escape as a cancel; else it is ended.
		if (seen.active)
			TypeKey(XK_Escape);
		When(OrAfter([] { return ChooserChild() == 0; }, 10), [&] {
			if (ChooserChild() != 0)
				(void)kill(seen.pid, SIGTERM);
			seen.done = true;
		});
	};
	// (The waits outside the chooser's run end well within the run's own wait below.)
	When(OrAfter([&] { return (seen.chooser = ClientOf(seen.pid = ChooserChild())) != 0; }, 40),
	    [&] {
		    if (seen.chooser == 0) {
			    close();
			    return;
		    }
		    When(OrAfter([&] { return transientFor(seen.chooser) == main; }, 10), [&] {
			    seen.transientFor = transientFor(seen.chooser);
			    fSession.Settle();
			    const VD_Point beside = MainPointBeside(seen.chooser);
			    ClickAt(beside.x, beside.y);
			    // openbox has raised and focused the main window the click went to.
			    seen.clicked = WindowManagerCaughtUp();
			    When(OrAfter(
			             [&] {
				             return StackedAbove(seen.chooser, main)
				                 && ActiveClient() == seen.chooser;
			             },
			             20),
			        [&] {
				        fSession.Settle();
				        seen.above = StackedAbove(seen.chooser, main);
				        seen.active = ActiveClient() == seen.chooser;
				        close();
			        });
		    });
	    });
	TypeKey(XK_o, XK_Control_L);
	ASSERT_TRUE(fSession.PumpUntil([&] { return seen.done && ChooserChild() == 0; }));
	ASSERT_NE(seen.chooser, Window(0)) << "no chooser came up";
	EXPECT_EQ(seen.transientFor, main) << "the chooser is not attached to the main window";
	EXPECT_TRUE(seen.clicked) << "openbox did not take the click in time";
	EXPECT_TRUE(seen.above) << "after a click on the main window the chooser is behind it";
	EXPECT_TRUE(seen.active) << "after a click on the main window the chooser has not the keys";
	// The main window takes input again.
	EXPECT_TRUE(fMain->GetHWND()->IsEnabled());
}

} // namespace
