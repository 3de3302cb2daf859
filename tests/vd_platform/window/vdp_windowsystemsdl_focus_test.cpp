// The buttons and keys held while the X keyboard focus moves, on a display of the test's own
// without a window manager and under openbox, the input given through XTest: a press in one of
// our windows that takes the focus from another of ours stays held, so the drag it starts goes
// on; the focus given to another program's window lets go of what is held, so nothing stays down
// that was let go of there; and a button let go of outside our windows, after the window pressed
// went, is up at the next move over ours.
#include "vd_platform/window/vdp_windowsystemsdl.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/skip_missing.h"
#include "vd_platform/fs/scoped_environment.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_keyboard.h"
#include "vd_platform/window/vdp_mouse.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowmessages.h"
#include "vd_widgets/support/private_display.h"

// Xlib last: its macros would clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "vd_widgets/support/x_test_util.h"

namespace {

// The button state of the last move each window heard of; -1 before any.
intptr_t sFocusMoveButtons[2] = {-1, -1};
vdp::NativeWindow* sFocusWindows[2] = {nullptr, nullptr};

intptr_t RecordFocusMoves(
    vdp::NativeWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
	for (int i = 0; i < 2; i++) {
		if (message == vdp::kWmMouseMove && window == sFocusWindows[i])
			sFocusMoveButtons[i] = intptr_t(wParam & vdp::kMkLButton);
	}
	return vdp::NativeWindow::DefaultProcedure(window, message, wParam, lParam);
}

// A window that closes on a press, as the start screen does.
intptr_t CloseOnPress(vdp::NativeWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
	// A second press at the same place comes soon enough to be a double click.
	if (message == vdp::kWmLButtonDown || message == vdp::kWmLButtonDblClk)
		vdp::NativeWindow::Post(window, vdp::kWmClose, 0, 0);
	return vdp::NativeWindow::DefaultProcedure(window, message, wParam, lParam);
}

class SdlFocusChangeTest : public ::testing::TestWithParam<bool> {
protected:
	void SetUp() override
	{
		const std::string failed = fScreen.Start(GetParam());
		if (!failed.empty())
			KOVO_SKIP_MISSING() << failed;
		fDisplayName.emplace("DISPLAY", fScreen.Name());
		fX = vdp::OpenXDisplay(fScreen.Name().c_str());
		ASSERT_NE(fX, nullptr);
		if (GetParam()) {
			const std::string notReady = xtest::WaitUntilWindowManagerFrames(fX);
			ASSERT_TRUE(notReady.empty()) << "openbox is not ready: " << notReady;
		}
		int event = 0;
		int error = 0;
		int major = 0;
		int minor = 0;
		if (!XTestQueryExtension(fX, &event, &error, &major, &minor))
			KOVO_SKIP_MISSING() << "no XTest on the display";
		if (!vdp::WindowSystem::Install(std::make_unique<vdp::SdlWindowSystem>()))
			KOVO_SKIP_MISSING() << "SDL's X11 driver does not start";
		fInstalled = true;
		vdp::Mouse::ReleaseAll();
		vdp::Keyboard::ReleaseAll();
		const char* titles[2] = {"Kovo focus one", "Kovo focus two"};
		for (int i = 0; i < 2; i++) {
			vdp::WindowParams params;
			params.title = titles[i];
			params.x = 60 + 400 * i;
			params.y = 80;
			params.width = 300;
			params.height = 200;
			params.procedure = &RecordFocusMoves;
			sFocusWindows[i] = vdp::NativeWindow::Create(params);
			ASSERT_NE(sFocusWindows[i], nullptr);
			sFocusWindows[i]->Show(false);
			sFocusMoveButtons[i] = -1;
		}
		ASSERT_TRUE(PumpUntil(
		    [] { return sFocusWindows[0]->IsVisible() && sFocusWindows[1]->IsVisible(); }));
		// Another program's window: one of the test's own connection.
		fForeign = XCreateSimpleWindow(fX, DefaultRootWindow(fX), 200, 400, 200, 150, 0, 0, 0);
		XMapWindow(fX, fForeign);
		ASSERT_TRUE(PumpUntil([this] {
			XWindowAttributes attributes {};
			return xtest::WindowAttributes(fX, fForeign, attributes)
			    && attributes.map_state == IsViewable;
		})) << "the other program's window did not show";
		// The first window holds the keys, as a palette does after it showed.
		Click(*sFocusWindows[0]);
		ASSERT_TRUE(PumpUntil([] { return sFocusWindows[0]->IsActive(); }));
		Settle();
	}

	void TearDown() override
	{
		if (fX != nullptr) {
			XTestFakeButtonEvent(fX, 1, False, CurrentTime);
			XTestFakeKeyEvent(fX, XKeysymToKeycode(fX, XK_Shift_L), False, CurrentTime);
			XSync(fX, False);
		}
		if (fInstalled) {
			for (vdp::NativeWindow* window : vdp::NativeWindow::LiveWindows())
				vdp::NativeWindow::Destroy(window);
			Pump();
			(void)vdp::WindowSystem::Install(nullptr);
		}
		sFocusWindows[0] = sFocusWindows[1] = nullptr;
		vdp::Mouse::ReleaseAll();
		vdp::Keyboard::ReleaseAll();
		if (fX != nullptr)
			XCloseDisplay(fX);
		fScreen.Stop();
	}

	static void Pump()
	{
		while (vdp::MessagePump::Shared().PumpOne(false)) { }
	}
	// Pumps until the condition holds; gives up after far longer than a loaded machine needs.
	bool PumpUntil(const std::function<bool()>& condition)
	{
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
		while (!condition()) {
			if (std::chrono::steady_clock::now() > deadline)
				return false;
			XSync(fX, False);
			Pump();
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
		return true;
	}
	void Settle()
	{
		const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
		for (int round = 0; round < 10 || std::chrono::steady_clock::now() < end; round++) {
			XSync(fX, False);
			Pump();
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
	}
	// The pointer to a point of the window's client area, in its pixels.
	void MoveTo(const vdp::NativeWindow& window, int x, int y)
	{
		XTestFakeMotionEvent(fX, -1, window.X() + x, window.Y() + y, CurrentTime);
		XSync(fX, False);
	}
	void Button(bool down)
	{
		XTestFakeButtonEvent(fX, 1, down ? True : False, CurrentTime);
		XSync(fX, False);
	}
	void Click(const vdp::NativeWindow& window)
	{
		MoveTo(window, 150, 100);
		Button(true);
		Button(false);
	}
	void Shift(bool down)
	{
		XTestFakeKeyEvent(fX, XKeysymToKeycode(fX, XK_Shift_L), down ? True : False, CurrentTime);
		XSync(fX, False);
	}
	// Shows a window that closes on a press and presses it, the button left down: the window
	// closes. The pointer comes over it and the button goes down before anything is read.
	void PressWindowThatCloses()
	{
		vdp::WindowParams params;
		params.title = "Kovo closes on a press";
		params.x = 820;
		params.y = 420;
		params.width = 200;
		params.height = 150;
		params.procedure = &CloseOnPress;
		vdp::NativeWindow* closing = vdp::NativeWindow::Create(params);
		ASSERT_NE(closing, nullptr);
		closing->Show(true);
		ASSERT_TRUE(PumpUntil([closing] { return closing->IsVisible(); }));
		Settle();
		MoveTo(*closing, 100, 75);
		Button(true);
		ASSERT_TRUE(PumpUntil([closing] { return !vdp::NativeWindow::IsLive(closing); }))
		    << "the window did not close on the press";
		Settle();
	}
	// Whether the X focus is on the window, as the server says.
	bool XFocusOn(::Window window)
	{
		::Window focus = 0;
		int revert = 0;
		XGetInputFocus(fX, &focus, &revert);
		return focus == window;
	}

	PrivateDisplay fScreen;
	std::optional<ScopedEnvironment> fDisplayName;
	ScopedEnvironment fDriver {"SDL_VIDEODRIVER", "x11"};
	Display* fX = nullptr;
	bool fInstalled = false;
	::Window fForeign = 0;
};

std::string FocusChangeDisplayName(const ::testing::TestParamInfo<bool>& info)
{
	return info.param ? "UnderOpenbox" : "WithoutWindowManager";
}

// Xlib's Bool macro hides ::testing::Bool.
INSTANTIATE_TEST_SUITE_P(
    Displays, SdlFocusChangeTest, ::testing::Values(false, true), FocusChangeDisplayName);

// Shift and the left button held down in the second window, which took the keys from the first
// as it was pressed: both are still held when that focus change has been told, and the moves
// that follow carry the button, as the drag they make needs. Let go of, they are up.
TEST_P(SdlFocusChangeTest, APressThatTakesTheKeysFromAnotherOfOurWindowsStaysHeld)
{
	vdp::NativeWindow& second = *sFocusWindows[1];
	Shift(true);
	MoveTo(second, 100, 60);
	Button(true);
	ASSERT_TRUE(PumpUntil([&second] { return second.IsActive() && !sFocusWindows[0]->IsActive(); }))
	    << "the press did not give the second window the keys";
	Settle();
	EXPECT_NE(vdp::Mouse::KeyState() & vdp::kMkLButton, 0u);
	EXPECT_TRUE(vdp::Keyboard::IsDown(vdp::kVkShift));
	sFocusMoveButtons[1] = -1;
	MoveTo(second, 100, 140);
	ASSERT_TRUE(PumpUntil([] { return sFocusMoveButtons[1] != -1; }));
	EXPECT_EQ(sFocusMoveButtons[1], intptr_t(vdp::kMkLButton));

	Button(false);
	Shift(false);
	Settle();
	EXPECT_EQ(vdp::Mouse::KeyState() & vdp::kMkLButton, 0u);
	EXPECT_FALSE(vdp::Keyboard::IsDown(vdp::kVkShift));
}

// The keys given to another program's window while the button and Shift are held down in ours:
// neither stays down here (a key let go of goes to that window, never to us), and a move over
// ours carries no button.
TEST_P(SdlFocusChangeTest, TheKeysGoneToAnotherProgramLetGoOfWhatIsHeld)
{
	vdp::NativeWindow& first = *sFocusWindows[0];
	Shift(true);
	MoveTo(first, 100, 60);
	Button(true);
	Settle();
	ASSERT_NE(vdp::Mouse::KeyState() & vdp::kMkLButton, 0u);
	ASSERT_TRUE(vdp::Keyboard::IsDown(vdp::kVkShift));
	XSetInputFocus(fX, fForeign, RevertToPointerRoot, CurrentTime);
	XSync(fX, False);
	ASSERT_TRUE(XFocusOn(fForeign));
	ASSERT_TRUE(PumpUntil([&first] { return !first.IsActive(); }))
	    << "the first window did not hear that it lost the keys";
	Settle();
	EXPECT_EQ(vdp::Mouse::KeyState() & vdp::kMkLButton, 0u);
	EXPECT_FALSE(vdp::Keyboard::IsDown(vdp::kVkShift));
	sFocusMoveButtons[0] = -1;
	MoveTo(first, 100, 140);
	ASSERT_TRUE(PumpUntil([] { return sFocusMoveButtons[0] != -1; }));
	EXPECT_EQ(sFocusMoveButtons[0], 0);
}

// A press on a window that closes on it, let go of over another program's window once the window
// has gone: the release never reaches us, and the moves over our windows afterwards carry no
// button. The next press is a press again, however the release was missed: with the keys still
// ours, after they went to the other program (which lets go of the button here while SDL still
// holds it), and with the way back over our windows read in one go with that next press, as when
// we were busy meanwhile.
TEST_P(SdlFocusChangeTest, APressThatClosesItsWindowIsLetGoOfOutsideOurWindows)
{
	struct Round {
		const char* how;
		bool keysGoElsewhere;
		bool movesBackFirst;
	};
	const Round rounds[] = {
	    {"with the keys ours", false, true},
	    {"after the keys went to the other program", true, true},
	    {"with the way back read with the next press", false, false},
	};
	ASSERT_NO_FATAL_FAILURE(PressWindowThatCloses());
	for (const Round& round : rounds) {
		SCOPED_TRACE(round.how);
		if (round.keysGoElsewhere) {
			// As a window manager may do once the window has gone: the keys come back to our
			// first window, then go to the other program, the button still down.
			const ::Window first
			    = ::Window(vdp::WindowSystem::Current()->ServerWindowId(sFocusWindows[0]));
			XSetInputFocus(fX, first, RevertToPointerRoot, CurrentTime);
			XSync(fX, False);
			ASSERT_TRUE(PumpUntil([] { return sFocusWindows[0]->IsActive(); }))
			    << "the first window did not get the keys back";
			XSetInputFocus(fX, fForeign, RevertToPointerRoot, CurrentTime);
			XSync(fX, False);
			ASSERT_TRUE(PumpUntil([] { return !sFocusWindows[0]->IsActive(); }))
			    << "the first window did not hear that it lost the keys";
		}
		XTestFakeMotionEvent(fX, -1, 300, 475, CurrentTime);
		Button(false);
		Settle();
		if (round.movesBackFirst) {
			for (const int i : {0, 1}) {
				sFocusMoveButtons[i] = -1;
				MoveTo(*sFocusWindows[i], 100, 60 + 20 * i);
				ASSERT_TRUE(PumpUntil([i] { return sFocusMoveButtons[i] != -1; }));
				EXPECT_EQ(sFocusMoveButtons[i], 0) << "a move over window " << i << " drags";
			}
			EXPECT_FALSE(vdp::Mouse::IsDown(vdp::Mouse::kLeft));
		}
		ASSERT_NO_FATAL_FAILURE(PressWindowThatCloses());
	}
}

// What a window's caption offers, as the window manager is told before the window is mapped
// (the Motif hints' functions) and, under openbox, as it then reports the actions it allows: a
// dialog has no close box and, fixed, no resizing; a tool window keeps its close box; a main
// window is resized, maximised, minimised and closed.
TEST(SdlCaptionFunctions, TheWindowManagerIsToldWhatEachCaptionOffers)
{
	PrivateDisplay screen;
	const std::string failed = screen.Start(true);
	if (!failed.empty())
		KOVO_SKIP_MISSING() << failed;
	ScopedEnvironment displayName("DISPLAY", screen.Name());
	ScopedEnvironment driver("SDL_VIDEODRIVER", "x11");
	Display* x = vdp::OpenXDisplay(screen.Name().c_str());
	ASSERT_NE(x, nullptr);
	const std::string notReady = xtest::WaitUntilWindowManagerFrames(x);
	ASSERT_TRUE(notReady.empty()) << "openbox is not ready: " << notReady;
	if (!vdp::WindowSystem::Install(std::make_unique<vdp::SdlWindowSystem>())) {
		XCloseDisplay(x);
		KOVO_SKIP_MISSING() << "SDL's X11 driver does not start";
	}
	// The Motif functions: resize 2, move 4, minimise 8, maximise 16, close 32.
	struct Case {
		const char* title;
		bool resizable;
		bool tool;
		bool closable;
		bool minimizable;
		bool maximizable;
		unsigned long functions;
	};
	const Case cases[] = {
	    {"Kovo dialog", false, false, false, false, false, 4},
	    {"Kovo sized dialog", true, false, false, false, false, 2 | 4},
	    {"Kovo tool window", false, true, true, false, false, 4 | 32},
	    {"Kovo main window", true, false, true, true, true, 2 | 4 | 8 | 16 | 32},
	};
	const Atom motif = XInternAtom(x, "_MOTIF_WM_HINTS", False);
	const Atom allowed = XInternAtom(x, "_NET_WM_ALLOWED_ACTIONS", False);
	const Atom resize = XInternAtom(x, "_NET_WM_ACTION_RESIZE", False);
	const Atom move = XInternAtom(x, "_NET_WM_ACTION_MOVE", False);
	// The atoms of a property of the window; empty while it has none.
	const auto property = [x](::Window window, Atom name) {
		std::vector<unsigned long> values;
		Atom type = 0;
		int format = 0;
		unsigned long count = 0;
		unsigned long after = 0;
		unsigned char* data = nullptr;
		if (XGetWindowProperty(x, window, name, 0, 64, False, AnyPropertyType, &type, &format,
		        &count, &after, &data)
		        == Success
		    && data != nullptr && format == 32) {
			const auto* longs = reinterpret_cast<const unsigned long*>(data);
			values.assign(longs, longs + count);
		}
		if (data != nullptr)
			XFree(data);
		return values;
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.title);
		vdp::WindowParams params;
		params.title = c.title;
		params.x = 100;
		params.y = 100;
		params.width = 300;
		params.height = 200;
		params.resizable = c.resizable;
		params.tool = c.tool;
		params.closable = c.closable;
		params.minimizable = c.minimizable;
		params.maximizable = c.maximizable;
		params.procedure = &vdp::NativeWindow::DefaultProcedure;
		vdp::NativeWindow* window = vdp::NativeWindow::Create(params);
		ASSERT_NE(window, nullptr);
		window->Show(true);
		const ::Window id = ::Window(vdp::WindowSystem::Current()->ServerWindowId(window));
		ASSERT_NE(id, 0u);
		std::vector<unsigned long> actions;
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
		while (actions.empty() && std::chrono::steady_clock::now() < end) {
			while (vdp::MessagePump::Shared().PumpOne(false)) { }
			actions = property(id, allowed);
			if (actions.empty())
				std::this_thread::sleep_for(std::chrono::milliseconds(20));
		}
		ASSERT_FALSE(actions.empty()) << "openbox named no allowed actions";
		const std::vector<unsigned long> hints = property(id, motif);
		ASSERT_GE(hints.size(), 3u);
		EXPECT_EQ(hints[0] & 1, 1u) << "no functions named";
		EXPECT_EQ(hints[1], c.functions);
		const auto allows = [&actions](Atom action) {
			return std::find(actions.begin(), actions.end(), action) != actions.end();
		};
		EXPECT_TRUE(allows(move));
		EXPECT_EQ(allows(resize), c.resizable);
		vdp::NativeWindow::Destroy(window);
	}
	while (vdp::MessagePump::Shared().PumpOne(false)) { }
	(void)vdp::WindowSystem::Install(nullptr);
	XCloseDisplay(x);
}

} // namespace
