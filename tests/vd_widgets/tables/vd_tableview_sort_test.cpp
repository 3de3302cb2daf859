#include "vd_widgets/tables/vd_tableview.h"

#include <string>

#include <gtest/gtest.h>

#include "vd_widgets/tables/table_testfixture.h"
#include "vd_widgets/tables/vd_tablecolumn.h"
#include "vd_widgets/tables/vd_tableitem.h"
#include "vd_widgets/tables/vd_tablesortkey.h"

namespace tabletest {
namespace {

class TableSortTest : public TableTest {
protected:
	VD_TableColumn* AddColumn(const char* id, bool ascending)
	{
		auto* column = new VD_TableColumn();
		column->identifier.Set(id);
		column->SetSortKey(VD_TableSortKey(id, ascending));
		table->AddColumn(column);
		return column;
	}
	std::string Keys() const
	{
		std::string text;
		const VD_ArrayList& keys = table->SortKeys();
		for (int32_t i = 0; i < keys.Count(); i++) {
			auto* key = static_cast<VD_TableSortKey*>(keys.ItemAt(i));
			if (!text.empty())
				text.push_back(' ');
			text.append(key->Buffer());
			text.push_back(key->ascending ? '+' : '-');
		}
		return text;
	}
};

TEST_F(TableSortTest, SortKeyDefaultsAndCopies)
{
	VD_TableSortKey key;
	EXPECT_TRUE(key.IsEmpty());
	EXPECT_TRUE(key.ascending);
	VD_TableSortKey down("value", false);
	VD_TableSortKey copy(down);
	EXPECT_FALSE(copy.ascending);
	EXPECT_TRUE(copy.Equals("value"));
	EXPECT_STREQ(copy.ClassName(), "VD_String");
}

TEST_F(TableSortTest, SortsSiblingsByValueAndKeepsTheTree)
{
	MakeTable();
	table->ReloadData();
	table->SetItemExpanded(a, true, true);
	table->SetItemExpanded(b, true, false);
	VD_TableColumn* value = AddColumn("value", true);
	table->SetSortColumn(value);
	// A=3, B=1, C=2; A1=2, A2=1; A2a=5, A2b=4.
	EXPECT_EQ(VisibleNames(*table), "B B1 C A A2 A2b A2a A1");
	for (int32_t i = 0; i < table->CountVisibleRows(); i++)
		EXPECT_EQ(table->VisibleRowAt(i)->visibleIndex, i);
	// The all-rows list keeps the source's order.
	EXPECT_EQ(static_cast<Node*>(table->RowAt(0)->item)->name, "A");

	table->SetSorted(false);
	EXPECT_EQ(VisibleNames(*table), "A A1 A2 A2a A2b B B1 C");
	table->SetSorted(true);
	EXPECT_EQ(VisibleNames(*table), "B B1 C A A2 A2b A2a A1");
	EXPECT_EQ(Keys(), "value+");
}

TEST_F(TableSortTest, HeaderColumnKeepsEarlierKeysAsSecondary)
{
	MakeTable();
	VD_TableColumn* name = table->ColumnAt(0);
	VD_TableColumn* value = AddColumn("value", true);
	table->ReloadData();
	table->SetSortColumn(name);
	EXPECT_EQ(Keys(), "name+");
	table->SetSortColumn(value);
	EXPECT_EQ(Keys(), "value+ name+");
	// Equal values fall back to the secondary key.
	model.Add("AA", 1);
	table->ReloadData();
	EXPECT_EQ(VisibleNames(*table), "AA B C A");
	table->SetSortColumn(value);
	EXPECT_EQ(Keys(), "value+ name+");
	value->SetSortKey(VD_TableSortKey("value", false));
	table->SortByHeaderColumn();
	EXPECT_EQ(Keys(), "value- name+");
	EXPECT_EQ(VisibleNames(*table), "A C AA B");
	table->SetSortColumn(nullptr); // not in the table: nothing
	EXPECT_EQ(Keys(), "value- name+");
	table->RemoveColumn(value);
	EXPECT_EQ(Keys(), "name+");
}

TEST_F(TableSortTest, CompareRowsFollowsTheTree)
{
	MakeTable();
	table->SetLoadsAllChildren(true);
	AddColumn("value", true);
	table->ReloadData();
	table->SetSortColumn(table->ColumnAt(1));
	struct Case {
		Node* x;
		Node* y;
		int32_t sign;
	};
	const Case cases[] = {
	    {a, a, 0},
	    {a, b, 1}, // siblings by value: 3 > 1
	    {a1, a, 1}, // a child after its parent
	    {a, a1, -1},
	    {a2a, a, 1}, // a grandchild after its grandparent
	    {b, a2a, -1}, // B before A's subtree
	    {a2a, b1, 1}, // A's subtree after B's
	    {a2a, a1, -1}, // A2 (1) before A1 (2)
	    {a1, a2b, 1},
	};
	for (const Case& t : cases) {
		const int32_t result = table->CompareRows(Row(t.x), Row(t.y));
		EXPECT_EQ((result > 0) - (result < 0), t.sign) << t.x->name << " vs " << t.y->name;
	}
}

TEST_F(TableSortTest, InconsistentComparisonNeverBreaksTheTree)
{
	MakeTable();
	for (int32_t i = 0; i < 20; i++) {
		Node* top = model.Add("T" + std::to_string(i), i);
		for (int32_t j = 0; j < 5; j++) {
			Node* child = model.Add("T" + std::to_string(i) + "c" + std::to_string(j), j, top);
			model.Add("leaf", j, child);
		}
	}
	table->SetLoadsAllChildren(true);
	AddColumn("random", true);
	table->ReloadData();
	for (int32_t i = 0; i < table->CountRows(); i++)
		table->RowAt(i)->expanded = true;
	table->RebuildVisibleRows();
	for (int32_t round = 0; round < 5; round++) {
		table->SetSortColumn(table->ColumnAt(1));
		ASSERT_EQ(table->CountVisibleRows(), table->CountRows());
		for (int32_t i = 0; i < table->CountVisibleRows(); i++) {
			VD_TableItem* row = table->VisibleRowAt(i);
			ASSERT_EQ(row->visibleIndex, i);
			// Every row directly follows its parent or a row of its parent's subtree.
			if (row->parent != nullptr) {
				ASSERT_LT(row->parent->visibleIndex, i);
				VD_TableItem* before = table->VisibleRowAt(i - 1);
				bool inSubtree = false;
				for (VD_TableItem* up = before; up != nullptr; up = up->parent)
					inSubtree |= up == row->parent;
				ASSERT_TRUE(inSubtree) << i;
			}
		}
	}
}

} // namespace
} // namespace tabletest
