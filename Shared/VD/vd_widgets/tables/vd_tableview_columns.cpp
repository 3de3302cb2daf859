// Columns of VD_Table: adding, removing and finding them, and sharing width changes among
// them by the column resize mode.

#include "vd_widgets/tables/vd_tableview.h"

#include <algorithm>
#include <cstdlib>

#include "vd_widgets/tables/vd_columnheaderbar.h"
#include "vd_widgets/tables/vd_tablecolumn.h"
#include "vd_widgets/tables/vd_tablesortkey.h"

void VD_Table::AddColumn(VD_TableColumn* column)
{
	if (column == nullptr)
		return;
	if (_IsInWindow())
		DestroyRowViews();
	column->table = this;
	fColumns.emplace_back(column);
	if (fHeaderBar != nullptr)
		fHeaderBar->AddColumn(column);
	_LayOutInWindow();
}

void VD_Table::InsertColumn(VD_TableColumn* column, int32_t index)
{
	if (column == nullptr)
		return;
	if (index >= ColumnCount()) {
		AddColumn(column);
		return;
	}
	if (_IsInWindow())
		DestroyRowViews();
	column->table = this;
	fColumns.emplace(fColumns.begin() + std::max(index, 0), column);
	if (fHeaderBar != nullptr)
		fHeaderBar->InsertColumn(column, std::max(index, 0));
	_LayOutInWindow();
}

void VD_Table::RemoveColumn(VD_TableColumn* column)
{
	if (_IsInWindow())
		DestroyRowViews();
	const int32_t index = IndexOfColumn(column);
	if (index < 0)
		return;
	_DeleteSortKeyMatching(column->SortKey());
	if (fSortColumn == column)
		fSortColumn = nullptr;
	if (fHeaderBar != nullptr)
		fHeaderBar->RemoveColumn(column);
	fColumns.erase(fColumns.begin() + index);
	_LayOutInWindow();
}

void VD_Table::RemoveAllColumns()
{
	if (_IsInWindow())
		DestroyRowViews();
	fSortKeys.DeleteAll();
	fSortColumn = nullptr;
	if (fHeaderBar != nullptr)
		fHeaderBar->RemoveAllColumns(false);
	fColumns.clear();
	_LayOutInWindow();
}

VD_TableColumn* VD_Table::ColumnAt(int32_t index) const
{
	if (index < 0 || size_t(index) >= fColumns.size())
		return nullptr;
	return fColumns[size_t(index)].get();
}

int32_t VD_Table::IndexOfColumn(const VD_TableColumn* column) const
{
	if (column == nullptr)
		return -1;
	for (size_t i = 0; i < fColumns.size(); i++) {
		if (fColumns[i].get() == column)
			return int32_t(i);
	}
	return -1;
}

int32_t VD_Table::ColumnIndexByID(const char* identifier) const
{
	if (identifier == nullptr)
		return -1;
	for (size_t i = 0; i < fColumns.size(); i++) {
		if (fColumns[i]->identifier.Equals(identifier))
			return int32_t(i);
	}
	return -1;
}

VD_TableColumn* VD_Table::ColumnByID(const char* identifier) const
{
	return ColumnAt(ColumnIndexByID(identifier));
}

// #pragma mark - Widths

void VD_Table::SetColumnResizeMode(int32_t mode)
{
	fColumnResizeMode = mode;
	fFlexibleColumn.Set("");
	if (mode != kResizeNone)
		FitColumnsToWidth(true);
}

void VD_Table::FitColumnsToWidth(bool redraw)
{
	if (fRowsArea.left == fRowsArea.right && fRowsArea.top == fRowsArea.bottom)
		return;
	int32_t sum = 0;
	for (const std::unique_ptr<VD_TableColumn>& column : fColumns)
		sum += column->width;
	const int32_t difference = (fRowsArea.right - fRowsArea.left + 1) - sum;
	if (difference != 0)
		ResizeColumns(difference, redraw);
}

void VD_Table::ResizeColumns(int32_t delta, bool redraw)
{
	if (delta == 0 || fColumns.empty())
		return;
	auto participates
	    = [](const VD_TableColumn* c) { return (c->flags & VD_TableColumn::kSharesWidth) != 0; };
	// How far a column can still move in the direction of delta.
	auto room = [delta](const VD_TableColumn* c) {
		return delta > 0 ? std::max(c->maxWidth - c->width, 0)
		                 : std::max(c->width - c->minWidth, 0);
	};
	const int32_t sign = delta > 0 ? 1 : -1;
	bool changed = false;

	VD_TableColumn* single = nullptr;
	bool singleMode = false;
	if (fColumnResizeMode == kResizeFirstColumn) {
		singleMode = true;
		single = fColumns.front().get();
	} else if (fColumnResizeMode == kResizeLastColumn) {
		singleMode = true;
		single = fColumns.back().get();
	} else if (fColumnResizeMode == kResizeFlexibleColumn && !fFlexibleColumn.IsEmpty()
	    && ColumnByID(fFlexibleColumn.Buffer()) != nullptr) {
		singleMode = true;
		single = ColumnByID(fFlexibleColumn.Buffer());
	}

	if (singleMode) {
		if (!participates(single))
			return;
		const int32_t amount = std::min(std::abs(delta), room(single));
		if (amount > 0) {
			single->width += sign * amount;
			changed = true;
		}
	} else {
		std::vector<VD_TableColumn*> candidates;
		for (size_t i = fColumns.size();
		     i-- > 0 && candidates.size() < size_t(std::abs(int64_t(delta)));) {
			VD_TableColumn* column = fColumns[i].get();
			if (participates(column) && room(column) > 0)
				candidates.push_back(column);
		}
		int32_t remaining = std::abs(delta);
		if (fColumnResizeMode == kResizeRightFirst || fColumnResizeMode == kResizeLeftFirst) {
			if (fColumnResizeMode == kResizeLeftFirst)
				std::reverse(candidates.begin(), candidates.end());
			for (VD_TableColumn* column : candidates) {
				const int32_t amount = std::min(remaining, room(column));
				column->width += sign * amount;
				remaining -= amount;
				changed |= amount > 0;
				if (remaining == 0)
					break;
			}
		} else {
			while (remaining > 0 && !candidates.empty()) {
				const int32_t share = std::max(remaining / int32_t(candidates.size()), int32_t(1));
				for (size_t i = 0; i < candidates.size() && remaining > 0;) {
					VD_TableColumn* column = candidates[i];
					const int32_t amount = std::min({share, remaining, room(column)});
					column->width += sign * amount;
					remaining -= amount;
					changed |= amount > 0;
					if (room(column) == 0)
						candidates.erase(candidates.begin() + ptrdiff_t(i));
					else
						i++;
				}
			}
		}
	}

	if (!changed)
		return;
	if (fHeaderBar != nullptr)
		fHeaderBar->SyncColumnWidths();
	UpdateLayout();
	if (redraw)
		Refresh();
}
