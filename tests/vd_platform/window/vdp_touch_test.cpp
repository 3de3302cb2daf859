#include "vd_platform/window/vdp_touch.h"

#include <memory>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "vd_platform/window/vdp_mouse.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowmessages.h"
#include "vd_platform/window/vdp_windowsystemfake.h"

namespace {

using TouchMessage = std::tuple<uint32_t, uintptr_t, intptr_t>;

std::vector<TouchMessage> sTouchMessages;
// Whether a contact still answered while its lift was handled.
bool sLiftedStillListed = false;

intptr_t RecordTouch(vdp::NativeWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
	if (message == vdp::kWmPaint)
		return vdp::NativeWindow::DefaultProcedure(window, message, wParam, lParam);
	sTouchMessages.emplace_back(message, wParam, lParam);
	if (message == vdp::kWmPointerUp) {
		vdp::TouchContact contact;
		sLiftedStillListed = vdp::Touch::ContactInfo(int32_t(wParam & 0xFFFF), contact);
	}
	return vdp::NativeWindow::DefaultProcedure(window, message, wParam, lParam);
}

class TouchTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		sTouchMessages.clear();
		vdp::Mouse::ReleaseAll();
		ASSERT_TRUE(vdp::WindowSystem::Install(std::make_unique<vdp::FakeWindowSystem>()));
		vdp::WindowParams params;
		params.x = 100;
		params.y = 50;
		params.width = 300;
		params.height = 200;
		params.procedure = &RecordTouch;
		fWindow = vdp::NativeWindow::Create(params);
		ASSERT_NE(fWindow, nullptr);
	}

	void TearDown() override
	{
		vdp::Touch::ReleaseAll();
		vdp::NativeWindow::Destroy(fWindow);
		ASSERT_TRUE(vdp::WindowSystem::Install(nullptr));
		vdp::Mouse::ReleaseAll();
	}

	static intptr_t Point(int32_t x, int32_t y)
	{
		return intptr_t((uint32_t(uint16_t(y)) << 16) | uint16_t(x));
	}
	static int32_t IdOf(const TouchMessage& message) { return int32_t(std::get<1>(message) & 0xFFFF); }
	static uint32_t FlagsOf(const TouchMessage& message)
	{
		return uint32_t((std::get<1>(message) >> 16) & 0xFFFF);
	}

	// The messages of one kind, in order.
	static std::vector<TouchMessage> Only(uint32_t kind)
	{
		std::vector<TouchMessage> found;
		for (const TouchMessage& message : sTouchMessages) {
			if (std::get<0>(message) == kind)
				found.push_back(message);
		}
		return found;
	}

	vdp::NativeWindow* fWindow = nullptr;
};

TEST_F(TouchTest, FingersBecomePointerMessagesWithScreenPoints)
{
	vdp::Touch::FingerDown(fWindow, 7, 10, 20);
	vdp::Touch::FingerDown(fWindow, 8, 30, 40);
	vdp::Touch::FingerMove(fWindow, 8, 35, 45);
	ASSERT_EQ(Only(vdp::kWmPointerDown).size(), 2u);
	const TouchMessage first = Only(vdp::kWmPointerDown)[0];
	const TouchMessage second = Only(vdp::kWmPointerDown)[1];
	EXPECT_EQ(std::get<2>(first), Point(110, 70));
	EXPECT_EQ(std::get<2>(second), Point(130, 90));
	EXPECT_NE(IdOf(first), IdOf(second));
	// The first finger is the primary contact; both are new, in range and in contact.
	EXPECT_TRUE(FlagsOf(first) & vdp::Touch::kFlagPrimary);
	EXPECT_FALSE(FlagsOf(second) & vdp::Touch::kFlagPrimary);
	EXPECT_TRUE(FlagsOf(second) & vdp::Touch::kFlagNew);
	EXPECT_TRUE(FlagsOf(second) & vdp::Touch::kFlagInContact);

	ASSERT_EQ(Only(vdp::kWmPointerUpdate).size(), 1u);
	EXPECT_EQ(IdOf(Only(vdp::kWmPointerUpdate)[0]), IdOf(second));
	vdp::TouchContact contact;
	ASSERT_TRUE(vdp::Touch::ContactInfo(IdOf(second), contact));
	EXPECT_FLOAT_EQ(contact.x, 135);
	EXPECT_FLOAT_EQ(contact.y, 95);
	EXPECT_FLOAT_EQ(contact.right, 135);
	EXPECT_FLOAT_EQ(contact.bottom, 95);
	EXPECT_TRUE(vdp::Touch::IsTouchPointer(IdOf(first)));
	EXPECT_EQ(vdp::Touch::CountContacts(), 2);
}

TEST_F(TouchTest, ALiftedContactIsListedWhileItsLiftIsHandled)
{
	vdp::Touch::FingerDown(fWindow, 1, 10, 10);
	const int32_t id = IdOf(Only(vdp::kWmPointerDown)[0]);
	vdp::Touch::FingerUp(fWindow, 1, 10, 10);
	ASSERT_EQ(Only(vdp::kWmPointerUp).size(), 1u);
	EXPECT_TRUE(sLiftedStillListed);
	EXPECT_FALSE(vdp::Touch::IsTouchPointer(id));
	EXPECT_EQ(vdp::Touch::CountContacts(), 0);
	// A later finger never takes the id of the one just lifted.
	vdp::Touch::FingerDown(fWindow, 1, 10, 10);
	EXPECT_NE(IdOf(Only(vdp::kWmPointerDown)[1]), id);
}

TEST_F(TouchTest, UnknownAndRepeatedFingersAreIgnored)
{
	vdp::Touch::FingerMove(fWindow, 5, 1, 1);
	vdp::Touch::FingerUp(fWindow, 5, 1, 1);
	EXPECT_TRUE(sTouchMessages.empty());
	vdp::Touch::FingerDown(fWindow, 5, 1, 1);
	vdp::Touch::FingerDown(fWindow, 5, 2, 2);
	EXPECT_EQ(Only(vdp::kWmPointerDown).size(), 1u);
	EXPECT_EQ(vdp::Touch::CountContacts(), 1);
}

TEST_F(TouchTest, ReleaseAllLiftsEveryFinger)
{
	vdp::Touch::FingerDown(fWindow, 1, 10, 10);
	vdp::Touch::FingerDown(fWindow, 2, 20, 10);
	vdp::Touch::ReleaseAll();
	EXPECT_EQ(Only(vdp::kWmPointerUp).size(), 2u);
	EXPECT_EQ(vdp::Touch::CountContacts(), 0);
}

TEST_F(TouchTest, ThePrimaryContactIsTheLeftButton)
{
	// A tap: the press waits for the lift, then press and release.
	vdp::Touch::FingerDown(fWindow, 1, 10, 10);
	EXPECT_TRUE(Only(vdp::kWmLButtonDown).empty());
	vdp::Touch::FingerUp(fWindow, 1, 10, 10);
	ASSERT_EQ(Only(vdp::kWmLButtonDown).size(), 1u);
	EXPECT_EQ(std::get<2>(Only(vdp::kWmLButtonDown)[0]), Point(10, 10));
	EXPECT_EQ(Only(vdp::kWmLButtonUp).size(), 1u);

	// A move within the slop presses nothing; beyond it the press lands where the finger went
	// down and the move follows.
	sTouchMessages.clear();
	vdp::Touch::FingerDown(fWindow, 2, 50, 50);
	vdp::Touch::FingerMove(fWindow, 2, 53, 50);
	EXPECT_TRUE(Only(vdp::kWmLButtonDown).empty());
	vdp::Touch::FingerMove(fWindow, 2, 70, 50);
	ASSERT_EQ(Only(vdp::kWmLButtonDown).size(), 1u);
	EXPECT_EQ(std::get<2>(Only(vdp::kWmLButtonDown)[0]), Point(50, 50));
	ASSERT_FALSE(Only(vdp::kWmMouseMove).empty());
	EXPECT_EQ(std::get<2>(Only(vdp::kWmMouseMove).back()), Point(70, 50));

	// A second finger moves no mouse.
	const size_t moves = Only(vdp::kWmMouseMove).size();
	vdp::Touch::FingerDown(fWindow, 3, 90, 90);
	vdp::Touch::FingerMove(fWindow, 3, 120, 90);
	EXPECT_EQ(Only(vdp::kWmMouseMove).size(), moves);
	vdp::Touch::FingerUp(fWindow, 2, 70, 50);
	EXPECT_EQ(Only(vdp::kWmLButtonUp).size(), 1u);
}

} // namespace
