// Sorting of VD_Table: the row comparison, the sort keys and the header column.

#include "vd_widgets/tables/vd_tableview.h"

#include <unordered_map>

#include "vd_widgets/tables/vd_columnheaderbar.h"
#include "vd_widgets/tables/vd_tablecolumn.h"
#include "vd_widgets/tables/vd_tableitem.h"
#include "vd_widgets/tables/vd_tablesortkey.h"
#include "vd_widgets/tables/vd_tableuidelegate.h"

namespace {

// A plain top-down merge sort: it stays within bounds whatever the comparison answers, which a
// delegate's comparison cannot promise to be consistent about.
template <typename Less>
void _MergeSort(std::vector<VD_TableItem*>& rows, std::vector<VD_TableItem*>& buffer, size_t begin,
    size_t end, const Less& less)
{
	if (end - begin < 2)
		return;
	const size_t middle = begin + (end - begin) / 2;
	_MergeSort(rows, buffer, begin, middle, less);
	_MergeSort(rows, buffer, middle, end, less);
	size_t left = begin;
	size_t right = middle;
	size_t out = begin;
	while (left < middle && right < end)
		buffer[out++] = less(rows[right], rows[left]) ? rows[right++] : rows[left++];
	while (left < middle)
		buffer[out++] = rows[left++];
	while (right < end)
		buffer[out++] = rows[right++];
	for (size_t i = begin; i < end; i++)
		rows[i] = buffer[i];
}

} // namespace

int32_t VD_Table::CompareRows(const VD_TableItem* a, const VD_TableItem* b)
{
	if (a == b)
		return 0;
	auto siblings = [this](const VD_TableItem* x, const VD_TableItem* y) -> int32_t {
		if (x == y)
			return 0;
		if (fDelegate == nullptr)
			return 0;
		return fDelegate->CompareItems(this, x->item, y->item, fSortKeys);
	};
	if (a->parent == b->parent)
		return siblings(a, b);
	if (b == a->parent)
		return 1;
	if (a == b->parent)
		return -1;

	if (a->level == 0 || b->level == 0) {
		// The top-level row meets the other row's top-level ancestor.
		const bool aIsTop = a->level == 0;
		const VD_TableItem* other = aIsTop ? b : a;
		const VD_TableItem* top = aIsTop ? a : b;
		while (other->parent != nullptr && other != top)
			other = other->parent;
		if (other == top)
			return aIsTop ? -1 : 1;
		return aIsTop ? siblings(a, other) : siblings(other, b);
	}

	const VD_TableItem* x = a;
	const VD_TableItem* y = b;
	while (x->level > y->level && x->parent != nullptr) {
		x = x->parent;
		if (x == y)
			return 1;
	}
	while (y->level > x->level && y->parent != nullptr) {
		y = y->parent;
		if (y == x)
			return -1;
	}
	while (x->parent != y->parent && x->parent != nullptr && y->parent != nullptr) {
		x = x->parent;
		y = y->parent;
	}
	return siblings(x, y);
}

// Orders the visible rows as the row comparison does, but by sorting each family of siblings
// on its own and walking the tree: a child can never land before its parent nor between the
// children of two other rows, whatever the delegate answers.
void VD_Table::_SortVisibleRows()
{
	if (fVisibleRows.size() < 2)
		return;
	std::unordered_map<const VD_TableItem*, std::vector<VD_TableItem*>> children;
	children.reserve(fVisibleRows.size() + 1);
	std::unordered_map<const VD_TableItem*, bool> known;
	known.reserve(fVisibleRows.size());
	std::vector<VD_TableItem*>& roots = children[nullptr];
	for (VD_TableItem* row : fVisibleRows) {
		// Hidden ancestors take part too: their descendants sort where they would.
		for (VD_TableItem* node = row; node != nullptr && known.count(node) == 0;
		     node = node->parent) {
			known.emplace(node, true);
			if (node->parent == nullptr)
				roots.push_back(node);
			else
				children[node->parent].push_back(node);
		}
	}
	std::vector<VD_TableItem*> buffer;
	auto less
	    = [this](const VD_TableItem* a, const VD_TableItem* b) { return CompareRows(a, b) < 0; };
	for (auto& [parent, family] : children) {
		buffer.resize(family.size());
		_MergeSort(family, buffer, 0, family.size(), less);
	}

	fVisibleRows.clear();
	std::vector<std::pair<const std::vector<VD_TableItem*>*, size_t>> stack;
	stack.emplace_back(&children[nullptr], 0);
	while (!stack.empty()) {
		auto& [family, next] = stack.back();
		if (next >= family->size()) {
			stack.pop_back();
			continue;
		}
		VD_TableItem* node = (*family)[next++];
		if (node->visibleIndex >= 0)
			fVisibleRows.push_back(node);
		auto found = children.find(node);
		if (found != children.end())
			stack.emplace_back(&found->second, 0);
	}
	for (size_t i = 0; i < fVisibleRows.size(); i++)
		fVisibleRows[i]->visibleIndex = int32_t(i);
}

void VD_Table::SortRows()
{
	if (fSortingEnabled && fDataSource != nullptr && fDelegate != nullptr)
		_SortVisibleRows();
	_SortOwnHeightRows();
	_SortSelection();
}

VD_TableColumn* VD_Table::SortColumn() const
{
	if (fHeaderBar != nullptr)
		return fHeaderBar->ColumnAt(fHeaderBar->ActiveTab());
	return fSortColumn;
}

void VD_Table::SortByHeaderColumn()
{
	const int32_t index
	    = fHeaderBar != nullptr ? fHeaderBar->ActiveTab() : IndexOfColumn(fSortColumn);
	if (index < 0 || index >= ColumnCount())
		return;
	VD_TableColumn* column = ColumnAt(index);
	fSortColumn = column;
	auto* key = new VD_TableSortKey(column->SortKey());
	_DeleteSortKeyMatching(*key);
	fSortKeys.Insert(key, 0);
	SortRows();
	Refresh();
}

void VD_Table::_DeleteSortKeyMatching(const VD_String& text)
{
	for (int32_t i = 0; i < fSortKeys.Count(); i++) {
		auto* key = static_cast<VD_TableSortKey*>(fSortKeys.ItemAt(i));
		if (key->Equals(text)) {
			fSortKeys.RemoveAt(i);
			delete key;
			return;
		}
	}
}

void VD_Table::SetSortColumn(VD_TableColumn* column)
{
	const int32_t index = IndexOfColumn(column);
	if (index < 0)
		return;
	fSortColumn = column;
	if (fHeaderBar != nullptr)
		fHeaderBar->SetActiveTab(index);
	SortByHeaderColumn();
}

void VD_Table::SetSorted(bool on)
{
	fSortingEnabled = on;
	if (VD_TableColumn* column = SortColumn()) {
		fSortKeys.DeleteAll();
		fSortKeys.Append(new VD_TableSortKey(column->SortKey()));
	}
	RebuildVisibleRows();
	if (on)
		SortRows();
}
