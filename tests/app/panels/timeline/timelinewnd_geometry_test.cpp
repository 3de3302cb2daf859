// The Timeline panel's layout: its rectangles for given metrics, the frame-to-pixel mapping and
// its inverse, the frame-width zoom, the axis growing as it scrolls and the frame limit.
#include "panels/timeline/timelinewnd.h"

#include <gtest/gtest.h>

#include <climits>

#include "panels/timeline/timelinewnd_fixture.h"
#include "vd_widgets/scrolling/vd_scrollbar.h"

namespace {

using TimelineGeometryTest = TimelineWndFixture;

} // namespace

TEST_F(TimelineGeometryTest, RectanglesFollowTheMetricsAndTheToolbar)
{
	OpenPanel();
	const int32_t w = fPanel->Width();
	const int32_t h = fPanel->Height();
	const struct {
		int32_t toolbar;
		int32_t t;
	} cases[] = {{24, 23}, {0, 0}};
	for (const auto& c : cases) {
		fPanel->SetLayoutMetrics({14, c.toolbar, 18, 14, 52});
		const VD_Rect toolbar = fPanel->ToolbarRect();
		EXPECT_EQ(toolbar.left, 52);
		EXPECT_EQ(toolbar.right, w);
		EXPECT_EQ(toolbar.bottom, c.t);
		const VD_Rect ruler = fPanel->RulerRect();
		EXPECT_EQ(ruler.left, 52);
		EXPECT_EQ(ruler.top, c.t + 1);
		EXPECT_EQ(ruler.right, w - 14);
		EXPECT_EQ(ruler.bottom, c.t + 18);
		const VD_Rect onion = fPanel->RulerAndOnionRect();
		EXPECT_EQ(onion.bottom, c.t + 18 + 16);
		const VD_Rect area = fPanel->ChannelAreaRect();
		EXPECT_EQ(area.left, 52);
		EXPECT_EQ(area.top, c.t + 18 + 16 + 1);
		EXPECT_EQ(area.right, w - 14);
		EXPECT_EQ(area.bottom, h - 14);
		const VD_Rect names = fPanel->NameColumnRect();
		EXPECT_EQ(names.left, 0);
		EXPECT_EQ(names.top, area.top + 14);
		EXPECT_EQ(names.right, 49);
		EXPECT_EQ(names.bottom, h - 14);
		const VD_Rect expander = fPanel->ExpanderButtonRect();
		EXPECT_EQ(expander.left, 5);
		EXPECT_EQ(expander.top, c.t + 4);
	}
}

TEST_F(TimelineGeometryTest, FramesMapToPixelsAndBack)
{
	OpenPanel();
	for (int32_t width : {1, 2, 4, 8, 16}) {
		fPanel->SetFrameWidth(width);
		int32_t first = 0;
		int32_t last = 0;
		fPanel->VisibleFrameRange(first, last);
		const VD_Rect area = fPanel->ChannelAreaRect();
		EXPECT_EQ(last, first + (area.right - area.left + 1) / width - 1);
		for (int32_t f = first; f <= last; f++) {
			const int32_t x = fPanel->FrameX(f);
			ASSERT_EQ(x, area.left + (f - first + 1) * width);
			ASSERT_EQ(fPanel->FrameAtPoint(VD_Point(x, 100)), f) << "width " << width;
		}
	}
}

TEST_F(TimelineGeometryTest, ZoomDoublesAndHalvesWithinOneToSixteen)
{
	OpenPanel();
	const struct {
		int32_t from;
		bool in;
		int32_t to;
	} cases[] = {{8, true, 16}, {16, true, 16}, {8, false, 4}, {2, false, 1}, {1, false, 1}};
	for (const auto& c : cases) {
		fPanel->SetFrameWidth(c.from);
		fPanel->ZoomFrames(c.in);
		EXPECT_EQ(fPanel->FrameWidth(), c.to) << c.from << (c.in ? " in" : " out");
	}
	// Through the commands too.
	fPanel->SetFrameWidth(8);
	VD_Message zoom(TimelineWnd::kZoomInFrames);
	fPanel->HandleMessage(&zoom);
	EXPECT_EQ(fPanel->FrameWidth(), 16);
}

TEST_F(TimelineGeometryTest, ScrollingToTheEndGrowsTheAxisWithSilentLevels)
{
	OpenPanel();
	EXPECT_EQ(fPanel->FrameCount(), TimelineWnd::kInitialFrameCount);
	const int32_t target = fPanel->FrameCount() + 100;
	fPanel->ScrollToFrame(target);
	EXPECT_GE(fPanel->LastVisibleFrame(), target);
	EXPECT_LE(fPanel->FirstVisibleFrame(), target);
	EXPECT_EQ(fPanel->FrameCount(), fPanel->LastVisibleFrame() + TimelineWnd::kFrameGrowth);
	for (int32_t f = TimelineWnd::kInitialFrameCount; f < fPanel->FrameCount(); f++)
		ASSERT_EQ(fPanel->AudioLevel(f), 0.0f) << f;
	// The scroll bar can reach the new end.
	int32_t minimum = 0;
	int32_t maximum = 0;
	fPanel->FrameScrollBar()->GetRange(minimum, maximum);
	EXPECT_GE(maximum, fPanel->FirstVisibleFrame());
}

TEST_F(TimelineGeometryTest, FramesAreHeldToAMillion)
{
	OpenPanel();
	fPanel->ScrollToFrame(INT32_MAX);
	EXPECT_LE(fPanel->FirstVisibleFrame(), TimelineWnd::kMaxFrame);
	EXPECT_LE(fPanel->FrameCount(), TimelineWnd::kMaxFrame + TimelineWnd::kFrameGrowth);
	EXPECT_GE(fPanel->LastVisibleFrame(), TimelineWnd::kMaxFrame - 2);
	EXPECT_EQ(fPanel->FrameAtPoint(VD_Point(INT32_MAX, 0)), TimelineWnd::kMaxFrame);
	EXPECT_EQ(fPanel->FrameAtPoint(VD_Point(INT32_MIN, 0)), 0);
	// The current frame beyond the limit is shown at the limit.
	fPanel->SetCurrentFrame(INT32_MAX, false);
	EXPECT_EQ(fPanel->ShownFrame(), TimelineWnd::kMaxFrame);
}
