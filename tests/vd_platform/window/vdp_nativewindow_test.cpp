#include "vd_platform/window/vdp_nativewindow.h"

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_fakenativewindow.h"
#include "vd_platform/window/vdp_keyboard.h"
#include "vd_platform/window/vdp_windowmessages.h"
#include "vd_platform/window/vdp_windowsystemfake.h"

namespace {

using Message = std::tuple<vdp::NativeWindow*, uint32_t, uintptr_t, intptr_t>;

std::vector<Message> sMessages;

intptr_t Record(vdp::NativeWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
	sMessages.emplace_back(window, message, wParam, lParam);
	return vdp::NativeWindow::DefaultProcedure(window, message, wParam, lParam);
}

class NativeWindowTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		sMessages.clear();
		vdp::Keyboard::ReleaseAll();
		auto fake = std::make_unique<vdp::FakeWindowSystem>();
		fFake = fake.get();
		ASSERT_TRUE(vdp::WindowSystem::Install(std::move(fake)));
	}

	void TearDown() override
	{
		for (vdp::NativeWindow* window : vdp::NativeWindow::LiveWindows())
			vdp::NativeWindow::Destroy(window);
		while (vdp::MessagePump::Shared().PumpOne(false)) { }
		(void)vdp::WindowSystem::Install(nullptr);
		vdp::Keyboard::ReleaseAll();
	}

	vdp::NativeWindow* Make(
	    vdp::NativeWindow* owner = nullptr, int32_t width = 20, int32_t height = 10)
	{
		vdp::WindowParams params;
		params.title = "test";
		params.x = 100;
		params.y = 50;
		params.width = width;
		params.height = height;
		params.owner = owner;
		params.procedure = &Record;
		return vdp::NativeWindow::Create(params);
	}

	void Drain()
	{
		while (vdp::MessagePump::Shared().PumpOne(false)) { }
	}

	std::vector<uint32_t> Codes(vdp::NativeWindow* window) const
	{
		std::vector<uint32_t> codes;
		for (const Message& m : sMessages) {
			if (std::get<0>(m) == window)
				codes.push_back(std::get<1>(m));
		}
		return codes;
	}

	vdp::FakeWindowSystem* fFake = nullptr;
};

TEST_F(NativeWindowTest, NoWindowWithoutASystem)
{
	(void)vdp::WindowSystem::Install(nullptr);
	vdp::WindowParams params;
	EXPECT_EQ(vdp::NativeWindow::Create(params), nullptr);
}

TEST_F(NativeWindowTest, DestroyingAnOwnerDestroysItsOwnedWindowsFirst)
{
	vdp::NativeWindow* owner = Make();
	vdp::NativeWindow* owned = Make(owner);
	ASSERT_NE(owned, nullptr);
	vdp::NativeWindow::Destroy(owner);
	EXPECT_FALSE(vdp::NativeWindow::IsLive(owner));
	EXPECT_FALSE(vdp::NativeWindow::IsLive(owned));
	ASSERT_EQ(sMessages.size(), 2u);
	EXPECT_EQ(sMessages[0], Message(owned, vdp::kWmDestroy, 0, 0));
	EXPECT_EQ(sMessages[1], Message(owner, vdp::kWmDestroy, 0, 0));
	// Destroying again is harmless.
	vdp::NativeWindow::Destroy(owner);
	EXPECT_EQ(sMessages.size(), 2u);
}

TEST_F(NativeWindowTest, PostedMessagesOfADestroyedWindowArePurged)
{
	vdp::NativeWindow* window = Make();
	vdp::NativeWindow::Post(window, vdp::kWmUser, 1, 2);
	EXPECT_EQ(vdp::MessagePump::Shared().PendingCount(), 1);
	vdp::NativeWindow::Destroy(window);
	EXPECT_EQ(vdp::MessagePump::Shared().PendingCount(), 0);
	Drain();
	EXPECT_EQ(Codes(window), std::vector<uint32_t> {vdp::kWmDestroy});
}

TEST_F(NativeWindowTest, CloseByDefaultDestroys)
{
	vdp::NativeWindow* window = Make();
	fFake->InjectClose(window);
	Drain();
	EXPECT_FALSE(vdp::NativeWindow::IsLive(window));
	EXPECT_EQ(Codes(window), (std::vector<uint32_t> {vdp::kWmClose, vdp::kWmDestroy}));
}

TEST_F(NativeWindowTest, InvalidationsOfAShownWindowCoalesceIntoOnePaint)
{
	vdp::NativeWindow* window = Make();
	window->Invalidate({0, 0, 5, 5});
	Drain();
	EXPECT_TRUE(Codes(window).empty()) << "hidden windows are not painted";

	// Painted as it appears, without waiting for the pump.
	window->Show(false);
	EXPECT_EQ(Codes(window).back(), vdp::kWmPaint);
	sMessages.clear();
	window->Invalidate({2, 3, 4, 4});
	window->Invalidate({0, 0, 1, 1});
	Drain();
	const std::vector<uint32_t> codes = Codes(window);
	EXPECT_EQ(std::count(codes.begin(), codes.end(), vdp::kWmPaint), 1);
	vdp::SurfaceRect rect;
	EXPECT_FALSE(window->TakeInvalidRect(rect)) << "the default procedure validated it";
}

TEST_F(NativeWindowTest, TakeInvalidRectAnswersTheUnionClippedToTheClient)
{
	vdp::NativeWindow* window = Make(nullptr, 20, 10);
	window->Show(false);
	vdp::SurfaceRect showPaint;
	(void)window->TakeInvalidRect(showPaint);
	window->Invalidate({2, 3, 4, 4});
	window->Invalidate({15, 1, 40, 6});
	vdp::SurfaceRect rect;
	ASSERT_TRUE(window->TakeInvalidRect(rect));
	EXPECT_EQ(rect.left, 2);
	EXPECT_EQ(rect.top, 1);
	EXPECT_EQ(rect.right, 20);
	EXPECT_EQ(rect.bottom, 6);
	EXPECT_FALSE(window->TakeInvalidRect(rect));
}

TEST_F(NativeWindowTest, FrameChangesSendMoveAndSizeAndKeepTheSurfaceContent)
{
	vdp::NativeWindow* window = Make(nullptr, 4, 4);
	window->Surface()[1 * 4 + 2] = 0xFF123456;
	window->SetFrame(110, 50, 6, 3);
	ASSERT_EQ(sMessages.size(), 2u);
	EXPECT_EQ(sMessages[0], Message(window, vdp::kWmMove, 0, (50 << 16) | 110));
	EXPECT_EQ(sMessages[1], Message(window, vdp::kWmSize, 0, (3 << 16) | 6));
	EXPECT_EQ(window->Width(), 6);
	EXPECT_EQ(window->Surface()[1 * 6 + 2], 0xFF123456u);
	window->SetFrame(110, 50, 6, 3);
	EXPECT_EQ(sMessages.size(), 2u);
}

TEST_F(NativeWindowTest, PresentCopiesOnlyTheAskedPartClippedToTheClient)
{
	vdp::NativeWindow* window = Make(nullptr, 4, 2);
	auto* fake = static_cast<vdp::FakeNativeWindow*>(window);
	std::fill(window->Surface(), window->Surface() + 8, 0xFFFF0000u);
	window->Present({1, 0, 9, 1});
	EXPECT_EQ(fake->PresentCount(), 1);
	EXPECT_EQ(fake->LastPresent().right, 4);
	EXPECT_EQ(fake->PresentedPixel(0, 0), 0xFF000000u);
	EXPECT_EQ(fake->PresentedPixel(1, 0), 0xFFFF0000u);
	EXPECT_EQ(fake->PresentedPixel(3, 0), 0xFFFF0000u);
	EXPECT_EQ(fake->PresentedPixel(1, 1), 0xFF000000u);
	window->Present({5, 0, 9, 1});
	EXPECT_EQ(fake->PresentCount(), 1) << "an empty present is not one";
}

// The overlay is drawn over what is presented, never into the surface: half-covering pixels
// blend with the surface, moving it puts the surface back where it was, and clearing it leaves
// the surface alone on screen. A present under it keeps it on top.
TEST_F(NativeWindowTest, AnOverlayIsPresentedOverTheSurfaceWithoutChangingIt)
{
	vdp::NativeWindow* window = Make(nullptr, 8, 4);
	auto* fake = static_cast<vdp::FakeNativeWindow*>(window);
	std::fill(window->Surface(), window->Surface() + 32, 0xFF0000FFu);
	window->Present({0, 0, 8, 4});
	// Two pixels: opaque green, then white at half coverage (premultiplied).
	// Only the part on the client area shows: the second pixel lies outside.
	window->SetOverlay({0xFF00FF00u, 0x80808080u}, 2, 1, 7, 3);
	EXPECT_TRUE(window->HasOverlay());
	EXPECT_EQ(fake->PresentedPixel(7, 3), 0xFF00FF00u);
	EXPECT_EQ(fake->PresentedPixel(6, 3), 0xFF0000FFu);
	window->MoveOverlay(1, 1);
	EXPECT_EQ(fake->PresentedPixel(7, 3), 0xFF0000FFu);
	EXPECT_EQ(fake->PresentedPixel(1, 1), 0xFF00FF00u);
	EXPECT_EQ(fake->PresentedPixel(2, 1), 0xFF8080FFu);
	EXPECT_EQ(window->Surface()[1 * 8 + 1], 0xFF0000FFu);

	window->Surface()[1 * 8 + 1] = 0xFFFF0000u;
	window->Surface()[1 * 8 + 3] = 0xFFFF0000u;
	window->Present({0, 0, 8, 4});
	EXPECT_EQ(fake->PresentedPixel(1, 1), 0xFF00FF00u) << "the overlay stays on top";
	EXPECT_EQ(fake->PresentedPixel(3, 1), 0xFFFF0000u);

	window->ClearOverlay();
	EXPECT_FALSE(window->HasOverlay());
	EXPECT_TRUE(window->OverlayRect().IsEmpty());
	EXPECT_EQ(fake->PresentedPixel(1, 1), 0xFFFF0000u);
	EXPECT_EQ(fake->PresentedPixel(2, 1), 0xFF0000FFu);

	// Pixels that do not fill the size show nothing.
	window->SetOverlay({0xFF00FF00u}, 2, 1, 0, 0);
	EXPECT_FALSE(window->HasOverlay());
	EXPECT_EQ(fake->PresentedPixel(0, 0), 0xFF0000FFu);
}

TEST_F(NativeWindowTest, SizeLimitsAreAskedEachTimeTheWindowAppears)
{
	vdp::NativeWindow* window = Make();
	window->Show(false);
	window->Hide();
	window->Show(false);
	const std::vector<uint32_t> codes = Codes(window);
	EXPECT_EQ(std::count(codes.begin(), codes.end(), vdp::kWmGetMinMaxInfo), 2)
	    << "asked each time the window appears";
	ASSERT_FALSE(codes.empty());
	EXPECT_EQ(codes.front(), vdp::kWmGetMinMaxInfo);
	EXPECT_EQ(window->SizeLimits().minWidth, 1) << "the default procedure keeps the defaults";
}

TEST_F(NativeWindowTest, ActivationMovesBetweenWindows)
{
	vdp::NativeWindow* first = Make();
	vdp::NativeWindow* second = Make();
	first->Show(true);
	EXPECT_TRUE(first->IsActive());
	sMessages.clear();
	second->Show(true);
	EXPECT_FALSE(first->IsActive());
	EXPECT_TRUE(second->IsActive());
	std::vector<Message> activations;
	for (const Message& m : sMessages) {
		if (std::get<1>(m) == vdp::kWmActivate)
			activations.push_back(m);
	}
	ASSERT_EQ(activations.size(), 2u);
	EXPECT_EQ(activations[0],
	    Message(first, vdp::kWmActivate, vdp::kWaInactive, reinterpret_cast<intptr_t>(second)));
	EXPECT_EQ(activations[1], Message(second, vdp::kWmActivate, vdp::kWaActive, 0));
}

} // namespace
