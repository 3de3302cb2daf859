#include "vd_widgets/tables/vd_tableview.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_widgets/tables/table_testfixture.h"
#include "vd_widgets/tables/vd_tablecolumn.h"

namespace tabletest {
namespace {

struct ColumnSetup {
	int32_t width;
	int32_t minWidth;
	int32_t maxWidth;
	int32_t flags;
};

struct ResizeCase {
	const char* name;
	int32_t mode;
	std::vector<ColumnSetup> columns;
	int32_t delta;
	std::vector<int32_t> expected;
	const char* flexible = "";
};

constexpr int32_t kBoth = VD_TableColumn::kSharesWidth | VD_TableColumn::kUserResizable;
constexpr int32_t kFixed = VD_TableColumn::kUserResizable;

class TableResizeTest : public TableTest, public ::testing::WithParamInterface<ResizeCase> { };

TEST_P(TableResizeTest, SharesTheChange)
{
	const ResizeCase& t = GetParam();
	// A rows area of a single point: setting the mode fits nothing before the change.
	table = std::make_unique<VD_Table>(VD_Point(3, 3), false, true, 15);
	for (size_t i = 0; i < t.columns.size(); i++) {
		auto* column = new VD_TableColumn();
		column->identifier.Set(("c" + std::to_string(i)).c_str());
		column->width = t.columns[i].width;
		column->minWidth = t.columns[i].minWidth;
		column->maxWidth = t.columns[i].maxWidth;
		column->flags = t.columns[i].flags;
		table->AddColumn(column);
	}
	table->SetColumnResizeMode(t.mode);
	table->SetFlexibleColumn(t.flexible);
	table->ResizeColumns(t.delta, false);
	std::vector<int32_t> widths;
	for (int32_t i = 0; i < table->ColumnCount(); i++)
		widths.push_back(table->ColumnAt(i)->width);
	EXPECT_EQ(widths, t.expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, TableResizeTest,
    ::testing::Values(
        // Mode 1 (and 0): an even share per pass, a column at its limit leaves the pass.
        ResizeCase {
            "even_widen", 1, {{100, 60, 500, kBoth}, {100, 60, 500, kBoth}}, 30, {115, 115}},
        ResizeCase {"even_odd_remainder", 1,
            {{100, 60, 500, kBoth}, {100, 60, 500, kBoth}, {100, 60, 500, kBoth}}, 4,
            {101, 101, 102}},
        ResizeCase {"even_limit_passes_rest_on", 1, {{100, 60, 500, kBoth}, {100, 60, 105, kBoth}},
            30, {125, 105}},
        ResizeCase {"even_narrow_to_minimums", 0, {{100, 90, 500, kBoth}, {100, 60, 500, kBoth}},
            -60, {90, 60}},
        ResizeCase {"even_skips_fixed_columns", 1, {{100, 60, 500, kFixed}, {100, 60, 500, kBoth}},
            20, {100, 120}},
        ResizeCase {"even_at_most_delta_candidates", 1,
            {{100, 60, 500, kBoth}, {100, 60, 500, kBoth}, {100, 60, 500, kBoth}}, 2,
            {100, 101, 101}},
        ResizeCase {"even_nothing_can_move", 1, {{60, 60, 500, kBoth}}, -10, {60}},
        // Mode 2: the rightmost candidate first, each as far as it can go.
        ResizeCase {
            "right_first", 2, {{100, 60, 500, kBoth}, {100, 60, 120, kBoth}}, 50, {130, 120}},
        ResizeCase {
            "right_first_narrow", 2, {{100, 60, 500, kBoth}, {100, 80, 500, kBoth}}, -50, {70, 80}},
        // Mode 3: the leftmost candidate first.
        ResizeCase {
            "left_first", 3, {{100, 60, 120, kBoth}, {100, 60, 500, kBoth}}, 50, {120, 130}},
        // Mode 4: the first column takes it all, within its range.
        ResizeCase {
            "first_column", 4, {{100, 60, 500, kBoth}, {100, 60, 500, kBoth}}, 50, {150, 100}},
        ResizeCase {"first_column_fixed", 4, {{100, 60, 500, kFixed}, {100, 60, 500, kBoth}}, 50,
            {100, 100}},
        // Mode 5: the last column, down to its minimum.
        ResizeCase {"last_column_clamped", 5, {{100, 60, 500, kBoth}, {100, 60, 500, kBoth}}, -80,
            {100, 60}},
        // Mode 6: the named column; without a usable name, evenly.
        ResizeCase {"flexible_named", 6,
            {{100, 60, 500, kBoth}, {100, 60, 500, kBoth}, {100, 60, 500, kBoth}}, 40,
            {100, 140, 100}, "c1"},
        ResizeCase {"flexible_unknown_name", 6, {{100, 60, 500, kBoth}, {100, 60, 500, kBoth}}, 40,
            {120, 120}, "nope"},
        ResizeCase {"flexible_empty_name", 6, {{100, 60, 500, kBoth}, {100, 60, 500, kBoth}}, -40,
            {80, 80}}),
    [](const ::testing::TestParamInfo<ResizeCase>& info) { return std::string(info.param.name); });

using TableColumnsTest = TableTest;

TEST_F(TableColumnsTest, AddInsertRemoveAndFind)
{
	MakeTable(false, false);
	auto make = [](const char* id) {
		auto* column = new VD_TableColumn();
		column->identifier.Set(id);
		column->SetSortKey(VD_TableSortKey(id, true));
		return column;
	};
	VD_TableColumn* b = make("b");
	table->AddColumn(b);
	VD_TableColumn* a = make("a");
	table->InsertColumn(a, -3);
	VD_TableColumn* d = make("d");
	table->InsertColumn(d, 99);
	VD_TableColumn* c = make("c");
	table->InsertColumn(c, 2);
	ASSERT_EQ(table->ColumnCount(), 4);
	EXPECT_EQ(table->ColumnAt(0), a);
	EXPECT_EQ(table->ColumnAt(2), c);
	EXPECT_EQ(table->ColumnAt(3), d);
	EXPECT_EQ(table->ColumnAt(4), nullptr);
	EXPECT_EQ(table->IndexOfColumn(d), 3);
	EXPECT_EQ(table->ColumnIndexByID("c"), 2);
	EXPECT_EQ(table->ColumnIndexByID("C"), -1);
	EXPECT_EQ(table->ColumnByID("b"), b);
	EXPECT_EQ(c->Table(), table.get());

	table->RemoveColumn(c);
	EXPECT_EQ(table->ColumnCount(), 3);
	EXPECT_EQ(table->ColumnByID("c"), nullptr);
	VD_TableColumn stranger;
	table->RemoveColumn(&stranger);
	EXPECT_EQ(table->ColumnCount(), 3);
	table->SetSortColumn(b);
	table->RemoveAllColumns();
	EXPECT_EQ(table->ColumnCount(), 0);
	EXPECT_EQ(table->SortKeys().Count(), 0);
	EXPECT_EQ(table->SortColumn(), nullptr);
}

TEST_F(TableColumnsTest, FitsColumnsToTheRowsWidth)
{
	MakeTable(false, false);
	for (int32_t i = 0; i < 2; i++)
		table->AddColumn(new VD_TableColumn());
	// 200 wide: the rows area leaves one unit of frame on each side.
	table->SetColumnResizeMode(VD_Table::kResizeEvenly);
	EXPECT_EQ(table->ColumnAt(0)->width + table->ColumnAt(1)->width, 198);
	EXPECT_EQ(table->ColumnAt(1)->width, 99);
	table->SetSize(260, 150);
	EXPECT_EQ(table->ColumnAt(0)->width + table->ColumnAt(1)->width, 258);
	table->SetColumnResizeMode(VD_Table::kResizeNone);
	table->SetSize(300, 150);
	EXPECT_EQ(table->ColumnAt(0)->width + table->ColumnAt(1)->width, 258);
}

} // namespace
} // namespace tabletest
