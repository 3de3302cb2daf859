#include "vd_platform/window/vdp_windowsystemsdl.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "vd_platform/fs/scoped_environment.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowmessages.h"

namespace {

std::vector<uint32_t> sSdlMessages;

intptr_t RecordSdl(vdp::NativeWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
	sSdlMessages.push_back(message);
	return vdp::NativeWindow::DefaultProcedure(window, message, wParam, lParam);
}

// SDL's key codes: characters are themselves, other keys their scan code with bit 30 set.
constexpr int32_t Scan(int32_t code)
{
	return code | (1 << 30);
}

TEST(SdlVirtualKeyTest, TableCoversTheKeysTheFrameworkReads)
{
	struct Case {
		int32_t sdl;
		int32_t virtualKey;
	};
	for (Case c : {Case {'a', 'A'}, Case {'z', 'Z'}, Case {'0', '0'}, Case {'9', '9'},
	         Case {13, vdp::kVkReturn}, Case {27, vdp::kVkEscape}, Case {8, vdp::kVkBack},
	         Case {9, vdp::kVkTab}, Case {' ', vdp::kVkSpace}, Case {127, vdp::kVkDelete},
	         Case {'[', vdp::kVkOem4}, Case {']', vdp::kVkOem6}, Case {'\\', vdp::kVkOem5},
	         Case {Scan(58), vdp::kVkF1}, Case {Scan(62), vdp::kVkF5},
	         Case {Scan(69), vdp::kVkF1 + 11}, Case {Scan(104), vdp::kVkF1 + 12},
	         Case {Scan(115), vdp::kVkF24}, Case {Scan(224), vdp::kVkControl},
	         Case {Scan(228), vdp::kVkControl}, Case {Scan(225), vdp::kVkShift},
	         Case {Scan(226), vdp::kVkMenu}, Case {Scan(230), vdp::kVkMenu},
	         Case {Scan(74), vdp::kVkHome}, Case {Scan(77), vdp::kVkEnd},
	         Case {Scan(75), vdp::kVkPrior}, Case {Scan(78), vdp::kVkNext},
	         Case {Scan(80), vdp::kVkLeft}, Case {Scan(82), vdp::kVkUp},
	         Case {Scan(79), vdp::kVkRight}, Case {Scan(81), vdp::kVkDown},
	         Case {Scan(88), vdp::kVkReturn}, Case {Scan(98), vdp::kVkNumpad0},
	         Case {Scan(89), vdp::kVkNumpad0 + 1}, Case {Scan(300), 0}}) {
		EXPECT_EQ(vdp::SdlVirtualKey(c.sdl), c.virtualKey) << c.sdl;
	}
}

TEST(SdlMouseTest, ButtonsClicksAndWheel)
{
	// SDL numbers its buttons 1 left, 2 middle, 3 right.
	EXPECT_EQ(vdp::SdlMouseButton(1), 1);
	EXPECT_EQ(vdp::SdlMouseButton(2), 4);
	EXPECT_EQ(vdp::SdlMouseButton(3), 2);
	EXPECT_EQ(vdp::SdlMouseButton(4), 0);
	EXPECT_FALSE(vdp::SdlClickCompletesDouble(1));
	EXPECT_TRUE(vdp::SdlClickCompletesDouble(2));
	EXPECT_FALSE(vdp::SdlClickCompletesDouble(3));
	EXPECT_TRUE(vdp::SdlClickCompletesDouble(4));
	EXPECT_EQ(vdp::SdlWheelDelta(1, false), 120);
	EXPECT_EQ(vdp::SdlWheelDelta(-2, false), -240);
	EXPECT_EQ(vdp::SdlWheelDelta(1, true), -120);
}

// Headless under SDL's dummy driver: real SDL windows with no display.
class SdlNativeWindowTest : public ::testing::Test {
protected:
	SdlNativeWindowTest()
	    : fDriver("SDL_VIDEODRIVER", "dummy")
	{
	}
	void SetUp() override
	{
		sSdlMessages.clear();
		ASSERT_TRUE(vdp::WindowSystem::Install(std::make_unique<vdp::SdlWindowSystem>()));
	}
	void TearDown() override
	{
		for (vdp::NativeWindow* window : vdp::NativeWindow::LiveWindows())
			vdp::NativeWindow::Destroy(window);
		(void)vdp::WindowSystem::Install(nullptr);
	}

	ScopedEnvironment fDriver;
};

TEST_F(SdlNativeWindowTest, WindowsAreMadeShownPresentedAndDestroyed)
{
	vdp::WindowParams params;
	params.title = "Kovo";
	params.x = 10;
	params.y = 20;
	params.width = 64;
	params.height = 48;
	params.procedure = &RecordSdl;
	vdp::NativeWindow* window = vdp::NativeWindow::Create(params);
	ASSERT_NE(window, nullptr);
	params.owner = window;
	params.decorated = false;
	vdp::NativeWindow* popup = vdp::NativeWindow::Create(params);
	ASSERT_NE(popup, nullptr);

	window->SetTitle("Renamed");
	EXPECT_EQ(window->Title(), "Renamed");
	window->Show(true);
	EXPECT_TRUE(window->IsVisible());
	std::fill(window->Surface(), window->Surface() + 64 * 48, 0xFFFF0000u);
	window->Present({0, 0, 64, 48});
	while (vdp::MessagePump::Shared().PumpOne(false)) { }
	window->SetFrame(10, 20, 80, 50);
	EXPECT_EQ(window->Width(), 80);
	window->Present({0, 0, 80, 50});

	vdp::NativeWindow::Destroy(window);
	EXPECT_FALSE(vdp::NativeWindow::IsLive(popup));
	EXPECT_EQ(std::count(sSdlMessages.begin(), sSdlMessages.end(), vdp::kWmDestroy), 2);
}

// The eyedropper's reading: our own shown windows' images, the one made last on top, and
// nothing elsewhere on the screen.
TEST_F(SdlNativeWindowTest, ScreenPixelsComeFromOurOwnWindowsOnly)
{
	vdp::WindowParams params;
	params.x = 10;
	params.y = 20;
	params.width = 40;
	params.height = 30;
	vdp::NativeWindow* back = vdp::NativeWindow::Create(params);
	params.x = 30;
	params.decorated = false;
	params.owner = back;
	vdp::NativeWindow* front = vdp::NativeWindow::Create(params);
	ASSERT_NE(back, nullptr);
	ASSERT_NE(front, nullptr);
	std::fill(back->Surface(), back->Surface() + 40 * 30, 0xFF102030u);
	std::fill(front->Surface(), front->Surface() + 40 * 30, 0xFFA0B0C0u);
	vdp::WindowSystem* system = vdp::WindowSystem::Current();
	uint8_t rgba[4] = {};
	// Hidden windows show nothing.
	EXPECT_FALSE(system->ScreenPixel(15, 25, rgba));
	back->Show(true);
	front->Show(false);
	struct Case {
		int32_t x;
		int32_t y;
		bool found;
		uint8_t red;
	};
	for (Case c : {Case {15, 25, true, 0x10}, Case {35, 25, true, 0xA0}, Case {69, 49, true, 0xA0},
	         Case {70, 25, false, 0}, Case {9, 25, false, 0}, Case {15, 50, false, 0}}) {
		SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
		ASSERT_EQ(system->ScreenPixel(c.x, c.y, rgba), c.found);
		if (c.found) {
			EXPECT_EQ(rgba[0], c.red);
			EXPECT_EQ(rgba[3], 255);
		}
	}
	front->Hide();
	ASSERT_TRUE(system->ScreenPixel(35, 25, rgba));
	EXPECT_EQ(rgba[0], 0x10);
	EXPECT_EQ(rgba[1], 0x20);
	EXPECT_EQ(rgba[2], 0x30);
}

TEST_F(SdlNativeWindowTest, NoWindowsOnceTheSystemIsGone)
{
	(void)vdp::WindowSystem::Install(nullptr);
	vdp::WindowParams params;
	EXPECT_EQ(vdp::NativeWindow::Create(params), nullptr);
}

} // namespace
