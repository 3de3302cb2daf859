#include <gtest/gtest.h>

#include "vd_base/foundation/vd_message.h"
#include "vd_widgets/scrolling/vd_scrollbar.h"
#include "vd_widgets/tables/table_windowfixture.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace tabletest {
namespace {

constexpr int32_t kDown = -13;
constexpr int32_t kUp = -11;
constexpr int32_t kRight = -12;
constexpr int32_t kLeftKey = -10;
constexpr int32_t kHome = -6;
constexpr int32_t kEnd = -7;
constexpr int32_t kPageDown = -9;
constexpr int32_t kDelete = -5;
constexpr int32_t kInputShift = 1;
constexpr int32_t kControl = 2;

class InputTest : public ShownTableTest {
protected:
	void ClickRow(int32_t index)
	{
		Press(RowPoint(index));
		Release(RowPoint(index));
	}
	void Key(int32_t key, int32_t modifiers = 0) { table->KeyDown(key, modifiers, 0); }
	static VD_Point Local(VD_Point client) { return VD_Point(client.x - kLeft, client.y - kTop); }
};

TEST_F(InputTest, ClickSelectsAndClickBelowTheRowsClears)
{
	AddRows(3);
	Show();
	ClickRow(1);
	EXPECT_EQ(SelectedNames(*table), "row0001");
	EXPECT_EQ(table->AnchorItem(), model.Find("row0001"));
	EXPECT_EQ(table->PressRow(), 1);
	EXPECT_EQ(table->ReleaseRow(), 1);
	const int32_t will = model.willChange;
	const int32_t did = model.didChange;
	const VD_Point below(kLeft + 20, kTop + table->RowRect(2).bottom + 10);
	Press(below, 2);
	Release(below, 2);
	EXPECT_EQ(SelectedNames(*table), "");
	EXPECT_EQ(table->AnchorItem(), nullptr);
	EXPECT_EQ(model.willChange, will + 1);
	EXPECT_EQ(model.didChange, did + 1);
	EXPECT_FALSE(model.lastByUser);

	// Kept when clicks below the rows do not clear.
	ClickRow(0);
	table->SetClickBelowRowsClearsSelection(false);
	Press(below);
	Release(below);
	EXPECT_EQ(SelectedNames(*table), "row0000");
}

TEST_F(InputTest, ClickOnASelectedRowWaitsForTheRelease)
{
	AddRows(5);
	Show();
	table->SelectItems(VD_ArrayList());
	table->SelectItem(model.Find("row0001"), false, false);
	table->SelectItem(model.Find("row0002"), true, false);
	Press(RowPoint(1));
	EXPECT_EQ(SelectedNames(*table), "row0001 row0002");
	EXPECT_EQ(table->AnchorItem(), model.Find("row0001"));
	EXPECT_EQ(table->DeferredClickRow(), 1);
	Release(RowPoint(1));
	EXPECT_EQ(SelectedNames(*table), "row0001");
	EXPECT_EQ(table->DeferredClickRow(), -1);
}

TEST_F(InputTest, DraggingOverRowsMovesTheSelection)
{
	AddRows(6);
	Show();
	table->SelectItem(model.Find("row0000"), false, false);
	table->SelectItem(model.Find("row0001"), true, false);
	// Deferred click on the first row, then moving beyond its band performs it first.
	Press(RowPoint(0));
	EXPECT_EQ(SelectedNames(*table), "row0000 row0001");
	MoveTo(RowPoint(0, 30));
	EXPECT_EQ(SelectedNames(*table), "row0000 row0001");
	MoveTo(RowPoint(3));
	EXPECT_EQ(SelectedNames(*table), "row0003");
	MoveTo(RowPoint(4));
	EXPECT_EQ(SelectedNames(*table), "row0004");
	Release(RowPoint(4));
	EXPECT_EQ(SelectedNames(*table), "row0004");
}

TEST_F(InputTest, ArrowKeysMoveAndShiftExtendsToTheEnds)
{
	AddRows(4);
	Show();
	Key(kDown);
	EXPECT_EQ(SelectedNames(*table), "");
	ClickRow(1);
	Key(kDown);
	EXPECT_EQ(SelectedNames(*table), "row0002");
	Key(kUp);
	EXPECT_EQ(SelectedNames(*table), "row0001");

	Key(kDown, kInputShift);
	Key(kDown, kInputShift);
	Key(kDown, kInputShift);
	EXPECT_EQ(SelectedNames(*table), "row0001 row0002 row0003");
	EXPECT_EQ(table->AnchorItem(), model.Find("row0003"));
	// Shrinks back from the bottom after a downward extension.
	Key(kUp, kInputShift);
	EXPECT_EQ(SelectedNames(*table), "row0001 row0002");
	EXPECT_EQ(table->AnchorItem(), model.Find("row0002"));
	Key(kUp, kInputShift);
	Key(kUp, kInputShift);
	Key(kUp, kInputShift);
	Key(kUp, kInputShift);
	EXPECT_EQ(SelectedNames(*table), "row0000 row0001");

	// Down at the last row keeps it.
	ClickRow(3);
	Key(kDown);
	EXPECT_EQ(SelectedNames(*table), "row0003");
	// Refused rows are skipped.
	model.refused.insert("row0002");
	Key(kUp);
	EXPECT_EQ(SelectedNames(*table), "row0001");
}

TEST_F(InputTest, PagingKeysScrollWithoutSelecting)
{
	AddRows(100);
	Show();
	ClickRow(0);
	VD_ScrollBar* bar = table->VerticalScrollBar();
	ASSERT_NE(bar, nullptr);
	Key(kPageDown);
	EXPECT_EQ(table->ScrollPosition().y, bar->PageStep());
	Key(kEnd);
	int32_t minimum = 0;
	int32_t maximum = 0;
	bar->GetRange(minimum, maximum);
	EXPECT_EQ(table->ScrollPosition().y, maximum);
	int32_t first = 0;
	int32_t count = 0;
	table->VisibleRowRange(first, count);
	EXPECT_EQ(first + count, 100);
	Key(kHome);
	EXPECT_EQ(table->ScrollPosition().y, 0);
	EXPECT_EQ(SelectedNames(*table), "row0000");

	// Down past the screen scrolls the new row into view.
	table->SelectItem(model.Find("row0040"), false, false);
	Key(kDown);
	EXPECT_TRUE(table->IsRowFullyVisible(41));
}

TEST_F(InputTest, WheelStepsOneLinePerEvent)
{
	AddRows(100);
	Show();
	const int32_t step = table->VerticalScrollBar()->LineStep();
	table->MouseWheel(-120.0f, VD_Point(20, 20), 0, nullptr);
	EXPECT_EQ(table->ScrollPosition().y, step);
	table->MouseWheel(-3.0f, VD_Point(20, 20), 0, nullptr);
	EXPECT_EQ(table->ScrollPosition().y, 2 * step);
	table->MouseWheel(500.0f, VD_Point(20, 20), 0, nullptr);
	EXPECT_EQ(table->ScrollPosition().y, step);
}

TEST_F(InputTest, TypeAheadExtendsWithinASecondAndRestartsAfter)
{
	model.Add("apple", 0);
	model.Add("banana", 1);
	model.Add("berry", 2);
	model.Add("blueberry", 3);
	model.Add("cherry", 4);
	Show();
	table->SetTypeAhead(true);
	Key('b');
	EXPECT_EQ(SelectedNames(*table), "banana");
	Advance(300);
	Key('E');
	EXPECT_EQ(SelectedNames(*table), "berry");
	Advance(300);
	Key('r');
	EXPECT_EQ(SelectedNames(*table), "berry");
	EXPECT_EQ(table->TypeAheadMatch(), 2);
	// After more than a second the search starts again at the top.
	Advance(1200);
	Key('c');
	EXPECT_EQ(SelectedNames(*table), "cherry");
	Advance(1200);
	Key('a');
	EXPECT_EQ(SelectedNames(*table), "apple");
	// No match changes nothing.
	Key('z');
	EXPECT_EQ(SelectedNames(*table), "apple");
}

TEST_F(InputTest, ControlASelectsEveryAcceptedRowWithoutAnchor)
{
	AddRows(4);
	Show();
	model.refused.insert("row0002");
	ClickRow(0);
	const int32_t did = model.didChange;
	Key('a', kControl);
	EXPECT_EQ(SelectedNames(*table), "row0000 row0001 row0003");
	EXPECT_EQ(table->AnchorItem(), nullptr);
	EXPECT_EQ(model.didChange, did + 1);
}

TEST_F(InputTest, DeleteRemovesTheRowsTheSourceAllows)
{
	AddRows(5);
	Show();
	model.undeletable.insert("row0002");
	table->SelectItem(model.Find("row0001"), false, false);
	table->SelectItem(model.Find("row0002"), true, false);
	table->SelectItem(model.Find("row0003"), true, false);
	Key(kDelete);
	EXPECT_EQ(model.deleted, (std::vector<std::string> {"row0001", "row0003"}));
	EXPECT_EQ(VisibleNames(*table), "row0000 row0002 row0004");
	EXPECT_EQ(SelectedNames(*table), "row0002");
	EXPECT_FALSE(table->UpdatesSuspended());
}

TEST_F(InputTest, ArrowsExpandAndCollapseTheSelectedRows)
{
	Node* p = model.Add("P", 1);
	model.Add("P1", 1, p);
	Node* q = model.Add("Q", 2);
	model.Add("Q1", 1, q);
	Show(true);
	table->SelectItem(p, false, false);
	table->SelectItem(q, true, false);
	Key(kRight);
	EXPECT_EQ(VisibleNames(*table), "P P1 Q Q1");
	EXPECT_EQ(model.events,
	    (std::vector<std::string> {
	        "will expand P", "will expand Q", "did expand P", "did expand Q"}));
	Key(kLeftKey);
	EXPECT_EQ(VisibleNames(*table), "P Q");
	// Not while filtering.
	table->SetFilterText("P");
	Key(kRight);
	EXPECT_EQ(table->IsItemSelected(p), true);
	EXPECT_FALSE(table->RowForItem(p)->expanded);
}

TEST_F(InputTest, AltReleaseOnTheTriangleTogglesTheWholeBranch)
{
	Node* p = model.Add("P", 1);
	Node* p1 = model.Add("P1", 1, p);
	model.Add("P1a", 1, p1);
	Show(true);
	const VD_Rect row = table->RowRect(0);
	const VD_Point triangle(kLeft + row.left + 4 + 2, kTop + (row.top + row.bottom) / 2);
	VD_Message event(0);
	table->DispatchMouseDown(VD_Point(triangle.x - kLeft, triangle.y - kTop), 1, 0, &event);
	table->DispatchMouseUp(VD_Point(triangle.x - kLeft, triangle.y - kTop), 1, 4, &event);
	EXPECT_EQ(VisibleNames(*table), "P P1 P1a");
	// A release elsewhere does not toggle.
	table->DispatchMouseDown(VD_Point(triangle.x - kLeft, triangle.y - kTop), 1, 0, &event);
	table->DispatchMouseUp(Local(RowPoint(2, 80)), 1, 0, &event);
	EXPECT_EQ(VisibleNames(*table), "P P1 P1a");
}

TEST_F(InputTest, TextCellOpensForEditingAfterTheDelay)
{
	AddRows(3);
	Show();
	ClickRow(1);
	EXPECT_EQ(table->EditTimer(), 0);
	// The row is selected now: a second click arms the edit timer.
	Press(RowPoint(1, 40));
	EXPECT_NE(table->EditCandidate(), nullptr);
	Release(RowPoint(1, 40));
	EXPECT_NE(table->EditTimer(), 0);
	Advance(600);
	EXPECT_EQ(table->EditTimer(), 0);
	EXPECT_EQ(table->EditCandidate(), nullptr);
	VD_TextControl* focused = FocusedTextControl();
	ASSERT_NE(focused, nullptr);
	EXPECT_EQ(focused, table->ColumnAt(0)->CellViewForRow(1));
	// While a text field has the focus only Down and Up act.
	table->SetTypeAhead(true);
	Key('r');
	EXPECT_EQ(table->TypeAheadMatch(), -1);
}

TEST_F(InputTest, ModifiedReleaseDoesNotArmEditing)
{
	AddRows(3);
	Show();
	ClickRow(1);
	VD_Message event(0);
	const VD_Point point = Local(RowPoint(1, 40));
	table->DispatchMouseDown(point, 1, 0, &event);
	table->DispatchMouseUp(point, 1, kInputShift, &event);
	EXPECT_EQ(table->EditTimer(), 0);
	EXPECT_EQ(table->EditCandidate(), nullptr);
}

TEST_F(InputTest, DraggingNearTheBottomAutoScrollsUntilRelease)
{
	AddRows(100);
	Show();
	Press(RowPoint(0));
	const VD_Rect area = table->RowsArea();
	const VD_Point nearBottom(kLeft + 20, kTop + area.bottom - 1);
	MoveTo(nearBottom);
	EXPECT_EQ(table->ScrollPosition().y, table->VerticalScrollBar()->LineStep());
	EXPECT_NE(table->AutoScrollTimer(), 0);
	Advance(600);
	EXPECT_GT(table->ScrollPosition().y, table->VerticalScrollBar()->LineStep());
	Release(nearBottom);
	EXPECT_EQ(table->AutoScrollTimer(), 0);
	const int32_t position = table->ScrollPosition().y;
	Advance(600);
	EXPECT_EQ(table->ScrollPosition().y, position);
}

// Tool tips from the delegate for the cell under the pointer.
class TipModel : public ShownModel {
public:
	bool TracksMouse(VD_Table*) override { return tracks; }
	void ToolTipForCell(VD_Table*, void* item, VD_TableColumn*, VD_String& toolTip) override
	{
		const std::string& name = static_cast<Node*>(item)->name;
		if (name != "row0001")
			toolTip.Set(("tip " + name).c_str());
	}

	bool tracks = true;
};

class ToolTipTest : public ShownTableTest {
protected:
	TipModel tips;
};

TEST_F(ToolTipTest, HoveringACellShowsTheDelegatesTip)
{
	tips.Add("row0000", 0);
	tips.Add("row0001", 1);
	table = new VD_Table(VD_Point(200, 150), false, false, 15);
	auto* column = new VD_TableColumn();
	column->SetItemViewTemplate(new VD_TextControl(100, "", 0, FIELD_TEXT));
	table->AddColumn(column);
	table->SetDataSource(&tips);
	table->SetUIDelegate(&tips);
	table->ShowHeaderBar(false);
	Add(table, kLeft, kTop);
	DrawAll();
	MoveTo(RowPoint(0));
	EXPECT_STREQ(table->ToolTipText().Buffer(), "tip row0000");
	// No tip for the next row: the old one goes.
	MoveTo(RowPoint(1));
	EXPECT_STREQ(table->ToolTipText().Buffer(), "");
	// Only a delegate that tracks the mouse is asked.
	tips.tracks = false;
	MoveTo(RowPoint(0));
	EXPECT_STREQ(table->ToolTipText().Buffer(), "");
}

TEST_F(InputTest, HorizontalWheelStepsTwoLinesAgainstAMouseAndAlongATrackpad)
{
	AddRows(3);
	Show(false, false, true);
	table->ColumnAt(0)->width = 600;
	table->RelayoutColumns(false);
	table->SetShowsHorizontalScrollBar(true);
	VD_ScrollBar* bar = table->HorizontalScrollBar();
	ASSERT_NE(bar, nullptr);
	const int32_t step = bar->LineStep();
	VD_Message mouse(0);
	mouse.Set("wheelHorizontalDistance", "1.0");
	table->MouseWheel(-1.0f, VD_Point(20, 20), 0, &mouse);
	EXPECT_EQ(table->ScrollPosition().x, 2 * step);
	VD_Message trackpad(0);
	trackpad.Set("wheelHorizontalDistance", "1.0");
	trackpad.Set("trackpadEvent", true);
	table->MouseWheel(-1.0f, VD_Point(20, 20), 0, &trackpad);
	EXPECT_EQ(table->ScrollPosition().x, 0);
}

TEST_F(InputTest, ShiftUpExtendsToTheFirstRow)
{
	AddRows(4);
	Show();
	ClickRow(2);
	Key(kUp, kInputShift);
	Key(kUp, kInputShift);
	Key(kUp, kInputShift);
	EXPECT_EQ(SelectedNames(*table), "row0000 row0001 row0002");
	EXPECT_EQ(table->AnchorItem(), model.Find("row0000"));
	// Down with Shift after an upward extension gives back the top row.
	Key(kDown, kInputShift);
	EXPECT_EQ(SelectedNames(*table), "row0001 row0002");
}

} // namespace
} // namespace tabletest
