#include "vd_guibase/views/vd_splitview.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_guibase/geometry_compare.h"

#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_guibase/shell/vd_cursor.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowsystem.h"
#include "vd_platform/window/vdp_windowsystemfake.h"

namespace {

constexpr int32_t kSplitFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kHiddenPosition = VD_SplitView::kHiddenPosition;
const VD_Rect kHidden(kHiddenPosition, kHiddenPosition, 0, 0);

// A pane with minimum and maximum heights that counts how often it was sized.
class Pane : public VD_View {
public:
	Pane(int32_t minimum, bool collapsible, int32_t maximum = 64000)
	    : VD_View(kSplitFollow)
	    , fMinimum(minimum)
	    , fMaximum(maximum)
	{
		frame = VD_Rect(0, 0, 99, 31);
		SetCollapsible(collapsible);
	}

	VD_Point MinimumSize() override { return VD_Point(1, fMinimum); }
	VD_Point MaximumSize() override { return VD_Point(64000, fMaximum); }
	void Resized(VD_Point oldSize, VD_Point newSize) override
	{
		sizings++;
		VD_View::Resized(oldSize, newSize);
	}

	int32_t sizings = 0;

private:
	int32_t fMinimum;
	int32_t fMaximum;
};

// Records the presses that climb out of the split view.
class Holder : public VD_View {
public:
	Holder()
	    : VD_View(kSplitFollow)
	{
	}
	void MouseDown(VD_Point, int32_t button, int32_t, VD_Message*) override
	{
		presses.push_back(button);
	}
	std::vector<int32_t> presses;
};

// A field that takes the focus, standing for a text field being edited.
class SplitField : public VD_View {
public:
	SplitField()
	    : VD_View(kSplitFollow)
	{
	}
	bool AcceptsFocus() override { return true; }
	void FocusChanged(bool has) override { changes.push_back(has); }
	std::vector<bool> changes;
};

// A split view 100 x 400 over two panes.
struct TwoPanes {
	TwoPanes(int32_t min0, bool collapsible0, int32_t min1, bool collapsible1)
	{
		split = std::make_unique<VD_SplitView>();
		upper = new Pane(min0, collapsible0);
		lower = new Pane(min1, collapsible1);
		split->AddChild(upper);
		split->AddChild(lower);
		split->SetSize(100, 400);
	}

	int32_t DividerTop() const { return split->DividerRect(0).top; }

	std::unique_ptr<VD_SplitView> split;
	Pane* upper;
	Pane* lower;
};

float Position(const VD_SplitView& split, int32_t index)
{
	int32_t count = 0;
	const float* positions = split.GetDividerPositions(count);
	return index < count ? positions[index] : -1;
}

TEST(SplitViewTest, NearestRoundsWithPointFiftyOne)
{
	const struct {
		float x;
		int32_t expected;
	} cases[] = {{2.5f, 3}, {2.48f, 2}, {2.49f, 3}, {0.0f, 0}, {-2.5f, -3}, {-2.48f, -2}};
	for (const auto& c : cases)
		EXPECT_EQ(VD_SplitView::Nearest(c.x), c.expected) << c.x;
}

TEST(SplitViewTest, OnePaneFillsAllButTheLastRow)
{
	VD_SplitView split;
	EXPECT_STREQ(split.ClassName(), "VD_SplitView");
	EXPECT_TRUE(split.IsKindOf("VD_Handler"));
	EXPECT_EQ(split.FollowFlags(), 15);
	auto* pane = new Pane(10, false);
	split.AddChild(pane);
	EXPECT_EQ(split.CountDividers(), 0);
	split.SetSize(100, 400);
	EXPECT_EQ(pane->Frame(), VD_Rect(0, 0, 99, 398));
}

TEST(SplitViewTest, AddingAndRemovingPanesResetsTheEvenSplit)
{
	VD_SplitView split;
	split.SetSize(100, 400);
	split.AddChild(new Pane(10, false));
	split.AddChild(new Pane(10, false));
	EXPECT_FLOAT_EQ(Position(split, 0), 50.0f - 0.25f);
	auto* third = new Pane(10, false);
	split.AddChild(third);
	ASSERT_EQ(split.CountDividers(), 2);
	EXPECT_NEAR(Position(split, 0), 100.0f / 3 - 0.25f, 1e-4);
	EXPECT_NEAR(Position(split, 1), 200.0f / 3 - 0.25f, 1e-4);
	split.RemoveChild(third);
	delete third;
	ASSERT_EQ(split.CountDividers(), 1);
	EXPECT_FLOAT_EQ(Position(split, 0), 49.75f);
}

TEST(SplitViewTest, LayoutKeepsMinimumsCollapsesAndHides)
{
	struct Case {
		const char* name;
		int32_t min0;
		bool collapsible0;
		int32_t min1;
		bool collapsible1;
		float percent;
		int32_t dividerTop;
		VD_Rect upper;
		VD_Rect lower;
	};
	const Case cases[] = {
	    {"plain", 100, false, 50, false, 60, 240, VD_Rect(0, 0, 99, 239), VD_Rect(0, 241, 99, 398)},
	    {"upper pane too short", 100, false, 50, false, 10, 100, VD_Rect(0, 0, 99, 99),
	        VD_Rect(0, 101, 99, 398)},
	    {"lower pane too short", 100, false, 50, false, 90, 348, VD_Rect(0, 0, 99, 347),
	        VD_Rect(0, 349, 99, 398)},
	    {"lower pane collapsed", 100, false, 50, true, 97, 398, VD_Rect(0, 0, 99, 397), kHidden},
	    {"upper pane collapsed", 100, true, 50, false, 10, 0, kHidden, VD_Rect(0, 1, 99, 398)},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		TwoPanes panes(c.min0, c.collapsible0, c.min1, c.collapsible1);
		const VD_Point upperSize = panes.upper->Size();
		const VD_Point lowerSize = panes.lower->Size();
		panes.split->SetDividerPosition(c.percent);
		EXPECT_EQ(panes.DividerTop(), c.dividerTop);
		EXPECT_EQ(panes.split->DividerRect(0).bottom, c.dividerTop + 1);
		// A hidden pane keeps the size it had.
		const auto expected = [](const VD_Rect& rect, VD_Point size) {
			return rect.left == kHiddenPosition
			    ? VD_Rect(rect.left, rect.top, rect.left + size.x - 1, rect.top + size.y - 1)
			    : rect;
		};
		EXPECT_EQ(panes.upper->Frame(), expected(c.upper, upperSize));
		EXPECT_EQ(panes.lower->Frame(), expected(c.lower, lowerSize));
	}
}

TEST(SplitViewTest, CollapsingTheLowerPaneSendsTheDividerToTheBottom)
{
	TwoPanes panes(100, false, 50, true);
	panes.split->SetDividerPosition(97);
	EXPECT_FLOAT_EQ(Position(*panes.split, 0), 99.5f);
}

TEST(SplitViewTest, APaneTallerThanItsMaximumPullsItsDividerUp)
{
	VD_SplitView split;
	split.SetSize(100, 400);
	split.AddChild(new Pane(10, false));
	auto* middle = new Pane(10, false, 60);
	split.AddChild(middle);
	split.AddChild(new Pane(10, false));
	// The even split would make the middle pane 133 high: its lower divider comes up to 60
	// below the first.
	split.LayoutPanes();
	EXPECT_EQ(split.DividerRect(0).top, 132);
	EXPECT_EQ(split.DividerRect(1).top, 193);
	EXPECT_EQ(middle->Height(), 60);
}

TEST(SplitViewTest, PanesAddedWhileTheViewHasNoHeightGetTheEvenSplit)
{
	VD_SplitView split;
	split.SetSizeQuietly(100, 0);
	split.AddChild(new Pane(10, false));
	split.AddChild(new Pane(10, false));
	EXPECT_FLOAT_EQ(Position(split, 0), 50.0f);
	split.SetSize(100, 400);
	EXPECT_EQ(split.DividerRect(0).top, 200);
}

TEST(SplitViewTest, DividerPositionsSurviveResizes)
{
	TwoPanes panes(10, false, 10, false);
	panes.split->SetDividerPosition(25);
	EXPECT_EQ(panes.DividerTop(), 100);
	panes.split->SetSize(100, 800);
	EXPECT_EQ(panes.DividerTop(), 200);
	EXPECT_EQ(panes.lower->Frame(), VD_Rect(0, 201, 99, 798));
}

TEST(SplitViewTest, WithOtherThanTwoPanesASetPositionGivesTheEvenSplit)
{
	VD_SplitView split;
	for (int32_t i = 0; i < 3; i++)
		split.AddChild(new Pane(10, false));
	split.SetSize(100, 400);
	split.SetDividerPosition(10);
	EXPECT_EQ(split.CountDividers(), 2);
	EXPECT_NEAR(Position(split, 0), 100.0f / 3 - 0.25f, 1e-4);
}

TEST(SplitViewTest, DragLimitsLeaveCollapsiblePanesOut)
{
	TwoPanes panes(100, false, 50, true);
	panes.split->SetDividerPosition(50);
	panes.split->DragLimits(0);
	EXPECT_EQ(panes.split->LowerDragLimit(), 100);
	EXPECT_EQ(panes.split->UpperDragLimit(), 397);

	TwoPanes plain(100, false, 50, false);
	plain.split->SetDividerPosition(50);
	plain.split->DragLimits(0);
	EXPECT_EQ(plain.split->UpperDragLimit(), 347);
}

TEST(SplitViewTest, DraggingHoldsTheDividerBetweenItsLimits)
{
	struct Case {
		bool collapsible1;
		int32_t pointerY;
		int32_t dividerTop;
	};
	const Case cases[] = {
	    {true, 50, 100},
	    {true, 150, 150},
	    {false, 390, 347},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.pointerY);
		TwoPanes panes(100, false, 50, c.collapsible1);
		panes.split->SetDividerPosition(50);
		VD_Message event(0);
		panes.split->MouseDown(VD_Point(10, 200), 1, 0, &event);
		EXPECT_EQ(panes.split->DraggedDivider(), 0);
		panes.split->MouseMoved(VD_Point(10, c.pointerY), 0, &event);
		EXPECT_EQ(panes.DividerTop(), c.dividerTop);
		panes.split->MouseUp(VD_Point(10, c.pointerY), 1, 0, &event);
		EXPECT_EQ(panes.split->DraggedDivider(), -1);
	}
}

TEST(SplitViewTest, ADragUpPushesTheDividersAboveWhenAPaneWouldBeTooShort)
{
	VD_SplitView split;
	auto* top = new Pane(20, false);
	auto* middle = new Pane(50, false);
	auto* bottom = new Pane(20, false);
	split.AddChild(top);
	split.AddChild(middle);
	split.AddChild(bottom);
	split.SetSize(100, 400);
	VD_Message event(0);
	const int32_t second = split.DividerRect(1).top;
	split.MouseDown(VD_Point(5, second), 1, 0, &event);
	ASSERT_EQ(split.DraggedDivider(), 1);
	split.MouseMoved(VD_Point(5, 100), 0, &event);
	EXPECT_EQ(split.DividerRect(1).top, 100);
	EXPECT_GE(middle->Height(), 50);
	EXPECT_GE(top->Height(), 20);
	EXPECT_LE(split.DividerRect(0).top, 100 - 50);
}

TEST(SplitViewTest, AStepBelowTheThresholdDoesNotLayOut)
{
	TwoPanes panes(100, false, 50, true);
	panes.split->SetDividerPosition(50);
	VD_Message event(0);
	panes.split->MouseDown(VD_Point(10, 200), 1, 0, &event);
	const int32_t sizings = panes.upper->sizings;
	panes.split->MouseMoved(VD_Point(10, 200), 0, &event);
	EXPECT_EQ(panes.upper->sizings, sizings);
	panes.split->MouseMoved(VD_Point(10, 201), 0, &event);
	EXPECT_EQ(panes.upper->sizings, sizings + 1);
}

TEST(SplitViewTest, OnlyALeftPressOnADividerStartsADragAndIsHandedOn)
{
	struct Case {
		int32_t button;
		int32_t y;
		int32_t dragged;
		size_t handedOn;
	};
	const Case cases[] = {{1, 200, 0, 1}, {1, 201, 0, 1}, {2, 200, -1, 0}, {1, 150, -1, 0}};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::to_string(c.button) + " at " + std::to_string(c.y));
		Holder holder;
		auto* split = new VD_SplitView();
		holder.AddChild(split);
		split->AddChild(new Pane(100, false));
		split->AddChild(new Pane(50, false));
		split->SetSize(100, 400);
		split->SetDividerPosition(50);
		VD_Message event(0);
		split->MouseDown(VD_Point(10, c.y), c.button, 0, &event);
		EXPECT_EQ(split->DraggedDivider(), c.dragged);
		EXPECT_EQ(holder.presses.size(), c.handedOn);
	}
}

TEST(SplitViewTest, LayoutEndsTextEditing)
{
	TwoPanes panes(10, false, 10, false);
	auto* field = new SplitField();
	panes.upper->AddChild(field);
	field->SetFocus(true);
	EditingTextView = field;
	panes.split->LayoutPanes();
	EXPECT_EQ(EditingTextView, nullptr);
	EXPECT_FALSE(field->HasFocus());
	ASSERT_EQ(field->changes.size(), 2u);
	EXPECT_FALSE(field->changes.back());
}

TEST(SplitViewTest, CopiesKeepStyleDividersAndPanes)
{
	TwoPanes panes(10, false, 10, false);
	panes.split->UseWideDivider();
	panes.split->SetDividerPosition(30);
	EXPECT_EQ(panes.split->DividerThickness(), 5);
	std::unique_ptr<VD_View> copy = panes.split->Clone();
	auto* split = dynamic_cast<VD_SplitView*>(copy.get());
	ASSERT_NE(split, nullptr);
	EXPECT_EQ(split->CountChildren(), 2);
	EXPECT_EQ(split->DividerThickness(), 5);
	EXPECT_FLOAT_EQ(Position(*split, 0), 30.0f);
	EXPECT_EQ(split->DividerRect(0), panes.split->DividerRect(0));

	VD_SplitView other;
	other.CopyFrom(*panes.split);
	EXPECT_EQ(other.CountChildren(), 2);
	EXPECT_EQ(other.DividerThickness(), 5);
	EXPECT_EQ(other.DraggedDivider(), -1);
}

class SplitViewWindowTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		(void)RecordMainThread();
		ASSERT_TRUE(vdp::WindowSystem::Install(std::make_unique<vdp::FakeWindowSystem>()));
		fWindow = new VD_Wnd("Split", VD_Rect(100, 100, 199, 499), false, 0, nullptr);
		fNative = fWindow->GetHWND();
		fLayer = new VD_Layer(15);
		fLayer->SetSize(100, 400);
		fPanes = std::make_unique<TwoPanes>(100, false, 50, true);
		fSplit = fPanes->split.release();
		fLayer->AddView(fSplit);
		fWindow->AddLayer(fLayer, false, false, false);
		fSplit->SetDividerPosition(50);
		gVResizeCursor = &fResize;
		gVResizeUpCursor = &fUp;
		gVResizeDownCursor = &fDown;
	}

	void TearDown() override
	{
		gVResizeCursor = gVResizeUpCursor = gVResizeDownCursor = nullptr;
		if (vdp::NativeWindow::IsLive(fNative))
			fWindow->Close();
		while (vdp::MessagePump::Shared().PumpOne(false)) { }
		(void)vdp::WindowSystem::Install(nullptr);
	}

	VD_Cursor fResize {"no such cursor", 7, 7};
	VD_Cursor fUp {"no such cursor", 7, 7};
	VD_Cursor fDown {"no such cursor", 7, 7};
	VD_Wnd* fWindow = nullptr;
	vdp::NativeWindow* fNative = nullptr;
	VD_Layer* fLayer = nullptr;
	std::unique_ptr<TwoPanes> fPanes;
	VD_SplitView* fSplit = nullptr;
};

TEST_F(SplitViewWindowTest, CursorShowsWhichWayTheDividerCanMove)
{
	VD_Message event(0);
	fSplit->MouseMoved(VD_Point(10, 200), 0, &event);
	EXPECT_EQ(fWindow->GetCursor(), &fResize);
	fSplit->MouseMoved(VD_Point(10, 150), 0, &event);
	EXPECT_EQ(fWindow->GetCursor(), nullptr);

	// Dragged to its lower limit the divider can only go down.
	fSplit->MouseDown(VD_Point(10, 200), 1, 0, &event);
	fSplit->MouseMoved(VD_Point(10, 100), 0, &event);
	EXPECT_EQ(fWindow->GetCursor(), &fDown);
	fSplit->MouseMoved(VD_Point(10, 397), 0, &event);
	EXPECT_EQ(fWindow->GetCursor(), &fUp);
	fSplit->MouseUp(VD_Point(10, 397), 1, 0, &event);
}

TEST_F(SplitViewWindowTest, DividersAreDrawnInTheInterfaceColours)
{
	const auto pixel = [this](int32_t x, int32_t y) {
		const uint8_t* p = fLayer->Image().PixelAddress(x, y);
		return rgb_color {p[2], p[1], p[0], 255};
	};
	const auto same
	    = [](rgb_color a, rgb_color b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
	fLayer->DrawViews();
	const int32_t r = fSplit->DividerRect(0).top;
	EXPECT_TRUE(same(pixel(50, r), VD_ThemeColors::WidgetOutline));
	EXPECT_TRUE(same(pixel(50, r + 1), VD_ThemeColors::WidgetShadow));

	fSplit->UseWideDivider();
	fLayer->DrawViews();
	const int32_t w = fSplit->DividerRect(0).top;
	const rgb_color rows[] = {VD_ThemeColors::WidgetOutline, VD_ThemeColors::WidgetHighlight,
	    VD_ThemeColors::WidgetFill, VD_ThemeColors::WidgetShadow, VD_ThemeColors::WidgetOutline};
	for (int32_t i = 0; i < 5; i++)
		EXPECT_TRUE(same(pixel(50, w + i), rows[i])) << i;
}

} // namespace
