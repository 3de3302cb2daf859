#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vd_base/foundation/vd_object.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_widgets/tables/vd_tablesortkey.h"

class VD_Table;
class VD_View;

// One laid-out row position of a column: the plain container view and whether its cell view
// came from the delegate instead of the column's template.
struct VD_TableRowCell {
	VD_View* container = nullptr;
	bool custom = false;
	// The template the cell view was cloned from (not owned).
	const VD_View* source = nullptr;
};

class VD_TableColumn : public VD_Object {
public:
	// Flag values: the column gives or takes width when a change is shared among the columns,
	// and the user may resize it at its right edge in the header bar.
	static constexpr int32_t kSharesWidth = 1;
	static constexpr int32_t kUserResizable = 2;

	VD_TableColumn();
	VD_TableColumn(const VD_TableColumn&) = delete;
	VD_TableColumn& operator=(const VD_TableColumn&) = delete;
	~VD_TableColumn() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	const char* Describe() const override;

	void SetHeaderView(VD_View* view);
	void SetItemViewTemplate(VD_View* view);
	void SetSortKey(VD_TableSortKey key);
	void SetCellAlignment(int32_t flags) { cellAlignment = flags; }

	VD_TableRowCell* AddRowCell(VD_View* cellView, bool custom);
	void SetRowCell(int32_t index, VD_View* cellView, bool custom);
	void RemoveRowCell(int32_t index);
	void RemoveAllRowCells();

	int32_t CountRowCells() const { return int32_t(rowCells.size()); }
	VD_TableRowCell* RowCellAt(int32_t index) const;
	VD_View* CellContainerAt(int32_t index) const;
	VD_View* CellViewAt(int32_t index) const;
	bool IsCustomCell(int32_t index) const;
	int32_t IndexOfCellContainer(const VD_View* container) const;
	VD_View* CellViewForRow(int32_t visibleIndex) const;

	VD_View* HeaderView() const { return headerView; }
	VD_View* ItemViewTemplate() const { return itemViewTemplate.get(); }
	const VD_TableSortKey& SortKey() const { return sortKey; }
	VD_Table* Table() const { return table; }

	bool ownsViews = true;
	VD_String identifier;
	int32_t headerAlignment = 5;
	int32_t headerInsetX = 5;
	int32_t headerInsetY = 0;
	int32_t cellAlignment = 5;
	int32_t width = 60;
	int32_t maxWidth = 10000;
	int32_t minWidth = 60;
	int32_t flags = kSharesWidth | kUserResizable;

private:
	friend class VD_Table;

	void _StopObserving(VD_View* cellView) const;

	// Owned; a header view inside the header bar goes with the bar.
	VD_View* headerView = nullptr;
	std::unique_ptr<VD_View> itemViewTemplate;
	VD_TableSortKey sortKey;
	std::vector<std::unique_ptr<VD_TableRowCell>> rowCells;
	VD_Table* table = nullptr;
};
