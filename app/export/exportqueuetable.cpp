// The export queue table: its columns and their preferences, the items and their rows, the
// context menus and the icons. Dragging and dropping live in exportqueuetable_dragdrop.cpp.
#include "export/exportqueuetable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "export/exportpresetmenu.h"
#include "export/exportqueueitem.h"
#include "lib_kovo/render/exportformat.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_documentkinds.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_widgets/controls/vd_staticpicture.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/tables/vd_columnheaderbar.h"
#include "vd_widgets/tables/vd_tablecolumn.h"
#include "vd_widgets/tables/vd_tableitem.h"
#include "vd_widgets/tables/vd_tableview.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr int32_t kEqTableFollowAll
    = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP | VD_View::FOLLOW_RIGHT | VD_View::FOLLOW_BOTTOM;
constexpr int32_t kEqTableIconSize = 16;
// Text shortening of the cells: at the end, or in the middle for paths.
constexpr int32_t kEqTableCutAtEnd = 3;
constexpr int32_t kEqTableCutInMiddle = 2;

struct EqTableColumnDef {
	const char* identifier;
	const char* title;
	int32_t width;
	int32_t truncation;
	const char* hideKey;
};

// In the default order; the columns menu numbers them from 5591 in this order.
constexpr EqTableColumnDef kEqTableColumns[ExportQueueTable::kColumnCount] = {
    {"Project", "/Windows/Exporter/Project=Project", 160, kEqTableCutAtEnd,
        "NoShowExportQueueProjectColumn"},
    {"Format", "/Windows/Exporter/Format=Format", 120, kEqTableCutAtEnd,
        "NoShowExportQueueFormatColumn"},
    {"Destination", "/Windows/Exporter/Destination=Destination", 200, kEqTableCutInMiddle,
        "NoShowExportQueueDestinationColumn"},
    {"ExportFileName", "/Windows/Exporter/ExportFileName=Export File Name", 160,
        kEqTableCutInMiddle, "NoShowExportQueueExportFileNameColumn"},
    {"LayerComp", "/Windows/Exporter/LayerComp=Layer Comp", 150, kEqTableCutAtEnd,
        "NoShowExportQueueLayerCompColumn"},
    {"Status", "/Windows/Exporter/Status=Status", 140, kEqTableCutAtEnd,
        "NoShowExportQueueStatusColumn"},
};

// The position of an identifier in the default order; -1 for any other text.
int32_t EqTableColumnIndex(const char* identifier)
{
	if (identifier == nullptr)
		return -1;
	for (int32_t i = 0; i < ExportQueueTable::kColumnCount; i++) {
		if (std::strcmp(kEqTableColumns[i].identifier, identifier) == 0)
			return i;
	}
	return -1;
}

VD_Message* EqTablePrefs()
{
	return VD_App::Instance() != nullptr ? &VD_App::Instance()->GetPrefs() : nullptr;
}

VD_TextControlSettings EqTableTextSettings(const char* text, int32_t truncation)
{
	VD_TextControlSettings settings;
	settings.text = text;
	settings.font = CurrentRegularFont;
	settings.editable = false;
	settings.bezel = false;
	settings.truncation = truncation;
	return settings;
}

} // namespace

// #pragma mark - Construction

ExportQueueTable::ExportQueueTable(const int32_t* exportingIndicator)
    : VD_BaseWidget(false, kEqTableFollowAll)
    , fExporting(exportingIndicator)
{
	BuildTable();
}

ExportQueueTable::~ExportQueueTable()
{
	if (fDropWindow != nullptr)
		fDropWindow->UnregisterDropHandler(this);
	// The table goes first, so that it never asks about a deleted item.
	if (fTable != nullptr) {
		fTable->SetDataSource(nullptr);
		fTable->SetUIDelegate(nullptr);
		RemoveChild(fTable);
		delete fTable;
		fTable = nullptr;
	}
	fDraggedItems.clear();
	fPresetMenu = nullptr;
	fDestinationMenu = nullptr;
}

const char* ExportQueueTable::ClassName() const
{
	return "ExportQueueTable";
}

bool ExportQueueTable::IsKindOf(const char* name) const
{
	return name != nullptr
	    && (std::strcmp(name, "ExportQueueTable") == 0 || VD_BaseWidget::IsKindOf(name));
}

std::vector<const char*> ExportQueueTable::ColumnOrder(const char* preference)
{
	std::vector<std::string> named;
	if (preference != nullptr && preference[0] != '\0') {
		const char* from = preference;
		for (;;) {
			const char* end = std::strchr(from, ';');
			named.emplace_back(from, end != nullptr ? size_t(end - from) : std::strlen(from));
			if (end == nullptr)
				break;
			from = end + 1;
		}
	}
	auto isNamed = [&named](const char* identifier) {
		return std::find(named.begin(), named.end(), identifier) != named.end();
	};
	std::vector<const char*> order;
	size_t k = 0;
	for (const EqTableColumnDef& def : kEqTableColumns) {
		if (!isNamed(def.identifier)) {
			order.push_back(def.identifier);
			continue;
		}
		if (k >= named.size())
			continue;
		const int32_t index = EqTableColumnIndex(named[k++].c_str());
		// An unknown name, or one taken already (a hand-edited list may repeat one), leaves
		// its position out: a column shows once.
		if (index >= 0
		    && std::find(order.begin(), order.end(), kEqTableColumns[index].identifier)
		        == order.end())
			order.push_back(kEqTableColumns[index].identifier);
	}
	if (order.empty()) {
		for (const EqTableColumnDef& def : kEqTableColumns)
			order.push_back(def.identifier);
	}
	return order;
}

void ExportQueueTable::BuildTable()
{
	if (fTable != nullptr)
		return;
	fTable = new VD_Table(
	    VD_Point(std::max(1, Width()), std::max(1, Height())), false, true, kEqTableFollowAll);
	VD_String stored;
	if (VD_Message* prefs = EqTablePrefs())
		(void)prefs->FindString("ExportQueue_ColumnOrder", stored);
	for (const char* identifier : ColumnOrder(stored.Buffer())) {
		if (std::unique_ptr<VD_TableColumn> column = MakeColumn(identifier))
			fTable->AddColumn(column.release());
	}

	fTable->SetAllowsMultipleSelection(true);
	fTable->SetAllowsEmptySelection(false);
	fTable->SetSorted(false);
	fTable->ShowHeaderBar(true);
	fTable->SetShowsVerticalScrollBar(true);
	fTable->SetShowsHorizontalScrollBar(true);
	fTable->SetDataSource(this);
	fTable->SetUIDelegate(this);
	if (VD_TableColumn* project = fTable->ColumnByID("Project"))
		fTable->SetSortColumn(project);
	fTable->SetHeaderContextMessage(kColumnsMessage);
	fTable->SetRowHeight(fTable->RowHeight() - 2);
	fTable->MoveTo(0, 0);
	AddChild(fTable);

	fColumnsMenu = std::make_unique<VD_Menu>("Exporter Queue Columns");
	fColumnsMenu->SetMessageTarget(this);
	for (int32_t i = 0; i < kColumnCount; i++)
		fColumnsMenu->AddItem(Localize(kEqTableColumns[i].title), 0, kFirstColumnToggle + i);
	// The rows hang from the Project column: it cannot be hidden.
	fColumnsMenu->SetEnabled(kFirstColumnToggle, false);
}

std::unique_ptr<VD_TableColumn> ExportQueueTable::MakeColumn(const char* identifier) const
{
	const int32_t index = EqTableColumnIndex(identifier);
	if (index < 0)
		return nullptr;
	const EqTableColumnDef& def = kEqTableColumns[index];
	bool hidden = false;
	if (VD_Message* prefs = EqTablePrefs())
		(void)prefs->FindBool(def.hideKey, hidden);
	if (index != 0 && hidden)
		return nullptr;

	auto column = std::make_unique<VD_TableColumn>();
	column->identifier.Set(def.identifier);
	column->SetHeaderView(new VD_TextControl(
	    EqTableTextSettings(Localize(def.title), kEqTableCutAtEnd), FOLLOW_LEFT | FOLLOW_TOP));
	column->width = def.width;
	if (index == 0) {
		column->SetItemViewTemplate(new VD_StaticPicture(GetResourceImage("DocumentIcon", false),
		    nullptr, kEqTableFollowAll, EqTableTextSettings("", kEqTableCutAtEnd)));
	} else {
		column->SetItemViewTemplate(new VD_TextControl(
		    EqTableTextSettings("", def.truncation), FOLLOW_LEFT | FOLLOW_RIGHT | FOLLOW_TOP));
	}
	column->flags = VD_TableColumn::kUserResizable;
	return column;
}

void ExportQueueTable::Layout()
{
	if (fTable != nullptr) {
		fTable->MoveTo(0, 0);
		fTable->SetSize(std::max(1, Width()), std::max(1, Height()));
	}
}

void ExportQueueTable::Resized(VD_Point oldSize, VD_Point newSize)
{
	VD_BaseWidget::Resized(oldSize, newSize);
	Layout();
}

void ExportQueueTable::SetFocus(bool on)
{
	if (fTable != nullptr)
		fTable->SetFocus(on);
}

// #pragma mark - Columns

void ExportQueueTable::ShowColumnsMenu(VD_Message* message)
{
	VD_String mouse;
	VD_Point point;
	if (message == nullptr || fTable == nullptr || fColumnsMenu == nullptr
	    || !message->FindString("mouse", mouse)
	    || std::sscanf(mouse.Buffer(), "%d %d", &point.x, &point.y) != 2)
		return;
	fColumnsMenu->UncheckAll();
	for (int32_t i = 0; i < kColumnCount; i++) {
		if (fTable->ColumnByID(kEqTableColumns[i].identifier) != nullptr)
			fColumnsMenu->SetChecked(kFirstColumnToggle + i, true);
	}
	VD_Wnd* window = GetWnd();
	if (window == nullptr)
		return;
	const VD_View* header = fTable->HeaderBar();
	const VD_Point at
	    = header != nullptr ? header->ViewToWindow(point) : fTable->ViewToWindow(point);
	fColumnsMenu->Popup(window, at, 0);
}

void ExportQueueTable::ToggleColumn(int32_t code)
{
	const int32_t index = code - kFirstColumnToggle;
	if (index < 0 || index >= kColumnCount || fTable == nullptr)
		return;
	const EqTableColumnDef& def = kEqTableColumns[index];
	VD_Message* prefs = EqTablePrefs();
	if (VD_TableColumn* shown = fTable->ColumnByID(def.identifier)) {
		// The Project column stays: the rows hang from it (its menu item is disabled).
		if (index == 0)
			return;
		fTable->RemoveColumn(shown);
		if (prefs != nullptr)
			prefs->Set(def.hideKey, true);
	} else {
		if (prefs != nullptr)
			prefs->Set(def.hideKey, false);
		std::unique_ptr<VD_TableColumn> column = MakeColumn(def.identifier);
		if (column == nullptr)
			return;
		if (index < fTable->ColumnCount())
			fTable->InsertColumn(column.release(), index);
		else
			fTable->AddColumn(column.release());
	}
	Layout();
	fTable->Refresh();
	_RedrawAll();
}

// #pragma mark - Items

std::unique_ptr<ExportQueueItem> ExportQueueTable::NewItem()
{
	return std::make_unique<ExportQueueItem>();
}

std::unique_ptr<ExportQueueItem> ExportQueueTable::_CopyOf(const ExportQueueItem& source) const
{
	std::unique_ptr<ExportQueueItem> item = NewItem();
	item->docPath = source.docPath;
	item->SetIcon(LoadIcon(DocumentIcon(source.docPath.Buffer())));
	item->settings.Assign(source.settings);
	item->layerCompText = source.layerCompText;
	item->layerCompNames = source.layerCompNames;
	item->layerCompIDs = source.layerCompIDs;
	return item;
}

ExportQueueItem* ExportQueueTable::AppendCopy(const ExportQueueItem& source)
{
	fItems.push_back(_CopyOf(source));
	ExportQueueItem* item = fItems.back().get();
	if (fAppendDepth > 0) {
		fAppendedInScope = true;
		return item;
	}
	_ReloadRows(nullptr, -1);
	return item;
}

void ExportQueueTable::_ReloadRows(ExportQueueItem* select, int32_t row)
{
	if (fTable == nullptr || fTable->DataSource() != this)
		return;
	const bool suspended = fTable->UpdatesSuspended();
	fTable->SetUpdatesSuspended(true, false);
	fTable->ReloadData();
	fTable->UpdateLayout();
	// The item may have left the queue since it was asked for.
	if (select != nullptr && _IndexOfItem(select) >= 0)
		fTable->SelectItem(select, false, true);
	else if (row >= 0)
		SelectRow(row);
	fTable->SetUpdatesSuspended(suspended, false);
	fTable->Refresh();
}

ExportQueueTable::AppendScope::AppendScope(ExportQueueTable& table)
    : fQueue(table)
{
	fQueue.fAppendDepth++;
}

ExportQueueTable::AppendScope::~AppendScope()
{
	if (--fQueue.fAppendDepth > 0 || !fQueue.fAppendedInScope)
		return;
	fQueue.fAppendedInScope = false;
	ExportQueueItem* item = std::exchange(fQueue.fSelectAfterAppending.item, nullptr);
	const int32_t row = std::exchange(fQueue.fSelectAfterAppending.row, -1);
	fQueue._ReloadRows(item, row);
}

void ExportQueueTable::SelectItem(ExportQueueItem* item)
{
	if (fAppendDepth > 0 && fAppendedInScope) {
		fSelectAfterAppending = {item, -1};
		return;
	}
	if (fTable != nullptr && item != nullptr)
		fTable->SelectItem(item, false, true);
}

ExportQueueItem* ExportQueueTable::InsertCopy(const ExportQueueItem& source, int32_t index)
{
	std::unique_ptr<ExportQueueItem> copy = _CopyOf(source);
	ExportQueueItem* item = copy.get();
	if (index < 0 || index >= CountItems())
		fItems.push_back(std::move(copy));
	else
		fItems.insert(fItems.begin() + index, std::move(copy));
	if (fTable != nullptr)
		fTable->ReloadData();
	return item;
}

int32_t ExportQueueTable::_IndexOfItem(const ExportQueueItem* item) const
{
	for (size_t i = 0; i < fItems.size(); i++) {
		if (fItems[i].get() == item)
			return int32_t(i);
	}
	return -1;
}

ExportQueueItem* ExportQueueTable::ItemAt(int32_t index) const
{
	return index >= 0 && index < CountItems() ? fItems[size_t(index)].get() : nullptr;
}

void ExportQueueTable::RemoveRow(int32_t row)
{
	ExportQueueItem* item = ItemAtRow(row);
	const int32_t index = _IndexOfItem(item);
	if (index < 0)
		return;
	// Forgotten by a drag under way before it goes.
	std::erase(fDraggedItems, item);
	std::unique_ptr<ExportQueueItem> gone = std::move(fItems[size_t(index)]);
	fItems.erase(fItems.begin() + index);
	fTable->RemoveItem(item);
}

void ExportQueueTable::RemoveAllItems()
{
	fDraggedItems.clear();
	std::vector<std::unique_ptr<ExportQueueItem>> gone = std::move(fItems);
	fItems.clear();
	if (fTable != nullptr)
		fTable->ReloadData();
}

void ExportQueueTable::SelectRow(int32_t row)
{
	if (fAppendDepth > 0 && fAppendedInScope) {
		fSelectAfterAppending = {nullptr, row};
		return;
	}
	if (ExportQueueItem* item = ItemAtRow(row))
		fTable->SelectItem(item, false, true);
}

int32_t ExportQueueTable::RowOfItem(const ExportQueueItem* item) const
{
	if (fTable == nullptr || item == nullptr)
		return -1;
	return fTable->VisibleIndexOfItem(const_cast<ExportQueueItem*>(item));
}

ExportQueueItem* ExportQueueTable::ItemAtRow(int32_t row) const
{
	if (fTable == nullptr || row < 0 || row >= fTable->CountVisibleRows())
		return nullptr;
	return static_cast<ExportQueueItem*>(fTable->ItemAtVisibleRow(row));
}

int32_t ExportQueueTable::RowCount() const
{
	return fTable != nullptr ? fTable->CountVisibleRows() : 0;
}

int32_t ExportQueueTable::AnchorRow() const
{
	if (fTable == nullptr || fTable->AnchorItem() == nullptr)
		return -1;
	return fTable->VisibleIndexOfItem(fTable->AnchorItem());
}

void ExportQueueTable::SelectedItems(VD_ArrayList& list) const
{
	list.RemoveAll();
	if (fTable != nullptr)
		fTable->GetSelectedItems(&list);
}

bool ExportQueueTable::IsFirstRowSelected() const
{
	if (fTable == nullptr || fTable->CountVisibleRows() == 0)
		return false;
	return fTable->IsRowSelected(fTable->VisibleRowAt(0));
}

void ExportQueueTable::SetEmptyMessage(const char* text)
{
	if (fTable != nullptr)
		fTable->SetEmptyMessage(text);
}

// #pragma mark - Data source

int32_t ExportQueueTable::NumberOfChildren(VD_Table*, void* parent)
{
	return parent == nullptr ? CountItems() : 0;
}

void* ExportQueueTable::ChildAt(VD_Table*, int32_t index, void* parent)
{
	return parent == nullptr ? ItemAt(index) : nullptr;
}

VD_Object* ExportQueueTable::ValueForCell(VD_Table*, VD_TableColumn* column, void* item)
{
	if (column == nullptr || item == nullptr)
		return nullptr;
	const int32_t index = EqTableColumnIndex(column->identifier.Buffer());
	if (index < 0)
		return nullptr;
	return static_cast<ExportQueueItem*>(item)->CellMessage(index);
}

// #pragma mark - Delegate

void ExportQueueTable::SelectionDidChange(VD_Table*, bool doubleClick)
{
	SetChanged(true);
	SendMessage(doubleClick ? kDoubleClick : kSelectionChanged);
}

bool ExportQueueTable::IsCellEnabled(VD_Table*, VD_TableColumn*, void*)
{
	return IsEnabled();
}

VD_String ExportQueueTable::TextForTypeAhead(VD_Table*, VD_TableColumn*, void* item)
{
	return item != nullptr ? VD_String(static_cast<ExportQueueItem*>(item)->docPath.Buffer())
	                       : VD_String();
}

VD_Menu* ExportQueueTable::MenuForTable(VD_Table*)
{
	if (fEmptySelectionMenu == nullptr)
		fEmptySelectionMenu = std::make_unique<VD_Menu>("Exporter Queue Empty Selection");
	VD_Menu& menu = *fEmptySelectionMenu;
	menu.RemoveAllItems();
	menu.SetMessageTarget(GetWnd());
	menu.AddItem(Localize("/Windows/Exporter/Add=Add..."), 0, kAdd);
	if (RowCount() > 0) {
		menu.AddSeparator();
		menu.AddItem(
		    Localize("/Windows/Exporter/SaveExportProfile=Save Profile..."), 0, kSaveProfile);
	}
	return &menu;
}

VD_Menu* ExportQueueTable::MenuForCell(VD_Table*, void* item, VD_TableColumn*)
{
	if (item == nullptr)
		return nullptr;
	fContextRow = RowOfItem(static_cast<ExportQueueItem*>(item));
	if (fItemMenu == nullptr)
		fItemMenu = std::make_unique<VD_Menu>("Exporter Queue Item");
	VD_Menu& menu = *fItemMenu;
	// The submenus go with their items.
	fPresetMenu = nullptr;
	fDestinationMenu = nullptr;
	menu.RemoveAllItems();
	menu.SetMessageTarget(GetWnd());
	menu.AddItem(
	    Localize("/Windows/Exporter/ShowDocumentInExplorer=Show In Explorer"), 0, kShowInExplorer);
	menu.AddSeparator();
	menu.AddItem(Localize("/Windows/Exporter/Remove=Remove"), 0, kRemove);
	menu.AddItem(Localize("/Windows/Exporter/Duplicate=Duplicate"), 0, kDuplicate);
	// The first row is the job being exported: its format and place stay.
	if (IsExporting() && IsFirstRowSelected())
		return &menu;
	menu.AddSeparator();
	auto* presets = new ExportPresetMenu("Preset", kFirstPresetCode, true);
	presets->Fill(ExportPresetMenu::kFillEverything);
	fPresetMenu = presets;
	menu.AddSubmenu(Localize("/Windows/Exporter/ChangeFormat=Change Format"), presets);
	_BuildDestinationMenu();
	return &menu;
}

void ExportQueueTable::_BuildDestinationMenu()
{
	auto* destinations = new VD_Menu("Destination");
	destinations->AddItem(
	    Localize("/Windows/Exporter/SameFolderAsProject File=Same Folder As Project File"), 0,
	    kSameFolderAsProject);
	if (fRecentFolders != nullptr) {
		const int32_t count = std::min(fRecentFolders->Count(), kMaxRecentFolders);
		for (int32_t i = 0; i < count; i++) {
			if (i == 0)
				destinations->AddSeparator();
			destinations->AddItem(fRecentFolders->StringAt(i), 0, kFirstRecentFolder + i);
		}
	}
	destinations->AddSeparator();
	destinations->AddItem(
	    Localize("/Windows/Exporter/Choose Folder=Choose Folder"), 0, kChooseFolder);
	fDestinationMenu = destinations;
	fItemMenu->AddSubmenu(
	    Localize("/Windows/Exporter/ChangeDestination=Change Destination"), destinations);
}

VD_Path ExportQueueTable::DestinationForCode(int32_t code) const
{
	if (fDestinationMenu == nullptr || !IsRecentFolderCode(code)
	    || fDestinationMenu->FindItemIndex(code) < 0)
		return VD_Path();
	return VD_Path(fDestinationMenu->ItemLabel(code));
}

ExportFormat* ExportQueueTable::FormatForCode(int32_t code) const
{
	return fPresetMenu != nullptr ? fPresetMenu->FormatForCode(code) : nullptr;
}

bool ExportQueueTable::IsPresetCode(int32_t code) const
{
	return fPresetMenu != nullptr && fPresetMenu->IsCode(code);
}

// #pragma mark - Icons

const char* ExportQueueTable::DocumentIcon(const char* documentPath)
{
	return documentPath != nullptr && ExtensionIsLegacyFormat(documentPath) ? "DocumentIconLegacy"
	                                                                        : "DocumentIcon";
}

std::unique_ptr<VD_BaseImage> ExportQueueTable::LoadIcon(const char* imageName)
{
	auto icon = std::make_unique<VD_BaseImage>();
	if (icon->Allocate(kEqTableIconSize, kEqTableIconSize, 32) != 0)
		return icon;
	VD_PixelBuffer* source = GetResourceImage(imageName, false);
	if (source == nullptr || source->data == nullptr || source->width < 1 || source->height < 1)
		return icon;
	// Scaled to fit, keeping the picture's proportions, and centred.
	int32_t width = kEqTableIconSize;
	int32_t height = kEqTableIconSize;
	if (source->width > source->height)
		height = std::max(1, kEqTableIconSize * source->height / source->width);
	else if (source->height > source->width)
		width = std::max(1, kEqTableIconSize * source->width / source->height);
	source->BlitScaled(*icon->Buffer(), (kEqTableIconSize - width) / 2,
	    (kEqTableIconSize - height) / 2, width, height, true);
	return icon;
}

void ExportQueueTable::_RedrawAll()
{
	if (GetWnd() == nullptr)
		return;
	Draw();
	UpdateScreen();
}
