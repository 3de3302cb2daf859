#include "vd_platform/window/vdp_inputhold.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_keyboard.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowmessages.h"
#include "vd_platform/window/vdp_windowsystemfake.h"

namespace {

std::vector<uint32_t> sInputHoldCodes;

intptr_t InputHoldRecord(
    vdp::NativeWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
	sInputHoldCodes.push_back(message);
	return vdp::NativeWindow::DefaultProcedure(window, message, wParam, lParam);
}

class InputHoldTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		sInputHoldCodes.clear();
		vdp::Keyboard::ReleaseAll();
		auto fake = std::make_unique<vdp::FakeWindowSystem>();
		fFake = fake.get();
		ASSERT_TRUE(vdp::WindowSystem::Install(std::move(fake)));
		vdp::WindowParams params;
		params.width = 40;
		params.height = 30;
		params.procedure = &InputHoldRecord;
		fWindow = vdp::NativeWindow::Create(params);
		ASSERT_NE(fWindow, nullptr);
		fWindow->Show(false);
		Drain();
		sInputHoldCodes.clear();
	}

	void TearDown() override
	{
		while (vdp::InputHeld())
			vdp::ReleaseInput();
		for (vdp::NativeWindow* window : vdp::NativeWindow::LiveWindows())
			vdp::NativeWindow::Destroy(window);
		Drain();
		(void)vdp::WindowSystem::Install(nullptr);
		vdp::Keyboard::ReleaseAll();
	}

	static void Drain()
	{
		while (vdp::MessagePump::Shared().PumpOne(false)) { }
	}

	int32_t Count(uint32_t code) const
	{
		int32_t n = 0;
		for (uint32_t c : sInputHoldCodes)
			n += c == code ? 1 : 0;
		return n;
	}

	vdp::FakeWindowSystem* fFake = nullptr;
	vdp::NativeWindow* fWindow = nullptr;
};

TEST(InputHoldKinds, InputAndCloseAreHeldPaintsTimersAndTheRestAreNot)
{
	const uint32_t held[]
	    = {vdp::kWmClose, vdp::kWmKeyDown, vdp::kWmKeyUp, vdp::kWmChar, vdp::kWmSysKeyDown,
	        vdp::kWmSysChar, vdp::kWmMouseMove, vdp::kWmLButtonDown, vdp::kWmRButtonUp,
	        vdp::kWmMouseWheel, vdp::kWmMouseHWheel, vdp::kWmPointerDown, vdp::kWmPointerLeave};
	const uint32_t passed[] = {vdp::kWmPaint, vdp::kWmTimer, vdp::kWmSize, vdp::kWmActivate,
	    vdp::kWmSetCursor, vdp::kWmDestroy, vdp::kWmUser, vdp::kWmCopyData};
	for (uint32_t code : held)
		EXPECT_TRUE(vdp::IsHeldInputMessage(code)) << code;
	for (uint32_t code : passed)
		EXPECT_FALSE(vdp::IsHeldInputMessage(code)) << code;
}

TEST_F(InputHoldTest, HeldInputArrivesInOrderWhenTheLastHoldEnds)
{
	vdp::HoldInput();
	vdp::HoldInput();
	fFake->InjectMouseDown(fWindow, 1, 5, 5);
	fFake->InjectMouseUp(fWindow, 1, 5, 5);
	fFake->InjectKeyDown(fWindow, 'A');
	fWindow->Invalidate({0, 0, 10, 10});
	Drain();
	EXPECT_EQ(Count(vdp::kWmLButtonDown), 0);
	EXPECT_EQ(Count(vdp::kWmKeyDown), 0);
	EXPECT_EQ(Count(vdp::kWmPaint), 1);
	EXPECT_EQ(vdp::HeldInputCount(), 3);

	vdp::ReleaseInput();
	EXPECT_TRUE(vdp::InputHeld());
	EXPECT_EQ(Count(vdp::kWmLButtonDown), 0);
	vdp::ReleaseInput();
	EXPECT_FALSE(vdp::InputHeld());
	EXPECT_EQ(vdp::HeldInputCount(), 0);
	std::vector<uint32_t> input;
	for (uint32_t code : sInputHoldCodes) {
		if (vdp::IsHeldInputMessage(code))
			input.push_back(code);
	}
	const std::vector<uint32_t> expected {vdp::kWmLButtonDown, vdp::kWmLButtonUp, vdp::kWmKeyDown};
	EXPECT_EQ(input, expected);
}

TEST_F(InputHoldTest, AHeldCloseRequestClosesOnlyAfterTheHold)
{
	vdp::HoldInput();
	fFake->InjectClose(fWindow);
	Drain();
	EXPECT_TRUE(vdp::NativeWindow::IsLive(fWindow));
	vdp::ReleaseInput();
	EXPECT_FALSE(vdp::NativeWindow::IsLive(fWindow));
}

TEST_F(InputHoldTest, InputForAWindowThatWentMeanwhileIsDropped)
{
	vdp::HoldInput();
	fFake->InjectKeyDown(fWindow, 'B');
	Drain();
	vdp::NativeWindow::Destroy(fWindow);
	sInputHoldCodes.clear();
	vdp::ReleaseInput();
	EXPECT_TRUE(sInputHoldCodes.empty());
	EXPECT_EQ(vdp::HeldInputCount(), 0);
}

TEST_F(InputHoldTest, AnUnmatchedReleaseChangesNothing)
{
	vdp::ReleaseInput();
	EXPECT_FALSE(vdp::InputHeld());
	fFake->InjectKeyDown(fWindow, 'C');
	Drain();
	EXPECT_EQ(Count(vdp::kWmKeyDown), 1);
}

} // namespace
