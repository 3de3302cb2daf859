#include "vd_guibase/views/vd_layoutview.h"

#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "vd_guibase/geometry_compare.h"

#include "vd_guibase/views/vd_padview.h"

namespace {

constexpr int32_t kFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;

// A plain view that prefers the given size.
VD_View* Sized(int32_t width, int32_t height)
{
	auto* view = new VD_View(kFollow);
	view->SetSize(width, height);
	return view;
}

VD_View* Spacer(int32_t width, int32_t height)
{
	VD_View* view = Sized(width, height);
	view->SetStretchable(true);
	return view;
}

TEST(LayoutViewTest, WithoutChildrenItTakesItsStoredPreferredSize)
{
	VD_LayoutView view(0, 8, VD_Point(5, 4), kFollow);
	view.SetPreferredSize(70, 30);
	EXPECT_EQ(view.PreferredSize(), VD_Point(70, 30));
	view.Layout();
	EXPECT_EQ(view.Size(), VD_Point(70, 30));
	EXPECT_TRUE(view.IsLayoutContainer());
	EXPECT_EQ(view.MinimumSize(), VD_Point(1, 1));
	EXPECT_EQ(view.MaximumSize(), VD_Point(1, 1));
	EXPECT_STREQ(view.ClassName(), "VD_LayoutView");
	EXPECT_TRUE(view.IsKindOf("VD_View"));
	// A copy is a plain view.
	EXPECT_STREQ(view.Clone()->ClassName(), "VD_View");
}

TEST(LayoutViewTest, RowsAndColumnsStackWithSpacingAndMargins)
{
	struct Case {
		int32_t orientation;
		VD_Point expectedSize;
		int32_t expectedStarts[3];
	};
	// Children 10x11, 20x21 and 30x31; spacing 8, margins (5, 4).
	const Case cases[] = {
	    {0, VD_Point(5 + 10 + 8 + 20 + 8 + 30 + 5, 4 + 31 + 4), {5, 23, 51}},
	    {1, VD_Point(5 + 30 + 5, 4 + 11 + 8 + 21 + 8 + 31 + 4), {4, 23, 52}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.orientation);
		VD_LayoutView view(c.orientation, 8, VD_Point(5, 4), kFollow);
		view.AddChild(Sized(10, 11));
		view.AddChild(Sized(20, 21));
		view.AddChild(Sized(30, 31));
		EXPECT_EQ(view.PreferredSize(), c.expectedSize);
		view.Layout();
		EXPECT_EQ(view.Size(), c.expectedSize);
		for (int32_t i = 0; i < 3; i++) {
			const VD_Point origin = view.ChildAt(i)->Origin();
			EXPECT_EQ(c.orientation == 0 ? origin.x : origin.y, c.expectedStarts[i]) << i;
			EXPECT_EQ(c.orientation == 0 ? origin.y : origin.x, c.orientation == 0 ? 4 : 5);
		}
	}
}

TEST(LayoutViewTest, AlignmentPlacesAChildAcrossTheRow)
{
	struct Case {
		int32_t align;
		int32_t indent;
		VD_Rect expected;
	};
	// A row with cross margin 4 whose tallest child is 21 high; the child under test is 10x10.
	const Case cases[] = {
	    {VD_View::ALIGN_LEFT, 0, VD_Rect(28, 4, 37, 13)},
	    {VD_View::ALIGN_LEFT, 3, VD_Rect(28, 7, 37, 16)},
	    {VD_View::ALIGN_CENTER, 0, VD_Rect(28, 9, 37, 18)},
	    {VD_View::ALIGN_CENTER, 3, VD_Rect(28, 9, 37, 18)},
	    {VD_View::ALIGN_BOTTOM, 0, VD_Rect(28, 15, 37, 24)},
	    {VD_View::ALIGN_FILL, 0, VD_Rect(28, 4, 37, 24)},
	    {VD_View::ALIGN_FILL, 3, VD_Rect(28, 7, 37, 24)},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::to_string(c.align) + " indent " + std::to_string(c.indent));
		VD_LayoutView row(0, 8, VD_Point(5, 4), kFollow);
		row.AddChild(Sized(15, 21), VD_View::ALIGN_LEFT, 0);
		VD_View* child = Sized(10, 10);
		row.AddChild(child, c.align, c.indent);
		row.Layout();
		EXPECT_EQ(child->Frame(), c.expected);
	}
}

TEST(LayoutViewTest, AChildAsLargeAsTheCrossSizeKeepsItsPlace)
{
	VD_LayoutView row(0, 0, VD_Point(0, 0), kFollow);
	VD_View* tall = Sized(10, 30);
	row.AddChild(tall, VD_View::ALIGN_CENTER, 0);
	row.AddChild(Sized(10, 20), VD_View::ALIGN_LEFT, 0);
	row.Layout();
	EXPECT_EQ(tall->Frame(), VD_Rect(0, 0, 9, 29));
}

TEST(LayoutViewTest, FillChildInAColumnAndAfterARealign)
{
	VD_LayoutView column(1, 8, VD_Point(8, 8), kFollow);
	column.AddChild(Sized(100, 20), VD_View::ALIGN_LEFT, 0);
	VD_View* fill = Sized(40, 20);
	column.AddChild(fill, VD_View::ALIGN_FILL, 6);
	column.Layout();
	EXPECT_EQ(fill->Width(), 94);
	EXPECT_EQ(fill->Origin(), VD_Point(14, 36));

	// The frame set from outside: a realign measures it one unit short.
	column.SetSizeQuietly(120, column.Height());
	column.Relayout();
	EXPECT_EQ(fill->Width(), (119 - 16) - 6);
	EXPECT_EQ(fill->Origin(), VD_Point(14, 36));
}

TEST(LayoutViewTest, RealignKeepsPositionsAndCentresAgainstThePresentSize)
{
	VD_LayoutView column(1, 0, VD_Point(0, 0), kFollow);
	VD_View* centred = Sized(20, 10);
	column.AddChild(centred, VD_View::ALIGN_CENTER, 0);
	column.AddChild(Sized(40, 10), VD_View::ALIGN_LEFT, 0);
	column.Layout();
	EXPECT_EQ(centred->Origin(), VD_Point(10, 0));
	column.SetSizeQuietly(101, 20);
	column.Relayout();
	EXPECT_EQ(centred->Origin(), VD_Point(40, 0));
	EXPECT_EQ(centred->Size(), VD_Point(20, 10));
}

TEST(LayoutViewTest, IndentAppliesOnlyToViewsAddedMeanwhile)
{
	VD_LayoutView view(1, 0, VD_Point(0, 0), kFollow);
	VD_View* before = Sized(5, 5);
	VD_View* indented = Sized(5, 5);
	VD_View* after = Sized(5, 5);
	view.AddChild(before);
	view.Indent(VD_LayoutView::DEFAULT_INDENT);
	view.AddChild(indented);
	view.Unindent();
	view.AddChild(after);
	EXPECT_EQ(before->Indent(), 0);
	EXPECT_EQ(indented->Indent(), 16);
	EXPECT_EQ(after->Indent(), 0);
	EXPECT_EQ(indented->Alignment(), VD_View::ALIGN_LEFT);
	view.Layout();
	EXPECT_EQ(indented->Origin(), VD_Point(16, 5));
	EXPECT_EQ(view.PreferredSize(), VD_Point(21, 15));
}

TEST(LayoutViewTest, OpenContainersReceiveTheChildrenUntilPopped)
{
	VD_LayoutView view(1, 8, VD_Point(0, 0), kFollow);
	view.Indent(4);
	VD_LayoutView* row = view.PushH(VD_View::ALIGN_RIGHT, 3, VD_Point(1, 2));
	EXPECT_EQ(view.OpenDepth(), 0);
	EXPECT_EQ(row->Parent(), &view);
	EXPECT_EQ(row->Indent(), 4);
	EXPECT_EQ(row->Alignment(), VD_View::ALIGN_RIGHT);
	EXPECT_FALSE(row->IsVertical());
	EXPECT_EQ(row->Spacing(), 3);
	EXPECT_EQ(row->Margin(), VD_Point(1, 2));

	VD_View* inRow = Sized(5, 5);
	view.AddChild(inRow, VD_View::ALIGN_CENTER, 2);
	EXPECT_EQ(inRow->Parent(), row);
	EXPECT_EQ(inRow->Indent(), 6);

	// A container pushed inside an open one gets no indent of the outer view.
	VD_LayoutView* inner = view.PushV(VD_View::ALIGN_LEFT, -1);
	EXPECT_EQ(inner->Parent(), row);
	EXPECT_EQ(inner->Indent(), 0);
	EXPECT_EQ(inner->Spacing(), 8);
	EXPECT_EQ(inner->Margin(), VD_Point(0, 0));
	view.Pop();
	view.Pop();
	EXPECT_EQ(view.OpenDepth(), -1);
	view.Pop();
	EXPECT_EQ(view.OpenDepth(), -1);

	VD_View* outer = Sized(5, 5);
	view.AddChild(outer);
	EXPECT_EQ(outer->Parent(), &view);
	EXPECT_EQ(view.CountChildren(), 2);
}

TEST(LayoutViewTest, PaddingRunsAlongTheInnermostOpenContainer)
{
	struct Case {
		int32_t outer;
		bool pushRow;
		VD_Point expected;
	};
	const Case cases[] = {
	    {1, false, VD_Point(1, 8)},
	    {0, false, VD_Point(8, 1)},
	    {1, true, VD_Point(8, 1)},
	};
	for (const Case& c : cases) {
		VD_LayoutView view(c.outer, 0, VD_Point(0, 0), kFollow);
		VD_View* holder = &view;
		if (c.pushRow)
			holder = view.PushH(VD_View::ALIGN_LEFT, 0);
		view.AddPadding();
		ASSERT_EQ(holder->CountChildren(), 1);
		VD_View* pad = holder->ChildAt(0);
		EXPECT_EQ(pad->Size(), c.expected);
		EXPECT_EQ(pad->PreferredSize(), c.expected);
		EXPECT_EQ(pad->MinimumSize(), c.expected);
		EXPECT_EQ(pad->MaximumSize(), c.expected);
		EXPECT_EQ(pad->Alignment(), VD_View::ALIGN_LEFT);
		EXPECT_STREQ(pad->ClassName(), "VD_View");
	}
}

TEST(LayoutViewTest, ASeventeenthPushIsRefusedWithTheInnermostContainer)
{
	VD_LayoutView view(1, 0, VD_Point(0, 0), kFollow);
	VD_LayoutView* innermost = nullptr;
	for (int32_t i = 0; i < VD_LayoutView::kMaxOpen; i++)
		innermost = view.PushV(VD_View::ALIGN_LEFT, 0);
	EXPECT_EQ(view.OpenDepth(), 15);

	testing::internal::CaptureStderr();
	VD_LayoutView* refused = view.PushH(VD_View::ALIGN_LEFT, 0);
	const std::string printed = testing::internal::GetCapturedStderr();
	EXPECT_EQ(refused, innermost);
	EXPECT_EQ(innermost->CountChildren(), 0);
	EXPECT_EQ(view.OpenDepth(), 15);
	EXPECT_NE(printed.find("out of range"), std::string::npos);

	// The stack still works: a child goes to the innermost, and popping walks back out.
	view.AddChild(Sized(3, 3));
	EXPECT_EQ(innermost->CountChildren(), 1);
	for (int32_t i = 0; i < VD_LayoutView::kMaxOpen; i++)
		view.Pop();
	EXPECT_EQ(view.OpenDepth(), -1);
	EXPECT_NE(view.PushV(VD_View::ALIGN_LEFT, 0), innermost);
}

TEST(LayoutViewTest, AStretchableSpacerFillsANestedRow)
{
	VD_LayoutView column(1, 8, VD_Point(8, 8), kFollow);
	column.AddChild(Sized(200, 10));
	VD_LayoutView* row = column.PushH(VD_View::ALIGN_LEFT, 0);
	VD_View* first = Sized(50, 10);
	VD_View* spacer = Spacer(50, 10);
	VD_View* last = Sized(50, 10);
	column.AddChild(first);
	column.AddChild(spacer);
	column.AddChild(last);
	column.Pop();
	EXPECT_EQ(row->PreferredSize(), VD_Point(150, 10));

	column.Layout();
	EXPECT_EQ(column.Width(), 216);
	EXPECT_EQ(row->Width(), 200);
	EXPECT_EQ(first->Frame(), VD_Rect(0, 0, 49, 9));
	EXPECT_EQ(spacer->Frame(), VD_Rect(50, 0, 149, 9));
	EXPECT_EQ(last->Frame(), VD_Rect(150, 0, 199, 9));
}

TEST(LayoutViewTest, OnlyTheFirstStretchableChildGrowsAndNestedOnesShiftWithIt)
{
	VD_LayoutView column(1, 0, VD_Point(0, 0), kFollow);
	column.AddChild(Sized(300, 10));
	column.PushH(VD_View::ALIGN_LEFT, 0);
	VD_View* spacer = Spacer(20, 10);
	column.AddChild(spacer);
	VD_LayoutView* inner = column.PushV(VD_View::ALIGN_LEFT, 0);
	VD_View* innerSpacer = Spacer(10, 10);
	column.AddChild(innerSpacer);
	column.Pop();
	VD_View* second = Spacer(20, 10);
	column.AddChild(second);
	column.Pop();
	column.Layout();

	EXPECT_EQ(spacer->Width(), 20 + 300 - 50);
	EXPECT_EQ(inner->Origin().x, 20 + 250);
	EXPECT_EQ(second->Width(), 20);
	EXPECT_EQ(second->Origin().x, 30 + 250);
	// The column nested in the row has no room beyond its height: its spacer does not grow
	// past what the row offers along its axis.
	EXPECT_EQ(innerSpacer->Height(), 10);
}

TEST(LayoutViewTest, TheOutermostViewLeavesItsOwnStretchableChildrenAlone)
{
	VD_LayoutView row(0, 0, VD_Point(0, 0), kFollow);
	row.SetSizeQuietly(500, 20);
	VD_View* spacer = Spacer(20, 10);
	VD_View* after = Sized(10, 10);
	row.AddChild(spacer);
	row.AddChild(after);
	row.Layout();
	EXPECT_EQ(spacer->Width(), 20);
	EXPECT_EQ(after->Origin().x, 20);
	EXPECT_EQ(row.Width(), 30);
}

} // namespace
