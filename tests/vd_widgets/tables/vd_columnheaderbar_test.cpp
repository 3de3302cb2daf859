#include "vd_widgets/tables/vd_columnheaderbar.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/tables/table_testmodel.h"
#include "vd_widgets/tables/vd_tablecolumn.h"
#include "vd_widgets/tables/vd_tableview.h"

namespace tabletest {
namespace {

// Makes its header bar on demand, as its first draw would.
class HeaderTable : public VD_Table {
public:
	using VD_Table::_CreateHeaderBar;
	using VD_Table::VD_Table;
};

class HeaderModel : public Model {
public:
	void ColumnResized(VD_Table*, VD_TableColumn* column) override { resized.push_back(column); }
	void AutosizeColumn(VD_Table*, VD_TableColumn* column) override { autosized.push_back(column); }
	void ColumnsReordered(VD_Table*) override { reordered++; }

	std::vector<VD_TableColumn*> resized;
	std::vector<VD_TableColumn*> autosized;
	int32_t reordered = 0;
};

// A table of 300 x 150 at (10, 10) with the columns name (100), value (80) and extra (60):
// cells span 1..100, 101..180 and 181..240 of the header bar.
class ColumnHeaderBarTest : public WidgetFixture {
protected:
	void Build(bool scrollableColumns, bool reorderable = false)
	{
		model.Add("A", 3);
		model.Add("B", 1);
		model.Add("C", 2);
		table = new HeaderTable(VD_Point(300, 150), false, scrollableColumns, 15);
		const char* ids[] = {"name", "value", "extra"};
		const int32_t widths[] = {100, 80, 60};
		for (int32_t i = 0; i < 3; i++) {
			auto* column = new VD_TableColumn();
			column->identifier.Set(ids[i]);
			column->width = widths[i];
			column->SetSortKey(VD_TableSortKey(ids[i], true));
			table->AddColumn(column);
		}
		table->SetDataSource(&model);
		table->SetUIDelegate(&model);
		table->SetColumnsReorderable(reorderable);
		Add(table, 10, 10);
		table->_CreateHeaderBar();
		bar = table->HeaderBar();
		ASSERT_NE(bar, nullptr);
		DrawAll();
	}
	void Drag(int32_t fromX, int32_t toX, bool doubleClick = false)
	{
		bar->MouseDown(VD_Point(fromX, 5), 1, 0, nullptr);
		bar->MouseMoved(VD_Point(toX, 5), 0, nullptr);
		VD_Message up(0);
		if (doubleClick)
			up.Set("doubleclick", true);
		bar->MouseUp(VD_Point(toX, 5), 1, 0, &up);
	}
	void ClickCell(int32_t x)
	{
		bar->MouseDown(VD_Point(x, 5), 1, 0, nullptr);
		bar->MouseUp(VD_Point(x, 5), 1, 0, nullptr);
	}
	std::vector<int32_t> Widths() const
	{
		std::vector<int32_t> widths;
		for (int32_t i = 0; i < table->ColumnCount(); i++)
			widths.push_back(table->ColumnAt(i)->width);
		return widths;
	}
	std::string PrimaryKey() const
	{
		auto* key = static_cast<VD_TableSortKey*>(table->SortKeys().ItemAt(0));
		return key == nullptr ? "" : std::string(key->Buffer()) + (key->ascending ? "+" : "-");
	}

	HeaderModel model;
	HeaderTable* table = nullptr;
	VD_ColumnHeaderBar* bar = nullptr;
};

TEST_F(ColumnHeaderBarTest, AnswersEveryKey)
{
	Build(false);
	EXPECT_STREQ(bar->ClassName(), "VD_ColumnHeaderBar");
	EXPECT_TRUE(bar->IsKindOf("VD_TabBar"));
	EXPECT_TRUE(bar->IsKindOf("VD_View"));
	EXPECT_TRUE(bar->HasValueForKey("anything"));
	std::unique_ptr<VD_Message> value(bar->ValueForKey("anything"));
	std::unique_ptr<VD_Message> prior(bar->PriorValueForKey(VD_TabBar::kActiveTabKey));
	EXPECT_EQ(std::string(value->GetString("anything").Buffer()), "TRUE");
	EXPECT_EQ(std::string(prior->GetString(VD_TabBar::kActiveTabKey).Buffer()), "FALSE");
	EXPECT_EQ(bar->TabOverlap(), 0);
	EXPECT_FALSE(bar->IsOverflowMenuEnabled());
	EXPECT_EQ(bar->TabHeight(), bar->Height() - 2);
	EXPECT_EQ(bar->ColumnCount(), 3);
	EXPECT_EQ(bar->TabLeft(1), 101);
	// The first column's key became the table's first key; the rows area is below the bar.
	EXPECT_EQ(PrimaryKey(), "name+");
	EXPECT_EQ(table->RowsArea().top, bar->Frame().bottom + 1);
	table->SetSortColumn(table->ColumnByID("value"));
	DrawAll();
	SavePng("column_header_bar");
	// Cells are drawn flat in the widget fill.
	EXPECT_TRUE(NearColor(PixelAt(10 + 50, 10 + 3), VD_ThemeColors::WidgetFill, 2))
	    << Describe(PixelAt(60, 13));
}

TEST_F(ColumnHeaderBarTest, PressingCellsChoosesAndFlipsTheSortColumn)
{
	Build(false);
	bar->SetSortMessage(77);
	ClickCell(140);
	EXPECT_EQ(table->SortColumn(), table->ColumnByID("value"));
	EXPECT_EQ(PrimaryKey(), "value+");
	EXPECT_EQ(VisibleNames(*table), "B C A");
	EXPECT_EQ(fRoot->Count(77), 0);
	// The sort column again: the direction flips.
	ClickCell(140);
	EXPECT_EQ(PrimaryKey(), "value-");
	EXPECT_FALSE(table->ColumnByID("value")->SortKey().ascending);
	EXPECT_EQ(VisibleNames(*table), "A C B");
	EXPECT_EQ(fRoot->Count(77), 1);
	EXPECT_EQ(table->SortKeys().Count(), 2);
}

TEST_F(ColumnHeaderBarTest, EdgeOfAFixedColumnActsAsACellPress)
{
	Build(false);
	table->SetSortColumn(table->ColumnByID("value"));
	table->ColumnAt(0)->flags = VD_TableColumn::kSharesWidth;
	bar->MouseDown(VD_Point(100, 5), 1, 0, nullptr);
	EXPECT_EQ(bar->ResizingColumn(), -1);
	bar->MouseUp(VD_Point(100, 5), 1, 0, nullptr);
	EXPECT_EQ(table->SortColumn(), table->ColumnAt(0));
	EXPECT_EQ(Widths(), (std::vector<int32_t> {100, 80, 60}));
}

TEST_F(ColumnHeaderBarTest, WideningUsesFreeWidthThenNarrowsLaterColumns)
{
	Build(false);
	// 299 wide: 58 units are free right of the cells.
	Drag(100, 180);
	EXPECT_EQ(Widths(), (std::vector<int32_t> {178, 60, 60}));
	EXPECT_EQ(bar->WidthAt(0), 178);
	EXPECT_EQ(bar->WidthAt(1), 60);
	ASSERT_FALSE(model.resized.empty());
	EXPECT_EQ(model.resized.back(), table->ColumnAt(0));
	bool grow = true;
	bool shrink = false;
	EXPECT_TRUE(bar->CanResizeColumn(0, &grow, &shrink));
	EXPECT_FALSE(grow); // nothing left to give
	EXPECT_TRUE(shrink);
}

TEST_F(ColumnHeaderBarTest, NarrowingWidensLaterColumnsFromTheLast)
{
	Build(false);
	table->ColumnAt(2)->maxWidth = 70;
	Drag(100, 70);
	EXPECT_EQ(Widths(), (std::vector<int32_t> {70, 100, 70}));
}

TEST_F(ColumnHeaderBarTest, WithAllColumnsShownOnlyTheDraggedColumnChanges)
{
	Build(true);
	Drag(100, 400);
	EXPECT_EQ(Widths(), (std::vector<int32_t> {400, 80, 60}));
	// 540 units of cells in 297: the header may scroll by the rest.
	EXPECT_EQ(bar->MaxScrollOffset(), 540 - (bar->Width() - 2));
	bar->SetScrollOffset(10000);
	EXPECT_EQ(bar->ScrollOffset(), bar->MaxScrollOffset());
	bar->SetScrollOffset(-5);
	EXPECT_EQ(bar->ScrollOffset(), 0);
}

TEST_F(ColumnHeaderBarTest, DoubleClickOnAnEdgeAsksForAutosize)
{
	Build(false);
	Drag(180, 180, true);
	EXPECT_EQ(bar->AutosizeColumn(), 1);
	ASSERT_EQ(model.autosized.size(), 1u);
	EXPECT_EQ(model.autosized[0], table->ColumnAt(1));
	EXPECT_EQ(Widths(), (std::vector<int32_t> {100, 80, 60}));
	// A plain release asks for nothing.
	Drag(180, 180, false);
	EXPECT_EQ(model.autosized.size(), 1u);
}

TEST_F(ColumnHeaderBarTest, DraggingACellReordersColumnsAndMakesItTheSortColumn)
{
	Build(false, true);
	table->SetSortColumn(table->ColumnByID("value"));
	bar->MouseDown(VD_Point(50, 5), 1, 0, nullptr);
	bar->MouseMoved(VD_Point(200, 5), 0, nullptr);
	bar->MouseUp(VD_Point(200, 5), 1, 0, nullptr);
	EXPECT_EQ(std::string(table->ColumnAt(2)->identifier.Buffer()), "name");
	EXPECT_EQ(std::string(table->ColumnAt(0)->identifier.Buffer()), "value");
	EXPECT_EQ(bar->ColumnAt(2), table->ColumnAt(2));
	EXPECT_EQ(model.reordered, 1);
	EXPECT_EQ(bar->ActiveTab(), 2);
	EXPECT_EQ(table->SortColumn(), table->ColumnByID("name"));
	EXPECT_EQ(PrimaryKey(), "name+");
}

TEST_F(ColumnHeaderBarTest, FollowsTheTablesColumns)
{
	Build(false);
	auto* more = new VD_TableColumn();
	more->identifier.Set("more");
	more->SetHeaderView(new VD_View(0));
	table->InsertColumn(more, 1);
	EXPECT_EQ(bar->ColumnAt(1), more);
	ASSERT_NE(bar->HeaderContainer(1), nullptr);
	EXPECT_EQ(more->HeaderView()->Parent(), bar->HeaderContainer(1));
	table->SetSortColumn(table->ColumnByID("extra"));
	EXPECT_EQ(bar->ActiveTab(), 3);
	table->RemoveColumn(more);
	EXPECT_EQ(bar->ColumnCount(), 3);
	EXPECT_EQ(bar->ActiveTab(), 2);
	EXPECT_EQ(table->SortColumn(), table->ColumnByID("extra"));

	table->SetColumnResizeMode(VD_Table::kResizeLastColumn);
	EXPECT_EQ(bar->WidthAt(2), table->ColumnAt(2)->width);
	table->RemoveAllColumns();
	EXPECT_EQ(bar->ColumnCount(), 0);
	EXPECT_EQ(bar->ActiveTab(), -1);
}

TEST_F(ColumnHeaderBarTest, ASortColumnChosenBeforeTheBarIsMadeStaysTheSortColumn)
{
	model.Add("A", 3);
	model.Add("B", 1);
	model.Add("C", 2);
	table = new HeaderTable(VD_Point(300, 150), false, false, 15);
	for (const char* id : {"name", "value"}) {
		auto* column = new VD_TableColumn();
		column->identifier.Set(id);
		column->width = 100;
		column->SetSortKey(VD_TableSortKey(id, true));
		table->AddColumn(column);
	}
	table->SetDataSource(&model);
	table->SetUIDelegate(&model);
	table->SetSortColumn(table->ColumnByID("value"));
	Add(table, 10, 10);
	table->_CreateHeaderBar();
	table->ReloadData();
	EXPECT_EQ(table->SortColumn(), table->ColumnByID("value"));
	EXPECT_EQ(PrimaryKey(), "value+");
	EXPECT_EQ(VisibleNames(*table), "B C A");
}

} // namespace
} // namespace tabletest
