// A palette owned by a window (the floating Library over the main window), on a display of the
// test's own under a window manager that is killed and started again while both are shown: the
// manager finds the owner stacked above the palette, as one that ended may leave them, and takes
// the palette in first. A click on the owner then still leaves the palette above it.
#include "vd_platform/window/vdp_windowsystemsdl.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/skip_missing.h"
#include "vd_platform/fs/scoped_environment.h"
#include "vd_platform/window/vdp_keyboard.h"
#include "vd_platform/window/vdp_mouse.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_widgets/support/private_display.h"

// Xlib last: its macros would clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "vd_widgets/support/x_test_util.h"
#include "vd_platform/window/sdl_display_pump.h"

namespace {

class SdlOwnedWindowTest : public ::testing::TestWithParam<TestWindowManager> {
protected:
	void SetUp() override
	{
		const std::string failed = fScreen.Start(GetParam());
		if (!failed.empty())
			KOVO_SKIP_MISSING() << failed;
		fDisplayName.emplace("DISPLAY", fScreen.Name());
		fX = vdp::OpenXDisplay(fScreen.Name().c_str());
		ASSERT_NE(fX, nullptr);
		const std::string notReady = xtest::WaitUntilWindowManagerFrames(fX);
		ASSERT_TRUE(notReady.empty()) << "the window manager is not ready: " << notReady;
		int event = 0;
		int error = 0;
		int major = 0;
		int minor = 0;
		if (!XTestQueryExtension(fX, &event, &error, &major, &minor))
			KOVO_SKIP_MISSING() << "no XTest on the display";
		if (!vdp::WindowSystem::Install(std::make_unique<vdp::SdlWindowSystem>()))
			KOVO_SKIP_MISSING() << "SDL's X11 driver does not start";
		fInstalled = true;
	}

	void TearDown() override
	{
		if (fInstalled)
			sdltest::UninstallWindowSystem();
		vdp::Mouse::ReleaseAll();
		vdp::Keyboard::ReleaseAll();
		if (fX != nullptr)
			XCloseDisplay(fX);
		fScreen.Stop();
	}

	bool PumpUntil(const std::function<bool()>& condition,
	    std::chrono::seconds limit = std::chrono::seconds(60))
	{
		return sdltest::PumpUntil(fX, condition, limit);
	}

	::Window ServerId(const vdp::NativeWindow& window) const
	{
		return ::Window(vdp::WindowSystem::Current()->ServerWindowId(&window));
	}
	// The child of the root that holds the window (a manager's frame, or the window itself);
	// 0 when it has gone.
	::Window TopLevel(::Window window) const
	{
		const ::Window root = DefaultRootWindow(fX);
		for (::Window parent = xtest::ParentOf(fX, window); parent != root;
		     parent = xtest::ParentOf(fX, window)) {
			if (parent == 0)
				return 0;
			window = parent;
		}
		return window;
	}
	bool Framed(const vdp::NativeWindow& window) const
	{
		const ::Window id = ServerId(window);
		return id != 0 && TopLevel(id) != id;
	}
	// Whether the first window is stacked above the second among the root's children.
	bool StackedAbove(const vdp::NativeWindow& upper, const vdp::NativeWindow& lower) const
	{
		const ::Window upperTop = TopLevel(ServerId(upper));
		const ::Window lowerTop = TopLevel(ServerId(lower));
		::Window root = 0;
		::Window parent = 0;
		::Window* children = nullptr;
		unsigned int count = 0;
		int upperPlace = -1;
		int lowerPlace = -1;
		if (XQueryTree(fX, DefaultRootWindow(fX), &root, &parent, &children, &count) != 0) {
			for (unsigned int i = 0; i < count; i++) {
				if (children[i] == upperTop)
					upperPlace = int(i);
				if (children[i] == lowerTop)
					lowerPlace = int(i);
			}
		}
		if (children != nullptr)
			XFree(children);
		return upperPlace >= 0 && lowerPlace >= 0 && upperPlace > lowerPlace;
	}
	// A press and release at a point of the window's client area, as a person clicks.
	void Click(const vdp::NativeWindow& window, int x, int y)
	{
		XTestFakeMotionEvent(fX, -1, window.X() + x, window.Y() + y, CurrentTime);
		XTestFakeButtonEvent(fX, 1, True, CurrentTime);
		XTestFakeButtonEvent(fX, 1, False, CurrentTime);
		XSync(fX, False);
	}

	PrivateDisplay fScreen;
	std::optional<ScopedEnvironment> fDisplayName;
	ScopedEnvironment fDriver {"SDL_VIDEODRIVER", "x11"};
	Display* fX = nullptr;
	bool fInstalled = false;
};

std::string ManagerName(const ::testing::TestParamInfo<TestWindowManager>& info)
{
	return info.param == TestWindowManager::kFluxbox ? "UnderFluxbox" : "UnderOpenbox";
}

INSTANTIATE_TEST_SUITE_P(Managers, SdlOwnedWindowTest,
    ::testing::Values(TestWindowManager::kOpenbox, TestWindowManager::kFluxbox), ManagerName);

TEST_P(SdlOwnedWindowTest, APaletteStaysAboveItsOwnerAfterTheWindowManagerIsStartedAgain)
{
	vdp::WindowParams params;
	params.title = "Kovo owner";
	params.x = 40;
	params.y = 60;
	params.width = 700;
	params.height = 500;
	params.resizable = true;
	params.procedure = &vdp::NativeWindow::DefaultProcedure;
	vdp::NativeWindow* owner = vdp::NativeWindow::Create(params);
	ASSERT_NE(owner, nullptr);
	owner->Show(true);
	params.title = "Kovo palette";
	params.x = 300;
	params.y = 200;
	params.width = 300;
	params.height = 250;
	params.resizable = false;
	params.tool = true;
	params.owner = owner;
	vdp::NativeWindow* palette = vdp::NativeWindow::Create(params);
	ASSERT_NE(palette, nullptr);
	palette->Show(true);
	ASSERT_TRUE(PumpUntil([&] {
		return owner->IsVisible() && palette->IsVisible() && Framed(*owner) && Framed(*palette);
	})) << "the windows were not framed";
	ASSERT_TRUE(PumpUntil([&] { return StackedAbove(*palette, *owner); }))
	    << "the palette did not come above its owner";

	// The manager goes; the server puts the windows back on the root, where the owner ends up
	// above the palette.
	fScreen.KillManager();
	ASSERT_TRUE(PumpUntil([&] { return !Framed(*owner) && !Framed(*palette); }))
	    << "the windows stayed in frames of the killed manager";
	XRaiseWindow(fX, ServerId(*owner));
	XSync(fX, False);
	ASSERT_TRUE(PumpUntil([&] { return StackedAbove(*owner, *palette); }));

	const std::string failed = fScreen.RestartManager();
	ASSERT_TRUE(failed.empty()) << failed;
	ASSERT_TRUE(PumpUntil([&] {
		return Framed(*owner) && Framed(*palette)
		    && xtest::ListedAsClient(fX, ServerId(*owner))
		    && xtest::ListedAsClient(fX, ServerId(*palette));
	})) << "the restarted manager did not take the windows in";
	// A moment passes before a person clicks.
	(void)PumpUntil([] { return false; }, std::chrono::seconds(1));

	// A click on the owner, away from the palette, raises it; the palette stays above.
	for (int click = 0; click < 2; click++) {
		SCOPED_TRACE(::testing::Message() << "click " << click);
		Click(*owner, 60, 60);
		(void)PumpUntil([] { return false; }, std::chrono::seconds(1));
		EXPECT_TRUE(PumpUntil([&] { return StackedAbove(*palette, *owner); }, std::chrono::seconds(10)))
		    << "the palette stays below its owner";
	}
}

} // namespace
