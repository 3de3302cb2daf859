// Geometry of rows and columns, the scroll bars and the rows area, and scrolling.

#include <algorithm>
#include <cstring>

#include "vd_base/foundation/vd_keyvalueobserver.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_widgets/scrolling/vd_scrollbar.h"
#include "vd_widgets/tables/vd_columnheaderbar.h"
#include "vd_widgets/tables/vd_tablecolumn.h"
#include "vd_widgets/tables/vd_tableitem.h"
#include "vd_widgets/tables/vd_tableview.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

const VD_Rect kEmptyRect(0, 0, -1, -1);

// Extra room below the last row when an owner asks for it.
constexpr int32_t kExtraScrollRange = 10;

int32_t BarValue(const VD_ScrollBar* bar)
{
	return bar != nullptr ? bar->GetValue() : 0;
}

} // namespace

// #pragma mark - Rows and columns

VD_Rect VD_Table::RowRect(int32_t index) const
{
	VD_TableItem* row = VisibleRowAt(index);
	if (row == nullptr)
		return kEmptyRect;
	// Rows without an own height are whole pitches; only own-height rows before it are walked.
	int32_t offset = index * fRowPitch;
	for (const VD_TableItem* own : fOwnHeightRows) {
		if (own->visibleIndex < 0 || own->visibleIndex >= index)
			break;
		offset += own->ownHeight + fRowSpacing - fRowPitch;
	}
	const int32_t top = fRowsArea.top - BarValue(fVerticalBar) + offset;
	const int32_t left = fRowsArea.left - BarValue(fHorizontalBar);
	return VD_Rect(left, top, left + fContentSize.x, top + _RowHeightOf(row));
}

VD_Rect VD_Table::VisibleRowRect(int32_t index) const
{
	const VD_Rect rect = RowRect(index);
	if (rect.right < rect.left || !rect.Intersects(fRowsArea))
		return kEmptyRect;
	return rect;
}

bool VD_Table::IsRowFullyVisible(int32_t index) const
{
	if (VisibleRowAt(index) == nullptr)
		return false;
	const VD_Rect rect = RowRect(index);
	return rect.top >= fRowsArea.top && rect.top <= fRowsArea.bottom && rect.bottom >= fRowsArea.top
	    && rect.bottom <= fRowsArea.bottom;
}

int32_t VD_Table::RowAtPoint(VD_Point point, VD_Rect* rowRect) const
{
	if (!fRowsArea.Contains(point))
		return -1;
	const int32_t y = point.y - fRowsArea.top + BarValue(fVerticalBar);
	if (y < 0 || y >= fContentSize.y)
		return -1;
	// Walk the own-height rows above y; the default rows between them are arithmetic.
	int32_t index = -1;
	int32_t rowTop = 0;
	int32_t height = fRowPitch;
	int32_t nextIndex = 0;
	int32_t nextTop = 0;
	for (const VD_TableItem* own : fOwnHeightRows) {
		if (own->visibleIndex < 0)
			continue;
		const int32_t ownTop = nextTop + (own->visibleIndex - nextIndex) * fRowPitch;
		if (y < ownTop)
			break;
		const int32_t ownHeight = own->ownHeight + fRowSpacing;
		if (y < ownTop + ownHeight) {
			index = own->visibleIndex;
			rowTop = ownTop;
			height = ownHeight;
			break;
		}
		nextIndex = own->visibleIndex + 1;
		nextTop = ownTop + ownHeight;
	}
	if (index < 0) {
		index = nextIndex + (y - nextTop) / fRowPitch;
		rowTop = nextTop + (index - nextIndex) * fRowPitch;
	}
	if (index >= CountVisibleRows())
		return -1;
	if (rowRect != nullptr) {
		const int32_t top = rowTop + fRowsArea.top - BarValue(fVerticalBar);
		const int32_t left = fRowsArea.left - BarValue(fHorizontalBar);
		*rowRect
		    = VD_Rect(left, top, left + std::max(fRowsArea.Width(), fContentSize.x), top + height);
	}
	return index;
}

VD_Rect VD_Table::ColumnRect(int32_t index) const
{
	if (index < 0 || index >= ColumnCount())
		return kEmptyRect;
	int32_t x = fRowsArea.left - BarValue(fHorizontalBar);
	for (int32_t i = 0; i < index; i++)
		x += fColumns[size_t(i)]->width;
	const int32_t top = fRowsArea.top - BarValue(fVerticalBar);
	return VD_Rect(x, top, x + fColumns[size_t(index)]->width, top + fContentSize.y);
}

VD_Rect VD_Table::ColumnRectForColumn(const VD_TableColumn* column) const
{
	const int32_t index = IndexOfColumn(column);
	return index >= 0 ? ColumnRect(index) : kEmptyRect;
}

VD_TableColumn* VD_Table::ColumnAtPoint(
    VD_Point point, VD_Point* contentPoint, int32_t* left, int32_t* right) const
{
	if (!fRowsArea.Contains(point))
		return nullptr;
	const VD_Point content(point.x - fRowsArea.left + BarValue(fHorizontalBar),
	    point.y - fRowsArea.top + BarValue(fVerticalBar));
	if (contentPoint != nullptr)
		*contentPoint = content;
	if (content.x > fContentSize.x)
		return nullptr;
	int32_t x = 0;
	for (const std::unique_ptr<VD_TableColumn>& column : fColumns) {
		// A boundary belongs to the column on its left.
		if (content.x <= x + column->width) {
			if (left != nullptr)
				*left = x;
			if (right != nullptr)
				*right = x + column->width;
			return column.get();
		}
		x += column->width;
	}
	return nullptr;
}

void VD_Table::VisibleRowRange(int32_t& first, int32_t& count) const
{
	first = FirstLaidOutRow();
	count = first >= 0 ? CountRowViews() : 0;
}

// #pragma mark - Layout

void VD_Table::UpdateLayout()
{
	int32_t contentWidth = 0;
	for (const std::unique_ptr<VD_TableColumn>& column : fColumns)
		contentWidth += column->width;
	fContentSize.x = contentWidth;
	const int32_t w = Width() - 1;
	const int32_t h = Height() - 1;

	fScrollCorner = kEmptyRect;
	if (fVerticalBar != nullptr && fHorizontalBar != nullptr) {
		fScrollCorner = VD_Rect(w - fVerticalBar->Width(), h - fHorizontalBar->Height(), w, h);
	}
	_FitVerticalBar();
	if (fHorizontalBar != nullptr) {
		const int32_t width = fVerticalBar != nullptr ? fScrollCorner.left : w - 1;
		fHorizontalBar->SetSizeQuietly(width, fHorizontalBar->Height());
		fHorizontalBar->MoveTo(1, h - fHorizontalBar->Height() + 1);
	}

	const int32_t top = fHeaderBar != nullptr ? fHeaderBar->Frame().bottom + 1 : 1;
	const int32_t right = fVerticalBar != nullptr ? fVerticalBar->Frame().left - 1 : w - 1;
	const int32_t bottom = fHorizontalBar != nullptr ? fHorizontalBar->Frame().top - 1 : h - 1;
	fRowsArea = VD_Rect(1, top, std::max(1, right), std::max(top, bottom));

	const int32_t g = std::max(0, fContentSize.y - fRowsArea.Height());
	if (fVerticalBar != nullptr) {
		if (g > 0 || !fHidesBarsWhenFit) {
			fVerticalBar->SetRange(0, g > 0 ? g + fExtraScrollRange : 0, !fUpdatesSuspended);
		} else {
			ShowVerticalScrollBar(false);
			return;
		}
	} else if ((g > 0 || !fHidesBarsWhenFit) && fShowsVerticalWhenNeeded) {
		// Showing lays out again.
		ShowVerticalScrollBar(true);
		if (fVerticalBar != nullptr)
			return;
	}

	const int32_t horizontal = std::max(0, fContentSize.x - fRowsArea.Width());
	if (fHorizontalBar != nullptr) {
		if (horizontal > 0 || !fHidesBarsWhenFit) {
			fHorizontalBar->SetRange(0, horizontal, !fUpdatesSuspended);
		} else {
			ShowHorizontalScrollBar(false);
			return;
		}
	} else if ((horizontal > 0 || !fHidesBarsWhenFit) && fShowsHorizontalWhenNeeded) {
		ShowHorizontalScrollBar(true);
		if (fHorizontalBar != nullptr)
			return;
	}

	if (fCellsView != nullptr) {
		fCellsView->MoveTo(fRowsArea.left, fRowsArea.top);
		fCellsView->SetSizeQuietly(fRowsArea.Width(), fRowsArea.Height());
	}
	if (fVerticalBar != nullptr) {
		fVerticalBar->SetSteps(
		    fVerticalLineStep != 0 ? fVerticalLineStep : fRowPitch, fRowsArea.Height());
	}
}

void VD_Table::_FitVerticalBar()
{
	if (fVerticalBar == nullptr)
		return;
	const int32_t w = Width() - 1;
	const int32_t h = Height() - 1;
	const int32_t thickness = fVerticalBar->Width();
	int32_t x = w - thickness;
	int32_t top = 0;
	int32_t bottom = h - 1;
	if (fHeaderBar != nullptr) {
		x = fHeaderBar->Frame().right - thickness + 1;
		top = fHeaderBar->Frame().bottom;
		bottom = h;
	}
	if (fHorizontalBar != nullptr)
		bottom = h - fHorizontalBar->Height();
	fVerticalBar->SetSizeQuietly(thickness, std::max(1, bottom - top + 1));
	fVerticalBar->MoveTo(x, top);
}

void VD_Table::ShowVerticalScrollBar(bool show)
{
	if (!show) {
		if (fVerticalBar == nullptr)
			return;
		_RemoveScrollBar(fVerticalBar);
		UpdateLayout();
		if (fScrollableColumns)
			Refresh();
		if (fHeaderBar != nullptr)
			fHeaderBar->SetScrollBarRoom(false);
		if (!fScrollableColumns)
			FitColumnsToWidth(false);
		return;
	}
	if (fVerticalBar != nullptr)
		return;
	const int32_t g = std::max(0, fContentSize.y - fRowsArea.Height());
	if (g <= 0 && fHidesBarsWhenFit)
		return;
	auto* bar
	    = new VD_ScrollBar(fRowsArea.Height(), true, 0, FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM);
	bar->SetSquareEnds();
	bar->SetSteps(fVerticalLineStep != 0 ? fVerticalLineStep : fRowPitch, fRowsArea.Height());
	AddChild(bar);
	fVerticalBar = bar;
	_FitVerticalBar();
	bar->SetRange(0, g, !fUpdatesSuspended);
	if (fHeaderBar != nullptr)
		fHeaderBar->SetScrollBarRoom(true);
	UpdateLayout();
	Refresh();
	if (fVerticalBar == bar)
		bar->AddValueObserver(
		    &VD_Table::_ScrollBarChanged, kValueObserveNew, kWidgetValueKey, this);
	if (!fScrollableColumns)
		FitColumnsToWidth(true);
}

void VD_Table::ShowHorizontalScrollBar(bool show)
{
	if (!show) {
		if (fHorizontalBar == nullptr)
			return;
		_RemoveScrollBar(fHorizontalBar);
		if (fHeaderBar != nullptr)
			fHeaderBar->SetScrollOffset(0);
		UpdateLayout();
		Refresh();
		return;
	}
	if (fHorizontalBar != nullptr)
		return;
	const int32_t range = std::max(0, fContentSize.x - fRowsArea.Width());
	if (range <= 0 && fHidesBarsWhenFit)
		return;
	auto* bar
	    = new VD_ScrollBar(fRowsArea.Width(), false, 0, FOLLOW_LEFT | FOLLOW_RIGHT | FOLLOW_BOTTOM);
	bar->SetSquareEnds();
	bar->SetRange(0, range, !fUpdatesSuspended);
	AddChild(bar);
	fHorizontalBar = bar;
	const int32_t w = Width() - 1;
	const int32_t h = Height() - 1;
	const int32_t width = fVerticalBar != nullptr ? w - fVerticalBar->Width() : w - 1;
	bar->SetSizeQuietly(width, bar->Height());
	bar->MoveTo(1, h - bar->Height() + 1);
	bar->SetSteps(bar->LineStep() * 2, bar->PageStep());
	UpdateLayout();
	Refresh();
	if (fHorizontalBar == bar)
		bar->AddValueObserver(
		    &VD_Table::_ScrollBarChanged, kValueObserveNew, kWidgetValueKey, this);
}

void VD_Table::_RemoveScrollBar(VD_ScrollBar*& bar)
{
	if (bar == nullptr)
		return;
	VD_ScrollBar* gone = bar;
	bar = nullptr;
	gone->RemoveValueObserver(&VD_Table::_ScrollBarChanged, kWidgetValueKey, this);
	RemoveChild(gone);
	delete gone;
}

void VD_Table::SetShowsHorizontalScrollBar(bool show)
{
	fShowsHorizontalWhenNeeded = show;
	ShowHorizontalScrollBar(show);
}

void VD_Table::SetShowsVerticalScrollBar(bool show)
{
	fShowsVerticalWhenNeeded = show;
	ShowVerticalScrollBar(show);
}

void VD_Table::SetAutoHideScrollBars(bool hide)
{
	fHidesBarsWhenFit = hide;
	UpdateLayout();
	Refresh();
}

void VD_Table::SetVerticalLineStep(int32_t step)
{
	fVerticalLineStep = std::max(step, 0);
	if (fShowsVerticalWhenNeeded && fVerticalBar != nullptr)
		fVerticalBar->SetSteps(
		    fVerticalLineStep != 0 ? fVerticalLineStep : fRowPitch, fRowsArea.Height());
}

void VD_Table::AddExtraScrollSpace()
{
	fExtraScrollRange = kExtraScrollRange;
	UpdateLayout();
	Refresh();
}

void VD_Table::ShowHeaderBar(bool show)
{
	if (fShowsHeaderBar == show)
		return;
	fShowsHeaderBar = show;
	if (!show && fHeaderBar != nullptr) {
		_StopObservingHeaderBar();
		VD_ColumnHeaderBar* bar = fHeaderBar;
		fHeaderBar = nullptr;
		RemoveChild(bar);
		bar->RemoveAllColumns(true);
		delete bar;
		UpdateLayout();
	}
	if (_IsInWindow() && !fUpdatesSuspended)
		Refresh();
}

void VD_Table::RelayoutColumns(bool redraw)
{
	if (fHeaderBar != nullptr)
		fHeaderBar->SyncColumnWidths();
	UpdateLayout();
	if (redraw)
		Refresh();
}

// #pragma mark - Scrolling

// A column widened past the rows area's right edge scrolls so that its edge lines up with it.
void VD_Table::_LineUpResizedColumn(int32_t index)
{
	if (fHorizontalBar == nullptr || index < 0 || index >= ColumnCount())
		return;
	const VD_Rect column = ColumnRect(index);
	if (column.right > fRowsArea.right) {
		fHorizontalBar->SetValue(
		    fHorizontalBar->GetValue() + column.right - fRowsArea.right, true, false);
	}
	if (fHeaderBar != nullptr)
		fHeaderBar->SetScrollOffset(fHorizontalBar->GetValue());
}

void VD_Table::ScrollRowIntoView(int32_t index, bool alignTop)
{
	if (fVerticalBar != nullptr && VisibleRowAt(index) != nullptr) {
		const VD_Rect rect = RowRect(index);
		int32_t d = 0;
		if (rect.top < fRowsArea.top)
			d = rect.top - fRowsArea.top;
		else if (rect.bottom > fRowsArea.bottom)
			d = alignTop ? rect.top - fRowsArea.top : rect.bottom - fRowsArea.bottom;
		if (d != 0)
			fVerticalBar->SetValue(fVerticalBar->GetValue() + d, true, true);
	}
	Refresh();
}

void VD_Table::ScrollItemIntoView(void* item, bool alignTop)
{
	const int32_t index = VisibleIndexOfItem(item);
	if (index >= 0)
		ScrollRowIntoView(index, alignTop);
}

void VD_Table::SetScrollPosition(VD_Point position)
{
	if (fHorizontalBar != nullptr)
		fHorizontalBar->SetValue(position.x, true, true);
	if (fVerticalBar != nullptr)
		fVerticalBar->SetValue(position.y, true, true);
}

VD_Point VD_Table::ScrollPosition() const
{
	return VD_Point(BarValue(fHorizontalBar), BarValue(fVerticalBar));
}

void VD_Table::_ScrollBarChanged(
    VD_Object* object, const char* key, void* context, VD_Message* change)
{
	auto* table = static_cast<VD_Table*>(context);
	if (table == nullptr || object == nullptr)
		return;
	if (change != nullptr && change->GetString(kValueChangeKindKey).Equals(kValueChangeKindGone)) {
		object->RemoveValueObserver(&VD_Table::_ScrollBarChanged, key, table);
		return;
	}
	if (object == table->fVerticalBar) {
		table->Refresh();
	} else if (object == table->fHorizontalBar) {
		if (table->fHeaderBar != nullptr)
			table->fHeaderBar->SetScrollOffset(table->fHorizontalBar->GetValue());
		table->Refresh();
	}
}
