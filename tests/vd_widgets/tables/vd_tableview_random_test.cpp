// A random sequence of the operations owners call, checking the table's invariants after every
// step. The seed is printed; set KOVO_TABLE_SEED to replay a sequence.

#include "vd_widgets/tables/vd_tableview.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <unordered_set>

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_arraylist.h"
#include "vd_widgets/tables/table_testfixture.h"
#include "vd_widgets/tables/vd_tablecolumn.h"
#include "vd_widgets/tables/vd_tableitem.h"

namespace tabletest {
namespace {

class TableRandomTest : public TableTest {
protected:
	uint32_t Seed()
	{
		if (const char* text = std::getenv("KOVO_TABLE_SEED"))
			return uint32_t(std::strtoul(text, nullptr, 10));
		return std::random_device()();
	}
	int32_t Pick(int32_t count) { return int32_t(fRandom() % uint32_t(std::max(count, 1))); }
	Node* NewNode(Node* parent, size_t index)
	{
		const int32_t id = fNextId++;
		std::string name = std::to_string(id);
		name.insert(name.begin(), 'n');
		return model.InsertAt(index, name, Pick(5), parent);
	}
	void Grow(Node* parent, int32_t depth)
	{
		const int32_t count = depth == 0 ? 12 : Pick(6);
		for (int32_t i = 0; i < count; i++) {
			Node* node = NewNode(parent, 1000);
			if (depth < 2)
				Grow(node, depth + 1);
		}
	}
	std::vector<Node*>& ChildrenOf(Node* parent)
	{
		return parent != nullptr ? parent->children : model.Top();
	}
	VD_TableItem* RandomRow()
	{
		return table->CountRows() > 0 ? table->RowAt(Pick(table->CountRows())) : nullptr;
	}
	Node* ParentNode(const VD_TableItem* row)
	{
		return row->parent != nullptr ? static_cast<Node*>(row->parent->item) : nullptr;
	}

	void CheckInvariants(const std::string& step)
	{
		SCOPED_TRACE(step);
		std::unordered_set<const VD_TableItem*> rows;
		for (int32_t i = 0; i < table->CountRows(); i++) {
			VD_TableItem* row = table->RowAt(i);
			rows.insert(row);
			ASSERT_EQ(row->rowIndex, i);
			ASSERT_NE(row->item, nullptr);
			ASSERT_EQ(table->RowForItem(row->item), row);
			// Tree order: the parent is the nearest earlier row one level up.
			if (row->parent == nullptr) {
				ASSERT_EQ(row->level, 0);
			} else {
				ASSERT_EQ(row->level, row->parent->level + 1);
				ASSERT_LT(row->parent->rowIndex, i);
				for (int32_t p = row->parent->rowIndex + 1; p < i; p++)
					ASSERT_GT(table->RowAt(p)->level, row->parent->level);
			}
			// The child index is the item's place among its parent's children.
			std::vector<Node*>& siblings = ChildrenOf(ParentNode(row));
			ASSERT_LT(size_t(row->childIndex), siblings.size());
			ASSERT_EQ(siblings[size_t(row->childIndex)], row->item);
		}
		int32_t shown = 0;
		for (int32_t i = 0; i < table->CountRows(); i++)
			shown += table->RowAt(i)->visibleIndex >= 0;
		ASSERT_EQ(shown, table->CountVisibleRows());
		const bool filtering = !table->FilterText().IsEmpty();
		for (int32_t i = 0; i < table->CountVisibleRows(); i++) {
			VD_TableItem* row = table->VisibleRowAt(i);
			ASSERT_EQ(row->visibleIndex, i);
			ASSERT_TRUE(rows.count(row));
			// A visible parent comes first, with only its subtree in between.
			if (row->parent != nullptr && row->parent->visibleIndex >= 0) {
				ASSERT_LT(row->parent->visibleIndex, i);
				for (int32_t v = row->parent->visibleIndex + 1; v < i; v++) {
					bool inside = false;
					for (VD_TableItem* up = table->VisibleRowAt(v)->parent; up != nullptr;
					     up = up->parent)
						inside |= up == row->parent;
					ASSERT_TRUE(inside);
				}
			}
			if (!filtering) {
				for (VD_TableItem* up = row->parent; up != nullptr; up = up->parent) {
					ASSERT_TRUE(up->expanded);
					ASSERT_GE(up->visibleIndex, 0);
				}
			}
		}
		for (int32_t i = 0; i < table->CountSelectedRows(); i++) {
			VD_TableItem* row = table->SelectedRowAt(i);
			ASSERT_TRUE(rows.count(row));
			ASSERT_GE(row->visibleIndex, 0);
			ASSERT_EQ(table->VisibleRowAt(row->visibleIndex), row);
			if (i > 0) {
				ASSERT_LT(table->SelectedRowAt(i - 1)->visibleIndex, row->visibleIndex);
			}
			ASSERT_TRUE(table->IsRowSelected(row));
		}
		if (table->AnchorRow() != nullptr) {
			ASSERT_TRUE(rows.count(table->AnchorRow()));
		}
	}

	// After a filter change a table that must keep a row selected has one, unless the delegate
	// refuses every visible row.
	void CheckSelectionKept()
	{
		if (!table->AllowsEmptySelection() && table->CountVisibleRows() > 0
		    && table->CountSelectedRows() == 0) {
			// Only possible when the delegate refuses every visible row.
			for (int32_t i = 0; i < table->CountVisibleRows(); i++)
				ASSERT_TRUE(
				    model.refused.count(static_cast<Node*>(table->ItemAtVisibleRow(i))->name));
		}
	}

	std::mt19937 fRandom;
	int32_t fNextId = 0;
};

TEST_F(TableRandomTest, OperationsKeepInvariants)
{
	const uint32_t seed = Seed();
	std::cout << "table random sequence seed: " << seed << std::endl;
	SCOPED_TRACE("seed " + std::to_string(seed));
	fRandom.seed(seed);

	model.Top().clear();
	Grow(nullptr, 0);
	MakeTable();
	auto* value = new VD_TableColumn();
	value->identifier.Set("value");
	value->SetSortKey(VD_TableSortKey("value", true));
	table->AddColumn(value);
	table->ReloadData();

	int64_t rowsSeen = 0;
	const char* filters[] = {"", "", "1", "2", "n3"};
	for (int32_t step = 0; step < 1500; step++) {
		const int32_t op = Pick(16);
		std::string name = "step " + std::to_string(step) + " op " + std::to_string(op);
		VD_TableItem* row = RandomRow();
		switch (op) {
		case 0:
		case 1:
			if (row != nullptr)
				table->SetItemExpanded(row->item, true, Pick(4) == 0);
			break;
		case 2:
			if (row != nullptr)
				table->SetItemExpanded(row->item, false, Pick(4) == 0);
			break;
		case 3:
			table->SetFilterSearchesCollapsedRows(Pick(2) == 0);
			table->SetShowsAncestorsOfMatches(Pick(4) != 0);
			table->SetFilterText(filters[Pick(5)]);
			CheckSelectionKept();
			break;
		case 4: {
			VD_TableColumn* column = table->ColumnAt(Pick(2));
			if (Pick(3) == 0)
				column->SetSortKey(VD_TableSortKey(column->identifier.Buffer(), Pick(2) == 0));
			table->SetSortColumn(column);
			if (Pick(5) == 0)
				table->SetSorted(Pick(3) != 0);
			break;
		}
		case 5:
			if (Pick(10) == 0)
				table->ReloadData();
			else if (row != nullptr && Pick(2) == 0)
				table->RebuildChildren(row->item);
			else if (row != nullptr) {
				// The source swaps the item for a new one at the same place.
				Node* parent = ParentNode(row);
				std::vector<Node*>& siblings = ChildrenOf(parent);
				Node* fresh = NewNode(parent, size_t(row->childIndex));
				siblings.erase(siblings.begin() + row->childIndex + 1);
				table->ReloadItem(row->item);
				(void)fresh;
			}
			break;
		case 6:
		case 14:
		case 15: {
			// New children anywhere in an expanded parent (or the top level).
			Node* parent
			    = (row != nullptr && row->expanded) ? static_cast<Node*>(row->item) : nullptr;
			if (row != nullptr && row->level >= 2)
				parent = nullptr;
			NewNode(parent, size_t(Pick(int32_t(ChildrenOf(parent).size()) + 1)));
			table->ReloadChildren(parent);
			break;
		}
		case 7:
			if (row != nullptr) {
				std::vector<Node*>& siblings = ChildrenOf(ParentNode(row));
				siblings.erase(siblings.begin() + row->childIndex);
				table->RemoveItem(row->item);
			}
			break;
		case 8: {
			// Moving top-level items before or after another one.
			std::vector<Node*>& top = model.Top();
			if (top.size() < 2)
				break;
			Node* moved = top[size_t(Pick(int32_t(top.size())))];
			Node* target = top[size_t(Pick(int32_t(top.size())))];
			if (moved == target)
				break;
			const bool before = Pick(2) == 0;
			top.erase(std::find(top.begin(), top.end(), moved));
			auto at = std::find(top.begin(), top.end(), target);
			top.insert(before ? at : at + 1, moved);
			VD_ArrayList list;
			list.Append(moved);
			table->MoveItems(list, before, target);
			break;
		}
		case 9:
		case 10:
			table->ClickRow(
			    Pick(table->CountVisibleRows() + 2) - 1, VD_Point(2, 2), Pick(4), false, 1);
			break;
		case 11:
			if (row != nullptr)
				table->SelectItem(row->item, Pick(2) == 0, false);
			else
				table->SelectAll();
			break;
		case 12:
			table->SetAllowsEmptySelection(Pick(3) != 0);
			table->SetAllowsMultipleSelection(Pick(4) != 0);
			if (row != nullptr && Pick(2) == 0)
				table->DeselectItem(row->item);
			break;
		case 13:
			if (Pick(2) == 0)
				model.refused.insert("n" + std::to_string(Pick(fNextId)));
			else
				model.refused.clear();
			table->ResetSelection();
			break;
		}
		CheckInvariants(name);
		if (HasFatalFailure())
			return;
		rowsSeen += table->CountRows();
	}
	// The sequence kept a table of some size to work on.
	EXPECT_GT(rowsSeen / 1500, 15);
}

} // namespace
} // namespace tabletest
