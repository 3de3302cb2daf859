#include "vd_guibase/shell/vd_screen.h"

#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/foundation/rgb_color.h"
#include "vd_platform/window/vdp_windowsystem.h"
#include "vd_platform/window/vdp_windowsystemfake.h"

namespace {

vdp::DisplayInfo Display(int32_t left, int32_t top, int32_t width, int32_t height, int32_t taskBar,
    bool primary, int32_t bits = 32)
{
	vdp::DisplayInfo info;
	info.left = info.workLeft = left;
	info.top = info.workTop = top;
	info.right = info.workRight = left + width;
	info.bottom = top + height;
	info.workBottom = info.bottom - taskBar;
	info.bitsPerPixel = bits;
	info.primary = primary;
	return info;
}

class ScreenTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		auto fake = std::make_unique<vdp::FakeWindowSystem>();
		fFake = fake.get();
		ASSERT_TRUE(vdp::WindowSystem::Install(std::move(fake)));
	}
	void TearDown() override
	{
		vdp::SetDpiOverride(0);
		vdp::ClearWorkAreaOverride();
		(void)vdp::WindowSystem::Install(nullptr);
		// Leaves the cached scale as a plain screen gives it.
		(void)GetScreenPixelScale();
	}

	vdp::FakeWindowSystem* fFake = nullptr;
};

} // namespace

TEST_F(ScreenTest, DpiToPixelScale)
{
	struct Case {
		int32_t dpi;
		int32_t scale;
	};
	// A screen tall enough for its dpi to count; headless, the dpi comes from the override.
	fFake->SetDisplays({Display(0, 0, 3840, 2160, 40, true)});
	for (Case c : std::vector<Case> {{96, 1}, {120, 1}, {144, 2}, {192, 2}, {240, 3}, {72, 1}}) {
		vdp::SetDpiOverride(c.dpi);
		EXPECT_EQ(GetScreenDpi(), c.dpi);
		EXPECT_EQ(GetScreenPixelScale(), c.scale) << c.dpi;
		EXPECT_EQ(PixelScaleForDpi(c.dpi), c.scale) << c.dpi;
		MonitorInfo info;
		info.dpi = c.dpi;
		EXPECT_EQ(info.PixelScale(), c.scale);
	}
	// What the system reports wins over the override.
	fFake->SetReportedDpi(192);
	EXPECT_EQ(GetScreenDpi(), 192);
}

TEST_F(ScreenTest, AScreenOf1080LinesOrFewerIsTakenAs96Dpi)
{
	fFake->SetDisplays({Display(0, 0, 1920, 1080, 0, true)});
	vdp::SetDpiOverride(144);
	EXPECT_EQ(GetScreenDpi(), 96);
	EXPECT_EQ(GetScreenPixelScale(), 1);
	MonitorInfo fresh;
	EXPECT_EQ(fresh.dpi, 96);
	EXPECT_FALSE(fresh.valid);
}

TEST_F(ScreenTest, WorkAreaOfAHighDpiScreen)
{
	fFake->SetDisplays({Display(0, 0, 2560, 1440, 48, true)});
	vdp::SetDpiOverride(144);
	ASSERT_EQ(GetScreenPixelScale(), 2);
	VD_Rect area = ScreenWorkArea();
	EXPECT_EQ((std::vector<int32_t> {area.left, area.top, area.right, area.bottom}),
	    (std::vector<int32_t> {0, 0, 1272, 676}));

	// A test may set the work area itself.
	vdp::SetWorkAreaOverride(0, 0, 2000, 1200);
	area = ScreenWorkArea();
	EXPECT_EQ((std::vector<int32_t> {area.left, area.top, area.right, area.bottom}),
	    (std::vector<int32_t> {0, 0, 992, 580}));
}

TEST_F(ScreenTest, MonitorsInLayoutUnits)
{
	fFake->SetDisplays({Display(0, 0, 2560, 1440, 48, true),
	    Display(-1920, 0, 1920, 1080, 0, false, 16), Display(2560, 0, 1024, 768, 0, false, 8)});
	vdp::SetDpiOverride(144);
	ASSERT_EQ(GetMonitorCount(), 3);
	MonitorInfo info;
	ASSERT_TRUE(GetMonitorFrame(1, info));
	EXPECT_TRUE(info.valid);
	EXPECT_FALSE(info.primary);
	EXPECT_EQ(info.frame.left, -960);
	EXPECT_EQ(info.frame.right, 0);
	EXPECT_EQ(info.frame.bottom, 540);
	EXPECT_EQ(info.bitsPerPixel, 16);
	EXPECT_EQ(info.depthClass, 2);
	EXPECT_EQ(info.dpi, 144);
	ASSERT_TRUE(GetMonitorFrame(0, info));
	EXPECT_TRUE(info.primary);
	EXPECT_EQ(info.workArea.bottom, 696);
	EXPECT_EQ(info.depthClass, 4);
	ASSERT_TRUE(GetMonitorFrame(2, info));
	EXPECT_EQ(info.depthClass, 1);

	MonitorInfo untouched;
	EXPECT_FALSE(GetMonitorFrame(3, untouched));
	EXPECT_FALSE(GetMonitorFrame(-1, untouched));
	EXPECT_FALSE(untouched.valid);

	(void)vdp::WindowSystem::Install(nullptr);
	EXPECT_EQ(GetMonitorCount(), 0);
	EXPECT_FALSE(GetMonitorFrame(0, untouched));
	EXPECT_EQ(GetScreenDpi(), 96);
}

TEST_F(ScreenTest, ColourUnderTheCursor)
{
	fFake->SetCursorPosition(10, 20);
	fFake->SetScreenColor(true, 1, 2, 3);
	rgb_color color {9, 9, 9, 9};
	ASSERT_TRUE(GetScreenColorAtCursor(color));
	EXPECT_EQ(
	    (std::vector<int> {color.r, color.g, color.b, color.a}), (std::vector<int> {1, 2, 3, 255}));
	fFake->SetScreenColor(false, 4, 5, 6);
	EXPECT_FALSE(GetScreenColorAtCursor(color));
	EXPECT_EQ(color.r, 1) << "left untouched";
}

TEST_F(ScreenTest, OtherThreadsGetTheScaleTheInterfaceThreadWorkedOut)
{
	fFake->SetDisplays({Display(0, 0, 3840, 2160, 40, true)});
	vdp::SetDpiOverride(192);
	ASSERT_EQ(GetScreenPixelScale(), 2);
	vdp::SetDpiOverride(240);
	int32_t fromWorker = 0;
	std::thread worker([&] { fromWorker = GetScreenPixelScale(); });
	worker.join();
	EXPECT_EQ(fromWorker, 2);
	EXPECT_EQ(GetScreenPixelScale(), 3);
}

TEST(KeepAwakeRequests, TwoRequestsAndOneWithdrawalLetTheSystemSleep)
{
	(void)KeepSystemAwake();
	EXPECT_NE(KeepSystemAwake() & 1u, 0u) << "the previous state asked to stay awake";
	AllowSystemSleep();
	EXPECT_EQ(KeepSystemAwake() & 1u, 0u);
	AllowSystemSleep();
}
