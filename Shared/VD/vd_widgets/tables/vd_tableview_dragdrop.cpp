// Drag and drop: the table as the source of a drag of its selection and as a drop target with
// its indicator. What may be dragged or dropped is the data source's decision.

#include <algorithm>
#include <cstring>
#include <memory>

#include "vd_base/foundation/vd_dragdescription.h"
#include "vd_guibase/dragdrop/draginfo.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_countbadge.h"
#include "vd_widgets/scrolling/vd_scrollbar.h"
#include "vd_widgets/tables/vd_tabledatasource.h"
#include "vd_widgets/tables/vd_tableitem.h"
#include "vd_widgets/tables/vd_tableview.h"

namespace {

// Within this distance of the last row's bottom a drop below it goes to the top level.
constexpr int32_t kDropAfterZone = 6;
constexpr int32_t kDragImageOffset = 16;

// The data a drag over the window carries: the pending item of a drag inside the program, else
// the text of the system's data object (kept in holder for the call).
DragInfo* DragData(VD_DragDescription* description, std::unique_ptr<DragInfo>& holder)
{
	if (description == nullptr)
		return nullptr;
	if (description->internalItem != nullptr)
		return VD_Wnd::PendingDragItem();
	if (description->dataObject != nullptr)
		holder = VD_Wnd::DroppedText(description->dataObject);
	return holder.get();
}

bool InArea(const VD_Rect& rect, VD_Point point)
{
	return point.x >= rect.left && point.x <= rect.right && point.y >= rect.top
	    && point.y <= rect.bottom;
}

} // namespace

// #pragma mark - Source

void VD_Table::DraggedItems(VD_ArrayList* items) const
{
	if (items == nullptr)
		return;
	items->RemoveAll();
	if (fSelection.size() == 1) {
		items->Append(static_cast<VD_Object*>(fSelection.front()->item));
		return;
	}
	RowList ordered(fSelection);
	std::sort(ordered.begin(), ordered.end(), [](const VD_TableItem* a, const VD_TableItem* b) {
		return a->visibleIndex < b->visibleIndex;
	});
	for (VD_TableItem* row : ordered) {
		bool ancestorSelected = false;
		for (VD_TableItem* up = row->parent; up != nullptr && !ancestorSelected; up = up->parent)
			ancestorSelected = IsRowSelected(up);
		if (!ancestorSelected)
			items->Append(static_cast<VD_Object*>(row->item));
	}
}

bool VD_Table::MakeDragItem(VD_Point point, int32_t modifiers, DragInfo** item)
{
	if (item == nullptr)
		return false;
	*item = nullptr;
	if (!_IsInWindow() || fDataSource == nullptr || fSelection.empty())
		return false;
	const VD_Point local = WindowToView(point);
	VD_ArrayList items;
	DraggedItems(&items);
	DragInfo* made = nullptr;
	if (!fDataSource->MakeDragData(this, local, modifiers, items, &made))
		return false;
	*item = made;
	VD_Rect imageRect;
	// A data source may have supplied a picture of its own.
	if ((made == nullptr || made->dragImage == nullptr)
	    && RenderDragImage(&imageRect, made != nullptr && made->countBadge, items.Count())) {
		// The picture hangs right of the pointer, at its height.
		const VD_Point at = ViewToWindow(local);
		const int32_t left = at.x + kDragImageOffset;
		fDragImageRect
		    = VD_Rect(left, at.y, left + imageRect.Width() - 1, at.y + imageRect.Height() - 1);
		if (made != nullptr && fDragImage.HasPixels()) {
			made->dragImage = &fDragImage;
			made->dragImageRect = fDragImageRect;
		}
	}
	fEditCandidate = nullptr;
	return true;
}

bool VD_Table::RenderDragImage(VD_Rect* rect, bool badge, int32_t count)
{
	if (fAnchor == nullptr || fAnchor->visibleIndex < 0)
		return false;
	const int32_t index = fAnchor->visibleIndex;
	VD_Rect r = RowRect(index);
	if (r.bottom > fRowsArea.bottom || r.top < fRowsArea.top) {
		ScrollRowIntoView(index, false);
		r = RowRect(index);
	}
	VD_Rect area(r.left + 1, r.top + 2, r.right - 3, r.bottom - 2);
	if (fVerticalBar != nullptr)
		area.right -= fVerticalBar->Width();
	if (rect != nullptr)
		*rect = area;
	fDragImage.Free();
	VD_PixelBuffer* source = fCellsView->GetPixelBuffer();
	if (source == nullptr || source->data == nullptr)
		return true;
	VD_Rect pixels(area.left - fRowsArea.left, area.top - fRowsArea.top,
	    area.right - fRowsArea.left, area.bottom - fRowsArea.top);
	const int32_t scale = GetPixelScale();
	if (scale > 1) {
		pixels = VD_Rect(pixels.left * scale, pixels.top * scale, (pixels.right + 1) * scale - 1,
		    (pixels.bottom + 1) * scale - 1);
	}
	const int32_t bytes = source->bytesPerPixel;
	if (pixels.right < pixels.left || pixels.bottom < pixels.top
	    || (bytes != 1 && bytes != 2 && bytes != 4)
	    || fDragImage.Allocate(pixels.Width(), pixels.Height(), int32_t(source->depth)) != 0)
		return true;
	VD_PixelBuffer* target = fDragImage.Buffer();
	// Rows copied as far as both the source and the image reach.
	for (int32_t y = 0; y < target->height; y++) {
		const int32_t sy = pixels.top + y;
		if (sy < 0 || sy >= source->height)
			continue;
		const int32_t from = std::max(0, -pixels.left);
		const int32_t to = std::min(target->width, source->width - pixels.left);
		if (to <= from)
			continue;
		// Row strides may be negative (rows stored bottom up).
		std::memcpy(target->data + ptrdiff_t(y) * target->rowBytes + ptrdiff_t(from) * bytes,
		    source->data + ptrdiff_t(sy) * source->rowBytes
		        + ptrdiff_t(pixels.left + from) * bytes,
		    size_t((to - from) * bytes));
	}
	if (badge && count > 1) {
		if (std::unique_ptr<VD_BaseImage> badged = DrawCountBadge(count, fDragImage, scale))
			fDragImage.CopyFrom(*badged);
	}
	return true;
}

void VD_Table::DragItemNotify(VD_Point point, DragInfo* item, int32_t)
{
	if (fDataSource == nullptr)
		return;
	const VD_Point local = WindowToView(point);
	fDataSource->DragMoved(this, local, item);
	if (InArea(fRowsArea, local))
		_AutoScroll(local, false);
}

void VD_Table::DragItemEnded(VD_Point point, DragInfo* item, int32_t effect)
{
	_StopAutoScroll();
	fDeferredClickRow = -1;
	if (fDataSource != nullptr)
		fDataSource->DragEnded(this, WindowToView(point), item, effect);
}

// #pragma mark - Target

bool VD_Table::HitTestDrop(
    VD_Point point, VD_TableItem** below, VD_TableItem** above, int32_t* mode) const
{
	VD_TableItem* b = nullptr;
	VD_TableItem* a = nullptr;
	int32_t m = 1;
	if (!InArea(fRowsArea, point))
		return false;
	VD_Rect band;
	const int32_t index = RowAtPoint(point, &band);
	if (index >= 0) {
		VD_TableItem* row = VisibleRowAt(index);
		VD_TableItem* before = VisibleRowAt(index - 1);
		VD_TableItem* after = VisibleRowAt(index + 1);
		const int32_t h = band.bottom - band.top + 1;
		if (row->expandable) {
			const int32_t d = h / 4;
			if (point.y <= band.top + d) {
				a = before;
				b = row;
			} else if (point.y < band.bottom - d) {
				m = 2;
				a = before;
				b = row;
			} else {
				a = row;
				b = after;
			}
		} else if (point.y > band.top + h / 2) {
			a = row;
			b = after;
		} else {
			a = before;
			b = row;
		}
	}
	if (below != nullptr)
		*below = b;
	if (above != nullptr)
		*above = a;
	if (mode != nullptr)
		*mode = m;
	return true;
}

void VD_Table::_NormalizeDrop(VD_Point point, int32_t mode, VD_TableItem* below,
    VD_TableItem* above, VD_TableItem*& parent, VD_TableItem*& row, bool& before)
{
	parent = nullptr;
	row = nullptr;
	before = false;
	if (mode == 2) {
		parent = below;
	} else if (above == nullptr) {
		if (below != nullptr) {
			row = below;
			parent = below->parent;
			before = true;
		}
	} else if (below != nullptr && below->parent == above->parent) {
		row = below;
		parent = below->parent;
		before = true;
	} else if (below != nullptr) {
		if (below->visibleIndex < 0)
			return;
		if (point.y < RowRect(below->visibleIndex).top) {
			row = above;
			parent = above->parent;
		} else {
			row = below;
			parent = below->parent;
			before = true;
		}
	} else {
		// The gap below the last row.
		VD_TableItem* up = above->parent;
		if (up != nullptr && fDataSource != nullptr
		    && fDataSource->KeepsDropAtParentLevel(up->item, above->item)) {
			before = true;
		} else if (point.y > RowRect(above->visibleIndex).bottom - kDropAfterZone) {
			before = false;
		} else {
			row = above;
			parent = above->parent;
		}
	}
}

void VD_Table::_ClearDropIndicator()
{
	SetDropMode(0);
}

int32_t VD_Table::_DragOver(DragInfo* info, VD_Point point, int32_t modifiers, bool entering)
{
	if (fDataSource == nullptr || !fFilterText.IsEmpty() || !InArea(fRowsArea, point)) {
		_ClearDropIndicator();
		return -1;
	}
	if (!entering)
		_AutoScroll(point, false);
	VD_TableItem* below = nullptr;
	VD_TableItem* above = nullptr;
	int32_t mode = 1;
	HitTestDrop(point, &below, &above, &mode);
	VD_TableItem* parent = nullptr;
	VD_TableItem* row = nullptr;
	bool before = false;
	_NormalizeDrop(point, mode, below, above, parent, row, before);

	void* const parentItem = parent != nullptr ? parent->item : nullptr;
	void* const rowItem = row != nullptr ? row->item : nullptr;
	void* newParent = parentItem;
	void* newRow = rowItem;
	bool newBefore = before;
	int32_t effect = 0;
	if (entering) {
		effect = fDataSource->AcceptsDragEnter(
		             this, point, modifiers, &newParent, &newRow, &newBefore, info)
		    ? 1
		    : 0;
	} else {
		effect = fDataSource->ValidateDrop(
		    this, point, modifiers, &newParent, &newRow, &newBefore, info);
	}
	if (effect == 0) {
		_ClearDropIndicator();
		return 0;
	}

	VD_TableItem* dropRow = below;
	VD_TableItem* dropParent = parent;
	int32_t dropMode = mode;
	if (newParent != parentItem || newRow != rowItem || newBefore != before) {
		// The source moved the target: find its rows again.
		VD_TableItem* p = RowForItem(newParent);
		VD_TableItem* r = RowForItem(newRow);
		if (r != nullptr && r->visibleIndex < 0)
			r = nullptr;
		dropParent = p;
		if (r != nullptr && newBefore) {
			dropRow = r;
			dropMode = 1;
		} else if (r != nullptr) {
			dropRow = VisibleRowAt(r->visibleIndex + 1);
			dropMode = dropRow != nullptr ? 1 : 2;
		} else {
			dropRow = p;
			dropMode = 2;
		}
	} else if (parent != nullptr && row != nullptr && !before && below == nullptr) {
		dropMode = 2;
	}
	if (dropMode != fDropMode || dropRow != fDropRow || dropParent != fDropParent) {
		fDropRow = dropRow;
		fDropParent = dropParent;
		fDropMode = dropMode;
		Refresh();
	}
	return effect;
}

bool VD_Table::DragEntered(DragInfo* info, VD_Point point, int32_t modifiers)
{
	// Any point of the rows area is taken, even when the source refuses the place.
	return _DragOver(info, point, modifiers, true) >= 0;
}

int32_t VD_Table::DragOver(VD_DragDescription* description, VD_Point point, int32_t modifiers)
{
	std::unique_ptr<DragInfo> holder;
	DragInfo* info = DragData(description, holder);
	const VD_Point local = WindowToView(point);
	if (!fDragInside) {
		fDragInside = true;
		DragEntered(info, local, modifiers);
	}
	return std::max(0, _DragOver(info, local, modifiers, false));
}

bool VD_Table::DragExited(VD_DragDescription*, VD_Point, int32_t)
{
	fDragInside = false;
	_ClearDropIndicator();
	return false;
}

bool VD_Table::Drop(VD_DragDescription* description, VD_Point point, int32_t modifiers)
{
	fDragInside = false;
	fDropRow = nullptr;
	const VD_Point local = WindowToView(point);
	if (fDataSource == nullptr || !fFilterText.IsEmpty() || !InArea(fRowsArea, local)) {
		_ClearDropIndicator();
		return false;
	}
	std::unique_ptr<DragInfo> holder;
	DragInfo* info = DragData(description, holder);
	VD_TableItem* below = nullptr;
	VD_TableItem* above = nullptr;
	int32_t mode = 1;
	HitTestDrop(local, &below, &above, &mode);
	VD_TableItem* parent = nullptr;
	VD_TableItem* row = nullptr;
	bool before = false;
	_NormalizeDrop(local, mode, below, above, parent, row, before);
	const bool accepted = fDataSource->AcceptDrop(this, local, modifiers,
	    parent != nullptr ? parent->item : nullptr, row != nullptr ? row->item : nullptr, before,
	    info);
	_ClearDropIndicator();
	return accepted;
}
