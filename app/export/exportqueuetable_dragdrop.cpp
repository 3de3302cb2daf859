// The export queue table's drags: rows reordered by dragging them inside the table, and document
// files dropped on the widget from elsewhere, which go to the window's file drop.
#include "export/exportqueuetable.h"

#include <algorithm>
#include <memory>

#include "export/exportqueueitem.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_dragdescription.h"
#include "vd_guibase/dragdrop/draginfo.h"
#include "vd_guibase/shell/vd_shellservices.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_platform/clipboard/vdp_clipboard.h"
#include "vd_widgets/tables/vd_tableview.h"

namespace {

// The pen width of the frame shown while files hover over the widget.
constexpr int32_t kEqTableDropFrame = 2;

const VD_DragDescription::DropFormat* EqTableFileFormat(const VD_DragDescription* description)
{
	if (description == nullptr)
		return nullptr;
	for (const VD_DragDescription::DropFormat& format : description->formats) {
		if (format.kind == VD_DragDescription::kFormatFileList)
			return &format;
	}
	return nullptr;
}

} // namespace

// #pragma mark - The window's drops

// The window here has one list of drop handlers for every kind of data: the widget is the one
// handler and passes a drag of its own rows on to the table, keeping files for itself.
void ExportQueueTable::AttachedToWindow()
{
	VD_BaseWidget::AttachedToWindow();
	fDropWindow = GetWnd();
	if (fDropWindow != nullptr)
		fDropWindow->RegisterDropHandler(this);
}

void ExportQueueTable::DetachedFromWindow()
{
	if (fDropWindow != nullptr)
		fDropWindow->UnregisterDropHandler(this);
	fDropWindow = nullptr;
	fDropHighlight = false;
	VD_BaseWidget::DetachedFromWindow();
}

bool ExportQueueTable::_TakesFiles(const VD_DragDescription* description, VD_Point point) const
{
	if (EqTableFileFormat(description) == nullptr)
		return false;
	return LocalBounds().Contains(WindowToView(point));
}

int32_t ExportQueueTable::DragOver(
    VD_DragDescription* description, VD_Point point, int32_t modifiers)
{
	if (description != nullptr && fTable != nullptr && description->internalItem == fTable)
		return fTable->DragOver(description, point, modifiers);
	// A description without allowed effects is a drag leaving the window.
	const bool taken = description != nullptr && description->allowedEffects != 0
	    && _TakesFiles(description, point);
	_SetDropHighlight(taken);
	return taken ? kDragEffectCopy : kDragEffectNone;
}

bool ExportQueueTable::DragExited(
    VD_DragDescription* description, VD_Point point, int32_t modifiers)
{
	if (description != nullptr && fTable != nullptr && description->internalItem == fTable)
		return fTable->DragExited(description, point, modifiers);
	_SetDropHighlight(false);
	return false;
}

bool ExportQueueTable::Drop(VD_DragDescription* description, VD_Point point, int32_t modifiers)
{
	if (description != nullptr && fTable != nullptr && description->internalItem == fTable)
		return fTable->Drop(description, point, modifiers);
	_SetDropHighlight(false);
	VD_Wnd* window = GetWnd();
	if (window == nullptr || !_TakesFiles(description, point))
		return false;
	std::unique_ptr<DragInfo> files = ReadPastedImage(true, *EqTableFileFormat(description),
	    static_cast<vdp::IDataObject*>(description->dataObject));
	if (files == nullptr)
		return false;
	VD_ArrayList paths;
	for (int32_t i = 0; i < files->CountItems(); i++) {
		if (const VD_String* path = files->TextAt(i); path != nullptr && !path->IsEmpty())
			paths.Append(const_cast<VD_String*>(path));
	}
	if (paths.Count() == 0)
		return false;
	// The drop comes from the drag loop, outside the window's message handling.
	const bool locked = LockWindow(-1);
	window->DropFiles(paths, point, modifiers);
	if (locked)
		UnlockWindow();
	return true;
}

void ExportQueueTable::_SetDropHighlight(bool on)
{
	if (fDropHighlight == on)
		return;
	fDropHighlight = on;
	_RedrawAll();
}

void ExportQueueTable::Draw()
{
	VD_BaseWidget::Draw();
	if (!fDropHighlight)
		return;
	VD_Graphics* graphics = GetGraphics();
	if (graphics == nullptr)
		return;
	const VD_Rect box = fTable != nullptr ? fTable->Frame() : LocalBounds();
	const int32_t pen = kEqTableDropFrame;
	graphics->SetColor(VD_ThemeColors::HighlightColor);
	graphics->FillRect(VD_Rect(box.left, box.top, box.right, box.top + pen - 1));
	graphics->FillRect(VD_Rect(box.left, box.bottom - pen + 1, box.right, box.bottom));
	graphics->FillRect(VD_Rect(box.left, box.top, box.left + pen - 1, box.bottom));
	graphics->FillRect(VD_Rect(box.right - pen + 1, box.top, box.right, box.bottom));
	graphics->EndDraw();
}

// #pragma mark - Reordering rows

bool ExportQueueTable::ShouldBeginDrag(VD_Table* table, int32_t, VD_Point, int32_t button, void*)
{
	return fDragEnabled && button == 1 && table != nullptr && table->FilterText().IsEmpty();
}

void ExportQueueTable::_ForgetDrag()
{
	fDragData = nullptr;
	fDraggedItems.clear();
	fDragBlockStart = -1;
}

bool ExportQueueTable::MakeDragData(
    VD_Table* table, VD_Point, int32_t, const VD_ArrayList& items, DragInfo** dragData)
{
	_ForgetDrag();
	if (dragData != nullptr)
		*dragData = nullptr;
	if (table == nullptr || table != fTable || dragData == nullptr)
		return false;
	// The leading locked rows (the job being exported) stay where they are.
	std::vector<int32_t> rows;
	for (int32_t i = 0; i < items.Count(); i++) {
		auto* item = static_cast<ExportQueueItem*>(items.ItemAt(i));
		const int32_t row = RowOfItem(item);
		if (row < 0 || row < fLockedRowCount)
			continue;
		fDraggedItems.push_back(item);
		rows.push_back(row);
	}
	if (fDraggedItems.empty())
		return false;
	const int32_t count = int32_t(fDraggedItems.size());
	fDragBlockStart = rows.back() - rows.front() + 1 == count ? rows.front() : -1;
	const uint32_t format = vdp::Clipboard::RegisterFormat(kDragTypeName);
	if (format == 0) {
		_ForgetDrag();
		return false;
	}
	auto info = std::make_unique<DragInfo>(DragInfo::kRegisteredFormat);
	info->format = int32_t(format);
	info->name.Set(kDragTypeName);
	info->flags = kMoveEffect;
	const uint32_t payload = uint32_t(count);
	info->AddBytes(&payload, sizeof(payload));
	fDragData = info.get();
	*dragData = info.release();
	return true;
}

void ExportQueueTable::DragEnded(VD_Table*, VD_Point, DragInfo*, int32_t)
{
	_ForgetDrag();
}

bool ExportQueueTable::_RefusesDrop(
    VD_Table* table, void* target, bool before, const DragInfo* dragData) const
{
	if (!fDragEnabled || table == nullptr || table != fTable || dragData == nullptr
	    || dragData != fDragData || fDraggedItems.empty())
		return true;
	const int32_t rows = RowCount();
	auto* targetItem = static_cast<ExportQueueItem*>(target);
	const int32_t targetRow = targetItem != nullptr ? RowOfItem(targetItem) : -1;
	// Nothing goes before the locked rows, nor between them.
	if (fLockedRowCount > 0) {
		if (before && (targetItem == nullptr || targetRow < fLockedRowCount))
			return true;
		if (!before && targetItem != nullptr && targetRow < fLockedRowCount - 1)
			return true;
	}
	if (fDragBlockStart >= 1) {
		const int32_t count = int32_t(fDraggedItems.size());
		// No target: the rows go to the end, which is after the last row.
		int32_t d = targetRow >= 0 ? targetRow : 0;
		bool dropBefore = before;
		if (targetItem == nullptr) {
			d = rows - 1;
			dropBefore = false;
		}
		// Places that would leave the block where it is.
		if (d >= fDragBlockStart && d <= fDragBlockStart + count - 1)
			return true;
		if (d == fDragBlockStart - 1 && !dropBefore)
			return true;
		if (d == fDragBlockStart + count && dropBefore)
			return true;
	}
	return false;
}

int32_t ExportQueueTable::ValidateDrop(
    VD_Table* table, VD_Point, int32_t, void**, void** item, bool* before, DragInfo* dragData)
{
	void* target = item != nullptr ? *item : nullptr;
	const bool isBefore = before != nullptr && *before;
	return _RefusesDrop(table, target, isBefore, dragData) ? 0 : kMoveEffect;
}

bool ExportQueueTable::AcceptsDragEnter(VD_Table* table, VD_Point point, int32_t keyState,
    void** parent, void** item, bool* before, DragInfo* dragData)
{
	return ValidateDrop(table, point, keyState, parent, item, before, dragData) != 0;
}

bool ExportQueueTable::KeepsDropAtParentLevel(void*, void*)
{
	return true;
}

bool ExportQueueTable::AcceptDrop(
    VD_Table* table, VD_Point, int32_t, void*, void* item, bool before, DragInfo* dragData)
{
	if (_RefusesDrop(table, item, before, dragData))
		return false;
	const std::vector<ExportQueueItem*> dragged = fDraggedItems;
	auto isDragged = [&dragged](const ExportQueueItem* candidate) {
		return std::find(dragged.begin(), dragged.end(), candidate) != dragged.end();
	};
	// The gap the rows go into, counted in the queue as it stands, then without the rows.
	const int32_t targetIndex = _IndexOfItem(static_cast<ExportQueueItem*>(item));
	int32_t gap = CountItems();
	if (targetIndex >= 0)
		gap = before ? targetIndex : targetIndex + 1;
	int32_t insertAt = gap;
	for (int32_t i = 0; i < gap; i++) {
		if (isDragged(fItems[size_t(i)].get()))
			insertAt--;
	}

	std::vector<std::unique_ptr<ExportQueueItem>> moving;
	std::vector<std::unique_ptr<ExportQueueItem>> staying;
	moving.resize(dragged.size());
	for (std::unique_ptr<ExportQueueItem>& owned : fItems) {
		const auto at = std::find(dragged.begin(), dragged.end(), owned.get());
		if (at != dragged.end())
			moving[size_t(at - dragged.begin())] = std::move(owned);
		else
			staying.push_back(std::move(owned));
	}
	// What follows the rows once they are in: the table moves them before it.
	ExportQueueItem* following
	    = insertAt < int32_t(staying.size()) ? staying[size_t(insertAt)].get() : nullptr;
	staying.insert(staying.begin() + insertAt, std::make_move_iterator(moving.begin()),
	    std::make_move_iterator(moving.end()));
	fItems = std::move(staying);
	std::erase(fItems, nullptr);

	const bool suspended = table->UpdatesSuspended();
	table->SetUpdatesSuspended(true, false);
	VD_ArrayList rows;
	for (ExportQueueItem* moved : dragged)
		rows.Append(moved);
	table->MoveItems(rows, following != nullptr, following);
	table->SetUpdatesSuspended(suspended, false);
	table->Refresh();
	return true;
}
