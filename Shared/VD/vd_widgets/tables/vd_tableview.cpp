#include "vd_widgets/tables/vd_tableview.h"

#include <algorithm>
#include <cstring>

#include "vd_base/foundation/vd_keyvalueobserver.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_widgets/controls/vd_disclosure.h"
#include "vd_widgets/scrolling/vd_scrollbar.h"
#include "vd_widgets/tables/vd_columnheaderbar.h"
#include "vd_widgets/tables/vd_tablecolumn.h"
#include "vd_widgets/tables/vd_tabledatasource.h"
#include "vd_widgets/tables/vd_tableitem.h"
#include "vd_widgets/tables/vd_tablesortkey.h"
#include "vd_widgets/tables/vd_tableuidelegate.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

// Where parked disclosure triangles wait until a row shows them.
constexpr int32_t kParkedDisclosure = 20000;

} // namespace

VD_Table::VD_Table(VD_Point size, bool hierarchical, bool scrollableColumns, int32_t followFlags)
    : VD_View(followFlags)
    , fHierarchical(hierarchical)
    , fRowHeight(StandardWidgetHeight() + 2)
    , fRowPitch(fRowHeight)
    , fScrollableColumns(scrollableColumns)
    , fHeaderHeight(StandardWidgetHeight() + 2)
{
	fCellsView = new VD_View(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM);
	SetRowHeight(StandardWidgetHeight() + 2);
	SetSize(size.x, size.y);
	AddChild(fCellsView);
}

VD_Table::~VD_Table()
{
	_StopObservingHeaderBar();
	_RemoveScrollBar(fVerticalBar);
	_RemoveScrollBar(fHorizontalBar);
	_DeleteEmptyMessageView();
	_ClearRows();
	fSortKeys.DeleteAll();
	DestroyRowViews();
	if (fHeaderBar != nullptr)
		fHeaderBar->RemoveAllColumns(false);
	// Columns go before the cells view so that their row cells leave it cleanly.
	fColumns.clear();
}

const char* VD_Table::ClassName() const
{
	return "VD_Table";
}

bool VD_Table::IsKindOf(const char* name) const
{
	return name != nullptr && (std::strcmp(name, "VD_Table") == 0 || VD_Object::IsKindOf(name));
}

const char* VD_Table::Describe() const
{
	VD_String& text = _DescriptionCache();
	text = VD_String("%s (%p) {", ClassName(), (const void*)this);
	text.Append("\r\n");
	const bool itemsAreObjects = fDataSource != nullptr && fDataSource->ItemsAreObjects();
	for (size_t i = 0; i < fAllRows.size(); i++) {
		const VD_TableItem* row = fAllRows[i].get();
		if (i > 0)
			text.Append(",\r\n");
		text.Append(VD_String("[ (Item level: %d, Child index: %d) ", row->level, row->childIndex));
		if (row->item == nullptr) {
			text.Append("<Null> ]");
			continue;
		}
		// Items are opaque unless the source says they are objects.
		if (itemsAreObjects)
			text.Append(static_cast<const VD_Object*>(row->item)->Describe());
		else
			text.Append(VD_String("%p", (const void*)row->item));
		text.Append(" ]");
	}
	text.Append("\r\n}");
	return text.Buffer();
}

// #pragma mark - Window and size

void VD_Table::AttachedToWindow()
{
	ReloadData();
	if (fColumnResizeMode != kResizeNone && !fScrollableColumns)
		FitColumnsToWidth(true);
	VD_View::AttachedToWindow();
}

void VD_Table::DetachedFromWindow()
{
	_StopAutoScroll();
	_StopEditTimer();
	_ClearRows();
	fAnchor = nullptr;
	DestroyRowViews();
	VD_View::DetachedFromWindow();
}

void VD_Table::Resized(VD_Point oldSize, VD_Point newSize)
{
	VD_View::Resized(oldSize, newSize);
	_DeleteEmptyMessageView();
	if (fColumnResizeMode != kResizeNone && !fScrollableColumns) {
		UpdateLayout();
		FitColumnsToWidth(false);
	}
	UpdateLayout();
}

bool VD_Table::_IsInWindow() const
{
	VD_Layer* found = FindLayer();
	return found != nullptr && found->Window() != nullptr;
}

void VD_Table::_LayOutInWindow()
{
	if (_IsInWindow())
		UpdateLayout();
}

// #pragma mark - Housekeeping

void VD_Table::SetUpdatesSuspended(bool suspended, bool redraw)
{
	fUpdatesSuspended = suspended;
	if (!suspended && redraw)
		Refresh();
}

void VD_Table::Refresh()
{
	if (fUpdatesSuspended)
		return;
	Draw();
	UpdateScreen();
}

void VD_Table::_EndSuspension(bool wasSuspended)
{
	fUpdatesSuspended = wasSuspended;
	if (!wasSuspended)
		Refresh();
}

void VD_Table::SetRowHeight(int32_t height)
{
	fRowHeight = height;
	fRowPitch = std::max(1, height + fRowSpacing);
	if (fHierarchical) {
		const int32_t d = std::min(height - 5, StandardWidgetHeight());
		fLevelIndent = std::max(fLevelIndent, d);
		for (const std::unique_ptr<RowView>& rowView : fRowViews) {
			if (rowView->disclosure != nullptr)
				rowView->disclosure->SetSize(d, d);
		}
	}
	fOwnHeightRows.clear();
	for (const std::unique_ptr<VD_TableItem>& row : fAllRows) {
		if (fDelegate != nullptr) {
			const int32_t own = fDelegate->RowHeightForItem(this, row->item);
			row->ownHeight = own < 0 ? -1 : own;
		}
		if (row->ownHeight >= 0)
			fOwnHeightRows.push_back(row.get());
	}
	RebuildVisibleRows();
	SortRows();
	UpdateLayout();
	DestroyRowViews();
	Refresh();
}

// #pragma mark - Lookups

int32_t VD_Table::_IndexInRowsByItem(const VD_TableItem* row)
{
	_SortRowsByItem();
	auto it = std::lower_bound(fRowsByItem.begin(), fRowsByItem.end(), row->item,
	    [](const VD_TableItem* r, void* item) { return std::less<void*>()(r->item, item); });
	for (; it != fRowsByItem.end() && (*it)->item == row->item; ++it) {
		if (*it == row)
			return int32_t(it - fRowsByItem.begin());
	}
	return -1;
}

VD_TableItem* VD_Table::RowForItem(void* item)
{
	if (item == nullptr)
		return nullptr;
	_SortRowsByItem();
	auto it = std::lower_bound(fRowsByItem.begin(), fRowsByItem.end(), item,
	    [](const VD_TableItem* r, void* key) { return std::less<void*>()(r->item, key); });
	if (it == fRowsByItem.end() || (*it)->item != item)
		return nullptr;
	return *it;
}

int32_t VD_Table::IndexOfItem(void* item)
{
	VD_TableItem* row = RowForItem(item);
	return row != nullptr ? row->rowIndex : -1;
}

int32_t VD_Table::VisibleIndexOfItem(void* item)
{
	VD_TableItem* row = RowForItem(item);
	return row != nullptr ? row->visibleIndex : -1;
}

void* VD_Table::ItemAtVisibleRow(int32_t index) const
{
	VD_TableItem* row = VisibleRowAt(index);
	return row != nullptr ? row->item : nullptr;
}

void* VD_Table::AnchorItem() const
{
	return fAnchor != nullptr ? fAnchor->item : nullptr;
}

VD_TableItem* VD_Table::RowAt(int32_t rowIndex) const
{
	if (rowIndex < 0 || size_t(rowIndex) >= fAllRows.size())
		return nullptr;
	return fAllRows[size_t(rowIndex)].get();
}

VD_TableItem* VD_Table::VisibleRowAt(int32_t index) const
{
	if (index < 0 || size_t(index) >= fVisibleRows.size())
		return nullptr;
	return fVisibleRows[size_t(index)];
}

VD_TableItem* VD_Table::SelectedRowAt(int32_t index) const
{
	if (index < 0 || size_t(index) >= fSelection.size())
		return nullptr;
	return fSelection[size_t(index)];
}

bool VD_Table::IsItemSelected(void* item)
{
	VD_TableItem* row = RowForItem(item);
	return row != nullptr && row->visibleIndex >= 0 && IsRowSelected(row);
}

bool VD_Table::IsRowSelected(const VD_TableItem* row) const
{
	return row != nullptr && _SelectionIndexOf(row) >= 0;
}

void VD_Table::GetSelectedItems(VD_ArrayList* list) const
{
	if (list == nullptr)
		return;
	list->RemoveAll();
	for (VD_TableItem* row : fSelection)
		list->Append(static_cast<VD_Object*>(row->item));
}

// #pragma mark - Row views and cells

int32_t VD_Table::FirstLaidOutRow() const
{
	return fRowViews.empty() ? -1 : fRowViews.front()->visibleIndex;
}

VD_Table::RowView* VD_Table::_AddRowView(int32_t visibleIndex)
{
	auto rowView = std::make_unique<RowView>();
	rowView->visibleIndex = visibleIndex;
	if (fHierarchical) {
		auto disclosure = std::make_unique<VD_Disclosure>(0);
		disclosure->SetFollowFlags(FOLLOW_LEFT | FOLLOW_TOP);
		const int32_t standard = StandardWidgetHeight();
		disclosure->SetSize(standard, standard);
		disclosure->SetValue(false, false, false);
		disclosure->MoveTo(kParkedDisclosure, kParkedDisclosure);
		rowView->disclosure = disclosure.get();
		fCellsView->AddChild(disclosure.release());
		const int32_t d = std::min(fRowHeight - 5, standard);
		rowView->disclosure->SetSize(d, d);
	}
	fRowViews.push_back(std::move(rowView));
	return fRowViews.back().get();
}

void VD_Table::DestroyRowViews()
{
	for (const std::unique_ptr<RowView>& rowView : fRowViews) {
		if (VD_Disclosure* disclosure = rowView->disclosure) {
			if (VD_View* parent = disclosure->Parent())
				parent->RemoveChild(disclosure);
			delete disclosure;
		}
	}
	fRowViews.clear();
	for (const std::unique_ptr<VD_TableColumn>& column : fColumns)
		column->RemoveAllRowCells();
}

void VD_Table::CellValueChanged(
    VD_Object* object, const char* key, void* context, VD_Message* change)
{
	auto* table = static_cast<VD_Table*>(context);
	if (table == nullptr || object == nullptr || change == nullptr)
		return;
	// A cell going away says so; it has no value to pass on.
	if (change->GetString(kValueChangeKindKey).Equals(kValueChangeKindGone))
		return;
	if (table->fDataSource == nullptr)
		return;
	auto* cellView = static_cast<VD_View*>(object);
	VD_View* container = cellView->Parent();
	for (const std::unique_ptr<VD_TableColumn>& column : table->fColumns) {
		const int32_t index = column->IndexOfCellContainer(container);
		if (index < 0)
			continue;
		const int32_t first = table->FirstLaidOutRow();
		VD_TableItem* row = first >= 0 ? table->VisibleRowAt(first + index) : nullptr;
		if (row == nullptr)
			return;
		std::unique_ptr<VD_Message> value(cellView->ValueForKey(key));
		if (value != nullptr)
			table->fDataSource->SetValueForCell(table, column.get(), row->item, value.get());
		return;
	}
}

// #pragma mark - Header bar

namespace {

const char* const kHeaderBarKeys[] = {VD_TabBar::kActiveTabKey,
    VD_ColumnHeaderBar::kSortDirectionChangedKey, VD_TabBar::kTabOrderChangedKey,
    VD_ColumnHeaderBar::kColumnResizedKey, VD_ColumnHeaderBar::kAutosizeColumnKey};

} // namespace

void VD_Table::_CreateHeaderBar()
{
	if (fHeaderBar != nullptr)
		return;
	auto* bar = new VD_ColumnHeaderBar(fScrollableColumns);
	bar->MoveTo(0, 0);
	bar->SetSize(Width() - 1, fHeaderHeight);
	bar->SetCellColors(*fHeaderTopColor, *fHeaderBottomColor, VD_ThemeColors::WidgetOutline);
	// A sort column chosen before the bar existed stays the sort column.
	const int32_t sortIndex = std::max(0, IndexOfColumn(fSortColumn));
	if (!fColumns.empty())
		fSortKeys.Append(new VD_TableSortKey(fColumns[size_t(sortIndex)]->SortKey()));
	for (const std::unique_ptr<VD_TableColumn>& column : fColumns)
		bar->AddColumn(column.get());
	if (sortIndex > 0)
		bar->SetActiveTab(sortIndex);
	bar->SetReordering(fColumnsReorderable);
	bar->SetTabOrderMessage(0);
	bar->SetSortColumnPressed(fHeaderHighlightsSortColumn);
	bar->SetContextMessage(fHeaderContextMessage);
	if (fVerticalBar != nullptr)
		bar->SetScrollBarRoom(true);
	if (fHorizontalBar != nullptr)
		bar->SetScrollOffset(fHorizontalBar->GetValue());
	AddChild(bar);
	fHeaderBar = bar;
	for (const char* key : kHeaderBarKeys)
		bar->AddValueObserver(&VD_Table::_HeaderBarChanged, kValueObserveNew, key, this);
	UpdateLayout();
}

void VD_Table::_StopObservingHeaderBar()
{
	if (fHeaderBar == nullptr)
		return;
	for (const char* key : kHeaderBarKeys)
		fHeaderBar->RemoveValueObserver(&VD_Table::_HeaderBarChanged, key, this);
}

void VD_Table::SetHeaderContextMessage(int32_t message)
{
	fHeaderContextMessage = message;
	if (fHeaderBar != nullptr)
		fHeaderBar->SetContextMessage(message);
}

void VD_Table::_HeaderBarChanged(
    VD_Object* object, const char* key, void* context, VD_Message* change)
{
	auto* table = static_cast<VD_Table*>(context);
	if (table == nullptr || key == nullptr)
		return;
	VD_ColumnHeaderBar* bar = table->fHeaderBar;
	if (change != nullptr && change->GetString(kValueChangeKindKey).Equals(kValueChangeKindGone)) {
		object->RemoveValueObserver(&VD_Table::_HeaderBarChanged, nullptr, table);
		if (object == bar)
			table->fHeaderBar = nullptr;
		return;
	}
	if (bar == nullptr || object != bar)
		return;
	VD_TableUIDelegate* delegate = table->fDelegate;
	if (std::strcmp(key, VD_TabBar::kActiveTabKey) == 0) {
		table->SortByHeaderColumn();
	} else if (std::strcmp(key, VD_ColumnHeaderBar::kSortDirectionChangedKey) == 0) {
		if (table->fSortKeys.Count() > 0) {
			auto* primary = static_cast<VD_TableSortKey*>(table->fSortKeys.ItemAt(0));
			primary->ascending = !primary->ascending;
		}
		table->SortRows();
		table->Refresh();
	} else if (std::strcmp(key, VD_TabBar::kTabOrderChangedKey) == 0) {
		// The columns take the header's order.
		std::vector<std::unique_ptr<VD_TableColumn>> ordered;
		for (int32_t i = 0; i < bar->ColumnCount(); i++) {
			VD_TableColumn* column = bar->ColumnAt(i);
			for (std::unique_ptr<VD_TableColumn>& owned : table->fColumns) {
				if (owned.get() == column)
					ordered.push_back(std::move(owned));
			}
		}
		for (std::unique_ptr<VD_TableColumn>& owned : table->fColumns) {
			if (owned != nullptr)
				ordered.push_back(std::move(owned));
		}
		table->fColumns = std::move(ordered);
		table->Refresh();
		if (delegate != nullptr)
			delegate->ColumnsReordered(table);
	} else if (std::strcmp(key, VD_ColumnHeaderBar::kColumnResizedKey) == 0) {
		table->UpdateLayout();
		table->_LineUpResizedColumn(bar->ResizingColumn());
		table->Refresh();
		const int32_t index = bar->ResizingColumn();
		if (delegate != nullptr && index >= 0)
			delegate->ColumnResized(table, bar->ColumnAt(index));
	} else if (std::strcmp(key, VD_ColumnHeaderBar::kAutosizeColumnKey) == 0) {
		VD_TableColumn* column = bar->ColumnAt(bar->AutosizeColumn());
		if (delegate != nullptr && column != nullptr
		    && (column->flags & (VD_TableColumn::kSharesWidth | VD_TableColumn::kUserResizable))
		        != 0)
			delegate->AutosizeColumn(table, column);
	}
}
