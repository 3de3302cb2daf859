#include "panels/actions/actionlist.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "panels/actions/actionview.h"
#include "vd_base/drawing/vd_colorops.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_staticpicture.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/tables/vd_tablecolumn.h"
#include "vd_widgets/tables/vd_tablesortkey.h"
#include "vd_widgets/tables/vd_tableview.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "vd_widgets/scrolling/vd_scrollbar.h"

namespace {

constexpr const char* kActionListMainline = "/Windows/Actions/Mainline=--- Mainline ---";
constexpr const char* kActionListPoseColumn = "PoseKey";
constexpr int32_t kActionListImageSize = 16;
constexpr int32_t kActionListAllSides = 15;

// The panel codes the menus send.
constexpr int32_t kActionListNew = 5201;
constexpr int32_t kActionListInsertRef = 5202;
constexpr int32_t kActionListInsertCopy = 5203;
constexpr int32_t kActionListDelete = 5204;
constexpr int32_t kActionListMakeActive = 5205;
constexpr int32_t kActionListUpdateButtons = 5207;
constexpr int32_t kActionListRename = 5209;
constexpr int32_t kActionListExport = 5214;
constexpr int32_t kActionListImport = 5216;
constexpr int32_t kActionListConvert = 5217;
constexpr int32_t kActionListDisconnect = 5218;
constexpr int32_t kActionListMainlineItem = 5219;

VD_TextControlSettings ActionListCaption(VD_Font* font)
{
	VD_TextControlSettings settings;
	settings.text = "";
	settings.font = font;
	settings.labelGap = 4;
	settings.editable = false;
	settings.selectable = false;
	settings.framedWhenReadOnly = false;
	settings.truncation = 2;
	settings.ellipsis = true;
	settings.bezel = true;
	return settings;
}

bool ActionListIsNamed(const char* name)
{
	return name != nullptr && name[0] != '\0';
}


} // namespace

// #pragma mark - ActionInfo

const char* ActionInfo::ClassName() const
{
	return "ActionInfo";
}

bool ActionInfo::IsKindOf(const char* name) const
{
	return (name != nullptr && std::strcmp(name, "ActionInfo") == 0)
	    || ImageTextInfo::IsKindOf(name);
}

const char* ActionInfo::Describe() const
{
	fDescription = VD_String("%s (%p) { label: \"%s\", poseKey: %d }", ClassName(),
	    static_cast<const void*>(this), label.Buffer(), poseKey);
	return fDescription.Buffer();
}

// #pragma mark - ActionList

const K_Bone* ActionList::SoleSelectedBone(KovoLayer* layer)
{
	if (layer == nullptr
	    || (layer->LayerType() != LT_BONE && layer->LayerType() != LT_SWITCH))
		return nullptr;
	K_Skeleton* skeleton = static_cast<BoneLayer*>(layer)->Skeleton();
	if (skeleton == nullptr)
		return nullptr;
	const K_Bone* found = nullptr;
	for (int32_t i = 0; i < skeleton->CountBones(); i++) {
		const K_Bone* bone = skeleton->Bone(i);
		if (bone == nullptr || !bone->fSelected)
			continue;
		if (found != nullptr)
			return nullptr;
		found = bone;
	}
	return found;
}

ActionList::ActionList(ActionView* view, VD_PixelBuffer* activeImage, int32_t followFlags)
    : VD_ImageTextList(
        VD_Point(kActionListImageSize, kActionListImageSize), kSelectionMessage, followFlags, false)
    , fView(view)
    , fActiveImage(activeImage)
    , fMainlineLabel(Localize(kActionListMainline))
    , fMenu(std::make_unique<VD_Menu>("Action Options"))
{
	EnableReorderByDrag();
	SetReorderMessage(kDropMessage);
	VD_Table* table = Table();
	table->SetAllowsMultipleSelection(true);
	table->SetAllowsEmptySelection(false);
	table->SetRowHeight(table->RowHeight() - 4);

	auto* column = new VD_TableColumn();
	column->identifier.Set(kActionListPoseColumn);
	VD_TextControlSettings key = ActionListCaption(nullptr);
	key.bezel = false;
	key.alignment = 4;
	column->SetItemViewTemplate(new VD_TextControl(key, FOLLOW_LEFT | FOLLOW_TOP));
	column->width = kPoseKeyWidth;
	column->minWidth = kPoseKeyWidth;
	column->maxWidth = kPoseKeyWidth;
	column->flags = 0;
	table->AddColumn(column);

	VD_PixelBuffer* placeholder
	    = PlaceholderImage().HasPixels() ? const_cast<VD_BaseImage&>(PlaceholderImage()).Buffer()
	                                     : nullptr;
	VD_Font* bold = CurrentSecondaryFont != nullptr ? CurrentSecondaryFont : CurrentRegularFont;
	VD_Font* italic = CurrentItalicFont != nullptr ? CurrentItalicFont : CurrentRegularFont;
	fActiveTemplate = std::make_unique<VD_StaticPicture>(
	    placeholder, nullptr, kActionListAllSides, ActionListCaption(bold));
	fMainlineTemplate = std::make_unique<VD_StaticPicture>(
	    placeholder, nullptr, kActionListAllSides, ActionListCaption(italic));
}

ActionList::~ActionList()
{
	// The rows go before the templates and the menu the table may still point at.
	RemoveAllItems();
}

const char* ActionList::ClassName() const
{
	return "ActionList";
}

bool ActionList::IsKindOf(const char* name) const
{
	return (name != nullptr && std::strcmp(name, "ActionList") == 0)
	    || VD_ImageTextList::IsKindOf(name);
}

void ActionList::AttachedToWindow()
{
	VD_ImageTextList::AttachedToWindow();
	fMenu->SetMessageTarget(this);
	// The table loads its rows again as it attaches (docking, floating): the active row stays
	// the selected one.
	_SelectActiveRow();
}

void ActionList::_SelectActiveRow()
{
	KovoLayer* layer = _Layer();
	if (layer == nullptr || CountItems() == 0)
		return;
	const char* active = layer->CurrentAction();
	if (!ActionListIsNamed(active) || !SetSelItem(active, false, false))
		SetSelItem(0, false, false);
}

ImageTextInfo* ActionList::NewItem()
{
	return new ActionInfo();
}

ActionInfo* ActionList::RowAt(int32_t index) const
{
	return static_cast<ActionInfo*>(ItemAt(index));
}

bool ActionList::IsOwnRow(const void* item) const
{
	if (item == nullptr)
		return false;
	for (int32_t i = 0; i < CountAllItems(); i++) {
		if (ItemAt(i) == item)
			return true;
	}
	return false;
}

bool ActionList::IsMainlineRow(const void* item) const
{
	return item != nullptr && CountAllItems() > 0 && ItemAt(0) == item;
}

KovoLayer* ActionList::_Layer() const
{
	return fDoc != nullptr ? fDoc->CurrentLayer() : nullptr;
}

bool ActionList::_IsActiveRow(const ActionInfo* row, const KovoLayer* layer) const
{
	if (row == nullptr || layer == nullptr)
		return false;
	const char* active = layer->CurrentAction();
	if (IsMainlineRow(row))
		return !ActionListIsNamed(active);
	return ActionListIsNamed(active) && row->label.Equals(active);
}

// #pragma mark - Rebuild

void ActionList::Rebuild()
{
	VD_Table* table = Table();
	VD_ScrollBar* bar = table->VerticalScrollBar();
	const int32_t scroll = bar != nullptr ? bar->GetValue() : 0;
	const bool wasSuspended = table->UpdatesSuspended();
	table->SetUpdatesSuspended(true, false);
	RemoveAllItems();
	KovoLayer* layer = _Layer();
	if (layer == nullptr) {
		table->SetUpdatesSuspended(wasSuspended, !wasSuspended);
		Redraw(true);
		return;
	}
	// The rows are added in one pass and loaded once.
	auto* mainline = static_cast<ActionInfo*>(AppendItemUnloaded(NewItem()));
	mainline->label = fMainlineLabel;
	const int32_t count = layer->CountActions();
	for (int32_t j = 0; j < count; j++) {
		const char* name = layer->ActionName(j);
		if (name == nullptr)
			continue;
		if (fFilterMode != kAll) {
			const bool smart = layer->IsSmartBoneAction(name);
			if (fFilterMode == kSmartBones && !smart)
				continue;
			if (fFilterMode == kRegular && (smart || layer->ActionDuration(name) == 1))
				continue;
			if (fFilterMode == kMorphs && (smart || layer->ActionDuration(name) != 1))
				continue;
		}
		ImageTextInfo* added = NewItem();
		added->label.Set(name);
		static_cast<ActionInfo*>(added)->poseKey
		    = j < kPoseTableSize ? layer->ActionPoseValue(j) : 0;
		AppendItemUnloaded(added);
	}
	table->ReloadData();

	_SelectActiveRow();

	if (bar != nullptr) {
		int32_t low = 0;
		int32_t high = 0;
		bar->GetRange(low, high);
		bar->SetValue(std::clamp(scroll, low, std::max(low, high)), false, true);
		bar->Redraw(true);
	}
	ScrollItemIntoView(SelItem(), false);
	table->SetUpdatesSuspended(wasSuspended, !wasSuspended);
	Redraw(true);
}

void ActionList::SetSorted(bool on)
{
	VD_Table* table = Table();
	if (table->IsSorted() == on)
		return;
	if (on)
		table->SetSortColumn(table->ColumnAt(0));
	table->SetSorted(on);
	table->UpdateLayout();
	ScrollItemIntoView(SelItem(), false);
	table->Refresh();
}

// #pragma mark - Messages

void ActionList::HandleMessage(VD_Message* message)
{
	if (message == nullptr)
		return;
	switch (message->fWhat) {
	case kSelectionMessage:
		SendMessage(kActionListUpdateButtons);
		if (message->GetBool("doubleclick"))
			SendMessage(kActionListMakeActive);
		return;
	case kDropMessage:
		_Drop(message);
		return;
	default:
		VD_ImageTextList::HandleMessage(message);
		return;
	}
}

void ActionList::_Drop(VD_Message* message)
{
	KovoLayer* layer = _Layer();
	if (fDoc == nullptr || layer == nullptr)
		return;
	fDoc->MarkModified();
	fDoc->PrepUndo(layer);
	const int32_t count = message->GetInt("count");
	const int32_t where = message->GetInt("where");
	VD_String target;
	if (where >= 0 && where < layer->CountActions())
		target.Set(layer->ActionName(where));
	for (int32_t i = 0; i < count; i++) {
		char key[32];
		std::snprintf(key, sizeof(key), "item %d", i);
		int64_t address = 0;
		if (!message->FindPointer(key, address))
			continue;
		// Only the list's own rows: an address from elsewhere is never followed.
		const void* item = reinterpret_cast<const void*>(static_cast<intptr_t>(address));
		if (!IsOwnRow(item) || IsMainlineRow(item))
			continue;
		const VD_String label(static_cast<const ActionInfo*>(item)->label);
		layer->ReorderAction(label.Buffer(), target.IsEmpty() ? nullptr : target.Buffer());
		target = label;
	}
}

// #pragma mark - Data source and delegate

VD_Object* ActionList::ValueForCell(VD_Table* table, VD_TableColumn* column, void* item)
{
	auto* row = static_cast<ActionInfo*>(item);
	if (row == nullptr)
		return nullptr;
	if (column != nullptr && column->identifier.Equals(kActionListPoseColumn)) {
		row->keyText.Set("");
		if (row->poseKey != 0)
			row->keyText.AppendChar(static_cast<char>(row->poseKey));
		return &row->keyText;
	}
	VD_Object* value = VD_ImageTextList::ValueForCell(table, column, item);
	KovoLayer* layer = _Layer();
	if (value != nullptr && fActiveImage != nullptr && _IsActiveRow(row, layer))
		static_cast<VD_Message*>(value)->SetPtr(kStaticPictureImageKey, fActiveImage);
	return value;
}

bool ActionList::IsFilteredOut(VD_Table*, void* item, const VD_String& filter)
{
	auto* row = static_cast<ActionInfo*>(item);
	if (row == nullptr || IsMainlineRow(row))
		return false;
	KovoLayer* layer = _Layer();
	if (layer != nullptr && ActionListIsNamed(layer->CurrentAction())
	    && row->label.Equals(layer->CurrentAction()))
		return false;
	return !row->label.ContainsIgnoringCase(filter.Buffer());
}

int32_t ActionList::CompareItems(VD_Table* table, void* a, void* b, const VD_ArrayList& keys)
{
	// The mainline leads whatever the order.
	if (IsMainlineRow(a))
		return IsMainlineRow(b) ? 0 : -1;
	if (IsMainlineRow(b))
		return 1;
	return VD_ImageTextList::CompareItems(table, a, b, keys);
}

VD_View* ActionList::CellViewForItem(VD_Table*, VD_TableColumn* column, void* item)
{
	auto* row = static_cast<ActionInfo*>(item);
	KovoLayer* layer = _Layer();
	if (column == nullptr || column->identifier.Equals(kActionListPoseColumn) || row == nullptr
	    || layer == nullptr)
		return nullptr;
	if (_IsActiveRow(row, layer))
		return fActiveTemplate.get();
	if (IsMainlineRow(row))
		return fMainlineTemplate.get();
	return nullptr;
}

void ActionList::RowColor(VD_Table*, void* item, uint32_t& color)
{
	auto* row = static_cast<ActionInfo*>(item);
	if (fDoc == nullptr || row == nullptr || NumSelectedItems() > 1)
		return;
	const K_Bone* bone = SoleSelectedBone(_Layer());
	if (bone == nullptr)
		return;
	const VD_String second(bone->Name(), " 2");
	if (!row->label.Equals(bone->Name()) && !row->label.Equals(second.Buffer()))
		return;
	const rgb_color mix = VD_ColorOps::BlendColors(
	    0.5f, VD_ThemeColors::TabBackground, VD_ThemeColors::HighlightColor);
	color = uint32_t(mix.r) | uint32_t(mix.g) << 8 | uint32_t(mix.b) << 16
	    | uint32_t(mix.a) << 24;
}

bool ActionList::IsCellEnabled(VD_Table* table, VD_TableColumn*, void* item)
{
	if (fDoc == nullptr || !IsEnabled())
		return false;
	if (item != nullptr && table != nullptr && table->IsItemSelected(item))
		return true;
	auto* row = static_cast<ActionInfo*>(item);
	KovoLayer* layer = _Layer();
	if (row != nullptr && layer != nullptr && !IsMainlineRow(row)
	    && layer->ActionDuration(row->label.Buffer()) == 0)
		return false;
	return true;
}

bool ActionList::_ButtonEnabled(int32_t message, bool fallback) const
{
	VD_Button* button = fView != nullptr ? fView->ButtonFor(message) : nullptr;
	return button != nullptr ? button->IsEnabled() : fallback;
}

VD_Menu* ActionList::MenuForCell(VD_Table*, void* item, VD_TableColumn*)
{
	if (fDoc == nullptr)
		return nullptr;
	KovoLayer* layer = _Layer();
	VD_Menu* menu = fMenu.get();
	menu->RemoveAllItems();
	const int32_t selected = NumSelectedItems();
	if (selected <= 1) {
		if (item == nullptr || !IsMainlineRow(item)) {
			menu->AddItem(Localize(kActionListMainline), 0, kActionListMainlineItem);
			menu->AddSeparator();
		}
		menu->AddItem(Localize("/Windows/Actions/MakeActive=Make Active"), 0, kActionListMakeActive);
		menu->AddItem(
		    Localize("/Windows/Actions/InsertReference=Insert Reference"), 0, kActionListInsertRef);
		menu->AddItem(Localize("/Windows/Actions/InsertCopy=Insert Copy"), 0, kActionListInsertCopy);
		menu->AddItem(Localize("/Windows/Actions/Rename=Rename..."), 0, kActionListRename);
		menu->AddItem(
		    Localize("/Windows/Actions/ConvertToRelative=Convert to Relative"), 0, kActionListConvert);
		menu->AddItem(Localize("/Windows/Actions/Export=Export..."), 0, kActionListExport);
		menu->AddItem(
		    Localize("/Windows/Actions/DisconnectExternalRef=Remove External Connection"), 0,
		    kActionListDisconnect);
	}
	menu->AddItem(Localize("/Windows/Actions/Import=Import..."), 0, kActionListImport);
	menu->AddItem(Localize("/Windows/Actions/Delete=Delete"), 0, kActionListDelete);

	const bool deleteEnabled = _ButtonEnabled(kActionListDelete, SelItem() > 0);
	if (selected > 1) {
		menu->SetEnabled(kActionListDelete, deleteEnabled);
		return menu;
	}
	const VD_String label(SelItemLabel());
	const bool actionRow = SelItem() > 0;
	const char* active = layer != nullptr ? layer->CurrentAction() : "";
	menu->SetEnabled(kActionListMakeActive,
	    (ActionListIsNamed(active) || actionRow) && !label.Equals(active));
	menu->SetEnabled(kActionListInsertRef, _ButtonEnabled(kActionListInsertRef, actionRow));
	menu->SetEnabled(kActionListInsertCopy, _ButtonEnabled(kActionListInsertCopy, actionRow));
	menu->SetEnabled(kActionListDelete, deleteEnabled);
	menu->SetEnabled(kActionListRename, actionRow);
	const bool linked = actionRow && !fDoc->ActionRefPath(label.Buffer()).IsEmpty();
	menu->SetEnabled(kActionListConvert, linked);
	menu->SetEnabled(kActionListDisconnect, linked);
	return menu;
}

VD_Menu* ActionList::MenuForTable(VD_Table*)
{
	if (fDoc == nullptr)
		return nullptr;
	fMenu->RemoveAllItems();
	fMenu->AddItem(Localize("/Windows/Actions/Import=Import..."), 0, kActionListImport);
	return fMenu.get();
}
