#include "export/animview.h"

#include <gtest/gtest.h>

#include <memory>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_platform/window/vdp_taskbar.h"
#include "vd_widgets/support/widget_fixture.h"

namespace {

constexpr rgb_color kAnimViewTestRed = {255, 0, 0, 255};

class AnimViewTest : public WidgetFixture {
protected:
	// A view 100 wide and 50 high at (10, 10) over a red image of the size.
	AnimView* MakeView(int32_t imageWidth, int32_t imageHeight)
	{
		fImage = std::make_unique<VD_BaseImage>();
		EXPECT_EQ(fImage->Allocate(imageWidth, imageHeight, 32), 0);
		fImage->Fill(kAnimViewTestRed);
		auto* view = new AnimView(VD_Rect(0, 0, 99, 49), fImage.get());
		return Add(view, 10, 10);
	}
	void Drag(AnimView* view, VD_Point from, VD_Point to)
	{
		VD_Message event;
		view->MouseDown(from, 1, 0, &event);
		view->MouseMoved(to, 0, &event);
		view->MouseUp(to, 1, 0, &event);
	}

	std::unique_ptr<VD_BaseImage> fImage;
};

} // namespace

TEST_F(AnimViewTest, ImageAsWideAsTheViewOrOneWiderIsCentred)
{
	const struct {
		int32_t width;
		int32_t left;
	} cases[] = {{100, -1}, {101, -1}, {60, 19}};
	for (const auto& c : cases) {
		AnimView* view = MakeView(c.width, 50);
		view->Draw();
		EXPECT_EQ(view->ImageOrigin().x, c.left) << c.width;
		// Dragging does not move an image that fits.
		Drag(view, VD_Point(50, 20), VD_Point(10, 20));
		view->Draw();
		EXPECT_EQ(view->ImageOrigin().x, c.left) << c.width;
		fRoot->RemoveChild(view);
		delete view;
	}
}

TEST_F(AnimViewTest, SmallImageShowsOnTheBackgroundColour)
{
	AnimView* view = MakeView(60, 30);
	view->Draw();
	// Centred: left 99 / 2 - 30 = 19, top 49 / 2 - 15 = 9, in a view at (10, 10).
	EXPECT_TRUE(NearColor(PixelAt(10 + 19 + 5, 10 + 9 + 5), kAnimViewTestRed, 2));
	EXPECT_TRUE(NearColor(PixelAt(10 + 2, 10 + 2), VD_ThemeColors::WindowBackground, 2));
}

TEST_F(AnimViewTest, LargerImageStartsCentredScrollsAndClampsAfterADrag)
{
	AnimView* view = MakeView(300, 50);
	// Centred at first: -((300 - 100 - 1) / 2).
	EXPECT_EQ(view->Offset().x, -99);
	view->Draw();
	EXPECT_EQ(view->ImageOrigin().x, -99);

	// Past the left edge: the next drawing shows the image against it.
	Drag(view, VD_Point(10, 10), VD_Point(210, 10));
	EXPECT_EQ(view->Offset().x, 0);
	Drag(view, VD_Point(90, 10), VD_Point(95, 10));
	EXPECT_EQ(view->ImageOrigin().x, 0);
	EXPECT_EQ(view->Offset().x, 0);

	// Past the right edge: 99 - 300 + 2.
	Drag(view, VD_Point(90, 10), VD_Point(-400, 10));
	EXPECT_EQ(view->ImageOrigin().x, -199);
	EXPECT_EQ(view->Offset().x, -199);
	EXPECT_FALSE(view->IsDragging());
	// Two wider scrolls too: its range is one pixel.
	fRoot->RemoveChild(view);
	delete view;
	view = MakeView(102, 50);
	Drag(view, VD_Point(50, 10), VD_Point(0, 10));
	EXPECT_EQ(view->ImageOrigin().x, -1);
}

TEST_F(AnimViewTest, DrawingReportsThePercentOnTheTaskbar)
{
	AnimView* view = MakeView(20, 20);
	view->SetPercent(42);
	view->Draw();
	vdp::TaskbarProgress progress;
	ASSERT_TRUE(vdp::TaskbarProgressOf(fNative, progress));
	EXPECT_EQ(progress.value, 42);
	EXPECT_EQ(progress.total, 100);
}

TEST_F(AnimViewTest, ImageWithoutPixelsShowsTheBackgroundAndStillReports)
{
	VD_BaseImage empty;
	auto* view = Add(new AnimView(VD_Rect(0, 0, 99, 49), &empty), 10, 10);
	view->SetPercent(7);
	view->Draw();
	EXPECT_TRUE(NearColor(PixelAt(60, 35), VD_ThemeColors::WindowBackground, 2));
	vdp::TaskbarProgress progress;
	ASSERT_TRUE(vdp::TaskbarProgressOf(fNative, progress));
	EXPECT_EQ(progress.value, 7);
}

TEST(AnimViewAloneTest, WithoutAWindowNothingIsDrawnOrReported)
{
	VD_BaseImage image;
	ASSERT_EQ(image.Allocate(10, 10, 32), 0);
	AnimView view(VD_Rect(0, 0, 9, 9), &image);
	view.SetPercent(50);
	view.Draw();
	EXPECT_EQ(view.ImageOrigin().x, 0);
}

TEST_F(AnimViewTest, BackdropShowsUnderTransparentPixels)
{
	AnimView* view = MakeView(60, 30);
	fImage->Fill(rgb_color {0, 0, 0, 0});
	view->Draw();
	// Copied as it is: transparent black.
	EXPECT_TRUE(NearColor(PixelAt(10 + 19 + 5, 10 + 9 + 5), rgb_color {0, 0, 0, 0}, 2));
	const rgb_color cream = {240, 230, 200, 255};
	view->SetBackdrop(cream);
	view->Draw();
	EXPECT_TRUE(NearColor(PixelAt(10 + 19 + 5, 10 + 9 + 5), cream, 2));
	// Outside the image the window background stays.
	EXPECT_TRUE(NearColor(PixelAt(10 + 2, 10 + 2), VD_ThemeColors::WindowBackground, 2));
}
