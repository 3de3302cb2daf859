// Selection of VD_Table: programmatic selection, clicks with Shift and Ctrl, the anchor row
// and the clean-up that keeps the selection to visible rows.

#include "vd_widgets/tables/vd_tableview.h"

#include <algorithm>

#include "vd_widgets/tables/vd_tableitem.h"
#include "vd_widgets/tables/vd_tableuidelegate.h"

namespace {

const VD_Point kNoPoint(-1, -1);

bool _SelectionByVisibleIndex(const VD_TableItem* a, const VD_TableItem* b)
{
	return a->visibleIndex < b->visibleIndex;
}

} // namespace

// #pragma mark - The selection set

// The selection is kept ordered by visible index, so membership is a binary search.
int32_t VD_Table::_SelectionIndexOf(const VD_TableItem* row) const
{
	auto it = std::lower_bound(fSelection.begin(), fSelection.end(), row, _SelectionByVisibleIndex);
	for (; it != fSelection.end() && (*it)->visibleIndex == row->visibleIndex; ++it) {
		if (*it == row)
			return int32_t(it - fSelection.begin());
	}
	return -1;
}

void VD_Table::_AddToSelection(VD_TableItem* row)
{
	if (_SelectionIndexOf(row) >= 0)
		return;
	fSelection.insert(
	    std::upper_bound(fSelection.begin(), fSelection.end(), row, _SelectionByVisibleIndex), row);
}

void VD_Table::_RemoveFromSelection(VD_TableItem* row)
{
	const int32_t index = _SelectionIndexOf(row);
	if (index >= 0)
		fSelection.erase(fSelection.begin() + index);
}

void VD_Table::_SortSelection()
{
	std::stable_sort(fSelection.begin(), fSelection.end(), _SelectionByVisibleIndex);
}

void VD_Table::_ClearSelection()
{
	fSelection.clear();
}

int32_t VD_Table::_AnchorVisibleIndex() const
{
	return fAnchor != nullptr ? fAnchor->visibleIndex : -1;
}

bool VD_Table::_Accepts(VD_TableItem* row, VD_Point point, int32_t button) const
{
	return fDelegate == nullptr
	    || fDelegate->ShouldSelectItem(const_cast<VD_Table*>(this), point, button, row->item);
}

void VD_Table::_WillChangeSelection()
{
	if (fDelegate != nullptr)
		fDelegate->SelectionWillChange(this);
}

void VD_Table::_DidChangeSelection(bool byUser)
{
	if (fDelegate != nullptr)
		fDelegate->SelectionDidChange(this, byUser);
}

// #pragma mark - Operations

bool VD_Table::SelectRow(int32_t index)
{
	if (!fAllowsSelection || fVisibleRows.empty() || fAllowsEmptySelection || !fSelection.empty())
		return false;
	index = std::min(index, CountVisibleRows() - 1);
	VD_TableItem* chosen = nullptr;
	if (index >= 0 && _Accepts(fVisibleRows[size_t(index)], kNoPoint, 0))
		chosen = fVisibleRows[size_t(index)];
	for (size_t i = 0; chosen == nullptr && i < fVisibleRows.size(); i++) {
		if (_Accepts(fVisibleRows[i], kNoPoint, 0))
			chosen = fVisibleRows[i];
	}
	if (chosen == nullptr)
		return false;
	_WillChangeSelection();
	_AddToSelection(chosen);
	fAnchor = chosen;
	_DidChangeSelection(false);
	return true;
}

void VD_Table::_RemoveOneFromSelection(VD_TableItem* row)
{
	if (row == nullptr || row->visibleIndex < 0)
		return;
	const int32_t position = _SelectionIndexOf(row);
	if (position < 0)
		return;
	_WillChangeSelection();
	fSelection.erase(fSelection.begin() + position);
	if (fAnchor == row) {
		if (size_t(position) < fSelection.size())
			fAnchor = fSelection[size_t(position)];
		else if (position > 0)
			fAnchor = fSelection[size_t(position - 1)];
		else
			fAnchor = nullptr;
	}
	_DidChangeSelection(false);
}

void VD_Table::ClickRow(
    int32_t index, VD_Point point, int32_t modifiers, bool doubleClick, int32_t button)
{
	if (!fAllowsSelection)
		return;
	VD_TableItem* row = VisibleRowAt(index);
	const bool shift = (modifiers & kShiftKey) != 0;
	const bool control = (modifiers & kControlKey) != 0;
	if (fMultipleSelection && (shift || control) && !fSelection.empty()) {
		if (control) {
			if (row != nullptr && IsRowSelected(row)) {
				const int32_t anchorIndex = _AnchorVisibleIndex();
				_RemoveOneFromSelection(row);
				SelectRow(anchorIndex);
			} else if (row != nullptr && _Accepts(row, point, button)) {
				_WillChangeSelection();
				_AddToSelection(row);
				fAnchor = row;
				_DidChangeSelection(doubleClick);
			}
		} else if (row != nullptr && _Accepts(row, point, button)) {
			const int32_t first = fSelection.front()->visibleIndex;
			int32_t otherEnd = first;
			if (first >= index && fSelection.size() > 1)
				otherEnd = fSelection.back()->visibleIndex;
			fAnchor = row;
			_WillChangeSelection();
			_ClearSelection();
			const int32_t from = std::min(otherEnd, index);
			const int32_t to = std::max(otherEnd, index);
			for (int32_t i = from; i <= to; i++) {
				VD_TableItem* candidate = VisibleRowAt(i);
				if (candidate != nullptr && _Accepts(candidate, point, button))
					fSelection.push_back(candidate);
			}
			_DidChangeSelection(doubleClick);
		}
	} else if (row != nullptr && _Accepts(row, point, button)) {
		_WillChangeSelection();
		_ClearSelection();
		fSelection.push_back(row);
		fAnchor = row;
		_DidChangeSelection(doubleClick);
	}
	Refresh();
}

void VD_Table::SelectItem(void* item, bool extend, bool redraw)
{
	if (!fAllowsSelection)
		return;
	const int32_t anchorIndex = _AnchorVisibleIndex();
	_WillChangeSelection();
	if (!extend) {
		_ClearSelection();
		fAnchor = nullptr;
	}
	VD_TableItem* row = RowForItem(item);
	if (row != nullptr && row->visibleIndex >= 0) {
		if (_Accepts(row, kNoPoint, 0)) {
			_AddToSelection(row);
			fAnchor = row;
		}
		_DidChangeSelection(false);
	} else if (!SelectRow(anchorIndex)) {
		_DidChangeSelection(false);
	}
	if (redraw)
		Refresh();
}

void VD_Table::SelectItems(const VD_ArrayList& items)
{
	for (int32_t i = 0; i < items.Count(); i++)
		SelectItem(items.ItemAt(i), i > 0, false);
	Refresh();
}

void VD_Table::DeselectItem(void* item)
{
	if (!fAllowsSelection)
		return;
	const int32_t anchorIndex = _AnchorVisibleIndex();
	_RemoveOneFromSelection(RowForItem(item));
	SelectRow(anchorIndex);
	Refresh();
}

void VD_Table::SelectAll()
{
	if (!fAllowsSelection)
		return;
	_WillChangeSelection();
	_ClearSelection();
	fAnchor = nullptr;
	for (VD_TableItem* row : fVisibleRows) {
		if (_Accepts(row, kNoPoint, 0)) {
			fSelection.push_back(row);
			fAnchor = row;
		}
	}
	Refresh();
	_DidChangeSelection(false);
}

void VD_Table::ResetSelection()
{
	const int32_t anchorIndex = _AnchorVisibleIndex();
	_WillChangeSelection();
	_ClearSelection();
	fAnchor = nullptr;
	if (!SelectRow(anchorIndex))
		_DidChangeSelection(false);
	Refresh();
}

void VD_Table::SetAllowsSelection(bool allow)
{
	fAllowsSelection = allow;
	if (allow)
		return;
	_WillChangeSelection();
	_ClearSelection();
	fAnchor = nullptr;
	_DidChangeSelection(false);
	Refresh();
}

void VD_Table::SetAllowsMultipleSelection(bool allow)
{
	fMultipleSelection = allow;
	if (allow)
		return;
	if (fSelection.size() > 1) {
		_WillChangeSelection();
		VD_TableItem* first = fSelection.front();
		fSelection.assign(1, first);
		fAnchor = first;
		_DidChangeSelection(false);
	}
	Refresh();
}

void VD_Table::SetAllowsEmptySelection(bool allow)
{
	fAllowsEmptySelection = allow;
	if (allow || !fAllowsSelection || !fSelection.empty())
		return;
	SelectRow(0);
	if (fAnchor != nullptr)
		ScrollRowIntoView(fAnchor->visibleIndex, false);
}

// After the rows changed: only visible rows with items stay selected.
void VD_Table::_CleanUpSelection()
{
	if (fSelection.empty())
		return;
	const int32_t anchorIndex = _AnchorVisibleIndex();
	_SortSelection();
	RowList gone;
	for (VD_TableItem* row : fSelection) {
		if (row->visibleIndex < 0 || row->item == nullptr)
			gone.push_back(row);
	}
	if (gone.empty())
		return;
	if (std::find(gone.begin(), gone.end(), fAnchor) != gone.end())
		fAnchor = nullptr;
	_WillChangeSelection();
	std::erase_if(fSelection,
	    [](const VD_TableItem* row) { return row->visibleIndex < 0 || row->item == nullptr; });
	if (!fSelection.empty())
		_DidChangeSelection(false);
	else if (!SelectRow(anchorIndex))
		_DidChangeSelection(false);
}
