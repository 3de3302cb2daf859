#include "vd_guibase/shell/vd_dc.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "vd_guibase/shell/window_test_support.h"

#include "vd_base/drawing/vd_font.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_guibase/shell/vd_platformimage.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_fakenativewindow.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowsystemfake.h"

namespace {

bool RegionHas(const VD_DC& dc, int32_t x, int32_t y)
{
	for (const VD_DC::ClipRect& r : dc.ClipRegion()) {
		if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
			return true;
	}
	return false;
}

VD_Layer* LayerAt(int32_t left, int32_t top, int32_t width, int32_t height)
{
	auto* layer = new VD_Layer(3);
	layer->SetSize(width, height);
	layer->MoveTo(left, top);
	return layer;
}

class DCTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		(void)RecordMainThread();
		auto fake = std::make_unique<vdp::FakeWindowSystem>();
		fFake = fake.get();
		ASSERT_TRUE(vdp::WindowSystem::Install(std::move(fake)));
		fWindow = new VD_Wnd("DC", VD_Rect(0, 0, 59, 49), false, 0, nullptr);
		fA = LayerAt(0, 0, 50, 50);
		fB = LayerAt(10, 10, 10, 10);
		fC = LayerAt(30, 30, 10, 10);
		fWindow->AddLayer(fA, false, false, false);
		fWindow->AddLayer(fB, false, false, false);
		fWindow->AddLayer(fC, false, false, false);
	}

	void TearDown() override
	{
		fWindow->Close();
		while (vdp::MessagePump::Shared().PumpOne(false)) { }
		(void)vdp::WindowSystem::Install(nullptr);
	}

	vdp::FakeNativeWindow* Native() const
	{
		return static_cast<vdp::FakeNativeWindow*>(fWindow->GetHWND());
	}

	vdp::FakeWindowSystem* fFake = nullptr;
	VD_Wnd* fWindow = nullptr;
	VD_Layer* fA = nullptr;
	VD_Layer* fB = nullptr;
	VD_Layer* fC = nullptr;
};

TEST_F(DCTest, BottomLayerClipLeavesOutTheLayersInFront)
{
	std::unique_ptr<VD_DC> dc = fWindow->NewDC(fA);
	ASSERT_NE(dc, nullptr);
	dc->SetClipRect(fWindow->GetClientFrame());
	EXPECT_TRUE(RegionHas(*dc, 0, 0));
	EXPECT_TRUE(RegionHas(*dc, 59, 49));
	EXPECT_TRUE(RegionHas(*dc, 9, 15));
	EXPECT_FALSE(RegionHas(*dc, 10, 10));
	EXPECT_FALSE(RegionHas(*dc, 19, 19));
	EXPECT_TRUE(RegionHas(*dc, 20, 19));
	EXPECT_FALSE(RegionHas(*dc, 35, 35));
	EXPECT_FALSE(RegionHas(*dc, 60, 10));
	EXPECT_FALSE(RegionHas(*dc, -1, 10));

	std::unique_ptr<VD_DC> front = fWindow->NewDC(fC);
	front->SetClipRect(fWindow->GetClientFrame());
	ASSERT_EQ(front->ClipRegion().size(), 1u);
	EXPECT_TRUE(RegionHas(*front, 35, 35));
	EXPECT_TRUE(RegionHas(*front, 15, 15));
}

TEST_F(DCTest, AttachClipsToTheWholeClientAreaAndExcludeCuts)
{
	std::unique_ptr<VD_DC> dc = fWindow->NewDC(nullptr);
	ASSERT_TRUE(dc->HasClipRegion());
	EXPECT_TRUE(RegionHas(*dc, 35, 35)) << "without a layer nothing is in front";
	dc->ExcludeRect(VD_Rect(0, 0, 4, 4));
	EXPECT_FALSE(RegionHas(*dc, 4, 4));
	EXPECT_TRUE(RegionHas(*dc, 5, 4));

	dc->SetLayer(fB);
	dc->ClipToLayer();
	EXPECT_TRUE(RegionHas(*dc, 10, 10));
	EXPECT_FALSE(RegionHas(*dc, 9, 10));
	dc->ExcludeLayersAbove();
	EXPECT_TRUE(RegionHas(*dc, 19, 19));

	VD_DC bare;
	bare.SetWindow(fWindow);
	bare.ExcludeRect(VD_Rect(0, 0, 4, 4));
	EXPECT_FALSE(bare.HasClipRegion());
}

TEST_F(DCTest, BlitCopiesTheAskedWidthInsideTheClip)
{
	VD_PlatformImage image;
	ASSERT_EQ(image.Allocate(5, 3, 32), 0);
	image.Fill(rgb_color {255, 0, 0, 255});
	std::unique_ptr<VD_DC> dc = fWindow->NewDC(fA);
	dc->SetClipRect(VD_Rect(0, 0, 59, 49));
	Native()->ClearPresents();
	dc->DrawImage(image, 8, 12);
	EXPECT_EQ(Native()->PresentedPixel(8, 12), 0xFFFF0000u);
	EXPECT_EQ(Native()->PresentedPixel(9, 14), 0xFFFF0000u);
	EXPECT_NE(Native()->PresentedPixel(10, 12), 0xFFFF0000u) << "layer B lies in front";
	EXPECT_NE(Native()->PresentedPixel(13, 12), 0xFFFF0000u) << "five pixels wide, not eight";
	EXPECT_NE(Native()->PresentedPixel(8, 15), 0xFFFF0000u);
	EXPECT_EQ(Native()->PresentCount(), 1);
}

TEST_F(DCTest, BlitDuringAMessageIsCountedAndDrawnDuringTheRefresh)
{
	VD_PlatformImage image;
	ASSERT_EQ(image.Allocate(4, 4, 32), 0);
	std::unique_ptr<VD_DC> dc = fWindow->NewDC(fC);
	Native()->ClearPresents();
	fWindow->messageDepth = 1;
	fWindow->ClearPendingRefreshes();
	int32_t before = fWindow->pendingRefreshes;
	dc->DrawImage(image, 0, 0);
	EXPECT_EQ(fWindow->pendingRefreshes, before + 1);
	EXPECT_EQ(Native()->PresentCount(), 0);
	// Only the area the copy would have covered waits, not the window: the image's 4 x 4 where
	// it was asked each time.
	const auto edges = [this] {
		const VD_Rect& r = fWindow->PendingRefreshRects().back();
		return std::vector<int32_t> {r.left, r.top, r.right, r.bottom};
	};
	ASSERT_EQ(fWindow->PendingRefreshRects().size(), 1u);
	EXPECT_EQ(edges(), (std::vector<int32_t> {0, 0, 3, 3}));
	dc->DrawImage(image, 32, 33);
	ASSERT_EQ(fWindow->PendingRefreshRects().size(), 2u);
	EXPECT_EQ(edges(), (std::vector<int32_t> {32, 33, 35, 36}));
	fWindow->ClearPendingRefreshes();
	before = fWindow->pendingRefreshes;
	fWindow->refreshing = true;
	dc->DrawImage(image, 30, 30);
	EXPECT_EQ(Native()->PresentCount(), 1);
	fWindow->refreshing = false;
	fWindow->messageDepth = 0;
	fWindow->pendingRefreshes = 0;

	VD_PlatformImage empty;
	dc->DrawImage(empty, 0, 0);
	EXPECT_EQ(Native()->PresentCount(), 1);
}

TEST_F(DCTest, LayeredWindowsAreNotBlitted)
{
	VD_Wnd layered("", VD_Rect(0, 0, 9, 9), false, 10, nullptr);
	VD_PlatformImage image;
	ASSERT_EQ(image.Allocate(4, 4, 32), 0);
	std::unique_ptr<VD_DC> dc = layered.NewDC(nullptr);
	auto* native = static_cast<vdp::FakeNativeWindow*>(layered.GetHWND());
	native->ClearPresents();
	dc->DrawImage(image, 0, 0);
	EXPECT_EQ(native->PresentCount(), 0);
}

TEST_F(DCTest, ScaledClipCoversWholeDevicePixels)
{
	UseTallScreen(*fFake, 192);
	VD_Wnd window("", VD_Rect(0, 0, 19, 19), false, 0, nullptr);
	VD_Layer* bottom = LayerAt(0, 0, 20, 20);
	VD_Layer* front = LayerAt(5, 5, 5, 5);
	window.AddLayer(bottom, false, false, false);
	window.AddLayer(front, false, false, false);
	std::unique_ptr<VD_DC> dc = window.NewDC(bottom);
	dc->SetClipRect(VD_Rect(0, 0, 19, 19));
	EXPECT_TRUE(RegionHas(*dc, 39, 39));
	EXPECT_FALSE(RegionHas(*dc, 40, 39));
	EXPECT_FALSE(RegionHas(*dc, 10, 10));
	EXPECT_FALSE(RegionHas(*dc, 19, 19)) << "the front layer's last device pixels are its own";
	EXPECT_TRUE(RegionHas(*dc, 20, 19));
	HiResTextFlag = 0;
}

} // namespace
