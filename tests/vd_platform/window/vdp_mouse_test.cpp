#include "vd_platform/window/vdp_mouse.h"

#include <memory>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_keyboard.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowmessages.h"
#include "vd_platform/window/vdp_windowsystemfake.h"

namespace {

using MouseMessage = std::tuple<uint32_t, uintptr_t, intptr_t>;

std::vector<MouseMessage> sMouseMessages;

intptr_t RecordMouse(vdp::NativeWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
	if (message != vdp::kWmKeyDown && message != vdp::kWmKeyUp && message != vdp::kWmPaint)
		sMouseMessages.emplace_back(message, wParam, lParam);
	return vdp::NativeWindow::DefaultProcedure(window, message, wParam, lParam);
}

class MouseTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		sMouseMessages.clear();
		vdp::Keyboard::ReleaseAll();
		vdp::Mouse::ReleaseAll();
		ASSERT_TRUE(vdp::WindowSystem::Install(std::make_unique<vdp::FakeWindowSystem>()));
		vdp::WindowParams params;
		params.procedure = &RecordMouse;
		fWindow = vdp::NativeWindow::Create(params);
	}

	void TearDown() override
	{
		vdp::NativeWindow::Destroy(fWindow);
		ASSERT_TRUE(vdp::WindowSystem::Install(nullptr));
		vdp::Keyboard::ReleaseAll();
		vdp::Mouse::ReleaseAll();
	}

	static intptr_t Point(int32_t x, int32_t y)
	{
		return intptr_t((uint32_t(uint16_t(y)) << 16) | uint16_t(x));
	}

	vdp::NativeWindow* fWindow = nullptr;
};

TEST_F(MouseTest, ButtonsBecomeTheirMessagesWithTheHeldButtons)
{
	vdp::Mouse::ButtonDown(fWindow, vdp::Mouse::kLeft, 3, 4, false);
	vdp::Mouse::ButtonDown(fWindow, vdp::Mouse::kRight, 3, 4, true);
	vdp::Mouse::Move(fWindow, -2, 7);
	vdp::Mouse::ButtonUp(fWindow, vdp::Mouse::kLeft, 5, 6);
	vdp::Mouse::ButtonDown(fWindow, vdp::Mouse::kMiddle, 1, 1, true);
	vdp::Mouse::ButtonUp(fWindow, vdp::Mouse::kMiddle, 1, 1);
	vdp::Mouse::ButtonUp(fWindow, vdp::Mouse::kRight, 1, 1);
	const std::vector<MouseMessage> expected = {
	    {vdp::kWmLButtonDown, vdp::kMkLButton, Point(3, 4)},
	    {vdp::kWmRButtonDblClk, vdp::kMkLButton | vdp::kMkRButton, Point(3, 4)},
	    {vdp::kWmMouseMove, vdp::kMkLButton | vdp::kMkRButton, Point(-2, 7)},
	    {vdp::kWmLButtonUp, vdp::kMkRButton, Point(5, 6)},
	    {vdp::kWmMButtonDblClk, vdp::kMkRButton | vdp::kMkMButton, Point(1, 1)},
	    {vdp::kWmMButtonUp, vdp::kMkRButton, Point(1, 1)},
	    {vdp::kWmRButtonUp, 0, Point(1, 1)},
	};
	EXPECT_EQ(sMouseMessages, expected);
}

TEST_F(MouseTest, ShiftAndControlJoinTheKeyState)
{
	vdp::Keyboard::KeyDown(fWindow, vdp::kVkShift);
	vdp::Keyboard::KeyDown(fWindow, vdp::kVkControl);
	EXPECT_EQ(vdp::Mouse::KeyState(), vdp::kMkShift | vdp::kMkControl);
	vdp::Keyboard::KeyDown(fWindow, vdp::kVkMenu);
	EXPECT_EQ(vdp::Mouse::KeyState(), vdp::kMkShift | vdp::kMkControl) << "Alt is no MK_ bit";
}

TEST_F(MouseTest, TheWheelCarriesItsSignedDeltaInTheHighWord)
{
	vdp::Mouse::ButtonDown(fWindow, vdp::Mouse::kLeft, 0, 0, false);
	sMouseMessages.clear();
	vdp::Mouse::Wheel(fWindow, -240, false, 100, 200);
	vdp::Mouse::Wheel(fWindow, 60, true, -5, 3);
	ASSERT_EQ(sMouseMessages.size(), 2u);
	EXPECT_EQ(std::get<0>(sMouseMessages[0]), vdp::kWmMouseWheel);
	EXPECT_EQ(int16_t(uint16_t(std::get<1>(sMouseMessages[0]) >> 16)), -240);
	EXPECT_EQ(std::get<1>(sMouseMessages[0]) & 0xFFFF, vdp::kMkLButton);
	EXPECT_EQ(std::get<2>(sMouseMessages[0]), Point(100, 200));
	EXPECT_EQ(std::get<0>(sMouseMessages[1]), vdp::kWmMouseHWheel);
	EXPECT_EQ(int16_t(uint16_t(std::get<1>(sMouseMessages[1]) >> 16)), 60);
	EXPECT_EQ(std::get<2>(sMouseMessages[1]), Point(-5, 3));
}

// Of a press it hears only as the system tells a disabled window: a cursor question naming the
// press, over no part of the window (so the window of a modal run can hear of a press outside).
TEST_F(MouseTest, ADisabledWindowGetsNothingButTheStateFollows)
{
	fWindow->Enable(false);
	vdp::Mouse::ButtonDown(fWindow, vdp::Mouse::kLeft, 1, 1, false);
	vdp::Mouse::Move(fWindow, 2, 2);
	vdp::Mouse::Wheel(fWindow, 120, false, 0, 0);
	vdp::Keyboard::KeyDown(fWindow, 'A');
	vdp::Keyboard::Text(fWindow, "a");
	const intptr_t pressOnNothing
	    = intptr_t(uint16_t(int16_t(vdp::kHitError))) | (intptr_t(vdp::kWmLButtonDown) << 16);
	EXPECT_EQ(sMouseMessages,
	    (std::vector<MouseMessage> {{vdp::kWmSetCursor, 0, pressOnNothing}}));
	sMouseMessages.clear();
	EXPECT_EQ(vdp::Mouse::KeyState(), vdp::kMkLButton);
	EXPECT_TRUE(vdp::Keyboard::IsDown('A'));
	fWindow->Enable(true);
	vdp::Mouse::ButtonUp(fWindow, vdp::Mouse::kLeft, 1, 1);
	EXPECT_EQ(sMouseMessages, (std::vector<MouseMessage> {{vdp::kWmLButtonUp, 0, Point(1, 1)}}));
}

TEST_F(MouseTest, UnknownButtonsAndGoneWindowsAreIgnored)
{
	vdp::Mouse::ButtonDown(fWindow, 3, 1, 1, false);
	vdp::Mouse::ButtonUp(fWindow, 8, 1, 1);
	vdp::Mouse::Move(nullptr, 1, 1);
	vdp::Mouse::Left(nullptr);
	EXPECT_TRUE(sMouseMessages.empty());
	EXPECT_EQ(vdp::Mouse::KeyState(), 0u);
	vdp::Mouse::Left(fWindow);
	EXPECT_EQ(sMouseMessages, (std::vector<MouseMessage> {{vdp::kWmNcMouseMove, 0, 0}}));
}

} // namespace
