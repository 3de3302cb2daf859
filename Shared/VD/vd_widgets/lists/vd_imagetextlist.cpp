#include "vd_widgets/lists/vd_imagetextlist.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_dragdescription.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/dragdrop/draginfo.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_platform/clipboard/vdp_clipboard.h"
#include "vd_widgets/controls/vd_staticpicture.h"
#include "vd_widgets/lists/vd_listtable_p.h"
#include "vd_widgets/tables/vd_tablecolumn.h"
#include "vd_widgets/tables/vd_tablesortkey.h"
#include "vd_widgets/tables/vd_tableview.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr int32_t kAllSides = 15;
constexpr int32_t kHaloRadius = 3;

VD_TextControlSettings CaptionSettings(bool haloLabels)
{
	VD_TextControlSettings settings;
	settings.width = 0;
	settings.text = "";
	settings.message = 0;
	settings.kind = FIELD_TEXT;
	settings.labelGap = 4;
	settings.editable = false;
	settings.selectable = false;
	settings.framedWhenReadOnly = false;
	// Alpha 0: the theme's "Text" and "DisabledText".
	settings.alignment = 0;
	settings.truncation = 2;
	settings.ellipsis = true;
	settings.bezel = true;
	settings.haloRadius = haloLabels ? kHaloRadius : -1;
	settings.haloOpacity = 128;
	return settings;
}

} // namespace

// #pragma mark - ImageTextInfo

ImageTextInfo::ImageTextInfo() = default;

ImageTextInfo::~ImageTextInfo() = default;

const char* ImageTextInfo::ClassName() const
{
	return "ImageTextInfo";
}

bool ImageTextInfo::IsKindOf(const char* name) const
{
	return (name != nullptr && std::strcmp(name, "ImageTextInfo") == 0)
	    || VD_Object::IsKindOf(name);
}

VD_Message* ImageTextInfo::ToMessage()
{
	if (cellMessage == nullptr)
		cellMessage = std::make_unique<VD_Message>();
	cellMessage->Set(kStaticPictureLabelKey, label.Buffer());
	cellMessage->SetPtr(kStaticPictureImageKey, image);
	return cellMessage.get();
}

// #pragma mark - VD_ImageTextList

VD_ImageTextList::VD_ImageTextList(
    VD_Point imageSize, int32_t message, int32_t followFlags, bool haloLabels)
    : VD_BaseWidget(false, followFlags)
    , fMessage(message)
{
	auto* column = new VD_TableColumn();
	column->identifier.Set("ImageTextList");
	column->SetHeaderView(new VD_TextControl(0, "Text", 0, FIELD_TEXT));
	if (imageSize.x > 0 && fPlaceholder.Allocate(imageSize.x, imageSize.y, 32) != 0)
		fPlaceholder.Free();
	column->SetItemViewTemplate(
	    new VD_StaticPicture(fPlaceholder.HasPixels() ? fPlaceholder.Buffer() : nullptr, nullptr,
	        kAllSides, CaptionSettings(haloLabels)));
	column->SetSortKey(VD_TableSortKey("Text", true));
	column->flags = 3;
	fTable = vd_listtable::MakeTable(this, column, this, this, imageSize.y);
}

VD_ImageTextList::~VD_ImageTextList()
{
	if (fDropWindow != nullptr)
		fDropWindow->UnregisterDropHandler(fTable);
	// The table goes first, so that it never asks about a deleted item.
	fTable->SetDataSource(nullptr);
	fTable->SetUIDelegate(nullptr);
	RemoveChild(fTable);
	delete fTable;
	fTable = nullptr;
	fDraggedItems.clear();
}

const char* VD_ImageTextList::ClassName() const
{
	return "VD_ImageTextList";
}

bool VD_ImageTextList::IsKindOf(const char* name) const
{
	return (name != nullptr && std::strcmp(name, "VD_ImageTextList") == 0)
	    || VD_BaseWidget::IsKindOf(name);
}

void VD_ImageTextList::AttachedToWindow()
{
	VD_BaseWidget::AttachedToWindow();
	fDropWindow = GetWnd();
	if (fDropWindow != nullptr)
		fDropWindow->RegisterDropHandler(fTable);
}

void VD_ImageTextList::DetachedFromWindow()
{
	if (fDropWindow != nullptr)
		fDropWindow->UnregisterDropHandler(fTable);
	fDropWindow = nullptr;
	VD_BaseWidget::DetachedFromWindow();
}

void VD_ImageTextList::Layout()
{
	fTable->SetSize(Width(), Height());
}

bool VD_ImageTextList::AcceptsFocus()
{
	return true;
}

void VD_ImageTextList::DrawContent(VD_Graphics*)
{
	fTable->Draw();
}

void VD_ImageTextList::KeyDown(int32_t key, int32_t modifiers, int32_t extra)
{
	fTable->KeyDown(key, modifiers, extra);
}

void VD_ImageTextList::SetFocus(bool give)
{
	VD_View::SetFocus(give);
}

void VD_ImageTextList::SelectionAboutToChange()
{
}

// #pragma mark - Items

ImageTextInfo* VD_ImageTextList::NewItem()
{
	return new ImageTextInfo();
}

ImageTextInfo* VD_ImageTextList::ItemAt(int32_t index) const
{
	if (index < 0 || index >= int32_t(fItems.size()))
		return nullptr;
	return fItems[size_t(index)].get();
}

ImageTextInfo* VD_ImageTextList::_ItemAtRow(int32_t visibleIndex) const
{
	return static_cast<ImageTextInfo*>(fTable->ItemAtVisibleRow(visibleIndex));
}

void VD_ImageTextList::RemoveAllItems()
{
	fDraggedItems.clear();
	fItems.clear();
	// Reloaded at once: a row must never keep an item deleted here.
	fTable->ReloadData();
}

ImageTextInfo* VD_ImageTextList::AddItem(const char* label)
{
	return AddItem(label, nullptr);
}

ImageTextInfo* VD_ImageTextList::AddItemAlphabetically(const char* label)
{
	return AddItemAlphabetically(label, nullptr);
}

ImageTextInfo* VD_ImageTextList::InsertItem(const char* label, int32_t index)
{
	return InsertItem(label, nullptr, index);
}

ImageTextInfo* VD_ImageTextList::AddItem(const char* label, VD_PixelBuffer* image)
{
	ImageTextInfo* item = NewItem();
	item->label.Set(label != nullptr ? label : "");
	item->image = image;
	fItems.emplace_back(item);
	vd_listtable::ShowAppendedItems(fTable);
	return item;
}

ImageTextInfo* VD_ImageTextList::AppendItemUnloaded(ImageTextInfo* item)
{
	if (item != nullptr)
		fItems.emplace_back(item);
	return item;
}

ImageTextInfo* VD_ImageTextList::AddItemAlphabetically(const char* label, VD_PixelBuffer* image)
{
	auto greater = std::find_if(fItems.begin(), fItems.end(), [label](const auto& item) {
		return vd_listtable::CompareBytes(item->label.Buffer(), label) > 0;
	});
	if (greater == fItems.end())
		return AddItem(label, image);
	const size_t at = size_t(greater - fItems.begin());
	// The new object holds the last place; the contents move one place towards the end while
	// each object keeps its row colour.
	fItems.emplace_back(NewItem());
	for (size_t i = fItems.size() - 1; i > at; i--) {
		ImageTextInfo* to = fItems[i].get();
		ImageTextInfo* from = fItems[i - 1].get();
		to->label.Set(from->label.Buffer());
		to->image = from->image;
		to->cellMessage = std::move(from->cellMessage);
	}
	ImageTextInfo* item = fItems[at].get();
	item->label.Set(label != nullptr ? label : "");
	item->image = image;
	item->cellMessage.reset();
	fTable->ReloadData();
	return item;
}

ImageTextInfo* VD_ImageTextList::InsertItem(const char* label, VD_PixelBuffer* image, int32_t index)
{
	ImageTextInfo* item = NewItem();
	item->label.Set(label != nullptr ? label : "");
	item->image = image;
	if (index < 0 || index >= int32_t(fItems.size()))
		fItems.emplace_back(item);
	else
		fItems.emplace(fItems.begin() + index, item);
	fTable->ReloadData();
	return item;
}

int32_t VD_ImageTextList::CountItems() const
{
	return fTable->CountVisibleRows();
}

const char* VD_ImageTextList::GetItem(int32_t index) const
{
	const ImageTextInfo* item = _ItemAtRow(index);
	return item != nullptr ? item->label.Buffer() : "";
}

bool VD_ImageTextList::ContainsItem(const char* label) const
{
	const char* wanted = label != nullptr ? label : "";
	return std::any_of(fItems.begin(), fItems.end(),
	    [wanted](const auto& item) { return std::strcmp(item->label.Buffer(), wanted) == 0; });
}

void VD_ImageTextList::RemoveItem(int32_t index)
{
	ImageTextInfo* item = _ItemAtRow(index);
	if (item == nullptr)
		return;
	auto it = std::find_if(
	    fItems.begin(), fItems.end(), [item](const auto& entry) { return entry.get() == item; });
	std::unique_ptr<ImageTextInfo> removed = std::move(*it);
	fItems.erase(it);
	std::erase(fDraggedItems, item);
	fTable->RemoveItem(item);
}

void VD_ImageTextList::SetItemLabel(int32_t index, const char* label)
{
	ImageTextInfo* item = _ItemAtRow(index);
	if (item == nullptr)
		return;
	item->label.Set(label != nullptr ? label : "");
	fTable->Refresh();
}

// #pragma mark - Selection

int32_t VD_ImageTextList::SelItem() const
{
	void* anchor = fTable->AnchorItem();
	return anchor != nullptr ? fTable->VisibleIndexOfItem(anchor) : -1;
}

const char* VD_ImageTextList::SelItemLabel() const
{
	auto* anchor = static_cast<ImageTextInfo*>(fTable->AnchorItem());
	return anchor != nullptr ? anchor->label.Buffer() : "";
}

void VD_ImageTextList::SetSelItem(int32_t index, bool redraw, bool extend)
{
	SelectionAboutToChange();
	fTable->SelectItem(_ItemAtRow(index), extend, redraw);
}

bool VD_ImageTextList::SetSelItem(const char* label, bool redraw, bool extend)
{
	const char* wanted = label != nullptr ? label : "";
	for (int32_t i = 0; i < CountItems(); i++) {
		if (std::strcmp(GetItem(i), wanted) == 0) {
			SetSelItem(i, redraw, extend);
			return true;
		}
	}
	return false;
}

bool VD_ImageTextList::IsItemSelected(int32_t index) const
{
	void* item = _ItemAtRow(index);
	return item != nullptr && fTable->IsItemSelected(item);
}

int32_t VD_ImageTextList::NumSelectedItems() const
{
	return fTable->CountSelectedRows();
}

const char* VD_ImageTextList::GetSelItem(int32_t n) const
{
	VD_ArrayList selected;
	fTable->GetSelectedItems(&selected);
	if (n < 0 || n >= selected.Count())
		return "";
	return static_cast<ImageTextInfo*>(selected.ItemAt(n))->label.Buffer();
}

void VD_ImageTextList::GetSelItems(VD_ArrayList* list) const
{
	if (list == nullptr)
		return;
	list->RemoveAll();
	fTable->GetSelectedItems(list);
}

bool VD_ImageTextList::AllowsMultipleSelection() const
{
	return fTable->AllowsMultipleSelection();
}

void VD_ImageTextList::SetAllowsMultipleSelection(bool allow)
{
	fTable->SetAllowsMultipleSelection(allow);
	fTable->Refresh();
}

void VD_ImageTextList::SetDrawsPrimarySelection(bool on)
{
	fDrawsPrimarySelection = on;
	fTable->SetDimsSecondarySelection(on);
	fTable->Refresh();
}

void VD_ImageTextList::ScrollItemIntoView(int32_t index, bool alignTop)
{
	if (index >= 0 && index < CountItems())
		fTable->ScrollRowIntoView(index, alignTop);
}

void VD_ImageTextList::Enable(bool enable)
{
	VD_View::Enable(enable);
	rgb_color* background
	    = enable ? &VD_ThemeColors::WindowBackground : &VD_ThemeColors::DisabledTextBackground;
	fTable->SetColors(background, nullptr, nullptr, nullptr, background);
	fTable->Refresh();
}

void VD_ImageTextList::SetFilterText(const char* text)
{
	fTable->SetFilterText(text);
}

void VD_ImageTextList::SetEmptyMessage(const char* text)
{
	fTable->SetEmptyMessage(text);
}

void VD_ImageTextList::SetSorted(bool sorted)
{
	if (sorted) {
		// The column's own key, "Text" ascending, becomes the only one.
		fTable->SetSortColumn(fTable->ColumnAt(0));
	}
	fTable->SetSorted(sorted);
	fTable->Refresh();
}

void VD_ImageTextList::EnableReorderByDrag()
{
	fDragEnabled = true;
	fReorderMessage = kReorderMessage;
}

// #pragma mark - Data source

int32_t VD_ImageTextList::NumberOfChildren(VD_Table*, void* parent)
{
	return parent == nullptr ? int32_t(fItems.size()) : 0;
}

void* VD_ImageTextList::ChildAt(VD_Table*, int32_t index, void* parent)
{
	return parent == nullptr ? ItemAt(index) : nullptr;
}

VD_Object* VD_ImageTextList::ValueForCell(VD_Table*, VD_TableColumn*, void* item)
{
	auto* info = static_cast<ImageTextInfo*>(item);
	VD_Message* value = info->ToMessage();
	if (info->image == nullptr && fPlaceholder.HasPixels())
		value->SetPtr(kStaticPictureImageKey, fPlaceholder.Buffer());
	return value;
}

bool VD_ImageTextList::ShouldBeginDrag(VD_Table*, int32_t, VD_Point, int32_t button, void*)
{
	return fDragEnabled && !fTable->IsSorted() && button == 1 && fTable->FilterText().IsEmpty();
}

bool VD_ImageTextList::MakeDragData(
    VD_Table*, VD_Point, int32_t, const VD_ArrayList& items, DragInfo** dragData)
{
	if (!fDragEnabled)
		return false;
	fDragData = nullptr;
	fDraggedItems.clear();
	fFirstDraggedRow = -1;
	std::vector<ImageTextInfo*> kept;
	for (int32_t i = 0; i < items.Count(); i++) {
		auto* item = static_cast<ImageTextInfo*>(items.ItemAt(i));
		// Hidden rows answer -1 and stay behind.
		const int32_t row = fTable->VisibleIndexOfItem(item);
		if (row >= 0 && row >= fFirstDroppableRow)
			kept.push_back(item);
	}
	if (kept.empty())
		return false;
	const int32_t first = fTable->VisibleIndexOfItem(kept.front());
	const int32_t last = fTable->VisibleIndexOfItem(kept.back());
	int32_t firstRow = -1;
	if (kept.back() == items.ItemAt(items.Count() - 1) && last - first + 1 == int32_t(kept.size()))
		firstRow = first;
	const uint32_t format = vdp::Clipboard::RegisterFormat(kDragTypeName);
	if (format == 0)
		return false;
	// The window that runs the drag owns the description from here on; the list keeps its
	// address to know its own drag when it comes back as a drop.
	auto data = std::make_unique<DragInfo>(DragInfo::kRegisteredFormat);
	data->format = int32_t(format);
	data->name.Set(kDragTypeName);
	const uint32_t count = uint32_t(kept.size());
	data->AddBytes(&count, sizeof(count));
	data->flags = kDragEffectMove;
	if (dragData == nullptr)
		return false;
	fFirstDraggedRow = firstRow;
	fDraggedItems = kept;
	fDragData = data.release();
	*dragData = fDragData;
	return true;
}

void VD_ImageTextList::DragEnded(VD_Table*, VD_Point, DragInfo*, int32_t)
{
	fDraggedItems.clear();
	fDragData = nullptr;
}

bool VD_ImageTextList::_AllowsDrop(void* item, bool before, DragInfo* dragData) const
{
	// Only a drag that this list's own table started.
	if (!fDragEnabled || dragData == nullptr || dragData != fDragData)
		return false;
	const int32_t r = item != nullptr ? fTable->VisibleIndexOfItem(item) : -1;
	if (fFirstDroppableRow != 0 && before && (item == nullptr || r < fFirstDroppableRow))
		return false;
	if (fFirstDraggedRow != -1) {
		const int32_t f = fFirstDraggedRow;
		const int32_t n = int32_t(fDraggedItems.size());
		const int32_t target = std::max(r, 0);
		if (target >= f && target < f + n)
			return false;
		if (target == f - 1 && !before)
			return false;
		if (target == f + n && before)
			return false;
	}
	return true;
}

int32_t VD_ImageTextList::ValidateDrop(
    VD_Table*, VD_Point, int32_t, void**, void** item, bool* before, DragInfo* dragData)
{
	const bool allowed
	    = _AllowsDrop(item != nullptr ? *item : nullptr, before != nullptr && *before, dragData);
	return allowed ? kDragEffectMove : kDragEffectNone;
}

bool VD_ImageTextList::AcceptsDragEnter(VD_Table* table, VD_Point point, int32_t keyState,
    void** parent, void** item, bool* before, DragInfo* dragData)
{
	return ValidateDrop(table, point, keyState, parent, item, before, dragData) != 0;
}

bool VD_ImageTextList::AcceptDrop(
    VD_Table*, VD_Point, int32_t, void*, void* item, bool before, DragInfo* dragData)
{
	if (!_AllowsDrop(item, before, dragData) || fDraggedItems.empty())
		return false;
	const bool wasSuspended = fTable->UpdatesSuspended();
	fTable->SetUpdatesSuspended(true, false);

	std::vector<std::unique_ptr<ImageTextInfo>> moved;
	for (ImageTextInfo* dragged : fDraggedItems) {
		auto it = std::find_if(fItems.begin(), fItems.end(),
		    [dragged](const auto& entry) { return entry.get() == dragged; });
		if (it == fItems.end())
			continue;
		moved.push_back(std::move(*it));
		fItems.erase(it);
	}
	int32_t at = -1;
	if (item != nullptr) {
		auto target = std::find_if(fItems.begin(), fItems.end(),
		    [item](const auto& entry) { return entry.get() == item; });
		if (target != fItems.end())
			at = int32_t(target - fItems.begin()) + (before ? 0 : 1);
	}
	const int32_t where = (at < 0 || at > int32_t(fItems.size())) ? int32_t(fItems.size()) : at;
	VD_ArrayList rows;
	for (const auto& entry : moved)
		rows.Append(entry.get());
	const int32_t count = int32_t(moved.size());
	fItems.insert(fItems.begin() + where, std::make_move_iterator(moved.begin()),
	    std::make_move_iterator(moved.end()));

	fTable->MoveItems(rows, before, item);
	fTable->SetUpdatesSuspended(wasSuspended, !wasSuspended);

	if (fReorderMessage != 0) {
		VD_Message message(fReorderMessage);
		char text[16];
		std::snprintf(text, sizeof(text), "%d", count);
		message.Set("count", text);
		std::snprintf(text, sizeof(text), "%d", where - 1);
		message.Set("where", text);
		for (int32_t i = 0; i < count; i++) {
			char key[32];
			std::snprintf(key, sizeof(key), "item %d", i);
			message.SetPtr(key, rows.ItemAt(i));
		}
		SendMessage(&message);
	}
	return true;
}

bool VD_ImageTextList::KeepsDropAtParentLevel(void*, void*)
{
	return true;
}

// #pragma mark - Delegate

bool VD_ImageTextList::IsFilteredOut(VD_Table*, void* item, const VD_String& filter)
{
	return !static_cast<ImageTextInfo*>(item)->label.ContainsIgnoringCase(filter.Buffer());
}

int32_t VD_ImageTextList::CompareItems(VD_Table*, void* a, void* b, const VD_ArrayList& keys)
{
	if (keys.Count() == 0)
		return 0;
	int32_t result = 0;
	if (a == nullptr)
		result = -1;
	else if (b == nullptr)
		result = 1;
	else
		result = vd_listtable::CompareBytes(static_cast<ImageTextInfo*>(a)->label.Buffer(),
		    static_cast<ImageTextInfo*>(b)->label.Buffer());
	if (!static_cast<VD_TableSortKey*>(keys.ItemAt(0))->ascending)
		result = -result;
	return result;
}

void VD_ImageTextList::RowColor(VD_Table*, void* item, uint32_t& color)
{
	const uint32_t own = static_cast<ImageTextInfo*>(item)->rowColor;
	if (own != 0)
		color = own;
}

void VD_ImageTextList::SelectionWillChange(VD_Table*)
{
	SelectionAboutToChange();
}

void VD_ImageTextList::SelectionDidChange(VD_Table*, bool doubleClick)
{
	vd_listtable::SendSelectionMessage(this, fMessage, doubleClick);
}

bool VD_ImageTextList::IsCellEnabled(VD_Table*, VD_TableColumn*, void*)
{
	return IsEnabled();
}

VD_String VD_ImageTextList::TextForTypeAhead(VD_Table*, VD_TableColumn*, void* item)
{
	return static_cast<ImageTextInfo*>(item)->label;
}
