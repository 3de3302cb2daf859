#include "vd_widgets/tables/vd_tableview.h"

#include <string>

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_arraylist.h"
#include "vd_widgets/tables/table_testfixture.h"
#include "vd_widgets/tables/vd_tablecolumn.h"
#include "vd_widgets/tables/vd_tableitem.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace tabletest {
namespace {

using TableRowsTest = TableTest;

TEST_F(TableRowsTest, TableWithoutColumnsLoadsNothing)
{
	MakeTable(true, false);
	table->ReloadData();
	EXPECT_EQ(table->CountRows(), 0);
	EXPECT_EQ(table->CountVisibleRows(), 0);
	EXPECT_EQ(table->ContentSize().y, 0);
}

TEST_F(TableRowsTest, LoadsTopLevelAndChildrenLazily)
{
	MakeTable();
	table->ReloadData();
	EXPECT_EQ(VisibleNames(*table), "A B C");
	EXPECT_EQ(table->CountRows(), 3);
	EXPECT_EQ(table->ContentSize().y, 3 * table->RowPitch());
	VD_TableItem* row = Row(a);
	ASSERT_NE(row, nullptr);
	EXPECT_TRUE(row->expandable);
	EXPECT_TRUE(row->showsDisclosure);
	EXPECT_TRUE(row->indented);
	EXPECT_FALSE(row->expanded);
	EXPECT_FALSE(row->childrenLoaded);
	EXPECT_FALSE(Row(c)->expandable);
	EXPECT_EQ(table->VisibleIndexOfItem(b), 1);
	EXPECT_EQ(table->IndexOfItem(c), 2);
	EXPECT_EQ(table->RowForItem(a1), nullptr);
	EXPECT_EQ(table->ItemAtVisibleRow(3), nullptr);
}

TEST_F(TableRowsTest, NotHierarchicalTableHasNoExpandableRows)
{
	MakeTable(false);
	table->ReloadData();
	EXPECT_FALSE(Row(a)->expandable);
	EXPECT_FALSE(Row(a)->showsDisclosure);
	table->SetItemExpanded(a, true, false);
	EXPECT_EQ(VisibleNames(*table), "A B C");
}

TEST_F(TableRowsTest, LoadsAllChildrenInTreeOrder)
{
	MakeTable();
	table->SetLoadsAllChildren(true);
	table->ReloadData();
	ASSERT_EQ(table->CountRows(), 8);
	const char* order[] = {"A", "A1", "A2", "A2a", "A2b", "B", "B1", "C"};
	const int32_t levels[] = {0, 1, 1, 2, 2, 0, 1, 0};
	const int32_t childIndexes[] = {0, 0, 1, 0, 1, 1, 0, 2};
	for (int32_t i = 0; i < 8; i++) {
		VD_TableItem* row = table->RowAt(i);
		EXPECT_EQ(static_cast<Node*>(row->item)->name, order[i]);
		EXPECT_EQ(row->level, levels[i]) << order[i];
		EXPECT_EQ(row->childIndex, childIndexes[i]) << order[i];
		EXPECT_EQ(row->rowIndex, i);
	}
	EXPECT_EQ(Row(a2a)->parent, Row(a2));
	// Loaded but collapsed: only the top level shows.
	EXPECT_EQ(VisibleNames(*table), "A B C");
}

TEST_F(TableRowsTest, ExpandsAndCollapsesWithNotifications)
{
	MakeTable();
	table->ReloadData();
	table->SetItemExpanded(a, true, false);
	EXPECT_EQ(VisibleNames(*table), "A A1 A2 B C");
	EXPECT_EQ(model.events, (std::vector<std::string> {"will expand A", "did expand A"}));
	EXPECT_TRUE(Row(a)->childrenLoaded);
	EXPECT_EQ(Row(a2)->visibleIndex, 2);

	model.events.clear();
	table->SetItemExpanded(a, true, true); // already expanded: nothing
	EXPECT_TRUE(model.events.empty());
	table->SetItemExpanded(a, false, false);
	table->SetItemExpanded(a, true, true);
	EXPECT_EQ(VisibleNames(*table), "A A1 A2 A2a A2b B C");

	// Collapsing keeps the children's rows loaded.
	const int32_t loaded = table->CountRows();
	table->SetItemExpanded(a, false, false);
	EXPECT_EQ(VisibleNames(*table), "A B C");
	EXPECT_EQ(table->CountRows(), loaded);
	EXPECT_EQ(Row(a2a)->visibleIndex, -1);
	EXPECT_EQ(table->ContentSize().y, 3 * table->RowPitch());
	// The grandchildren kept their own expansion.
	table->SetItemExpanded(a, true, false);
	EXPECT_EQ(VisibleNames(*table), "A A1 A2 A2a A2b B C");
}

TEST_F(TableRowsTest, ExpandableItemWithoutChildrenIsAskedAgain)
{
	MakeTable();
	Node* empty = model.Add("E", 0);
	empty->expandable = true;
	table->ReloadData();
	table->SetItemExpanded(empty, true, false);
	EXPECT_TRUE(Row(empty)->expanded);
	EXPECT_FALSE(Row(empty)->childrenLoaded);
	model.Add("E1", 0, empty);
	table->SetItemExpanded(empty, false, false);
	table->SetItemExpanded(empty, true, false);
	EXPECT_EQ(VisibleNames(*table), "A B C E E1");
}

TEST_F(TableRowsTest, RowHeightsFromDelegate)
{
	MakeTable();
	model.ownHeightName = "B";
	model.ownHeight = -5;
	table->ReloadData();
	EXPECT_EQ(Row(b)->ownHeight, -1);

	model.ownHeight = 40;
	table->ReloadData();
	EXPECT_EQ(Row(b)->ownHeight, 40);
	EXPECT_EQ(table->ContentSize().y, 2 * table->RowPitch() + 40);
	EXPECT_EQ(table->RowHeight(), StandardWidgetHeight() + 2);
}

// Filtering: which rows show, and which are marked as shown only for a descendant.
struct FilterCase {
	const char* name;
	const char* filter;
	bool searchesCollapsed;
	bool showsAncestors;
	bool collapseA;
	const char* visible;
	const char* ancestors;
};

class TableFilterTest : public TableTest, public ::testing::WithParamInterface<FilterCase> { };

TEST_P(TableFilterTest, ShowsMatchesAndAncestors)
{
	const FilterCase& t = GetParam();
	MakeTable();
	table->ReloadData();
	table->SetItemExpanded(a, true, true);
	if (t.collapseA)
		table->SetItemExpanded(a, false, false);
	table->SetFilterSearchesCollapsedRows(t.searchesCollapsed);
	table->SetShowsAncestorsOfMatches(t.showsAncestors);
	table->SetFilterText(t.filter);
	EXPECT_EQ(VisibleNames(*table), t.visible);
	std::string ancestors;
	for (int32_t i = 0; i < table->CountRows(); i++) {
		VD_TableItem* row = table->RowAt(i);
		if (row->shownAsAncestor)
			ancestors += (ancestors.empty() ? "" : " ") + static_cast<Node*>(row->item)->name;
	}
	EXPECT_EQ(ancestors, t.ancestors);
	for (int32_t i = 0; i < table->CountVisibleRows(); i++)
		EXPECT_EQ(table->VisibleRowAt(i)->visibleIndex, i);

	table->SetFilterText("");
	EXPECT_EQ(VisibleNames(*table), t.collapseA ? "A B C" : "A A1 A2 A2a A2b B C");
}

INSTANTIATE_TEST_SUITE_P(Cases, TableFilterTest,
    ::testing::Values(
        FilterCase {"grandchild_of_collapsed_hidden", "A2a", false, true, true, "", ""},
        FilterCase {
            "grandchild_of_collapsed_searched", "A2a", true, true, true, "A A2 A2a", "A A2"},
        FilterCase {
            "expanded_match_with_ancestors", "A2", false, true, false, "A A2 A2a A2b", "A A2"},
        FilterCase {"no_ancestors", "A2a", false, false, false, "A2a", ""},
        FilterCase {"top_level_match_only", "B", false, true, false, "B", ""},
        FilterCase {"nothing_matches", "Z", false, true, false, "", ""}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

TEST_F(TableRowsTest, LoadNewChildrenKeepsSourceOrder)
{
	MakeTable(false);
	table->ReloadData();
	model.InsertAt(0, "X", 0);
	model.InsertAt(1, "Y", 0);
	table->LoadNewChildren(nullptr, -1);
	table->RebuildVisibleRows();
	EXPECT_EQ(VisibleNames(*table), "X Y A B C");
	model.Add("D", 0);
	const int32_t before = table->CountRows();
	table->LoadNewChildren(nullptr, -1);
	table->RebuildVisibleRows();
	EXPECT_EQ(table->CountRows(), before + 1);
	EXPECT_EQ(VisibleNames(*table), "X Y A B C D");
	EXPECT_EQ(Row(c)->childIndex, 4);
}

TEST_F(TableRowsTest, ReloadChildrenAddsNewChildrenOfExpandedItem)
{
	MakeTable();
	table->ReloadData();
	table->ReloadChildren(b); // collapsed: nothing
	table->SetItemExpanded(b, true, false);
	model.Add("B2", 0, b);
	table->ReloadChildren(b);
	EXPECT_EQ(VisibleNames(*table), "A B B1 B2 C");
	EXPECT_EQ(Row(c)->rowIndex, 4);
}

TEST_F(TableRowsTest, RemovingASiblingRenumbersTheFollowingOnes)
{
	MakeTable();
	Node* a3 = model.Add("A3", 0, a);
	table->ReloadData();
	table->SetItemExpanded(a, true, true);
	table->SetItemExpanded(b, true, false);
	model.Top().front()->children.erase(model.Top().front()->children.begin() + 1);
	table->RemoveItem(a2);
	EXPECT_EQ(VisibleNames(*table), "A A1 A3 B B1 C");
	EXPECT_EQ(table->RowForItem(a2a), nullptr);
	EXPECT_EQ(Row(a3)->childIndex, 1);
	EXPECT_EQ(Row(b1)->childIndex, 0);
	EXPECT_EQ(Row(c)->childIndex, 2);
	for (int32_t i = 0; i < table->CountRows(); i++)
		EXPECT_EQ(table->RowAt(i)->rowIndex, i);
	table->RemoveItem(a2); // unknown now: nothing
	EXPECT_EQ(table->CountRows(), 6);
}

TEST_F(TableRowsTest, RemovingTheAnchorSelectsTheRowMovingIntoItsPlace)
{
	MakeTable(false);
	table->SetAllowsEmptySelection(false);
	table->ReloadData();
	table->SelectItem(b, false, false);
	EXPECT_EQ(SelectedNames(*table), "B");
	table->RemoveItem(b);
	EXPECT_EQ(SelectedNames(*table), "C");
	EXPECT_EQ(table->AnchorItem(), c);
}

TEST_F(TableRowsTest, ReloadItemReplacesOrRemovesTheRow)
{
	MakeTable();
	table->ReloadData();
	table->SetItemExpanded(a, true, false);
	// The source now has another item at A's place, without children.
	Node* z = model.InsertAt(0, "Z", 9);
	model.Top().erase(model.Top().begin() + 1);
	table->ReloadItem(a);
	EXPECT_EQ(VisibleNames(*table), "Z B C");
	EXPECT_EQ(table->RowForItem(a), nullptr);
	EXPECT_EQ(table->RowForItem(a1), nullptr);
	EXPECT_FALSE(Row(z)->expanded);
	EXPECT_EQ(table->CountRows(), 3);

	// The source has nothing at C's place any more.
	model.Top().pop_back();
	table->SelectItem(c, false, false);
	model.didChange = 0;
	table->ReloadItem(c);
	EXPECT_EQ(VisibleNames(*table), "Z B");
	EXPECT_EQ(table->CountSelectedRows(), 0);
	EXPECT_GE(model.didChange, 1);
}

TEST_F(TableRowsTest, RebuildChildrenDropsAndReloadsDescendants)
{
	MakeTable();
	table->ReloadData();
	table->SetItemExpanded(a, true, true);
	a->children.erase(a->children.begin());
	table->RebuildChildren(a);
	EXPECT_EQ(VisibleNames(*table), "A A2 B C");
	EXPECT_EQ(table->RowForItem(a1), nullptr);
	EXPECT_EQ(Row(a2)->childIndex, 0);
	// The new rows of A2 are collapsed again.
	EXPECT_FALSE(Row(a2)->expanded);
}

TEST_F(TableRowsTest, MoveItemsReordersFlatRowsAndKeepsSelection)
{
	MakeTable(false);
	table->ReloadData();
	table->SelectItem(c, false, false);
	VD_ArrayList moved;
	moved.Append(c);
	table->MoveItems(moved, true, a);
	EXPECT_EQ(VisibleNames(*table), "C A B");
	EXPECT_EQ(SelectedNames(*table), "C");
	EXPECT_EQ(table->AnchorItem(), c);
	EXPECT_EQ(Row(c)->childIndex, 0);
	EXPECT_EQ(Row(b)->childIndex, 2);

	VD_ArrayList two;
	two.Append(c);
	two.Append(a);
	table->MoveItems(two, false, nullptr);
	EXPECT_EQ(VisibleNames(*table), "B C A");
	for (int32_t i = 0; i < table->CountRows(); i++) {
		EXPECT_EQ(table->RowAt(i)->rowIndex, i);
		EXPECT_EQ(table->RowAt(i)->childIndex, i);
	}
}

TEST_F(TableRowsTest, MovedRowsTakeTheirLoadedDescendants)
{
	MakeTable();
	table->ReloadData();
	table->SetItemExpanded(a, true, true);
	VD_ArrayList moved;
	moved.Append(a);
	table->MoveItems(moved, false, c);
	EXPECT_EQ(VisibleNames(*table), "B C A A1 A2 A2a A2b");
	EXPECT_EQ(Row(a2a)->parent, Row(a2));
	EXPECT_EQ(Row(a2)->parent, Row(a));
	EXPECT_EQ(Row(a2a)->level, 2);
}

TEST_F(TableRowsTest, MovingRowsNextToTheirOwnSubtreeDoesNothing)
{
	MakeTable();
	table->ReloadData();
	table->SetItemExpanded(a, true, true);
	VD_ArrayList moved;
	moved.Append(a);
	table->MoveItems(moved, true, a2a);
	table->MoveItems(moved, false, a);
	EXPECT_EQ(VisibleNames(*table), "A A1 A2 A2a A2b B C");
	EXPECT_EQ(Row(a2a)->parent, Row(a2));
	VD_ArrayList unknown;
	unknown.Append(a2a);
	table->MoveItems(unknown, true, b1); // B1 has no row: nothing
	EXPECT_EQ(VisibleNames(*table), "A A1 A2 A2a A2b B C");
}

TEST_F(TableRowsTest, DescribeShowsItemsOnlyWhenTheyAreObjects)
{
	MakeTable();
	table->ReloadData();
	const std::string opaque = table->Describe();
	EXPECT_EQ(opaque.find("[ (Item level: 0, Child index: 0) A ]"), std::string::npos) << opaque;
	const std::string address = VD_String("%p", (const void*)a).Buffer();
	EXPECT_NE(opaque.find("[ (Item level: 0, Child index: 0) " + address + " ]"), std::string::npos)
	    << opaque;
	EXPECT_NE(std::string(Row(a)->Describe()).find(" - " + address), std::string::npos);

	model.itemsAreObjects = true;
	table->ReloadData();
	const std::string described = table->Describe();
	EXPECT_EQ(described.rfind("VD_Table (", 0), 0u);
	EXPECT_NE(described.find("{\r\n[ (Item level: 0, Child index: 0) A ],\r\n"
	                         "[ (Item level: 0, Child index: 1) B ],\r\n"
	                         "[ (Item level: 0, Child index: 2) C ]\r\n}"),
	    std::string::npos)
	    << described;
	EXPECT_NE(std::string(Row(b)->Describe()).find(" - B"), std::string::npos);
}

TEST_F(TableRowsTest, ReloadsWhenAttachedAndForgetsRowsWhenDetached)
{
	MakeTable();
	VD_Table* view = table.release();
	Add(view, 10, 10);
	EXPECT_EQ(VisibleNames(*view), "A B C");
	view->SetItemExpanded(a, true, false);
	EXPECT_EQ(VisibleNames(*view), "A A1 A2 B C");
	fRoot->RemoveChild(view);
	EXPECT_EQ(view->CountRows(), 0);
	Add(view, 10, 10);
	EXPECT_EQ(VisibleNames(*view), "A B C");
}

} // namespace
} // namespace tabletest
