// Rows of VD_Table: loading them from the data source, the visible rows with filtering,
// expansion and the partial reloads the owners call.

#include "vd_widgets/tables/vd_tableview.h"

#include <algorithm>
#include <unordered_map>

#include "vd_widgets/tables/vd_tablecolumn.h"
#include "vd_widgets/tables/vd_tabledatasource.h"
#include "vd_widgets/tables/vd_tableitem.h"
#include "vd_widgets/tables/vd_tableuidelegate.h"

namespace {

bool _ByVisibleIndex(const VD_TableItem* a, const VD_TableItem* b)
{
	return a->visibleIndex < b->visibleIndex;
}

} // namespace

// #pragma mark - Row lists

void VD_Table::_ClearRows()
{
	fSelection.clear();
	fVisibleRows.clear();
	fOwnHeightRows.clear();
	fRowsByItem.clear();
	fRowsByItemSorted = true;
	fAllRows.clear();
	fContentSize = VD_Point(0, 0);
}

void VD_Table::_SortRowsByItem()
{
	if (fRowsByItemSorted)
		return;
	std::sort(
	    fRowsByItem.begin(), fRowsByItem.end(), [](const VD_TableItem* a, const VD_TableItem* b) {
		    return std::less<void*>()(a->item, b->item);
	    });
	fRowsByItemSorted = true;
}

void VD_Table::_SortOwnHeightRows()
{
	std::stable_sort(fOwnHeightRows.begin(), fOwnHeightRows.end(), _ByVisibleIndex);
}

void VD_Table::_RenumberRowIndexes(int32_t from)
{
	for (size_t i = size_t(std::max(from, 0)); i < fAllRows.size(); i++)
		fAllRows[i]->rowIndex = int32_t(i);
}

int32_t VD_Table::_RowHeightOf(const VD_TableItem* row) const
{
	return (row->ownHeight >= 0 ? row->ownHeight : fRowHeight) + fRowSpacing;
}

bool VD_Table::_IsFiltering() const
{
	return !fFilterText.IsEmpty() || fFiltersWithoutText;
}

// #pragma mark - Loading

void VD_Table::ReloadData()
{
	const bool wasSuspended = fUpdatesSuspended;
	fUpdatesSuspended = true;
	DestroyRowViews();
	fRowsRebuilt = true;
	fAnchor = nullptr;
	fEditCandidate = nullptr;
	_ClearRows();
	fRowPitch = std::max(1, fRowHeight + fRowSpacing);

	if (fDataSource != nullptr && !fColumns.empty()) {
		const int32_t n = fDataSource->NumberOfChildren(this, nullptr);
		fAllRows.reserve(size_t(std::max(n, 0)));
		for (int32_t i = 0; i < n; i++)
			_MakeRows(fDataSource->ChildAt(this, i, nullptr), i, nullptr, 0, fAllRows);
		_RenumberRowIndexes(0);
		_SortRowsByItem();
		RebuildVisibleRows();
		SortRows();
		SelectRow(0);
	}
	UpdateLayout();
	_EndSuspension(wasSuspended);
}

// Appends a new row for the item to out, followed by its children when every row loads them
// at once. New rows are gathered before they join all rows, so that a whole subtree moves the
// following rows only once.
void VD_Table::_MakeRows(
    void* item, int32_t childIndex, VD_TableItem* parent, int32_t level, OwnedRows& out)
{
	auto row = std::make_unique<VD_TableItem>();
	row->item = item;
	row->childIndex = childIndex;
	row->level = level;
	row->parent = parent;
	row->itemIsObject = fDataSource->ItemsAreObjects();
	row->expandable = fHierarchical && fDataSource->IsExpandable(this, item);
	bool indented = true;
	row->showsDisclosure = fHierarchical && row->expandable
	    && (fDelegate == nullptr || fDelegate->ShowsDisclosure(this, item, &indented));
	row->indented = indented;
	if (fDelegate != nullptr) {
		const int32_t own = fDelegate->RowHeightForItem(this, item);
		row->ownHeight = own < 0 ? -1 : own;
	}
	if (row->ownHeight >= 0)
		fOwnHeightRows.push_back(row.get());
	fContentSize.y += _RowHeightOf(row.get());

	VD_TableItem* added = row.get();
	fRowsByItem.push_back(added);
	fRowsByItemSorted = fRowsByItem.size() <= 1;
	out.push_back(std::move(row));
	if (fLoadsAllChildren)
		_AppendChildren(added, out);
}

void VD_Table::_AppendChildren(VD_TableItem* row, OwnedRows& out)
{
	if (!row->expandable || row->childrenLoaded)
		return;
	if (fDelegate != nullptr)
		fDelegate->WillLoadChildren(this, row->item);
	const int32_t n = fDataSource->NumberOfChildren(this, row->item);
	for (int32_t i = 0; i < n; i++)
		_MakeRows(fDataSource->ChildAt(this, i, row->item), i, row, row->level + 1, out);
	// A row that reported no children is asked again next time.
	if (n > 0)
		row->childrenLoaded = true;
}

int32_t VD_Table::_LoadChildren(VD_TableItem* row, int32_t position)
{
	if (fDataSource == nullptr || !row->expandable || row->childrenLoaded)
		return 0;
	OwnedRows added;
	_AppendChildren(row, added);
	const int32_t count = int32_t(added.size());
	position = std::clamp(position, 0, int32_t(fAllRows.size()));
	fAllRows.insert(fAllRows.begin() + position, std::make_move_iterator(added.begin()),
	    std::make_move_iterator(added.end()));
	_RenumberRowIndexes(position);
	_SortRowsByItem();
	return count;
}

// #pragma mark - Visible rows

void VD_Table::RebuildVisibleRows()
{
	fVisibleRows.clear();
	fContentSize.y = 0;
	for (const std::unique_ptr<VD_TableItem>& row : fAllRows)
		row->visibleIndex = -1;
	bool descendantShown = false;
	_BuildVisibleRows(0, true, 0, int32_t(fAllRows.size()), descendantShown);
	_SortOwnHeightRows();
	_CleanUpSelection();
}

int32_t VD_Table::_BuildVisibleRows(
    int32_t level, bool shown, int32_t from, int32_t to, bool& descendantShown)
{
	const bool filtering = _IsFiltering();
	int32_t i = from;
	while (i < to) {
		VD_TableItem* row = fAllRows[size_t(i)].get();
		if (row->level < level)
			break;
		row->shownAsAncestor = false;
		if (row->level == 0)
			descendantShown = false;

		if (row->level == level) {
			row->rowIndex = i;
			i++;
			row->visibleIndex = -1;
			bool show;
			if (!shown && (!filtering || !fFilterSearchesCollapsed))
				show = false;
			else
				show = (shown && !filtering) || fDelegate == nullptr
				    || !fDelegate->IsFilteredOut(this, row->item, fFilterText);
			if (show) {
				row->visibleIndex = int32_t(fVisibleRows.size());
				fVisibleRows.push_back(row);
				fContentSize.y += _RowHeightOf(row);
				if (level > 0)
					descendantShown = true;
			}
			continue;
		}

		// A deeper row starts the subtree of its parent.
		VD_TableItem* parent = row->parent;
		const int32_t countBefore = int32_t(fVisibleRows.size());
		bool subtreeShown = false;
		i += _BuildVisibleRows(
		    row->level, shown && (parent == nullptr || parent->expanded), i, to, subtreeShown);
		if (!subtreeShown)
			continue;
		descendantShown = true;
		if (!filtering || parent == nullptr)
			continue;
		if (parent->visibleIndex < 0) {
			if (!fShowsAncestorsOfMatches)
				continue;
			fVisibleRows.insert(fVisibleRows.begin() + countBefore, parent);
			parent->shownAsAncestor = true;
			fContentSize.y += _RowHeightOf(parent);
			for (size_t v = size_t(countBefore); v < fVisibleRows.size(); v++)
				fVisibleRows[v]->visibleIndex = int32_t(v);
		} else {
			parent->shownAsAncestor = true;
		}
	}
	return i - from;
}

// #pragma mark - Expansion

void VD_Table::SetItemExpanded(void* item, bool expanded, bool recursive)
{
	if (!fHierarchical)
		return;
	VD_TableItem* row = RowForItem(item);
	if (row == nullptr || !row->expandable || row->expanded == expanded)
		return;

	const int32_t anchorIndex = _AnchorVisibleIndex();
	const size_t selectionSize = fSelection.size();
	if (!expanded && !fSelection.empty())
		_WillChangeSelection();

	RowList changed;
	auto apply = [&](VD_TableItem* target, int32_t position) {
		if (fDelegate != nullptr)
			fDelegate->ItemWillChangeExpansion(this, target->item, expanded);
		target->expanded = expanded;
		if (expanded)
			_LoadChildren(target, position + 1);
		changed.push_back(target);
	};
	int32_t position = row->rowIndex;
	// Row indexes may lag behind insertions: find the row's place by address.
	if (position < 0 || size_t(position) >= fAllRows.size()
	    || fAllRows[size_t(position)].get() != row) {
		for (size_t p = 0; p < fAllRows.size(); p++) {
			if (fAllRows[p].get() == row) {
				position = int32_t(p);
				break;
			}
		}
	}
	apply(row, position);
	if (recursive) {
		// The walk also covers descendants loaded on the way.
		for (size_t p = size_t(position) + 1; p < fAllRows.size(); p++) {
			VD_TableItem* descendant = fAllRows[p].get();
			if (descendant->level <= row->level)
				break;
			if (descendant->expandable && descendant->expanded != expanded)
				apply(descendant, int32_t(p));
		}
	}

	RebuildVisibleRows();
	SortRows();
	if (!SelectRow(anchorIndex) && fSelection.size() != selectionSize)
		_DidChangeSelection(false);
	UpdateLayout();
	Refresh();
	if (fDelegate != nullptr) {
		for (VD_TableItem* target : changed)
			fDelegate->ItemDidChangeExpansion(this, target->item, expanded);
	}
}

// #pragma mark - Filter

void VD_Table::SetFilterText(const char* text)
{
	fFilterText.Set(text != nullptr ? text : "");
	RebuildVisibleRows();
	SortRows();
	// A table that must keep a row selected takes one again when a filter that matched
	// nothing gives way to one that matches.
	SelectRow(_AnchorVisibleIndex());
	UpdateLayout();
	Refresh();
}

void VD_Table::SetFilterTextQuietly(const char* text)
{
	fFilterText.Set(text != nullptr ? text : "");
}

// #pragma mark - Partial reloads

void VD_Table::LoadNewChildren(VD_TableItem* parent, int32_t parentRowIndex)
{
	if (fDataSource == nullptr)
		return;
	const int32_t parentLevel = parent != nullptr ? parent->level : -1;
	void* parentItem = parent != nullptr ? parent->item : nullptr;
	const int32_t n = fDataSource->NumberOfChildren(this, parentItem);
	size_t p = size_t(std::max(parentRowIndex + 1, 0));
	for (int32_t i = 0; i < n; i++) {
		void* child = fDataSource->ChildAt(this, i, parentItem);
		// Step over grandchildren to the next row of the children's level.
		while (p < fAllRows.size() && fAllRows[p]->level > parentLevel + 1)
			p++;
		if (p < fAllRows.size() && fAllRows[p]->level > parentLevel && fAllRows[p]->item == child) {
			fAllRows[p]->childIndex = i;
			p++;
			continue;
		}
		OwnedRows added;
		_MakeRows(child, i, parent, parentLevel + 1, added);
		const size_t count = added.size();
		fAllRows.insert(fAllRows.begin() + ptrdiff_t(p), std::make_move_iterator(added.begin()),
		    std::make_move_iterator(added.end()));
		p += count;
	}
	_RenumberRowIndexes(std::max(parentRowIndex, 0));
	_SortRowsByItem();
}

void VD_Table::ReloadChildren(void* item)
{
	if (fDataSource == nullptr)
		return;
	VD_TableItem* row = nullptr;
	if (item != nullptr) {
		row = RowForItem(item);
		if (row == nullptr || !row->expandable || !row->expanded)
			return;
	}
	const bool wasSuspended = fUpdatesSuspended;
	fUpdatesSuspended = true;
	LoadNewChildren(row, row != nullptr ? row->rowIndex : -1);
	RebuildVisibleRows();
	SortRows();
	UpdateLayout();
	_EndSuspension(wasSuspended);
}

// Takes rows out of every list (the anchor too) and deletes them; the caller renumbers.
void VD_Table::_ForgetRows(int32_t from, int32_t count)
{
	if (count <= 0)
		return;
	const size_t begin = size_t(from);
	const size_t end = begin + size_t(count);
	std::unordered_map<const VD_TableItem*, bool> gone;
	gone.reserve(size_t(count));
	for (size_t i = begin; i < end; i++) {
		VD_TableItem* row = fAllRows[i].get();
		gone.emplace(row, true);
		if (row == fAnchor)
			fAnchor = nullptr;
	}
	auto isGone = [&](const VD_TableItem* row) { return gone.count(row) != 0; };
	std::erase_if(fRowsByItem, isGone);
	std::erase_if(fSelection, isGone);
	std::erase_if(fOwnHeightRows, isGone);
	std::erase_if(fVisibleRows, isGone);
	fAllRows.erase(fAllRows.begin() + ptrdiff_t(begin), fAllRows.begin() + ptrdiff_t(end));
}

void VD_Table::_RemoveDescendants(int32_t rowIndex)
{
	VD_TableItem* row = RowAt(rowIndex);
	if (row == nullptr || !row->expandable)
		return;
	int32_t end = rowIndex + 1;
	while (end < CountRows() && fAllRows[size_t(end)]->level > row->level)
		end++;
	_ForgetRows(rowIndex + 1, end - rowIndex - 1);
	_RenumberRowIndexes(rowIndex + 1);
}

void VD_Table::_RemoveRow(int32_t rowIndex)
{
	VD_TableItem* row = RowAt(rowIndex);
	if (row == nullptr)
		return;
	_RemoveDescendants(rowIndex);
	const int32_t level = row->level;
	_ForgetRows(rowIndex, 1);
	_RenumberRowIndexes(rowIndex);
	// The following siblings move up one place among their parent's children.
	for (size_t p = size_t(rowIndex); p < fAllRows.size(); p++) {
		VD_TableItem* next = fAllRows[p].get();
		if (next->level < level)
			break;
		if (next->level == level)
			next->childIndex--;
	}
}

void VD_Table::RebuildChildren(void* item)
{
	VD_TableItem* row = RowForItem(item);
	if (row == nullptr)
		return;
	const int32_t anchorIndex = _AnchorVisibleIndex();
	_WillChangeSelection();
	fRowsRebuilt = true;
	fEditCandidate = nullptr;
	const bool wasSuspended = fUpdatesSuspended;
	fUpdatesSuspended = true;
	const int32_t rowIndex = IndexOfItem(item);
	_RemoveDescendants(rowIndex);
	row->childrenLoaded = false;
	_LoadChildren(row, rowIndex + 1);
	RebuildVisibleRows();
	SortRows();
	UpdateLayout();
	SelectRow(anchorIndex);
	_EndSuspension(wasSuspended);
}

void VD_Table::RemoveItem(void* item)
{
	VD_TableItem* row = RowForItem(item);
	if (row == nullptr)
		return;
	const int32_t visibleIndex = row->visibleIndex;
	void* anchorItem = AnchorItem();
	_WillChangeSelection();
	if (fAnchor == row)
		fAnchor = nullptr;
	const size_t selectionSize = fSelection.size();
	_RemoveRow(row->rowIndex);
	RebuildVisibleRows();
	SortRows();
	int32_t reselect = -1;
	VD_TableItem* anchorRow = anchorItem != nullptr ? RowForItem(anchorItem) : nullptr;
	if (anchorRow != nullptr && anchorRow->visibleIndex >= 0)
		reselect = anchorRow->visibleIndex;
	else if (visibleIndex >= 0)
		reselect = visibleIndex;
	const bool selected = SelectRow(reselect);
	UpdateLayout();
	Refresh();
	if (!selected && fSelection.size() < selectionSize)
		_DidChangeSelection(false);
}

void VD_Table::ReloadItem(void* item)
{
	VD_TableItem* row = RowForItem(item);
	if (row == nullptr || fDataSource == nullptr)
		return;
	const bool wasSuspended = fUpdatesSuspended;
	fUpdatesSuspended = true;
	fRowsRebuilt = true;
	fEditCandidate = nullptr;
	void* parentItem = row->parent != nullptr ? row->parent->item : nullptr;
	void* fresh = fDataSource->ChildAt(this, row->childIndex, parentItem);
	fContentSize.y -= _RowHeightOf(row);
	std::erase(fOwnHeightRows, row);

	if (fresh != nullptr) {
		row->item = fresh;
		row->expandable = fHierarchical && fDataSource->IsExpandable(this, fresh);
		bool indented = true;
		row->expanded = false;
		row->showsDisclosure = fHierarchical && row->expandable
		    && (fDelegate == nullptr || fDelegate->ShowsDisclosure(this, fresh, &indented));
		row->indented = indented;
		row->ownHeight = -1;
		if (fDelegate != nullptr) {
			const int32_t own = fDelegate->RowHeightForItem(this, fresh);
			row->ownHeight = own < 0 ? -1 : own;
		}
		if (row->ownHeight >= 0)
			fOwnHeightRows.push_back(row);
		fContentSize.y += _RowHeightOf(row);
		fRowsByItemSorted = false;
		_SortRowsByItem();
		// Its old descendants go, whatever the new item says about children.
		const bool wasExpandable = row->expandable;
		row->expandable = true;
		_RemoveDescendants(IndexOfItem(fresh));
		row->expandable = wasExpandable;
		row->childrenLoaded = false;
		RebuildVisibleRows();
		SortRows();
		UpdateLayout();
		_EndSuspension(wasSuspended);
		return;
	}

	_WillChangeSelection();
	if (fAnchor == row)
		fAnchor = nullptr;
	const int32_t rowIndex = IndexOfItem(item);
	const bool wasExpandable = row->expandable;
	row->expandable = true;
	_RemoveDescendants(rowIndex);
	row->expandable = wasExpandable;
	_ForgetRows(rowIndex, 1);
	_RenumberRowIndexes(rowIndex);
	RebuildVisibleRows();
	SortRows();
	UpdateLayout();
	_EndSuspension(wasSuspended);
	_DidChangeSelection(false);
}

void VD_Table::MoveItems(const VD_ArrayList& items, bool before, void* target)
{
	if (items.Count() == 0)
		return;
	_WillChangeSelection();
	VD_TableItem* targetRow = nullptr;
	if (target != nullptr) {
		targetRow = RowForItem(target);
		if (targetRow == nullptr)
			return;
	}
	const bool wasSuspended = fUpdatesSuspended;
	fUpdatesSuspended = true;
	void* anchorItem = AnchorItem();

	// Copies of the moved rows with their loaded descendants, in order.
	const int32_t targetLevel = targetRow != nullptr ? targetRow->level : 0;
	OwnedRows copies;
	RowList originals;
	std::unordered_map<const VD_TableItem*, VD_TableItem*> copyOf;
	for (int32_t k = 0; k < items.Count(); k++) {
		VD_TableItem* moved = RowForItem(items.ItemAt(k));
		if (moved == nullptr || copyOf.count(moved) != 0)
			continue;
		const int32_t start = IndexOfItem(moved->item);
		int32_t end = start + 1;
		while (end < CountRows() && fAllRows[size_t(end)]->level > moved->level)
			end++;
		RowList chain; // the nearest copy at each depth, for parents
		for (int32_t p = start; p < end; p++) {
			VD_TableItem* original = fAllRows[size_t(p)].get();
			if (copyOf.count(original) != 0)
				continue;
			auto copy = std::make_unique<VD_TableItem>(*original);
			const int32_t depth = original->level - moved->level;
			copy->level = targetLevel + depth;
			chain.resize(size_t(depth));
			// A moved row joins the target's parent, so that the tree stays whole.
			if (depth == 0)
				copy->parent = targetRow != nullptr ? targetRow->parent : nullptr;
			else
				copy->parent = chain[size_t(depth - 1)];
			chain.push_back(copy.get());
			copyOf.emplace(original, copy.get());
			originals.push_back(original);
			copies.push_back(std::move(copy));
		}
	}
	// Rows cannot move next to themselves or into their own subtree.
	if (copies.empty() || (targetRow != nullptr && copyOf.count(targetRow) != 0)) {
		_DidChangeSelection(false);
		fUpdatesSuspended = wasSuspended;
		return;
	}
	for (VD_TableItem* original : originals)
		original->item = nullptr;

	// The destination, counted among all rows before the old records leave.
	size_t destination = fAllRows.size();
	if (targetRow != nullptr) {
		const int32_t targetIndex = int32_t(
		    std::find_if(fAllRows.begin(), fAllRows.end(),
		        [&](const std::unique_ptr<VD_TableItem>& r) { return r.get() == targetRow; })
		    - fAllRows.begin());
		// After the target means after its loaded descendants too: the tree stays in order.
		size_t end = size_t(targetIndex) + 1;
		while (end < fAllRows.size() && fAllRows[end]->level > targetRow->level)
			end++;
		destination = before ? size_t(targetIndex) : end;
	}
	RowList copyRows;
	for (const std::unique_ptr<VD_TableItem>& copy : copies)
		copyRows.push_back(copy.get());
	fAllRows.insert(fAllRows.begin() + ptrdiff_t(destination),
	    std::make_move_iterator(copies.begin()), std::make_move_iterator(copies.end()));
	for (VD_TableItem* copy : copyRows)
		fRowsByItem.push_back(copy);

	// Selection and own heights follow the copies; the old records go.
	RowList reselect;
	for (VD_TableItem* original : originals) {
		VD_TableItem* copy = copyOf[original];
		if (_SelectionIndexOf(original) >= 0)
			reselect.push_back(copy);
		std::replace(fOwnHeightRows.begin(), fOwnHeightRows.end(), original, copy);
	}
	std::unordered_map<const VD_TableItem*, bool> gone;
	for (VD_TableItem* original : originals)
		gone.emplace(original, true);
	auto isGone = [&](const VD_TableItem* row) { return gone.count(row) != 0; };
	if (isGone(fAnchor))
		fAnchor = nullptr;
	std::erase_if(fRowsByItem, isGone);
	std::erase_if(fSelection, isGone);
	std::erase_if(fVisibleRows, isGone);
	std::erase_if(
	    fAllRows, [&](const std::unique_ptr<VD_TableItem>& r) { return isGone(r.get()); });
	fRowsByItemSorted = false;
	_SortRowsByItem();

	// Child indexes count from 0 among siblings again.
	std::unordered_map<const VD_TableItem*, int32_t> nextChild;
	for (const std::unique_ptr<VD_TableItem>& row : fAllRows) {
		if (row->item == nullptr)
			continue;
		row->childIndex = nextChild[row->parent]++;
	}
	_RenumberRowIndexes(0);
	RebuildVisibleRows();
	_SortOwnHeightRows();
	SortRows();
	fAnchor = nullptr;

	for (VD_TableItem* copy : reselect) {
		if (copy->visibleIndex >= 0)
			_AddToSelection(copy);
	}
	if (anchorItem != nullptr)
		fAnchor = RowForItem(anchorItem);
	_DidChangeSelection(false);
	UpdateLayout();
	_EndSuspension(wasSuspended);
}
