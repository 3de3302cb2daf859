#include "vd_widgets/tables/vd_tablecolumn.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_widgets/controls/vd_disclosure.h"
#include "vd_widgets/tables/table_testfixture.h"
#include "vd_widgets/tables/vd_tableitem.h"
#include "vd_widgets/tables/vd_tableview.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace tabletest {
namespace {

// Lays out row views by hand, as drawing the table would.
class RowViewTable : public VD_Table {
public:
	using VD_Table::_AddRowView;
	using VD_Table::VD_Table;
};

// Records the values cells hand to the data source.
class RecordingModel : public Model {
public:
	void SetValueForCell(VD_Table*, VD_TableColumn* column, void* item, VD_Message* value) override
	{
		lastColumn = column;
		lastItem = item;
		lastValue = value != nullptr ? value->GetString(kWidgetValueKey).Buffer() : "";
		calls++;
	}
	VD_TableColumn* lastColumn = nullptr;
	void* lastItem = nullptr;
	std::string lastValue;
	int32_t calls = 0;
};

class TableColumnTest : public TableTest {
protected:
	void SetUp() override
	{
		TableTest::SetUp();
		rowTable = std::make_unique<RowViewTable>(VD_Point(200, 100), true, false, 15);
		column = new VD_TableColumn();
		column->identifier.Set("name");
		rowTable->AddColumn(column);
		rowTable->SetDataSource(&recorder);
		recorder.Add("X", 0);
		recorder.Add("Y", 0);
		rowTable->ReloadData();
	}
	void TearDown() override
	{
		rowTable.reset();
		TableTest::TearDown();
	}

	RecordingModel recorder;
	std::unique_ptr<RowViewTable> rowTable;
	VD_TableColumn* column = nullptr;
};

TEST_F(TableColumnTest, Defaults)
{
	VD_TableColumn fresh;
	EXPECT_TRUE(fresh.ownsViews);
	EXPECT_TRUE(fresh.identifier.IsEmpty());
	EXPECT_EQ(fresh.HeaderView(), nullptr);
	EXPECT_EQ(fresh.headerAlignment, 5);
	EXPECT_EQ(fresh.headerInsetX, 5);
	EXPECT_EQ(fresh.headerInsetY, 0);
	EXPECT_EQ(fresh.cellAlignment, 5);
	EXPECT_EQ(fresh.width, 60);
	EXPECT_EQ(fresh.minWidth, 60);
	EXPECT_EQ(fresh.maxWidth, 10000);
	EXPECT_EQ(fresh.flags, 3);
	EXPECT_TRUE(fresh.SortKey().ascending);
	EXPECT_EQ(fresh.Table(), nullptr);
	EXPECT_STREQ(fresh.ClassName(), "VD_TableColumn");
	EXPECT_TRUE(fresh.IsKindOf("VD_Object"));
	EXPECT_FALSE(fresh.IsKindOf("VD_View"));
	// Out of range answers.
	EXPECT_EQ(fresh.RowCellAt(0), nullptr);
	EXPECT_EQ(fresh.CellViewAt(-1), nullptr);
	EXPECT_FALSE(fresh.IsCustomCell(3));
	EXPECT_EQ(fresh.IndexOfCellContainer(nullptr), -1);
	EXPECT_EQ(fresh.CellViewForRow(0), nullptr);
	fresh.SetRowCell(0, nullptr, true);
	fresh.RemoveRowCell(0);

	VD_TableItem row;
	EXPECT_STREQ(row.ClassName(), "VD_TableItem");
	EXPECT_TRUE(row.IsKindOf("VD_Object"));
	EXPECT_EQ(row.visibleIndex, -1);
	EXPECT_TRUE(row.indented);
	EXPECT_EQ(row.ownHeight, -1);
}

TEST_F(TableColumnTest, RowCellsLiveInTheCellsView)
{
	const int32_t before = rowTable->CellsView()->CountChildren();
	auto* first = new VD_Disclosure(0);
	VD_TableRowCell* cell = column->AddRowCell(first, false);
	column->AddRowCell(nullptr, true);
	column->AddRowCell(new VD_Disclosure(0), true);
	EXPECT_EQ(rowTable->CellsView()->CountChildren(), before + 3);
	EXPECT_EQ(column->RowCellAt(0), cell);
	EXPECT_EQ(column->CellViewAt(0), first);
	EXPECT_EQ(column->CellViewAt(1), nullptr);
	EXPECT_TRUE(column->IsCustomCell(2));
	EXPECT_EQ(column->IndexOfCellContainer(column->CellContainerAt(2)), 2);

	const std::string text = column->Describe();
	EXPECT_EQ(text.rfind("VD_TableColumn (", 0), 0u);
	EXPECT_NE(text.find("\r\nColumn ID: \"name\", Header View: "), std::string::npos) << text;
	EXPECT_NE(
	    text.find("Width: 60, Min width: 60, Max width: 10000, Row views: {\r\n\r\n[ RowView: "),
	    std::string::npos)
	    << text;
	EXPECT_NE(text.find("custom: False } ], \r\n[ RowView: "), std::string::npos) << text;
	EXPECT_NE(text.find("(widget view: (nil))"), std::string::npos) << text;
	EXPECT_NE(text.find("custom: True } ]\r\n}"), std::string::npos) << text;
	size_t entries = 0;
	for (size_t at = text.find("[ RowView"); at != std::string::npos;
	     at = text.find("[ RowView", at + 1))
		entries++;
	EXPECT_EQ(entries, 3u);

	auto* replacement = new VD_Disclosure(0);
	column->SetRowCell(0, replacement, true);
	EXPECT_EQ(column->CellViewAt(0), replacement);
	EXPECT_TRUE(column->IsCustomCell(0));

	column->RemoveRowCell(1);
	EXPECT_EQ(column->CountRowCells(), 2);
	EXPECT_EQ(rowTable->CellsView()->CountChildren(), before + 2);
	column->RemoveAllRowCells();
	EXPECT_EQ(rowTable->CellsView()->CountChildren(), before);
}

TEST_F(TableColumnTest, ColumnThatDoesNotOwnViewsLeavesContainers)
{
	column->ownsViews = false;
	column->AddRowCell(new VD_Disclosure(0), false);
	VD_View* container = column->CellContainerAt(0);
	const int32_t children = rowTable->CellsView()->CountChildren();
	column->RemoveAllRowCells();
	EXPECT_EQ(column->CountRowCells(), 0);
	EXPECT_EQ(rowTable->CellsView()->CountChildren(), children);
	EXPECT_EQ(container->Parent(), rowTable->CellsView());
	// The owner deletes it.
	rowTable->CellsView()->RemoveChild(container);
	delete container;
}

TEST_F(TableColumnTest, CellValueChangesReachTheDataSource)
{
	// Two laid-out rows, showing the visible rows 0 and 1.
	rowTable->_AddRowView(0);
	rowTable->_AddRowView(1);
	auto* second = new VD_Disclosure(0);
	column->AddRowCell(new VD_Disclosure(0), false);
	column->AddRowCell(second, false);
	EXPECT_EQ(column->CellViewForRow(1), second);
	EXPECT_EQ(column->CellViewForRow(2), nullptr);

	second->SetValue(true, false, true);
	EXPECT_EQ(recorder.calls, 1);
	EXPECT_EQ(recorder.lastColumn, column);
	EXPECT_EQ(recorder.lastItem, rowTable->ItemAtVisibleRow(1));
	EXPECT_EQ(recorder.lastValue, "TRUE");

	// A replaced cell is no longer observed.
	auto* third = new VD_Disclosure(0);
	column->SetRowCell(1, third, false);
	third->SetValue(true, false, true);
	EXPECT_EQ(recorder.calls, 2);
	rowTable->DestroyRowViews();
	EXPECT_EQ(column->CountRowCells(), 0);
	EXPECT_EQ(rowTable->CountRowViews(), 0);
}

TEST_F(TableColumnTest, RowViewsOfAHierarchicalTableCarryParkedTriangles)
{
	const int32_t before = rowTable->CellsView()->CountChildren();
	rowTable->_AddRowView(0);
	ASSERT_EQ(rowTable->CellsView()->CountChildren(), before + 1);
	VD_View* triangle = rowTable->CellsView()->ChildAt(before);
	EXPECT_STREQ(triangle->ClassName(), "VD_Disclosure");
	EXPECT_EQ(triangle->Origin().x, 20000);
	EXPECT_EQ(triangle->Origin().y, 20000);
	const int32_t d = std::min(rowTable->RowHeight() - 5, StandardWidgetHeight());
	EXPECT_EQ(triangle->Width(), d);
	EXPECT_EQ(triangle->Height(), d);
	rowTable->DestroyRowViews();
	EXPECT_EQ(rowTable->CellsView()->CountChildren(), before);
}

TEST_F(TableColumnTest, HeaderViewAndTemplateAreOwned)
{
	VD_TableColumn own;
	own.SetHeaderView(new VD_View(0));
	own.SetHeaderView(new VD_View(0)); // the first one is deleted
	own.SetItemViewTemplate(new VD_Disclosure(0));
	EXPECT_NE(own.ItemViewTemplate(), nullptr);
	own.SetSortKey(VD_TableSortKey("size", false));
	EXPECT_FALSE(own.SortKey().ascending);
	// The destructor deletes both (checked by the sanitizers).
}

} // namespace
} // namespace tabletest
