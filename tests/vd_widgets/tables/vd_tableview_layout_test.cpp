#include <gtest/gtest.h>

#include "support/skip_missing.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_widgets/scrolling/vd_scrollbar.h"
#include "vd_widgets/tables/table_windowfixture.h"
#include "vd_widgets/tables/vd_columnheaderbar.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace tabletest {
namespace {

using LayoutTest = ShownTableTest;

TEST_F(LayoutTest, ScrolledThousandRowsKeepViewsOnlyForTheRowsOnScreen)
{
	AddRows(1000);
	// Scrollable columns keep their widths: the column ends inside the rows area.
	Show(false, false, true);
	table->SetStripedRows(true);
	table->SetGridLines(true, true);
	VD_ScrollBar* bar = table->VerticalScrollBar();
	ASSERT_NE(bar, nullptr);
	const VD_Rect area = table->RowsArea();
	int32_t minimum = 0;
	int32_t maximum = 0;
	bar->GetRange(minimum, maximum);
	EXPECT_EQ(maximum, 1000 * table->RowPitch() - area.Height());
	EXPECT_EQ(bar->LineStep(), table->RowPitch());
	EXPECT_EQ(bar->PageStep(), area.Height());

	table->SelectItem(model.Find("row0501"), false, false);
	table->ScrollRowIntoView(500, true);
	EXPECT_EQ(table->ScrollPosition().y, 500 * table->RowPitch());
	int32_t first = 0;
	int32_t count = 0;
	table->VisibleRowRange(first, count);
	EXPECT_EQ(first, 500);
	const int32_t onScreen = (area.Height() + table->RowPitch() - 1) / table->RowPitch();
	EXPECT_EQ(count, onScreen);
	EXPECT_EQ(table->CountRowViews(), onScreen);
	EXPECT_EQ(table->ColumnAt(0)->CountRowCells(), onScreen);
	EXPECT_EQ(table->CellsView()->CountChildren(), onScreen);
	DrawAll();
	SavePng("table_scrolled_500");

	// Row 500 (even) in the background, 501 selected, 502 (even) again, 503 striped.
	auto rowPixel = [&](int32_t index) {
		const VD_Rect rect = table->RowRect(index);
		return PixelAt(kLeft + rect.left + 2, kTop + rect.top + 3);
	};
	EXPECT_TRUE(NearColor(rowPixel(500), VD_ThemeColors::WindowBackground, 2));
	EXPECT_TRUE(NearColor(rowPixel(501), VD_ThemeColors::Selection, 2)) << Describe(rowPixel(501));
	EXPECT_TRUE(NearColor(rowPixel(502), VD_ThemeColors::WindowBackground, 2));
	EXPECT_TRUE(NearColor(rowPixel(503), VD_ThemeColors::WidgetFill, 2)) << Describe(rowPixel(503));
	// A horizontal grid line along each row's bottom, a vertical one at the column's end.
	const VD_Rect row = table->RowRect(502);
	EXPECT_TRUE(
	    NearColor(PixelAt(kLeft + row.left + 5, kTop + row.bottom), VD_ThemeColors::WidgetMark, 2));
	EXPECT_TRUE(NearColor(
	    PixelAt(kLeft + row.left + 150, kTop + row.top + 3), VD_ThemeColors::WidgetMark, 2));

	// Scrolling back reuses the same number of row views and refills them.
	table->SetScrollPosition(VD_Point(0, 0));
	table->VisibleRowRange(first, count);
	EXPECT_EQ(first, 0);
	EXPECT_EQ(table->CountRowViews(), onScreen);
}

// Rows drawn with an installed font (through fontconfig): each row's text is inked inside its
// own row, as wide as the font measures it.
TEST_F(LayoutTest, RowsDrawTheirTextWithAnInstalledFont)
{
	if (!UseInstalledFonts())
		KOVO_SKIP_MISSING() << "fontconfig finds no font";
	AddRows(4);
	Show();
	DrawAll();
	SavePng("table_installed_font");
	for (int32_t i = 0; i < 4; i++) {
		SCOPED_TRACE(i);
		const VD_Rect row = table->RowRect(i);
		const VD_Rect ink = InkBounds(
		    VD_Rect(kLeft + row.left + 1, kTop + row.top, kLeft + row.left + 140, kTop + row.bottom - 1));
		ASSERT_LE(ink.left, ink.right) << "no text drawn";
		EXPECT_GT(ink.top, kTop + row.top);
		EXPECT_LT(ink.bottom, kTop + row.bottom);
		EXPECT_NEAR(ink.right - ink.left + 1, WidgetFont()->StringWidth(Name(i).c_str()), 3);
	}
}

TEST_F(LayoutTest, RowGeometryFollowsOwnHeightsAndScrolling)
{
	AddRows(40);
	model.ownHeightName = "row0003";
	model.ownHeight = 50;
	Show();
	const int32_t pitch = table->RowPitch();
	const VD_Rect area = table->RowsArea();
	EXPECT_EQ(table->RowRect(2).top, area.top + 2 * pitch);
	EXPECT_EQ(table->RowRect(3).bottom - table->RowRect(3).top, 50);
	EXPECT_EQ(table->RowRect(4).top, area.top + 3 * pitch + 50);
	// Bands are [top, top + height): the shared edge belongs to the lower row.
	VD_Rect band;
	EXPECT_EQ(table->RowAtPoint(VD_Point(5, table->RowRect(4).top), &band), 4);
	EXPECT_EQ(band.top, table->RowRect(4).top);
	EXPECT_EQ(table->RowAtPoint(VD_Point(5, table->RowRect(3).top + 40), nullptr), 3);
	EXPECT_EQ(table->RowAtPoint(VD_Point(5, table->RowRect(5).top + 1), nullptr), 5);
	// Outside the rows area or out of range: nothing.
	EXPECT_EQ(table->RowAtPoint(VD_Point(0, area.top + 2), nullptr), -1);
	EXPECT_LT(table->RowRect(40).right, table->RowRect(40).left);
	EXPECT_LT(table->RowRect(-1).right, table->RowRect(-1).left);
	EXPECT_FALSE(table->IsRowFullyVisible(40));
	EXPECT_TRUE(table->IsRowFullyVisible(0));

	table->SetScrollPosition(VD_Point(0, 3 * pitch + 10));
	EXPECT_EQ(table->RowRect(3).top, area.top - 10);
	EXPECT_FALSE(table->IsRowFullyVisible(3));
	EXPECT_EQ(table->RowAtPoint(area.LeftTop(), nullptr), 3);
	EXPECT_LT(table->VisibleRowRect(0).right, table->VisibleRowRect(0).left);
}

TEST_F(LayoutTest, ColumnsSplitAtTheirBoundaries)
{
	AddRows(3);
	Show();
	auto* second = new VD_TableColumn();
	second->identifier.Set("value");
	second->width = 40;
	table->AddColumn(second);
	table->ColumnAt(0)->width = 100;
	table->UpdateLayout();
	const VD_Rect area = table->RowsArea();
	int32_t left = -1;
	int32_t right = -1;
	VD_Point content;
	EXPECT_EQ(
	    table->ColumnAtPoint(VD_Point(area.left + 100, area.top + 2), &content, &left, &right),
	    table->ColumnAt(0));
	EXPECT_EQ(content.x, 100);
	EXPECT_EQ(left, 0);
	EXPECT_EQ(right, 100);
	EXPECT_EQ(table->ColumnAtPoint(VD_Point(area.left + 101, area.top + 2), nullptr, &left, &right),
	    second);
	EXPECT_EQ(left, 100);
	EXPECT_EQ(
	    table->ColumnAtPoint(VD_Point(area.left + 141, area.top + 2), nullptr, nullptr, nullptr),
	    nullptr);
	EXPECT_EQ(table->ColumnRect(1).left, area.left + 100);
	EXPECT_EQ(table->ColumnRectForColumn(second).right, area.left + 140);
	EXPECT_LT(table->ColumnRect(2).right, table->ColumnRect(2).left);
}

TEST_F(LayoutTest, VerticalBarComesAndGoesWithTheContent)
{
	AddRows(3);
	Show();
	EXPECT_EQ(table->VerticalScrollBar(), nullptr);
	AddRows(30);
	table->ReloadData();
	ASSERT_NE(table->VerticalScrollBar(), nullptr);
	table->AddExtraScrollSpace();
	int32_t minimum = 0;
	int32_t maximum = 0;
	table->VerticalScrollBar()->GetRange(minimum, maximum);
	EXPECT_EQ(maximum, 33 * table->RowPitch() - table->RowsArea().Height() + 10);
	// The bar stands left of the rows area's right edge.
	EXPECT_EQ(table->RowsArea().right, table->VerticalScrollBar()->Frame().left - 1);

	model.Top().resize(2);
	table->ReloadData();
	EXPECT_EQ(table->VerticalScrollBar(), nullptr);
	EXPECT_EQ(table->RowsArea().right, table->Width() - 2);

	// Without auto-hiding the bar stays with an empty range.
	table->SetAutoHideScrollBars(false);
	table->ShowVerticalScrollBar(true);
	ASSERT_NE(table->VerticalScrollBar(), nullptr);
	table->VerticalScrollBar()->GetRange(minimum, maximum);
	EXPECT_EQ(maximum, 0);
}

TEST_F(LayoutTest, HorizontalBarMovesTheHeaderTitles)
{
	AddRows(3);
	Show(false, true, true);
	table->ColumnAt(0)->width = 400;
	table->RelayoutColumns(true);
	table->SetShowsHorizontalScrollBar(true);
	VD_ScrollBar* bar = table->HorizontalScrollBar();
	ASSERT_NE(bar, nullptr);
	ASSERT_NE(table->HeaderBar(), nullptr);
	EXPECT_EQ(table->RowsArea().bottom, bar->Frame().top - 1);
	EXPECT_EQ(table->RowsArea().top, table->HeaderBar()->Frame().bottom + 1);
	bar->SetValueWithMessage(30);
	EXPECT_EQ(table->HeaderBar()->ScrollOffset(), 30);
	EXPECT_EQ(table->ScrollPosition().x, 30);
	EXPECT_EQ(table->RowRect(0).left, table->RowsArea().left - 30);
	table->ShowHorizontalScrollBar(false);
	EXPECT_EQ(table->HeaderBar()->ScrollOffset(), 0);
	EXPECT_EQ(table->ScrollPosition().x, 0);
}

TEST_F(LayoutTest, EmptyMessageIsCentredAndParkedOnceRowsExist)
{
	Show();
	table->SetEmptyMessage("Nothing");
	VD_TextControl* view = table->EmptyMessageView();
	ASSERT_NE(view, nullptr);
	const VD_Rect area = table->RowsArea();
	EXPECT_EQ(view->Frame().left, area.Width() / 2 + area.left - view->Width() / 2);
	EXPECT_EQ(view->Frame().top, area.Height() / 2 + area.top - view->Height() / 2);
	EXPECT_EQ(view->Kind(), FIELD_TEXT);

	// Too wide for one line: as many lines as the rows area's width less 16 needs.
	table->SetEmptyMessage("A message far too long to fit on one line of this narrow table");
	view = table->EmptyMessageView();
	ASSERT_NE(view, nullptr);
	EXPECT_EQ(view->Kind(), FIELD_MULTILINE);
	EXPECT_GT(view->Height(), 2 * 8);

	AddRows(2);
	table->ReloadData();
	DrawAll();
	ASSERT_EQ(table->EmptyMessageView(), view);
	EXPECT_EQ(view->Frame().left, -20000);
	EXPECT_EQ(view->Frame().top, -20000);
}

TEST_F(LayoutTest, ScrollItemIntoViewReachesTheFirstRowAndIgnoresHiddenItems)
{
	AddRows(50);
	Show();
	table->ScrollItemIntoView(model.Find("row0030"), false);
	const int32_t down = table->ScrollPosition().y;
	EXPECT_GT(down, 0);
	EXPECT_TRUE(table->IsRowFullyVisible(30));
	EXPECT_EQ(table->RowRect(30).bottom, table->RowsArea().bottom);
	table->ScrollItemIntoView(&model, false); // not an item of the table
	EXPECT_EQ(table->ScrollPosition().y, down);
	table->ScrollItemIntoView(model.Find("row0000"), false);
	EXPECT_EQ(table->ScrollPosition().y, 0);
}

TEST_F(LayoutTest, CellsStretchOrFollowTheColumnAlignment)
{
	AddRows(3);
	Show();
	VD_TableColumn* column = table->ColumnAt(0);
	column->ItemViewTemplate()->SetFollowFlags(VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
	column->ItemViewTemplate()->ResizeTo(40, 12);
	table->DestroyRowViews();
	DrawAll();
	VD_View* cell = column->CellViewAt(0);
	ASSERT_NE(cell, nullptr);
	const int32_t narrow = cell->Width();
	EXPECT_EQ(narrow, 40);
	VD_View* container = column->CellContainerAt(0);
	// Inset: cell margin + 1 at each side.
	EXPECT_EQ(container->Width(), column->width - 2 * 4 + 1);
	EXPECT_EQ(cell->Frame().left, 0);

	column->SetCellAlignment(2 | 4);
	DrawAll();
	EXPECT_EQ(cell->Frame().right, container->Width() - 1);
	column->SetCellAlignment(1 | 2 | 4);
	DrawAll();
	EXPECT_EQ(cell->Frame().left, (container->Width() - narrow) / 2);

	cell->SetFollowFlags(VD_View::FOLLOW_LEFT | VD_View::FOLLOW_RIGHT | VD_View::FOLLOW_TOP);
	DrawAll();
	EXPECT_EQ(cell->Width(), container->Width());
	EXPECT_EQ(cell->Frame().left, 0);
}

TEST_F(LayoutTest, RowHeightChangeDropsRowViewsAndAsksHeightsAgain)
{
	AddRows(5);
	Show();
	EXPECT_EQ(table->CountRowViews(), 5);
	model.ownHeightName = "row0002";
	model.ownHeight = 40;
	table->SetRowHeight(30);
	EXPECT_EQ(table->RowRect(2).bottom - table->RowRect(2).top, 40);
	EXPECT_EQ(table->RowRect(1).bottom - table->RowRect(1).top, 30);
	// The redraw of SetRowHeight rebuilt them at the new pitch.
	EXPECT_EQ(table->CountRowViews(), 5);
	EXPECT_EQ(table->ColumnAt(0)->CellContainerAt(1)->Frame().top, 30 + 1);
}

TEST_F(LayoutTest, DisclosuresShowForRowsWithChildren)
{
	Node* parent = model.Add("P", 1);
	model.Add("P1", 1, parent);
	model.Add("Q", 2);
	Show(true);
	VD_Rect row = table->RowRect(0);
	// Press on the triangle, release on it: the row opens.
	const VD_Point triangle(kLeft + row.left + 4 + 2, kTop + (row.top + row.bottom) / 2);
	Press(triangle);
	Release(triangle);
	EXPECT_EQ(VisibleNames(*table), "P P1 Q");
	// A press on the label selects without toggling.
	Press(RowPoint(2, 60));
	Release(RowPoint(2, 60));
	EXPECT_EQ(VisibleNames(*table), "P P1 Q");
	EXPECT_EQ(SelectedNames(*table), "Q");
	Press(triangle);
	Release(triangle);
	EXPECT_EQ(VisibleNames(*table), "P Q");
}

} // namespace
} // namespace tabletest

namespace tabletest {
namespace {

// A model whose delegate gives one row a cell template of its own.
class LayoutCustomCellModel : public ShownModel {
public:
	LayoutCustomCellModel()
	{
		VD_TextControlSettings settings;
		settings.bezel = false;
		custom = std::make_unique<VD_TextControl>(settings, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
		other = std::make_unique<VD_TextControl>(settings, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
	}
	VD_View* CellViewForItem(VD_Table*, VD_TableColumn*, void* item) override
	{
		const std::string& name = static_cast<Node*>(item)->name;
		return name == customName ? (useOther ? other.get() : custom.get()) : nullptr;
	}
	std::unique_ptr<VD_TextControl> custom;
	std::unique_ptr<VD_TextControl> other;
	std::string customName = "row1";
	bool useOther = false;
};

class LayoutCustomCellTest : public WidgetFixture {
protected:
	void TearDown() override
	{
		if (table != nullptr && table->Parent() != nullptr) {
			table->Parent()->RemoveChild(table);
			delete table;
		}
		WidgetFixture::TearDown();
	}
	LayoutCustomCellModel model;
	VD_Table* table = nullptr;
};

// A cell made from the delegate's template is kept while the row keeps that template, so a
// field being edited in it is not destroyed by the next redraw; another template replaces it.
TEST_F(LayoutCustomCellTest, ADelegatesCellIsKeptAcrossRedrawsWhileItsTemplateStays)
{
	for (const char* name : {"row0", "row1", "row2"})
		model.Add(name, 0);
	table = new VD_Table(VD_Point(200, 150), false, false, 15);
	auto* column = new VD_TableColumn();
	column->identifier.Set("name");
	column->width = 150;
	VD_TextControlSettings settings;
	settings.bezel = false;
	column->SetItemViewTemplate(new VD_TextControl(settings, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP));
	table->AddColumn(column);
	table->SetDataSource(&model);
	table->SetUIDelegate(&model);
	table->ShowHeaderBar(false);
	Add(table, 10, 10);
	DrawAll();
	VD_View* first = column->CellViewForRow(1);
	VD_View* plain = column->CellViewForRow(0);
	ASSERT_NE(first, nullptr);
	ASSERT_TRUE(column->IsCustomCell(1));
	table->Refresh();
	DrawAll();
	EXPECT_EQ(column->CellViewForRow(1), first);
	EXPECT_EQ(column->CellViewForRow(0), plain);
	model.useOther = true;
	table->Refresh();
	DrawAll();
	EXPECT_NE(column->CellViewForRow(1), nullptr);
	EXPECT_TRUE(column->IsCustomCell(1));
	EXPECT_EQ(column->RowCellAt(1)->source, model.other.get());
}

} // namespace
} // namespace tabletest
