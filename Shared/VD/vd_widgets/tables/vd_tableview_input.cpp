// Mouse, wheel and keyboard: clicks and deferred clicks, disclosure triangles, delayed editing of
// text cells, auto-scrolling, arrow keys, paging, deletion, select-all and type-ahead.

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_widgets/controls/vd_disclosure.h"
#include "vd_widgets/controls/vd_staticpicture.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/scrolling/vd_scrollbar.h"
#include "vd_widgets/tables/vd_tablecolumn.h"
#include "vd_widgets/tables/vd_tabledatasource.h"
#include "vd_widgets/tables/vd_tableitem.h"
#include "vd_widgets/tables/vd_tableuidelegate.h"
#include "vd_widgets/tables/vd_tableview.h"
#include "vd_widgets/tables/vd_columnheaderbar.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr int32_t kKeyBackspace = -4;
constexpr int32_t kKeyDelete = -5;
constexpr int32_t kKeyHome = -6;
constexpr int32_t kKeyEnd = -7;
constexpr int32_t kKeyPageUp = -8;
constexpr int32_t kKeyPageDown = -9;
constexpr int32_t kKeyLeft = -10;
constexpr int32_t kKeyUp = -11;
constexpr int32_t kKeyRight = -12;
constexpr int32_t kKeyDown = -13;

constexpr int32_t kAltKey = 4;
constexpr int32_t kRightButton = 2;

// Timer codes the window sends back to the table.
constexpr int32_t kAutoScrollTick = -1301;
constexpr int32_t kEditTick = -1302;

constexpr int32_t kAutoScrollZone = 4;
constexpr float kEditDelay = 0.5f;
constexpr int32_t kMinimumEditWidth = 15;
constexpr float kTypeAheadReset = 1.0f;

const VD_Point kNoPoint(-1, -1);

bool Contains(const VD_Rect& rect, VD_Point point)
{
	return point.x >= rect.left && point.x <= rect.right && point.y >= rect.top
	    && point.y <= rect.bottom;
}

} // namespace

// #pragma mark - Helpers

void VD_Table::_StopAutoScroll()
{
	if (fAutoScrollTimer == 0)
		return;
	if (VD_Wnd* window = GetWnd())
		window->StopTimer(fAutoScrollTimer);
	fAutoScrollTimer = 0;
}

void VD_Table::_StopEditTimer()
{
	if (fEditTimer == 0)
		return;
	if (VD_Wnd* window = GetWnd())
		window->StopTimer(fEditTimer);
	fEditTimer = 0;
}

bool VD_Table::_DisclosureHitRect(VD_TableItem* row, const VD_Rect& rowRect, VD_Rect& hit) const
{
	if (!fHierarchical || row == nullptr || !row->expandable || !row->showsDisclosure
	    || fDataSource == nullptr || fColumns.empty())
		return false;
	if (fDataSource->NumberOfChildren(const_cast<VD_Table*>(this), row->item) < 1)
		return false;
	const int32_t first = FirstLaidOutRow();
	const int32_t position = row->visibleIndex - first;
	if (first < 0 || position < 0 || position >= CountRowViews())
		return false;
	VD_Disclosure* triangle = fRowViews[size_t(position)]->disclosure;
	if (triangle == nullptr)
		return false;
	const bool fullWidth
	    = fDelegate != nullptr && fDelegate->IsFullWidthRow(const_cast<VD_Table*>(this), row->item);
	const int32_t column = fullWidth ? 0 : std::min(_OutlineColumnIndex(), ColumnCount() - 1);
	const VD_Rect cell = _CellRect(rowRect, column, fullWidth);
	int32_t left = cell.left;
	if (row->indented)
		left += fLevelIndent * row->level;
	const int32_t top = cell.top + (cell.Height() - triangle->Height()) / 2;
	hit = VD_Rect(left, top, left + triangle->Width(), top + triangle->Height());
	return true;
}

// #pragma mark - Mouse

void VD_Table::DispatchMouseDown(
    VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	SetToolTip(nullptr);
	SetDropMode(0);
	fEditCandidate = nullptr;
	fDeferredClickRow = -1;
	fDisclosurePressed = false;
	fPressRow = -1;
	fReleaseRow = -2;
	if (!Contains(fRowsArea, point)) {
		// The header bar, the scroll bars and the empty message handle their own presses.
		VD_View::DispatchMouseDown(point, button, modifiers, event);
		return;
	}
	VD_Rect rowRect;
	const int32_t index = RowAtPoint(point, &rowRect);
	fPressRow = index;
	if (index < 0) {
		if (fDelegate != nullptr)
			fDelegate->RowClicked(this, point, -1, modifiers);
		if (fAllowsEmptySelection && fClickBelowClears) {
			_WillChangeSelection();
			_ClearSelection();
			fAnchor = nullptr;
			_DidChangeSelection(false);
			Refresh();
		} else if (button == kRightButton && fDelegate != nullptr) {
			if (VD_Menu* menu = fDelegate->MenuForTable(this))
				menu->Popup(GetWnd(), ViewToWindow(point), 0);
		}
		return;
	}

	fButtonHeld = true;
	fExtensionDirection = 0;
	fPressedRowFrame = rowRect;
	VD_TableItem* row = VisibleRowAt(index);
	const bool wasSelected = IsRowSelected(row);
	int32_t columnLeft = 0;
	VD_TableColumn* column = ColumnAtPoint(point, nullptr, &columnLeft, nullptr);

	VD_Rect hit;
	const bool fullWidth = fDelegate != nullptr && fDelegate->IsFullWidthRow(this, row->item);
	const int32_t columnIndex = IndexOfColumn(column);
	const bool outline = columnIndex >= 0 && columnIndex == (fullWidth ? 0 : _OutlineColumnIndex());
	if (outline && _DisclosureHitRect(row, rowRect, hit) && Contains(hit, point)) {
		fDisclosurePressed = true;
		mouseTarget = nullptr;
		return;
	}

	if (fDelegate != nullptr)
		fDelegate->RowClicked(this, point, index, modifiers);
	const bool doubleClick = event != nullptr && event->GetBool("doubleclick");
	if (!wasSelected || doubleClick) {
		fRowsRebuilt = false;
		ClickRow(index, point, modifiers, doubleClick, button);
		if (fRowsRebuilt || VisibleRowAt(index) != row)
			row = nullptr;
		if (doubleClick)
			return;
	} else {
		// The selection changes at the release, so that a multiple selection can be dragged.
		fAnchor = row;
		fDeferredClickRow = index;
		fPressPoint = point;
	}

	const int32_t first = FirstLaidOutRow();
	if (row == nullptr || first < 0 || index - first < 0 || index - first >= CountRowViews()
	    || column == nullptr)
		return;
	const int32_t position = index - first;
	VD_View* container = column->CellContainerAt(position);
	if (container == nullptr)
		return;
	if (button == kRightButton && fDelegate != nullptr) {
		if (VD_Menu* menu = fDelegate->MenuForCell(this, row->item, column)) {
			menu->Popup(GetWnd(), ViewToWindow(point), 0);
			fDeferredClickRow = -1;
			return;
		}
	}
	mouseTarget = fCellsView;
	fCellsView->mouseTarget = container;
	VD_View* cellView = column->CellViewAt(position);
	auto* picture = dynamic_cast<VD_StaticPicture*>(cellView);
	if (picture != nullptr && !picture->WantsCellPresses()) {
		// A picture stands for its caption, and only under the pointer.
		VD_View* caption = picture->CaptionField();
		cellView = nullptr;
		if (caption != nullptr) {
			const VD_Rect area = WindowToView(caption->ViewToWindow(caption->LocalBounds()));
			if (Contains(area, point))
				cellView = caption;
		}
		if (cellView == nullptr)
			return;
	}
	auto* field = dynamic_cast<VD_TextControl*>(cellView);
	if (field != nullptr && !field->HasFocus()) {
		if (!fEditsSelectedRowsOnly) {
			fAnchor = row;
			fDeferredClickRow = index;
			fPressPoint = point;
		}
		if ((wasSelected || !fEditsSelectedRowsOnly) && CountSelectedRows() == 1
		    && (fDelegate == nullptr || fDelegate->ShouldEditCell(this, point, row->item)))
			fEditCandidate = field;
		return;
	}
	const VD_Rect frame = container->Frame();
	const VD_Point inContainer(
	    point.x - fRowsArea.left - frame.left, point.y - fRowsArea.top - frame.top);
	container->DispatchMouseDown(inContainer, button, modifiers, event);
}

void VD_Table::DispatchMouseMoved(VD_Point point, int32_t modifiers, VD_Message* event)
{
	fToolTipText.Set("");
	if (fButtonHeld || (fDelegate != nullptr && fDelegate->TracksMouse(this))) {
		int32_t button = 0;
		if (event != nullptr)
			(void)event->FindInt("button", button);
		const bool outside = point.y < fPressedRowFrame.top || point.y > fPressedRowFrame.bottom;
		if (fButtonHeld) {
			if (fAnchor != nullptr && fAnchor->item == nullptr)
				fAnchor = nullptr;
			VD_Wnd* window = GetWnd();
			if (fDataSource != nullptr && fAnchor != nullptr
			    && (outside || point.x < 0 || point.x > Width()) && !VD_Wnd::IsDragPending()
			    && button != 0 && window != nullptr
			    && fDataSource->ShouldBeginDrag(this, modifiers, point, button, fAnchor->item))
				window->BeginDrag(this, ViewToWindow(point), modifiers);
		}
		const int32_t index = Contains(fRowsArea, point) ? RowAtPoint(point, nullptr) : -1;
		if (fButtonHeld && index >= 0) {
			if (outside && !VD_Wnd::IsDragPending()) {
				if (fDeferredClickRow >= 0) {
					ClickRow(fDeferredClickRow, fPressPoint, modifiers, false, button);
					fDeferredClickRow = -1;
				}
				ClickRow(index, point, modifiers, false, button);
			}
			_AutoScroll(point, false);
		} else if (!fButtonHeld && index >= 0 && fDelegate != nullptr) {
			VD_TextControl* focused = FocusedTextControl();
			bool inFocused = false;
			if (focused != nullptr && focused->GetWnd() == GetWnd()) {
				const VD_Rect area = WindowToView(focused->ViewToWindow(focused->LocalBounds()));
				inFocused = Contains(area, point);
			}
			VD_TableColumn* column = ColumnAtPoint(point, nullptr, nullptr, nullptr);
			if (!inFocused && column != nullptr && column->CellViewForRow(index) != nullptr) {
				fDelegate->ToolTipForCell(this, ItemAtVisibleRow(index), column, fToolTipText);
				if (!fToolTipText.IsEmpty()) {
					SetToolTip(fToolTipText.Buffer());
					TrackToolTip(point);
				}
			}
		}
	}
	if (fToolTipText.IsEmpty())
		SetToolTip(nullptr);
	VD_View::DispatchMouseMoved(point, modifiers, event);
}

void VD_Table::DispatchMouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	fButtonHeld = false;
	fReleaseRow = -1;
	_StopAutoScroll();
	if (Contains(fRowsArea, point)) {
		VD_Rect rowRect;
		fReleaseRow = RowAtPoint(point, &rowRect);
		if (fEditCandidate != nullptr && modifiers == 0 && button == 1) {
			const VD_Rect area
			    = WindowToView(fEditCandidate->ViewToWindow(fEditCandidate->LocalBounds()));
			const int32_t w = Width() - 1;
			const int32_t h = Height() - 1;
			const int32_t visible = std::min(area.right, w - 1) - std::max(area.left, 2) + 1;
			VD_Wnd* window = GetWnd();
			if (Contains(area, point) && area.top >= 1 && area.bottom <= h - 1
			    && visible >= kMinimumEditWidth && window != nullptr) {
				_StopEditTimer();
				fEditTimer = window->StartTimer(kEditDelay, this, kEditTick, nullptr);
				fDeferredClickRow = -1;
				return;
			}
			fEditCandidate = nullptr;
		}
		if (fDeferredClickRow >= 0) {
			ClickRow(fDeferredClickRow, fPressPoint, modifiers, false, button);
			fDeferredClickRow = -1;
		}
		if (fDisclosurePressed && fHierarchical && fFilterText.IsEmpty() && fReleaseRow >= 0) {
			VD_TableItem* row = VisibleRowAt(fReleaseRow);
			VD_Rect hit;
			if (_DisclosureHitRect(row, rowRect, hit) && Contains(hit, point)) {
				fDisclosurePressed = false;
				SetItemExpanded(row->item, !row->expanded, modifiers == kAltKey);
				mouseTarget = nullptr;
				fEditCandidate = nullptr;
				return;
			}
		}
		fDisclosurePressed = false;
	}
	fEditCandidate = nullptr;
	VD_View::DispatchMouseUp(point, button, modifiers, event);
}

void VD_Table::HandleMessage(VD_Message* message)
{
	if (message == nullptr) {
		VD_View::HandleMessage(message);
		return;
	}
	VD_Wnd* window = GetWnd();
	if (message->fWhat == kAutoScrollTick) {
		if (window == nullptr) {
			fAutoScrollTimer = 0;
			return;
		}
		_AutoScroll(WindowToView(window->GetLastMousePoint()), true);
		return;
	}
	if (message->fWhat == kEditTick) {
		_StopEditTimer();
		VD_View* candidate = fEditCandidate;
		fEditCandidate = nullptr;
		if (candidate != nullptr && window != nullptr) {
			const VD_Rect area = candidate->ViewToWindow(candidate->LocalBounds());
			if (Contains(area, window->GetLastMousePoint()))
				candidate->SetFocus(true);
		}
		return;
	}
	VD_View::HandleMessage(message);
}

// Steps the vertical scroll value while the pointer is near the rows area's top or bottom. The
// timer's ticks count anything beyond the edges as inside the zones.
void VD_Table::_AutoScroll(VD_Point point, bool tick)
{
	if (!fAutoScrolls || fVerticalBar == nullptr) {
		if (tick)
			_StopAutoScroll();
		return;
	}
	const int32_t value = fVerticalBar->GetValue();
	const bool upper = point.y < fRowsArea.top + kAutoScrollZone;
	const bool lower = point.y > fRowsArea.bottom - kAutoScrollZone;
	const bool inUpper = upper && (tick || point.y >= fRowsArea.top);
	const bool inLower = lower && (tick || point.y <= fRowsArea.bottom);
	int32_t target = value;
	if (inUpper && value > 0)
		target = value - fVerticalBar->LineStep();
	else if (inLower && !inUpper)
		target = value + fVerticalBar->LineStep();
	else if (tick) {
		// Out of both zones, or at the top: the tick stops.
		_StopAutoScroll();
		return;
	}
	if (target != value) {
		fVerticalBar->SetValue(target, true, true);
		Refresh();
	}
	VD_Wnd* window = GetWnd();
	if (fAutoScrollTimer == 0 && !tick && target != value && window != nullptr)
		fAutoScrollTimer = window->StartTimer(fAutoScrollPeriod, this, kAutoScrollTick, nullptr);
}

// #pragma mark - Wheel

void VD_Table::MouseWheel(float distance, VD_Point, int32_t, VD_Message* event)
{
	if (FocusedTextControl() != nullptr || (fVerticalBar == nullptr && fHorizontalBar == nullptr))
		return;
	float horizontal = 0.0f;
	if (fHorizontalBar != nullptr && event != nullptr
	    && event->FindFloat("wheelHorizontalDistance", horizontal)) {
		if (!event->GetBool("trackpadEvent"))
			horizontal = -horizontal;
		const int32_t step = 2 * fHorizontalBar->LineStep();
		if (horizontal > 0.0f)
			fHorizontalBar->SetValueWithMessage(fHorizontalBar->GetValue() - step);
		else if (horizontal < 0.0f)
			fHorizontalBar->SetValueWithMessage(fHorizontalBar->GetValue() + step);
		return;
	}
	if (fVerticalBar != nullptr) {
		const int32_t step = fVerticalBar->LineStep();
		if (distance > 0.0f)
			fVerticalBar->SetValueWithMessage(fVerticalBar->GetValue() - step);
		else if (distance < 0.0f)
			fVerticalBar->SetValueWithMessage(fVerticalBar->GetValue() + step);
	}
}

// #pragma mark - Keys

void VD_Table::KeyDown(int32_t key, int32_t modifiers, int32_t)
{
	if (FocusedTextControl() != nullptr && key != kKeyDown && key != kKeyUp)
		return;
	switch (key) {
	case kKeyDown:
	case kKeyUp:
		_ArrowKey(key == kKeyDown, modifiers);
		return;
	case kKeyRight:
	case kKeyLeft: {
		if (!fHierarchical || !fFilterText.IsEmpty())
			return;
		const bool expand = key == kKeyRight;
		RowList rows;
		for (VD_TableItem* row : fSelection) {
			if (row->expandable)
				rows.push_back(row);
		}
		for (VD_TableItem* row : rows) {
			if (fDelegate != nullptr)
				fDelegate->ItemWillChangeExpansion(this, row->item, expand);
			row->expanded = expand;
			if (expand) {
				// Children go right after their parent, whatever was loaded before.
				for (size_t p = 0; p < fAllRows.size(); p++) {
					if (fAllRows[p].get() == row) {
						_LoadChildren(row, int32_t(p) + 1);
						break;
					}
				}
			}
		}
		RebuildVisibleRows();
		if (fDelegate != nullptr) {
			for (VD_TableItem* row : rows)
				fDelegate->ItemDidChangeExpansion(this, row->item, expand);
		}
		SortRows();
		UpdateLayout();
		Refresh();
		return;
	}
	case kKeyPageDown:
	case kKeyPageUp:
		if (fVerticalBar != nullptr) {
			const int32_t page = fVerticalBar->PageStep();
			fVerticalBar->SetValue(
			    fVerticalBar->GetValue() + (key == kKeyPageDown ? page : -page), true, true);
			Refresh();
		}
		return;
	case kKeyHome:
	case kKeyEnd:
		if (fVerticalBar != nullptr) {
			int32_t minimum = 0;
			int32_t maximum = 0;
			fVerticalBar->GetRange(minimum, maximum);
			fVerticalBar->SetValue(key == kKeyHome ? 0 : maximum, true, true);
			Refresh();
		}
		return;
	case kKeyDelete:
	case kKeyBackspace:
		_DeleteSelectedRows();
		return;
	default:
		break;
	}
	if ((modifiers & kControlKey) != 0) {
		if ((key == 'a' || key == 'A') && fAllowsSelection) {
			_WillChangeSelection();
			_ClearSelection();
			fAnchor = nullptr;
			for (VD_TableItem* row : fVisibleRows) {
				if (_Accepts(row, kNoPoint, 0))
					fSelection.push_back(row);
			}
			Refresh();
			_DidChangeSelection(false);
		}
		return;
	}
	if (fTypeAhead && fDelegate != nullptr && key > 0)
		_TypeAhead(key);
}

void VD_Table::_ArrowKey(bool down, int32_t modifiers)
{
	if (fSelection.empty())
		return;
	_SortSelection();
	VD_TableItem* edgeRow = down ? fSelection.back() : fSelection.front();
	const int32_t edge = edgeRow->visibleIndex;
	if (edge < 0)
		return;
	const int32_t last = CountVisibleRows() - 1;
	const int32_t step = down ? 1 : -1;
	const int32_t end = down ? last : 0;
	// The next row past the edge the delegate accepts; the end row when none is.
	auto next = [&]() {
		for (int32_t i = edge + step; down ? i <= last : i >= 0; i += step) {
			if (_Accepts(fVisibleRows[size_t(i)], kNoPoint, 0))
				return i;
		}
		return end;
	};
	const int32_t direction = down ? -1 : 1;
	if ((modifiers & kShiftKey) != 0 && fMultipleSelection) {
		if (fExtensionDirection == -direction && fSelection.size() > 1) {
			// Shrinking back from the other end.
			_WillChangeSelection();
			VD_TableItem* removed = down ? fSelection.front() : fSelection.back();
			_RemoveFromSelection(removed);
			ScrollRowIntoView(down ? edge : removed->visibleIndex, false);
			fAnchor = down ? fSelection.front() : fSelection.back();
			_DidChangeSelection(false);
		} else if (edge != end) {
			VD_TableItem* added = fVisibleRows[size_t(next())];
			_WillChangeSelection();
			_AddToSelection(added);
			fAnchor = added;
			ScrollRowIntoView(added->visibleIndex, false);
			_DidChangeSelection(false);
			fExtensionDirection = direction;
		}
		return;
	}
	const int32_t target = edge == end ? edge : next();
	VD_TableItem* chosen = fVisibleRows[size_t(target)];
	_WillChangeSelection();
	_ClearSelection();
	_AddToSelection(chosen);
	fAnchor = chosen;
	_DidChangeSelection(false);
	ScrollRowIntoView(target, false);
	fExtensionDirection = direction;
}

void VD_Table::_DeleteSelectedRows()
{
	if (fDataSource == nullptr || fSelection.empty())
		return;
	const bool wasSuspended = fUpdatesSuspended;
	fUpdatesSuspended = true;
	const int32_t anchorIndex = _AnchorVisibleIndex();
	std::vector<void*> items;
	for (VD_TableItem* row : fSelection)
		items.push_back(row->item);
	bool any = false;
	for (void* item : items) {
		// A row may already have gone with a deleted ancestor.
		VD_TableItem* row = RowForItem(item);
		if (row == nullptr || !IsRowSelected(row) || !fDataSource->CanDeleteItem(this, item))
			continue;
		_WillChangeSelection();
		fDataSource->DeleteItem(this, item);
		row = RowForItem(item);
		if (row != nullptr)
			_RemoveRow(row->rowIndex);
		any = true;
	}
	if (any) {
		RebuildVisibleRows();
		SortRows();
		UpdateLayout();
		if (!SelectRow(anchorIndex))
			_DidChangeSelection(false);
	}
	fUpdatesSuspended = wasSuspended;
	if (!wasSuspended)
		Refresh();
}

void VD_Table::_TypeAhead(int32_t key)
{
	if (fTypeAheadClock.IsRunning() && fTypeAheadClock.ElapsedSeconds() > kTypeAheadReset) {
		fTypeAheadText.Set("");
		fTypeAheadMatch = -1;
	}
	const char typed[2] = {char(std::tolower(key & 0xFF)), 0};
	fTypeAheadText.Append(typed);
	fTypeAheadClock.Start();

	VD_TableColumn* column = nullptr;
	if (fHeaderBar != nullptr)
		column = fHeaderBar->ColumnAt(fHeaderBar->ActiveTab());
	else
		column = ColumnAt(0);
	const std::string wanted(fTypeAheadText.Buffer());
	int32_t start = fTypeAheadMatch;
	if (start < 0 || start >= CountVisibleRows())
		start = 0;
	for (int32_t i = start; i < CountVisibleRows(); i++) {
		void* item = ItemAtVisibleRow(i);
		std::string text(fDelegate->TextForTypeAhead(this, column, item).Buffer());
		text = text.substr(0, wanted.size());
		for (char& c : text)
			c = char(std::tolower(static_cast<unsigned char>(c)));
		if (text != wanted)
			continue;
		SelectItem(item, false, true);
		ScrollRowIntoView(i, false);
		fTypeAheadMatch = i;
		_DidChangeSelection(false);
		return;
	}
}

// #pragma mark - Drop indicator

void VD_Table::SetDropMode(int32_t mode)
{
	if (mode == 0) {
		fDropRow = nullptr;
		fDropParent = nullptr;
	}
	if (mode == fDropMode)
		return;
	fDropMode = mode;
	Refresh();
}

void VD_Table::DrawDropIndicator(
    VD_Graphics* graphics, const VD_Rect& rect, VD_TableItem* row, bool lastRowView)
{
	if (graphics == nullptr || row == nullptr || fDropMode == 0)
		return;
	graphics->Push();
	graphics->SetPenWidth(2);
	graphics->SetColor(VD_ThemeColors::HighlightColor);
	if (row == fDropRow || (fDropRow == nullptr && row == fDropParent)) {
		if (fDropMode == 1) {
			graphics->FillRect(VD_Rect(rect.left, rect.top, rect.right, rect.top + 1));
		} else {
			const VD_Rect box(fRowsArea.left, rect.top, fRowsArea.right, rect.bottom);
			graphics->FillRect(VD_Rect(box.left, box.top, box.right, box.top + 1));
			graphics->FillRect(VD_Rect(box.left, box.bottom - 1, box.right, box.bottom));
			graphics->FillRect(VD_Rect(box.left, box.top, box.left + 1, box.bottom));
			graphics->FillRect(VD_Rect(box.right - 1, box.top, box.right, box.bottom));
		}
	} else if (fDropRow == nullptr && lastRowView) {
		int32_t minimum = 0;
		int32_t maximum = 0;
		if (fVerticalBar != nullptr)
			fVerticalBar->GetRange(minimum, maximum);
		if (fVerticalBar == nullptr || fVerticalBar->GetValue() >= maximum)
			graphics->FillRect(VD_Rect(rect.left, rect.bottom - 1, rect.right, rect.bottom));
	}
	graphics->Pop();
}
