#pragma once

// Include after the framework's headers: it brings in Xlib, whose macros (None, True, Status)
// would clash with names in them.

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_blendtables.h"
#include "vd_base/drawing/vd_fontlibrary.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_guibase/shell/vd_uifonts.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_keyboard.h"
#include "vd_platform/window/vdp_mouse.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowsystemsdl.h"
#include "vd_widgets/support/private_display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "vd_widgets/support/x_test_util.h"

// A test's hold on a real X display with the SDL back end: the tests' shared display (Xvfb in
// the tests) taken from the other processes' display tests (synthesised input and the screen
// are the whole display's), or a display of the test's own, with openbox on it or without a
// window manager; the interface fonts (the installed ones when fontconfig finds one) and
// colours, and SDL on X11. Everything goes back when it ends: the windows left are destroyed,
// the back end removed, the fonts freed, the display given back and a display of its own ended.
class DisplaySession {
public:
	enum class Kind {
		kShared,
		// A display of the test's own, Xvfb alone: no window manager frames, places or
		// focuses the windows.
		kBare,
		// A display of the test's own with openbox, as a person's desktop frames, places and
		// focuses the windows.
		kOpenbox,
	};

	DisplaySession() = default;
	~DisplaySession() { Close(); }
	DisplaySession(const DisplaySession&) = delete;
	DisplaySession& operator=(const DisplaySession&) = delete;

	// Empty when the session is open, else why the test cannot run here.
	std::string Open(Kind kind = Kind::kShared)
	{
		fKind = kind;
		if (kind == Kind::kShared) {
			const char* name = std::getenv("DISPLAY");
			if (name == nullptr || name[0] == '\0')
				return "no X display";
			const std::string lock = "/tmp/kovo-xtest-" + std::to_string(getuid()) + ".lock";
			fLock = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
			if (fLock != -1)
				(void)flock(fLock, LOCK_EX);
		} else {
			const std::string failed = fOwn.Start(kind == Kind::kOpenbox);
			if (!failed.empty())
				return failed;
			if (const char* name = std::getenv("DISPLAY"))
				fOldDisplay = name;
			setenv("DISPLAY", fOwn.Name().c_str(), 1);
			fDisplaySet = true;
		}
		fDisplay = vdp::OpenXDisplay(nullptr);
		if (fDisplay == nullptr)
			return "the X display does not answer";
		if (kind == Kind::kOpenbox) {
			const std::string notReady = xtest::WaitUntilWindowManagerFrames(fDisplay);
			if (!notReady.empty())
				return "openbox is not ready: " + notReady;
		}
		(void)RecordMainThread();
		vdp::Keyboard::ReleaseAll();
		vdp::Mouse::ReleaseAll();
		BuildBlendTables();
		if (!InitFontLibrary())
			return "the font library does not start";
		fFonts = true;
		CreateBuiltinInterfaceFonts();
		UIFontMetrics metrics;
		if (ReadSystemFontMetrics(metrics))
			SetUpUIFontSlots(PlanUIFonts(nullptr, &metrics), false);
		VD_ThemeColors::SetThemeColors(0);
		if (const char* driver = std::getenv("SDL_VIDEODRIVER"))
			fOldDriver = driver;
		setenv("SDL_VIDEODRIVER", "x11", 1);
		fDriverSet = true;
		if (!vdp::WindowSystem::Install(std::make_unique<vdp::SdlWindowSystem>()))
			return "SDL does not start on the display";
		fInstalled = true;
		// A window the window manager does not map fails the test once the show stops waiting,
		// rather than stopping the suite.
		fUnmapped = false;
		vdp::SetSdlUnmappedWindowReport([this](const std::string& title) {
			fUnmapped = true;
			ADD_FAILURE() << "the window manager did not map the window \"" << title << "\" within "
			              << vdp::kSdlMapLimit.count() << " s of its showing";
		});
		return std::string();
	}

	void Close()
	{
		if (fInstalled) {
			vdp::SetSdlUnmappedWindowReport({});
			for (vdp::NativeWindow* window : vdp::NativeWindow::LiveWindows())
				vdp::NativeWindow::Destroy(window);
			Pump();
			(void)vdp::WindowSystem::Install(nullptr);
			vdp::Keyboard::ReleaseAll();
			vdp::Mouse::ReleaseAll();
			fInstalled = false;
		}
		if (fFonts) {
			DestroyInterfaceFonts();
			ShutdownFontLibrary();
			fFonts = false;
		}
		if (fDriverSet) {
			if (fOldDriver.has_value())
				setenv("SDL_VIDEODRIVER", fOldDriver->c_str(), 1);
			else
				unsetenv("SDL_VIDEODRIVER");
			fDriverSet = false;
		}
		if (fDisplay != nullptr)
			XCloseDisplay(fDisplay);
		fDisplay = nullptr;
		if (fLock != -1)
			close(fLock);
		fLock = -1;
		if (fDisplaySet) {
			if (fOldDisplay.has_value())
				setenv("DISPLAY", fOldDisplay->c_str(), 1);
			else
				unsetenv("DISPLAY");
			fOldDisplay.reset();
			fDisplaySet = false;
		}
		fOwn.Stop();
	}

	Display* X() const { return fDisplay; }
	Kind DisplayKind() const { return fKind; }
	bool UnderWindowManager() const { return fKind == Kind::kOpenbox; }
	// The process of the display's own window manager; 0 without one.
	pid_t WindowManagerPid() const { return fOwn.ManagerPid(); }

	// Handles what is queued now. Messages that keep queueing others (a timer that is always due)
	// are let go after a few seconds, so that no test stops here for good.
	static void Pump()
	{
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
		while (vdp::MessagePump::Shared().PumpOne(false)
		    && std::chrono::steady_clock::now() < deadline) { }
	}
	// Whether a window shown was not mapped by the window manager in time (the test has failed).
	bool WindowLeftUnmapped() const { return fUnmapped; }

	// Pumps until the condition holds; gives up after far longer than a loaded machine needs, and
	// at once when a window shown was not mapped (what the test waits for will not come).
	bool PumpUntil(const std::function<bool()>& condition)
	{
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
		while (!condition()) {
			if (fUnmapped || std::chrono::steady_clock::now() > deadline)
				return false;
			XSync(fDisplay, False);
			Pump();
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
		return true;
	}
	// Lets the server and SDL deliver what is under way: a number of round trips to the server,
	// each followed by a pump, however slowly a loaded machine makes them, and a little time.
	void Settle()
	{
		const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
		for (int round = 0; round < 10 || std::chrono::steady_clock::now() < end; round++) {
			XSync(fDisplay, False);
			Pump();
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
	}

	// The whole screen as the server shows it; false when it cannot be read.
	bool CaptureScreen(VD_BaseImage& screen) const
	{
		XSync(fDisplay, False);
		const Window root = DefaultRootWindow(fDisplay);
		XWindowAttributes attributes {};
		if (XGetWindowAttributes(fDisplay, root, &attributes) == 0)
			return false;
		XImage* shown = XGetImage(fDisplay, root, 0, 0, unsigned(attributes.width),
		    unsigned(attributes.height), AllPlanes, ZPixmap);
		if (shown == nullptr)
			return false;
		const bool made = screen.Allocate(attributes.width, attributes.height, 32) == 0;
		for (int32_t y = 0; made && y < attributes.height; y++) {
			auto* row = reinterpret_cast<uint32_t*>(screen.RowAddress(y));
			for (int32_t x = 0; x < attributes.width; x++)
				row[x] = uint32_t(XGetPixel(shown, x, y)) | 0xFF000000u;
		}
		XDestroyImage(shown);
		return made;
	}
	// How many pixels of the window the captured screen shows otherwise than the window drew
	// them; the parts off the screen are not counted.
	static int64_t DifferingFromSurface(const VD_BaseImage& screen, const vdp::NativeWindow& window)
	{
		auto& shown = const_cast<VD_BaseImage&>(screen);
		int64_t differing = 0;
		for (int32_t y = 0; y < window.Height(); y++) {
			if (window.Y() + y < 0 || window.Y() + y >= shown.Height())
				continue;
			const auto* row = reinterpret_cast<const uint32_t*>(shown.RowAddress(window.Y() + y));
			for (int32_t x = 0; x < window.Width(); x++) {
				if (window.X() + x < 0 || window.X() + x >= shown.Width())
					continue;
				const uint32_t drawn = window.Surface()[size_t(y) * window.Width() + x];
				differing += row[window.X() + x] != (drawn | 0xFF000000u);
			}
		}
		return differing;
	}

private:
	Kind fKind = Kind::kShared;
	PrivateDisplay fOwn;
	bool fDisplaySet = false;
	std::optional<std::string> fOldDisplay;
	Display* fDisplay = nullptr;
	int fLock = -1;
	bool fFonts = false;
	bool fInstalled = false;
	bool fDriverSet = false;
	std::optional<std::string> fOldDriver;
	bool fUnmapped = false;
};

// The name of a parameterised display test's run: "UnderOpenbox" or "WithoutWindowManager".
inline std::string DisplayKindName(const ::testing::TestParamInfo<DisplaySession::Kind>& info)
{
	return info.param == DisplaySession::Kind::kOpenbox ? "UnderOpenbox" : "WithoutWindowManager";
}

// Runs the suite, whose fixture takes its display kind from its parameter, once on a display of
// its own without a window manager and once under openbox.
#define KOVO_ON_EITHER_DISPLAY(Suite)                                                          \
	INSTANTIATE_TEST_SUITE_P(Displays, Suite,                                                   \
	    ::testing::Values(DisplaySession::Kind::kBare, DisplaySession::Kind::kOpenbox),          \
	    DisplayKindName)
