#include "vd_widgets/lists/vd_textlist.h"

#include <algorithm>
#include <cstring>

#include "vd_base/drawing/vd_themecolors.h"
#include "vd_widgets/lists/vd_listtable_p.h"
#include "vd_widgets/tables/vd_tablecolumn.h"
#include "vd_widgets/tables/vd_tablesortkey.h"
#include "vd_widgets/tables/vd_tableview.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr int32_t kAllSides = 15;

VD_TextControlSettings CellSettings()
{
	VD_TextControlSettings settings;
	settings.width = 0;
	settings.text = "";
	settings.message = 0;
	settings.kind = FIELD_TEXT;
	settings.editable = false;
	settings.selectable = false;
	settings.framedWhenReadOnly = false;
	// Alpha 0: the theme's "Text" and "DisabledText".
	settings.alignment = 0;
	settings.truncation = 2;
	settings.ellipsis = true;
	settings.bezel = true;
	settings.haloRadius = -1;
	settings.haloOpacity = 128;
	return settings;
}

} // namespace

VD_TextList::VD_TextList(int32_t message)
    : VD_BaseWidget(true, FOLLOW_LEFT | FOLLOW_TOP)
    , fMessage(message)
{
	auto* column = new VD_TableColumn();
	column->identifier.Set("Text");
	column->SetHeaderView(new VD_TextControl(0, "Text", 0, FIELD_TEXT));
	column->SetItemViewTemplate(new VD_TextControl(CellSettings(), kAllSides));
	column->SetSortKey(VD_TableSortKey("Text", true));
	column->flags = 3;
	fTable = vd_listtable::MakeTable(this, column, this, this, 0);
}

VD_TextList::~VD_TextList()
{
	// The table goes first, so that it never asks about a deleted string.
	fTable->SetDataSource(nullptr);
	fTable->SetUIDelegate(nullptr);
	RemoveChild(fTable);
	delete fTable;
	fTable = nullptr;
}

const char* VD_TextList::ClassName() const
{
	return "VD_TextList";
}

bool VD_TextList::IsKindOf(const char* name) const
{
	return (name != nullptr && std::strcmp(name, "VD_TextList") == 0)
	    || VD_BaseWidget::IsKindOf(name);
}

void VD_TextList::Layout()
{
	fTable->SetSize(Width(), Height());
}

bool VD_TextList::AcceptsFocus()
{
	return true;
}

void VD_TextList::DrawContent(VD_Graphics*)
{
	fTable->Draw();
}

void VD_TextList::KeyDown(int32_t key, int32_t modifiers, int32_t extra)
{
	fTable->KeyDown(key, modifiers, extra);
}

void VD_TextList::SelectionAboutToChange()
{
}

// #pragma mark - Table

int32_t VD_TextList::NumberOfChildren(VD_Table*, void* parent)
{
	return parent == nullptr ? int32_t(fItems.size()) : 0;
}

void* VD_TextList::ChildAt(VD_Table*, int32_t index, void* parent)
{
	if (parent != nullptr || index < 0 || index >= int32_t(fItems.size()))
		return nullptr;
	return fItems[size_t(index)].get();
}

VD_Object* VD_TextList::ValueForCell(VD_Table*, VD_TableColumn*, void* item)
{
	return static_cast<VD_String*>(item);
}

bool VD_TextList::IsFilteredOut(VD_Table*, void* item, const VD_String& filter)
{
	return !static_cast<VD_String*>(item)->ContainsIgnoringCase(filter.Buffer());
}

void VD_TextList::SelectionWillChange(VD_Table*)
{
	SelectionAboutToChange();
}

void VD_TextList::SelectionDidChange(VD_Table*, bool doubleClick)
{
	vd_listtable::SendSelectionMessage(this, fMessage, doubleClick);
}

bool VD_TextList::IsCellEnabled(VD_Table*, VD_TableColumn*, void*)
{
	return IsEnabled();
}

VD_String VD_TextList::TextForTypeAhead(VD_Table*, VD_TableColumn*, void* item)
{
	return *static_cast<VD_String*>(item);
}

bool VD_TextList::TracksMouse(VD_Table*)
{
	return true;
}

void VD_TextList::ToolTipForCell(VD_Table*, void* item, VD_TableColumn* column, VD_String& toolTip)
{
	auto* cell = column != nullptr
	    ? dynamic_cast<VD_TextControl*>(column->CellViewForRow(fTable->VisibleIndexOfItem(item)))
	    : nullptr;
	if (cell != nullptr && cell->DisplayText() != cell->Text())
		toolTip = cell->Text();
}

// #pragma mark - Items

VD_String* VD_TextList::_ItemAt(int32_t visibleIndex) const
{
	return static_cast<VD_String*>(fTable->ItemAtVisibleRow(visibleIndex));
}

int32_t VD_TextList::CountItems() const
{
	return fTable->CountVisibleRows();
}

const char* VD_TextList::GetItem(int32_t index) const
{
	const VD_String* item = _ItemAt(index);
	return item != nullptr ? item->Buffer() : "";
}

void VD_TextList::AddItem(const char* text)
{
	fItems.push_back(std::make_unique<VD_String>(text != nullptr ? text : ""));
	vd_listtable::ShowAppendedItems(fTable);
}

void VD_TextList::AddItemAlphabetically(const char* text)
{
	auto greater = std::find_if(fItems.begin(), fItems.end(),
	    [text](const auto& item) { return vd_listtable::CompareBytes(item->Buffer(), text) > 0; });
	if (greater == fItems.end()) {
		AddItem(text);
		return;
	}
	const size_t at = size_t(greater - fItems.begin());
	// The strings keep their places; the texts move one place towards the end.
	fItems.push_back(std::make_unique<VD_String>());
	for (size_t i = fItems.size() - 1; i > at; i--)
		fItems[i]->Set(fItems[i - 1]->Buffer());
	fItems[at]->Set(text != nullptr ? text : "");
	fTable->ReloadData();
}

void VD_TextList::RemoveItem(int32_t index)
{
	VD_String* item = _ItemAt(index);
	if (item == nullptr)
		return;
	auto it = std::find_if(
	    fItems.begin(), fItems.end(), [item](const auto& entry) { return entry.get() == item; });
	std::unique_ptr<VD_String> removed = std::move(*it);
	fItems.erase(it);
	fTable->RemoveItem(item);
}

void VD_TextList::SetTruncation(int32_t truncation)
{
	VD_TableColumn* column = fTable->ColumnAt(0);
	if (column == nullptr)
		return;
	if (auto* cell = dynamic_cast<VD_TextControl*>(column->ItemViewTemplate()))
		cell->SetTruncation(truncation);
	for (int32_t i = 0; i < fTable->CountRowViews(); i++) {
		if (auto* cell = dynamic_cast<VD_TextControl*>(column->CellViewAt(i)))
			cell->SetTruncation(truncation);
	}
}

void VD_TextList::SetItemLabel(int32_t index, const char* text)
{
	VD_String* item = _ItemAt(index);
	if (item == nullptr)
		return;
	item->Set(text != nullptr ? text : "");
	fTable->Refresh();
}

int32_t VD_TextList::SelItem() const
{
	void* anchor = fTable->AnchorItem();
	return anchor != nullptr ? fTable->VisibleIndexOfItem(anchor) : -1;
}

const char* VD_TextList::SelItemLabel() const
{
	auto* anchor = static_cast<VD_String*>(fTable->AnchorItem());
	return anchor != nullptr ? anchor->Buffer() : "";
}

void VD_TextList::SetSelItem(int32_t index)
{
	SelectionAboutToChange();
	fTable->SelectItem(_ItemAt(index), false, true);
}

bool VD_TextList::SetSelItem(const char* text)
{
	for (int32_t i = 0; i < CountItems(); i++) {
		if (std::strcmp(GetItem(i), text != nullptr ? text : "") == 0) {
			SetSelItem(i);
			return true;
		}
	}
	return false;
}

void VD_TextList::ScrollItemIntoView(int32_t index)
{
	if (index >= 0 && index < CountItems())
		fTable->ScrollRowIntoView(index, false);
}

void VD_TextList::SetFilterText(const char* text)
{
	fTable->SetFilterText(text);
}
