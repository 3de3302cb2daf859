#include "vd_widgets/tables/vd_tableview.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_arraylist.h"
#include "vd_widgets/tables/table_testfixture.h"
#include "vd_widgets/tables/vd_tableitem.h"

namespace tabletest {
namespace {

// A flat table of ten rows R0..R9.
class TableSelectionTest : public TableTest {
protected:
	void SetUp() override
	{
		TableTest::SetUp();
		model.Top().clear();
		for (int32_t i = 0; i < 10; i++)
			rows.push_back(model.Add("R" + std::to_string(i), i));
		MakeTable(false);
		table->ReloadData();
	}
	void Select(const std::vector<int32_t>& indexes)
	{
		VD_ArrayList list;
		for (int32_t i : indexes)
			list.Append(rows[size_t(i)]);
		table->SelectItems(list);
	}
	std::string Anchor() const
	{
		auto* node = static_cast<Node*>(table->AnchorItem());
		return node != nullptr ? node->name : "-";
	}

	std::vector<Node*> rows;
};

struct ClickCase {
	const char* name;
	std::vector<int32_t> selected; // before the click; the last one is the anchor
	int32_t clicked;
	int32_t modifiers;
	bool multiple;
	bool emptyAllowed;
	const char* expected;
	const char* anchor;
};

class TableClickTest : public TableSelectionTest,
                       public ::testing::WithParamInterface<ClickCase> { };

TEST_P(TableClickTest, ChangesSelection)
{
	const ClickCase& t = GetParam();
	model.refused.insert("R8"); // in every case
	Select(t.selected);
	table->SetAllowsMultipleSelection(t.multiple);
	table->SetAllowsEmptySelection(t.emptyAllowed);
	model.willChange = model.didChange = 0;
	table->ClickRow(t.clicked, VD_Point(5, 5), t.modifiers, true, 1);
	EXPECT_EQ(SelectedNames(*table), t.expected);
	EXPECT_EQ(Anchor(), t.anchor);
	EXPECT_EQ(model.willChange, model.didChange);
}

constexpr int32_t kShift = VD_Table::kShiftKey;
constexpr int32_t kCtrl = VD_Table::kControlKey;

INSTANTIATE_TEST_SUITE_P(Cases, TableClickTest,
    ::testing::Values(ClickCase {"plain_replaces", {3, 7}, 5, 0, true, true, "R5", "R5"},
        ClickCase {"plain_on_empty", {}, 2, 0, true, true, "R2", "R2"},
        ClickCase {"shift_down_from_top", {3, 7}, 5, kShift, true, true, "R3 R4 R5", "R5"},
        ClickCase {"shift_above_takes_bottom_end", {3, 7}, 2, kShift, true, true,
            "R2 R3 R4 R5 R6 R7", "R2"},
        ClickCase {
            "shift_on_single_selected_above", {4}, 1, kShift, true, true, "R1 R2 R3 R4", "R1"},
        ClickCase {
            "shift_on_first_selected", {3, 7}, 3, kShift, true, true, "R3 R4 R5 R6 R7", "R3"},
        ClickCase {"shift_without_multiple", {3}, 6, kShift, false, true, "R6", "R6"},
        ClickCase {"shift_on_empty_selection", {}, 6, kShift, true, true, "R6", "R6"},
        ClickCase {"ctrl_adds", {3}, 6, kCtrl, true, true, "R3 R6", "R6"},
        ClickCase {"ctrl_removes_anchor", {3, 6}, 6, kCtrl, true, true, "R3", "R3"},
        ClickCase {"ctrl_removes_other", {3, 6}, 3, kCtrl, true, true, "R6", "R6"},
        ClickCase {"ctrl_removes_only_row_empty_allowed", {3}, 3, kCtrl, true, true, "", "-"},
        ClickCase {"ctrl_removes_only_row_reselected", {3}, 3, kCtrl, true, false, "R3", "R3"},
        ClickCase {
            "ctrl_and_shift_acts_as_ctrl", {3}, 5, kCtrl | kShift, true, true, "R3 R5", "R5"},
        ClickCase {"refused_row_ignored", {3}, 8, 0, true, true, "R3", "R3"},
        ClickCase {"shift_range_skips_refused", {6}, 9, kShift, true, true, "R6 R7 R9", "R9"},
        ClickCase {"click_below_rows", {3}, 12, 0, true, true, "R3", "R3"}),
    [](const ::testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

TEST_F(TableSelectionTest, SelectRowOnlyActsWithoutEmptySelection)
{
	EXPECT_FALSE(table->SelectRow(4));
	EXPECT_EQ(table->CountSelectedRows(), 0);

	model.refused.insert("R0");
	table->SetAllowsEmptySelection(false);
	// The refused row 0 falls back to the first acceptable row.
	EXPECT_EQ(SelectedNames(*table), "R1");
	table->ReloadData();
	EXPECT_EQ(SelectedNames(*table), "R1");
	EXPECT_EQ(Anchor(), "R1");
	EXPECT_FALSE(table->SelectRow(5)); // something is selected already
}

TEST_F(TableSelectionTest, SelectItemExtendsOrReplaces)
{
	table->SelectItem(rows[2], false, false);
	table->SelectItem(rows[5], true, false);
	EXPECT_EQ(SelectedNames(*table), "R2 R5");
	EXPECT_EQ(Anchor(), "R5");
	model.refused.insert("R7");
	model.didChange = 0;
	table->SelectItem(rows[7], false, false);
	EXPECT_EQ(SelectedNames(*table), "");
	EXPECT_EQ(model.didChange, 1);
	EXPECT_TRUE(table->IsItemSelected(rows[2]) == false);

	Select({1, 4, 6});
	EXPECT_EQ(SelectedNames(*table), "R1 R4 R6");
	EXPECT_TRUE(table->IsItemSelected(rows[4]));
	VD_ArrayList items;
	table->GetSelectedItems(&items);
	ASSERT_EQ(items.Count(), 3);
	EXPECT_EQ(static_cast<void*>(items.ItemAt(2)), rows[6]);

	table->DeselectItem(rows[6]);
	EXPECT_EQ(SelectedNames(*table), "R1 R4");
	EXPECT_EQ(Anchor(), "R4");
}

TEST_F(TableSelectionTest, SelectAllAndReset)
{
	model.refused.insert("R8");
	table->SelectAll();
	EXPECT_EQ(table->CountSelectedRows(), 9);
	EXPECT_EQ(Anchor(), "R9");
	table->SetAllowsMultipleSelection(false);
	EXPECT_EQ(SelectedNames(*table), "R0");
	EXPECT_EQ(Anchor(), "R0");
	table->SetAllowsMultipleSelection(true);

	Select({4});
	table->SetAllowsEmptySelection(false);
	table->ResetSelection();
	EXPECT_EQ(SelectedNames(*table), "R4");
	table->SetAllowsEmptySelection(true);
	table->ResetSelection();
	EXPECT_EQ(SelectedNames(*table), "");
}

TEST_F(TableSelectionTest, DisallowingSelectionClearsIt)
{
	Select({1, 2});
	table->SetAllowsSelection(false);
	EXPECT_EQ(table->CountSelectedRows(), 0);
	EXPECT_EQ(table->AnchorItem(), nullptr);
	table->ClickRow(3, VD_Point(1, 1), 0, false, 1);
	table->SelectItem(rows[3], false, true);
	table->SelectAll();
	EXPECT_EQ(table->CountSelectedRows(), 0);
}

TEST_F(TableSelectionTest, FilterDropsHiddenRowsFromSelection)
{
	Select({1, 2});
	model.didChange = 0;
	table->SetFilterText("R2");
	EXPECT_EQ(SelectedNames(*table), "R2");
	EXPECT_EQ(model.didChange, 1);
	table->SetFilterText("R5");
	EXPECT_EQ(SelectedNames(*table), "");
}

TEST_F(TableSelectionTest, RequiredSelectionReturnsAfterAnEmptyFilter)
{
	table->SetAllowsEmptySelection(false);
	EXPECT_EQ(SelectedNames(*table), "R0");
	table->SetFilterText("nothing");
	EXPECT_EQ(table->CountSelectedRows(), 0);
	table->SetFilterText("R");
	EXPECT_EQ(SelectedNames(*table), "R0");
	EXPECT_EQ(Anchor(), "R0");
}

TEST_F(TableSelectionTest, CollapsingHidesSelectedAnchorAndReselects)
{
	model.Top().clear();
	Node* parent = model.Add("P", 0);
	Node* child = model.Add("P1", 0, parent);
	model.Add("Q", 0);
	MakeTable(true);
	table->ReloadData();
	table->SetItemExpanded(parent, true, false);
	table->SelectItem(child, false, false);
	table->SetAllowsEmptySelection(false);
	table->SetItemExpanded(parent, false, false);
	// The hidden anchor's index is -1: the first acceptable row is taken.
	EXPECT_EQ(SelectedNames(*table), "P");
}

} // namespace
} // namespace tabletest
