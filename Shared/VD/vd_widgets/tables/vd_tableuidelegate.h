#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_point.h"
#include "vd_base/foundation/vd_string.h"

class VD_ArrayList;
class VD_Menu;
class VD_Table;
class VD_TableColumn;
class VD_View;

// How a table filters, orders, sizes and selects its rows, and what it asks its owner about
// cells, menus and tool tips. Every slot has a neutral default.
class VD_TableUIDelegate {
public:
	virtual ~VD_TableUIDelegate();

	virtual bool IsFilteredOut(VD_Table* table, void* item, const VD_String& filter);
	// The keys are VD_TableSortKey objects, primary first.
	virtual int32_t CompareItems(VD_Table* table, void* a, void* b, const VD_ArrayList& keys);
	virtual int32_t RowHeightForItem(VD_Table* table, void* item);
	// A template the table clones for this one cell; the table never deletes it.
	virtual VD_View* CellViewForItem(VD_Table* table, VD_TableColumn* column, void* item);
	virtual void RowColor(VD_Table* table, void* item, uint32_t& color);
	virtual bool IsFullWidthRow(VD_Table* table, void* item);
	virtual bool ShowsDisclosure(VD_Table* table, void* item, bool* indented);
	virtual void WillLoadChildren(VD_Table* table, void* item);
	virtual void ItemWillChangeExpansion(VD_Table* table, void* item, bool expanded);
	virtual void ItemDidChangeExpansion(VD_Table* table, void* item, bool expanded);
	virtual void RowClicked(VD_Table* table, VD_Point point, int32_t row, int32_t modifiers);
	virtual bool ShouldSelectItem(VD_Table* table, VD_Point point, int32_t button, void* item);
	virtual bool ShouldEditCell(VD_Table* table, VD_Point point, void* item);
	virtual bool HighlightsSelection(VD_Table* table, void* item);
	virtual void SelectionWillChange(VD_Table* table);
	virtual void SelectionDidChange(VD_Table* table, bool byUser);
	virtual void ColumnResized(VD_Table* table, VD_TableColumn* column);
	virtual void AutosizeColumn(VD_Table* table, VD_TableColumn* column);
	virtual void ColumnsReordered(VD_Table* table);
	virtual bool IsCellEnabled(VD_Table* table, VD_TableColumn* column, void* item);
	virtual VD_String TextForTypeAhead(VD_Table* table, VD_TableColumn* column, void* item);
	virtual VD_Menu* MenuForCell(VD_Table* table, void* item, VD_TableColumn* column);
	virtual VD_Menu* MenuForTable(VD_Table* table);
	virtual bool TracksMouse(VD_Table* table);
	virtual void ToolTipForCell(
	    VD_Table* table, void* item, VD_TableColumn* column, VD_String& toolTip);
};
