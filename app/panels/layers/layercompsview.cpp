#include "panels/layers/layercompsview.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/layercomp.h"
#include "panels/layers/layercompsowner.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_platform/thread/vdp_thread.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_staticpicture.h"
#include "vd_widgets/controls/vd_tristatecheckbox.h"
#include "vd_widgets/dialogs/vd_dialog.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/tables/vd_tablecolumn.h"
#include "vd_widgets/tables/vd_tableitem.h"
#include "vd_widgets/tables/vd_tablesortkey.h"
#include "vd_widgets/tables/vd_tableview.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr int32_t kCompsFollowAll
    = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP | VD_View::FOLLOW_RIGHT | VD_View::FOLLOW_BOTTOM;
constexpr int32_t kCompsFollowLeftBottom = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_BOTTOM;
constexpr int32_t kCompsMinWidth = 232;
constexpr int32_t kCompsMinHeight = 120;
// The rebuild after a cell edit waits for the cell to finish its own event.
constexpr float kCompsRebuildDelay = 0.1f;
// Actions of the Layers panel.
constexpr int32_t kCompsCollect = 5033;
constexpr int32_t kCompsShow = 5035;
constexpr int32_t kCompsHide = 5036;
constexpr int32_t kCompsExpose = 5037;
constexpr int32_t kCompsTimelineShow = 5038;
constexpr int32_t kCompsTimelineOff = 5039;
constexpr int32_t kCompsTimelineExpose = 5040;
constexpr int32_t kCompsAltKey = 4;

// Plain byte order, a null text before any other.
int32_t CompsCompareTexts(const char* a, const char* b)
{
	if (a == nullptr || b == nullptr)
		return a == b ? 0 : (a == nullptr ? -1 : 1);
	const int result = std::strcmp(a, b);
	return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

int32_t CompsCompareLower(const char* a, const char* b)
{
	for (;; a++, b++) {
		const int x = std::tolower(static_cast<unsigned char>(*a));
		const int y = std::tolower(static_cast<unsigned char>(*b));
		if (x != y)
			return x < y ? -1 : 1;
		if (x == 0)
			return 0;
	}
}

VD_PixelBuffer* CompsImage(const char* name)
{
	return GetResourceImage(name, true);
}

int32_t CompsWidthOf(const VD_PixelBuffer* image)
{
	return image != nullptr ? image->width : 16;
}

void CompsSetPicture(VD_StaticPicture* picture, VD_PixelBuffer* image, bool redraw, bool notify)
{
	VD_Message state;
	state.SetPtr(kStaticPictureImageKey, image);
	picture->SetFromMessage(&state, redraw, notify);
}

} // namespace

// #pragma mark - Construction

LayerCompsView::LayerCompsView(VD_Handler* owner, LayerCompsOwner& layers)
    : VD_DockingView(Localize("/Windows/LayerComps/Title=Layer Comps"), VD_Rect(32, 32, 264, 152),
        true, kPaletteWindowKind, owner, "LayerCompsWindow")
    , fLayers(layers)
{
	SetTabGroupName("kDockingTabGroupName_StyleWnd");
	SetFollowFlags(kCompsFollowAll);
	SetSize(kCompsMinWidth, kCompsMinHeight);
	// Zero-filled: transparent.
	(void)fBlank.Allocate(16, 16, 32);
	fVisibleIcon = GetResourceImage("visible_icon", false);
	fSemiVisibleIcon = GetResourceImage("semivisible_icon", false);
	fSwitchIcon = CompsImage("switch_type");
	fGroupIcon = CompsImage("group_type");
	fNoIncludeIcon = CompsImage("layer_comp_autoincludenone");
	_BuildControls();
	_BuildColumns();
	_BuildCompsMenu();
	UpdateControls();
	VD_NotificationCenter::Get()->AddObserver(this, kControlsUpdated);
}

LayerCompsView::~LayerCompsView()
{
	// A docked panel is deleted with its tab group, never closing a window.
	_TellClosed();
	_StopRebuildTimer();
	VD_NotificationCenter::ForgetHandler(this);
	// The table's cells name the row strings: the table goes first.
	if (fTable != nullptr) {
		RemoveChild(fTable);
		delete fTable;
		fTable = nullptr;
	}
}

void LayerCompsView::_BuildControls()
{
	struct CompsButton {
		const char* image;
		const char* toolTip;
		int32_t message;
		int32_t control;
	};
	const CompsButton buttons[] = {
	    {"layer_comp_add", "/Windows/LayerComps/AddNewLayerComp=Add a new layer comp", kAdd,
	        kAddButton},
	    {"layer_comp_update", "/Windows/LayerComps/UpdateSelectedComps=Update the selected comp(s)",
	        kUpdate, kUpdateButton},
	    {"layer_comp_del", "/Windows/LayerComps/RemoveLayerComps=Delete the selected comp(s)",
	        kDelete, kDeleteButton},
	    {"layer_comp_expose_visible", "/Windows/LayerComps/ExposeVisibility=Expose Visibility",
	        kExposeCurrent, kExposeButton},
	    {"layer_comp_expose_timelinevis",
	        "/Windows/LayerComps/ExposeTimelineVisibility=Expose Timeline Visibility",
	        kExposeTimelineCurrent, kExposeTimelineButton},
	    {"layer_comps_show_all_layers", "/Windows/LayerComps/ShowAllLayers=Show All Layers",
	        kShowAllLayers, kShowAllButton},
	    {"layer_comps_hide_all_layers", "/Windows/LayerComps/HideAllLayers=Hide All Layers",
	        kHideAllLayers, kHideAllButton},
	};
	for (const CompsButton& row : buttons) {
		auto* button = new VD_Button(CompsImage(row.image), Localize(row.toolTip), false,
		    row.message, kCompsFollowLeftBottom);
		fControls[row.control] = button;
	}
	const int32_t buttonHeight = fControls[kAddButton]->Height();
	fTable = new VD_Table(VD_Point(Width() - 15, std::max(1, Height() - buttonHeight - 24)), false,
	    false, kCompsFollowAll);
	fTable->MoveTo(8, 8);
	AddChild(fTable);
	fGearButton = new VD_PopupMenu(CompsImage("Gear"), false, kCompsFollowLeftBottom);
	auto* gear = new VD_Menu(Localize("Gear"));
	gear->AddItem(Localize("/Windows/LayerComps/AddSelectedLayers=Add Selected Layers To Comp(s)"),
	    0, kAddSelectedLayers);
	gear->AddItem(
	    Localize("/Windows/LayerComps/RemoveSelectedLayers=Remove Selected Layers From Comp(s)"), 0,
	    kRemoveSelectedLayers);
	fGearButton->SetMenu(gear);
	fControls[kGearButton] = fGearButton;

	const int32_t y = fTable->Frame().bottom + 9;
	int32_t x = 8;
	for (int32_t i = 0; i < kControlCount; i++) {
		VD_View* control = fControls[i];
		control->MoveTo(x, y);
		AddChild(control);
		const bool wideGap = i == kDeleteButton || i == kHideAllButton;
		x = control->Frame().right + 1 + (wideGap ? 9 : 3);
	}
}

void LayerCompsView::_BuildColumns()
{
	auto header = [](const char* image) {
		return new VD_StaticPicture(
		    CompsImage(image), nullptr, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
	};
	auto add = [this](const char* identifier, VD_View* headerView, VD_View* cell, int32_t width) {
		auto* column = new VD_TableColumn();
		column->identifier.Set(identifier);
		column->SetHeaderView(headerView);
		column->SetItemViewTemplate(cell);
		column->SetSortKey(VD_TableSortKey(identifier, true));
		column->width = width;
		fTable->AddColumn(column);
		return column;
	};
	add("Visibility", header("visible_icon_small"),
	    new _LayerCompVisibilityControl(fTable, fVisibleIcon, fSemiVisibleIcon, fBlank.Buffer()),
	    CompsWidthOf(fVisibleIcon) + 14);
	auto* box = new VD_TriStateCheckbox();
	add("TimelineVisibility", header("timeline_icon_small"), box, box->BoxSize() + 13);
	add("IncludeChildLayers", header("layer_comp_includechildlayers"),
	    new _IncludeChildLayersControl(fTable, fSwitchIcon, fGroupIcon, fNoIncludeIcon),
	    CompsWidthOf(fSwitchIcon) + 14);
	VD_TextControlSettings headerText;
	headerText.text = Localize("/Windows/LayerComps/CompName=Name");
	headerText.editable = false;
	VD_TextControlSettings nameText;
	nameText.width = 100;
	nameText.text = "";
	VD_TableColumn* name
	    = add("Name", new VD_TextControl(headerText, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP),
	        new VD_TextControl(nameText, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP), 100);
	fTable->SetShowsHorizontalScrollBar(true);
	fTable->SetShowsVerticalScrollBar(true);
	fTable->SetAllowsMultipleSelection(true);
	fTable->SetSorted(true);
	fTable->SetColumnResizeMode(VD_Table::kResizeLastColumn);
	fTable->SetFlexibleColumn("Name");
	fTable->FitColumnsToWidth(false);
	fTable->SetDataSource(this);
	fTable->SetUIDelegate(this);
	fTable->SetSortColumn(name);
}

void LayerCompsView::_BuildCompsMenu()
{
	fCompsMenu = std::make_unique<VD_Menu>("Comps");
	struct CompsItem {
		const char* label;
		int32_t message;
	};
	const CompsItem items[] = {
	    {"/Windows/LayerComps/QuickSettings=Quick Settings...", kQuickSettings},
	    {nullptr, 0},
	    {"/Windows/LayerComps/ShowComp=Show", kShow},
	    {"/Windows/LayerComps/HideComp=Hide", kHide},
	    {"/Windows/LayerComps/ExposeVisibility=Expose Visibility", kExposeVisibility},
	    {nullptr, 0},
	    {"/Windows/LayerComps/ShowCompTimeline=Show on Timeline", kShowOnTimeline},
	    {"/Windows/LayerComps/HideCompTimeline=Set Timeline Visibility Off", kTimelineOff},
	    {"/Windows/LayerComps/ExposeTimelineVisibility=Expose Timeline Visibility",
	        kExposeTimeline},
	    {nullptr, 0},
	    {"/Windows/LayerComps/AddSelectedLayers=Add Selected Layers To Comp(s)",
	        kAddSelectedLayers},
	    {"/Windows/LayerComps/RemoveSelectedLayers=Remove Selected Layers From Comp(s)",
	        kRemoveSelectedLayers},
	    {nullptr, 0},
	    {"/Windows/LayerComps/UpdateComp=Update", kUpdate},
	};
	for (const CompsItem& item : items) {
		if (item.label == nullptr)
			fCompsMenu->AddSeparator();
		else
			fCompsMenu->AddItem(Localize(item.label), 0, item.message);
	}
	fCompsMenu->SetMessageTarget(this);
}

void LayerCompsView::SetQuickSettings(QuickSettingsMaker maker, QuickSettingsPrepare prepare)
{
	fQuickSettingsMaker = std::move(maker);
	fQuickSettingsPrepare = std::move(prepare);
}

const char* LayerCompsView::ClassName() const
{
	return "LayerCompsView";
}

bool LayerCompsView::IsKindOf(const char* name) const
{
	return name != nullptr
	    && (std::strcmp(name, "LayerCompsView") == 0 || VD_DockingView::IsKindOf(name));
}

VD_View* LayerCompsView::ControlAt(int32_t index) const
{
	return index >= 0 && index < kControlCount ? fControls[index] : nullptr;
}

VD_Menu* LayerCompsView::GearMenu() const
{
	return fGearButton != nullptr ? fGearButton->Menu() : nullptr;
}

void* LayerCompsView::RowAt(int32_t index) const
{
	return index >= 0 && index < CountRows() ? fRows[size_t(index)].get() : nullptr;
}

// #pragma mark - Window

void LayerCompsView::AttachedToWindow()
{
	VD_DockingView::AttachedToWindow();
	_DrawToScreen();
}

void LayerCompsView::DetachedFromWindow()
{
	_StopRebuildTimer();
	VD_DockingView::DetachedFromWindow();
}

void LayerCompsView::Draw()
{
	if (VD_Graphics* graphics = GetGraphics()) {
		graphics->SetColor(VD_ThemeColors::TabBackground);
		graphics->FillRect(LocalBounds());
	}
	VD_DockingView::Draw();
}

void LayerCompsView::_DrawToScreen()
{
	if (FindLayer() == nullptr || GetWnd() == nullptr)
		return;
	Draw();
	UpdateScreen();
}

void LayerCompsView::FloatingWindowClosed()
{
	CloseQuickSettings();
	_TellClosed();
}

void LayerCompsView::_TellClosed()
{
	// Once: the hook's holder may be gone by the time the hidden window is destroyed.
	std::function<void(LayerCompsView*)> hook = std::move(fClosedHook);
	fClosedHook = nullptr;
	if (hook)
		hook(this);
}

void LayerCompsView::GetSizeLimits(VD_Point& minimum, VD_Point& maximum)
{
	minimum = VD_Point(kCompsMinWidth, kCompsMinHeight);
	maximum = VD_Point(8192, 8192);
}

void LayerCompsView::Float()
{
	CloseQuickSettings();
	VD_DockingView::Float();
}

void LayerCompsView::Dock(VD_Layer* layer, int32_t followFlags)
{
	CloseQuickSettings();
	VD_DockingView::Dock(layer, followFlags);
}

void LayerCompsView::_StartRebuildTimer()
{
	_StopRebuildTimer();
	if (VD_Wnd* window = GetWnd())
		fTimer = window->StartTimer(kCompsRebuildDelay, this, kRebuildTimer, nullptr);
}

void LayerCompsView::_StopRebuildTimer()
{
	if (fTimer == 0)
		return;
	if (VD_Wnd* window = GetWnd())
		window->StopTimer(fTimer);
	fTimer = 0;
}

// #pragma mark - Document and rows

void LayerCompsView::SetDocument(KovoDoc* document)
{
	CloseQuickSettings();
	const bool suspended = fTable->UpdatesSuspended();
	fTable->SetUpdatesSuspended(true, false);
	fDoc = document;
	fChildrenMenuComp = nullptr;
	RebuildLayerIndex();
	RebuildRows(false);
	fTable->SetUpdatesSuspended(suspended, false);
	fTable->Refresh();
}

void LayerCompsView::Refresh(bool rebuild)
{
	// Layers may have come and gone since the index was made: it never keeps a freed one.
	RebuildLayerIndex();
	fCacheItem = nullptr;
	if (rebuild)
		RebuildRows(true);
	else
		fTable->Refresh();
	_DrawToScreen();
}

void LayerCompsView::RebuildLayerIndex()
{
	fLayerIndex.clear();
	fCacheItem = nullptr;
	if (fDoc == nullptr)
		return;
	VD_ArrayList all;
	fDoc->FlattenLayers(all);
	fLayerIndex.reserve(size_t(all.Count()));
	for (int32_t i = 0; i < all.Count(); i++)
		fLayerIndex.push_back(static_cast<KovoLayer*>(all.ItemAt(i)));
	std::sort(fLayerIndex.begin(), fLayerIndex.end(), [](const KovoLayer* a, const KovoLayer* b) {
		return CompsCompareTexts(
		           a != nullptr ? a->UUID() : nullptr, b != nullptr ? b->UUID() : nullptr)
		    < 0;
	});
}

KovoLayer* LayerCompsView::_FindLayer(const char* uuid) const
{
	auto it = std::lower_bound(
	    fLayerIndex.begin(), fLayerIndex.end(), uuid, [](const KovoLayer* layer, const char* key) {
		    return CompsCompareTexts(layer != nullptr ? layer->UUID() : nullptr, key) < 0;
	    });
	if (it == fLayerIndex.end() || *it == nullptr || CompsCompareTexts((*it)->UUID(), uuid) != 0)
		return nullptr;
	return *it;
}

void LayerCompsView::_SaveSelection()
{
	fSavedSelection = _SelectedUUIDs();
}

void* LayerCompsView::RowOfUUID(const char* uuid) const
{
	if (uuid == nullptr)
		return nullptr;
	auto it = std::lower_bound(fRows.begin(), fRows.end(), uuid,
	    [](const std::unique_ptr<VD_String>& row, const char* key) {
		    return CompsCompareTexts(row->Buffer(), key) < 0;
	    });
	if (it == fRows.end() || CompsCompareTexts((*it)->Buffer(), uuid) != 0)
		return nullptr;
	return it->get();
}

void LayerCompsView::_RestoreSelection()
{
	bool first = true;
	for (const VD_String& uuid : fSavedSelection) {
		void* row = RowOfUUID(uuid.Buffer());
		if (row == nullptr)
			continue;
		fTable->SelectItem(row, !first, false);
		first = false;
	}
	fSavedSelection.clear();
	if (!fTable->UpdatesSuspended())
		fTable->Refresh();
}

void LayerCompsView::RebuildRows(bool keepScroll)
{
	if (fBusy)
		return;
	const bool suspended = fTable->UpdatesSuspended();
	if (!suspended)
		fTable->SetUpdatesSuspended(true, false);
	VD_Point scroll;
	if (fDoc != nullptr && keepScroll)
		scroll = fTable->ScrollPosition();
	if (VD_TextControl* editing = FocusedTextControl();
	    editing != nullptr && editing->IsDescendantOf(fTable) && editing->GetWnd() == GetWnd())
		editing->SetFocus(false);
	// Only the current row keeps its selection across the rebuild.
	const auto* anchor = static_cast<const VD_String*>(fTable->AnchorItem());
	const VD_String current(anchor != nullptr ? anchor->Buffer() : "");
	fTable->ResetSelection();
	_SaveSelection();
	if (!current.IsEmpty())
		fSavedSelection.assign(1, current);
	fCacheItem = nullptr;
	// The table forgets the old strings before they go.
	std::vector<std::unique_ptr<VD_String>> old = std::move(fRows);
	fRows.clear();
	if (fDoc != nullptr) {
		for (int32_t i = 0; i < fDoc->CountLayerComps(); i++) {
			if (const LayerComp* comp = fDoc->GetLayerComp(i))
				fRows.push_back(std::make_unique<VD_String>(comp->UUID()));
		}
	}
	std::sort(fRows.begin(), fRows.end(),
	    [](const std::unique_ptr<VD_String>& a, const std::unique_ptr<VD_String>& b) {
		    return CompsCompareTexts(a->Buffer(), b->Buffer()) < 0;
	    });
	fTable->ReloadData();
	old.clear();
	if (fDoc != nullptr) {
		_RestoreSelection();
		if (keepScroll)
			fTable->SetScrollPosition(scroll);
	} else {
		fSavedSelection.clear();
	}
	UpdateControls();
	if (!suspended)
		fTable->SetUpdatesSuspended(false, false);
	fTable->Refresh();
}

LayerComp* LayerCompsView::CompOfItem(const void* item) const
{
	if (fDoc == nullptr || item == nullptr)
		return nullptr;
	for (const std::unique_ptr<VD_String>& row : fRows) {
		if (row.get() == item)
			return fDoc->LayerCompByUUID(row->Buffer());
	}
	return nullptr;
}

// #pragma mark - States

void LayerCompsView::CompStates(const LayerComp* comp, int32_t& visibility, int32_t& timeline) const
{
	visibility = 0;
	timeline = 0;
	if (comp == nullptr)
		return;
	fStateWalks++;
	bool visibleSeen = false;
	bool hiddenSeen = false;
	bool shownSeen = false;
	bool notShownSeen = false;
	for (int32_t i = 0; i < comp->CountLayers(); i++) {
		const KovoLayer* layer = _FindLayer(comp->LayerID(i));
		const bool visible = layer != nullptr && layer->IsVisible();
		const bool shown = layer != nullptr && layer->IsShownOnTimeline();
		(visible ? visibleSeen : hiddenSeen) = true;
		(shown ? shownSeen : notShownSeen) = true;
		if (visibleSeen && hiddenSeen && shownSeen && notShownSeen)
			break;
	}
	auto state = [](bool with, bool without) { return !with ? 0 : (without ? 1 : 2); };
	visibility = state(visibleSeen, hiddenSeen);
	timeline = state(shownSeen, notShownSeen);
}

int32_t LayerCompsView::VisibilityState(const LayerComp* comp) const
{
	int32_t visibility = 0;
	int32_t timeline = 0;
	CompStates(comp, visibility, timeline);
	return visibility;
}

int32_t LayerCompsView::TimelineState(const LayerComp* comp) const
{
	int32_t visibility = 0;
	int32_t timeline = 0;
	CompStates(comp, visibility, timeline);
	return timeline;
}

int32_t LayerCompsView::IncludeChildrenValue(const LayerComp* comp)
{
	if (comp == nullptr)
		return 0;
	if (comp->AutoAddsGroupLayerChildren())
		return 2;
	return comp->AutoAddsSwitchLayerChildren() ? 1 : 0;
}

// #pragma mark - Data source

int32_t LayerCompsView::NumberOfChildren(VD_Table*, void* parent)
{
	return parent == nullptr ? CountRows() : 0;
}

void* LayerCompsView::ChildAt(VD_Table*, int32_t index, void* parent)
{
	return parent == nullptr ? RowAt(index) : nullptr;
}

VD_Object* LayerCompsView::ValueForCell(VD_Table*, VD_TableColumn* column, void* item)
{
	fCellMessage.ClearKeys();
	LayerComp* comp = column != nullptr ? CompOfItem(item) : nullptr;
	if (comp == nullptr)
		return &fCellMessage;
	const VD_String& id = column->identifier;
	if (id.Equals("Name")) {
		fCellMessage.Set(kWidgetValueKey, comp->Name());
	} else if (id.Equals("Visibility") || id.Equals("TimelineVisibility")) {
		const uint32_t now = vdp::TickCount() / 1000;
		if (fCacheItem != item || now > fCacheTime + 1) {
			CompStates(comp, fCacheVisibility, fCacheTimeline);
			fCacheItem = item;
			fCacheTime = now;
		}
		if (id.Equals("Visibility")) {
			fCellMessage.SetPtr("CompUUID", item);
			fCellMessage.Set("VisibilityState", fCacheVisibility);
		} else {
			fCellMessage.Set(kWidgetValueKey, fCacheTimeline);
		}
	} else if (id.Equals("IncludeChildLayers")) {
		fCellMessage.SetPtr("CompUUID", item);
		fCellMessage.Set("IncludeChildrenVal", IncludeChildrenValue(comp));
	}
	return &fCellMessage;
}

void LayerCompsView::SetValueForCell(
    VD_Table*, VD_TableColumn* column, void* item, VD_Message* value)
{
	LayerComp* comp = CompOfItem(item);
	if (comp == nullptr || value == nullptr || column == nullptr)
		return;
	if (column->identifier.Equals("Name")) {
		VD_String name;
		if (!value->FindString(kWidgetValueKey, name) || name.IsEmpty()) {
			Refresh(false);
			return;
		}
		fBusy = true;
		comp->SetName(name.Buffer());
		fDoc->MarkModified();
		fDoc->SortLayerComps();
		fLayers.RebuildLayerCompMenus();
		fDoc->MarkModified();
		fBusy = false;
		_StartRebuildTimer();
	} else if (column->identifier.Equals("TimelineVisibility")) {
		fBusy = true;
		VD_Wnd* window = GetWnd();
		if (window != nullptr && window->GetModifiers() == kCompsAltKey) {
			SendMessage(kExposeTimeline);
		} else if (value->HasKey(kWidgetValueKey)) {
			SendMessage(value->GetInt(kWidgetValueKey) == 2 ? kShowOnTimeline : kTimelineOff);
		}
		fBusy = false;
		_StartRebuildTimer();
	}
}

// #pragma mark - Delegate

int32_t LayerCompsView::CompareItems(VD_Table*, void* a, void* b, const VD_ArrayList& keys)
{
	if (fDoc == nullptr)
		return 0;
	const LayerComp* x = CompOfItem(a);
	const LayerComp* y = CompOfItem(b);
	if (x == y)
		return 0;
	if (y == nullptr)
		return 1;
	if (x == nullptr)
		return -1;
	for (int32_t i = 0; i < keys.Count(); i++) {
		auto* key = static_cast<VD_TableSortKey*>(keys.ItemAt(i));
		if (key == nullptr || key->IsEmpty())
			continue;
		int32_t result = 0;
		if (key->Equals("Name")) {
			result = CompsCompareLower(x->Name(), y->Name());
		} else if (key->Equals("Visibility") || key->Equals("TimelineVisibility")) {
			int32_t xv = 0, xt = 0, yv = 0, yt = 0;
			CompStates(x, xv, xt);
			CompStates(y, yv, yt);
			const int32_t sx = key->Equals("Visibility") ? xv : xt;
			const int32_t sy = key->Equals("Visibility") ? yv : yt;
			result = sx > sy ? -1 : (sx < sy ? 1 : 0);
		} else if (key->Equals("IncludeChildLayers")) {
			const bool gx = x->AutoAddsGroupLayerChildren();
			const bool gy = y->AutoAddsGroupLayerChildren();
			result = gx == gy ? 0 : (gx ? 1 : -1);
		}
		if (result != 0)
			return key->ascending ? result : -result;
	}
	return 0;
}

void LayerCompsView::SelectionDidChange(VD_Table* table, bool)
{
	const bool current = table != nullptr && table->AnchorItem() != nullptr;
	for (int32_t control : {kUpdateButton, kDeleteButton, kGearButton}) {
		if (fControls[control] != nullptr)
			fControls[control]->Enable(current);
	}
}

VD_String LayerCompsView::TextForTypeAhead(VD_Table*, VD_TableColumn*, void* item)
{
	const LayerComp* comp = CompOfItem(item);
	return VD_String(comp != nullptr ? comp->Name() : "");
}

VD_Menu* LayerCompsView::MenuForCell(VD_Table*, void*, VD_TableColumn*)
{
	return fDoc != nullptr ? fCompsMenu.get() : nullptr;
}

void LayerCompsView::UpdateControls()
{
	const bool document = fDoc != nullptr;
	const bool comps = document && fDoc->CountLayerComps() > 0;
	for (int32_t i = 0; i < kControlCount; i++) {
		bool on = false;
		switch (i) {
		case kAddButton:
		case kShowAllButton:
		case kHideAllButton:
		case kGearButton:
			on = document;
			break;
		default:
			on = comps;
			break;
		}
		if (fControls[i] != nullptr)
			fControls[i]->Enable(on);
	}
	if (VD_Menu* gear = GearMenu()) {
		gear->SetEnabled(kAddSelectedLayers, comps);
		gear->SetEnabled(kRemoveSelectedLayers, comps);
	}
}

// #pragma mark - Commands

LayerComp* LayerCompsView::_ClickedComp() const
{
	return CompOfItem(fTable->ItemAtVisibleRow(fTable->PressRow()));
}

LayerComp* LayerCompsView::_CurrentComp() const
{
	return CompOfItem(fTable->AnchorItem());
}

std::vector<VD_String> LayerCompsView::_SelectedUUIDs() const
{
	std::vector<VD_String> uuids;
	VD_ArrayList items;
	fTable->GetSelectedItems(&items);
	for (int32_t i = 0; i < items.Count(); i++) {
		auto* text = static_cast<VD_String*>(items.ItemAt(i));
		if (text != nullptr)
			uuids.push_back(*text);
	}
	return uuids;
}

std::vector<LayerComp*> LayerCompsView::_SelectedComps() const
{
	std::vector<LayerComp*> comps;
	VD_ArrayList items;
	fTable->GetSelectedItems(&items);
	for (int32_t i = 0; i < items.Count(); i++) {
		if (LayerComp* comp = CompOfItem(items.ItemAt(i)))
			comps.push_back(comp);
	}
	return comps;
}

void LayerCompsView::ApplyVisibilityCommand(LayerComp* comp, int32_t code)
{
	if (comp == nullptr || fDoc == nullptr)
		return;
	int32_t action = kCompsShow;
	switch (code) {
	case kExposeVisibility:
	case kExposeCurrent:
		action = kCompsExpose;
		break;
	case kShow:
	case kShowAlso:
		action = kCompsShow;
		break;
	case kHide:
	case kHideAlso:
		action = kCompsHide;
		break;
	default:
		action = VisibilityState(comp) == 2 ? kCompsHide : kCompsShow;
		break;
	}
	fLayers.ApplyCompCommand(comp, action);
	// Visibility is saved with the document: closing must not lose it silently.
	fDoc->MarkModified();
	fCacheItem = nullptr;
}

void LayerCompsView::ApplyTimelineCommand(LayerComp* comp, int32_t code)
{
	if (comp == nullptr || fDoc == nullptr)
		return;
	int32_t action = kCompsTimelineShow;
	switch (code) {
	case kExposeTimeline:
	case kExposeTimelineCurrent:
		action = kCompsTimelineExpose;
		break;
	case kShowOnTimeline:
	case kSelectedOnTimeline:
		action = kCompsTimelineShow;
		break;
	case kTimelineOff:
	case kSelectedTimelineOff:
		action = kCompsTimelineOff;
		break;
	default:
		action = TimelineState(comp) == 2 ? kCompsTimelineOff : kCompsTimelineShow;
		break;
	}
	fLayers.ApplyCompCommand(comp, action);
	fDoc->MarkModified();
	fCacheItem = nullptr;
}

void LayerCompsView::_Add()
{
	LayerComp* comp = fLayers.NewLayerComp(GetWnd());
	if (comp == nullptr)
		return;
	const VD_String uuid(comp->UUID());
	if (void* row = RowOfUUID(uuid.Buffer()))
		fTable->SelectItem(row, false, true);
}

void LayerCompsView::_Delete()
{
	const std::vector<VD_String> uuids = _SelectedUUIDs();
	bool found = false;
	for (const VD_String& uuid : uuids) {
		LayerComp* comp = fDoc->LayerCompByUUID(uuid.Buffer());
		if (comp == nullptr)
			continue;
		if (!found)
			fDoc->PrepUndo(Localize("/Windows/LayerComps/DeleteLayerComp=Delete Layer Comp"),
			    fDoc->CurrentLayer(), false);
		found = true;
		fLayers.DeleteLayerComp(comp, GetWnd());
	}
	if (found)
		fDoc->MarkModified();
}

void LayerCompsView::_Update()
{
	bool any = false;
	for (LayerComp* comp : _SelectedComps()) {
		if (!any)
			fDoc->PrepUndo(Localize("/Windows/LayerComps/UpdateLayerComps=Update Layer Comp"),
			    fDoc->CurrentLayer(), false);
		any = true;
		fLayers.UpdateLayerComp(comp);
		fDoc->MarkModified();
	}
	if (any)
		fDoc->MarkModified();
	fCacheItem = nullptr;
}

void LayerCompsView::_ChangeLayers(bool add)
{
	fBusy = true;
	bool first = true;
	for (LayerComp* comp : _SelectedComps()) {
		if (first)
			fDoc->PrepUndo(Localize(add ? "/Windows/LayerComps/AddLayersToComp=Add Layers To Comp"
			                            : "/Windows/LayerComps/RemoveLayersFromComp=Remove Layers "
			                              "From Comp"),
			    fDoc->CurrentLayer(), false);
		first = false;
		fLayers.SetSelectedLayersInComp(add, comp);
	}
	fBusy = false;
	Refresh(false);
}

void LayerCompsView::_SetIncludeChildren(int32_t code)
{
	LayerComp* comp = fChildrenMenuComp;
	if (comp == nullptr || fDoc == nullptr || fDoc->LayerCompIndex(comp) < 0)
		return;
	fDoc->PrepUndo(fDoc->CurrentLayer());
	comp->SetAutoAddsSwitchLayerChildren(code == kIncludeSwitchChildren);
	comp->SetAutoAddsGroupLayerChildren(code == kIncludeGroupChildren);
	comp->AutoAddChildLayers(fDoc, nullptr);
	fDoc->MarkModified();
	Refresh(true);
}

void LayerCompsView::ShowChildrenMenu(VD_Point point, void* item)
{
	if (fChildrenMenu == nullptr) {
		fChildrenMenu = std::make_unique<VD_Menu>("Children");
		fChildrenMenu->AddItem(Localize("/Windows/LayerComps/DoNotAutoIncludeLayers=Do not "
		                                "automatically include child layers"),
		    0, kIncludeNone);
		fChildrenMenu->AddItem(Localize("/Windows/LayerComps/AutoIncludeSwitchLayerChildren="
		                                "Automatically include children of comp Switch layers"),
		    0, kIncludeSwitchChildren);
		fChildrenMenu->AddItem(Localize("/Windows/LayerComps/AutoIncludeGroupLayerChildren="
		                                "Automatically include children of comp Group layers"),
		    0, kIncludeGroupChildren);
		fChildrenMenu->SetMessageTarget(this);
	}
	fChildrenMenuComp = CompOfItem(item);
	if (fChildrenMenuComp == nullptr)
		return;
	for (int32_t code : {kIncludeNone, kIncludeSwitchChildren, kIncludeGroupChildren})
		fChildrenMenu->SetChecked(code, false);
	const int32_t value = IncludeChildrenValue(fChildrenMenuComp);
	fChildrenMenu->SetChecked(value == 2 ? kIncludeGroupChildren
	        : value == 1                 ? kIncludeSwitchChildren
	                                     : kIncludeNone,
	    true);
	if (VD_Wnd* window = GetWnd())
		fChildrenMenu->Popup(window, point, 0);
}

void LayerCompsView::_OpenQuickSettings()
{
	LayerComp* comp = _ClickedComp();
	VD_Wnd* window = GetWnd();
	if (comp == nullptr || window == nullptr)
		return;
	VD_Rect rect = fTable->RowRect(fTable->PressRow());
	VD_Rect visible = fTable->RowsArea();
	if (!visible.Intersect(rect))
		rect = VD_Rect(0, 0, -1, -1);
	const VD_Point centre((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
	const VD_Point where = fTable->ViewToWindow(centre);
	if (fQuickSettings == nullptr && fQuickSettingsMaker)
		fQuickSettings = fQuickSettingsMaker();
	if (fQuickSettings == nullptr)
		return;
	if (fQuickSettingsPrepare)
		fQuickSettingsPrepare(*fQuickSettings, fDoc, comp);
	fQuickSettings->DoPopup(window, where, false);
}

void LayerCompsView::CloseQuickSettings()
{
	if (fQuickSettings != nullptr)
		fQuickSettings->CloseAsClickedOutside(fDoc != nullptr);
}

void LayerCompsView::HandleMessage(VD_Message* message)
{
	if (message == nullptr)
		return;
	const int32_t code = message->fWhat;
	switch (code) {
	case kRebuildTimer:
		_StopRebuildTimer();
		Refresh(true);
		return;
	case kCurrentDocChanged:
		SetDocument(message->HasKey("KovoDoc") ? static_cast<KovoDoc*>(message->GetPtr("KovoDoc"))
		                                       : nullptr);
		return;
	case kControlsUpdated:
		Refresh(false);
		return;
	case kChildrenMenu: {
		int x = 0;
		int y = 0;
		VD_String mouse;
		void* item = message->GetPtr("CompUUID");
		// Only the address of a current row is taken.
		if (CompOfItem(item) == nullptr || !message->FindString("mouse", mouse)
		    || std::sscanf(mouse.Buffer(), "%d %d", &x, &y) != 2)
			return;
		ShowChildrenMenu(VD_Point(x, y), item);
		return;
	}
	case kIncludeNone:
	case kIncludeSwitchChildren:
	case kIncludeGroupChildren:
		_SetIncludeChildren(code);
		return;
	default:
		break;
	}
	if (code < kAdd || code > kQuickSettings) {
		VD_DockingView::HandleMessage(message);
		return;
	}
	if (fDoc == nullptr)
		return;
	switch (code) {
	case kAdd:
		_Add();
		return;
	case kDelete:
		_Delete();
		return;
	case kUpdate:
		_Update();
		return;
	case kShow:
	case kHide:
	case kToggleVisibility:
	case kExposeVisibility:
	case kShowAlso:
	case kHideAlso:
		ApplyVisibilityCommand(_ClickedComp(), code);
		return;
	case kExposeCurrent:
		ApplyVisibilityCommand(_CurrentComp(), code);
		return;
	case kShowOnTimeline:
	case kTimelineOff:
	case kExposeTimeline:
	case kToggleTimeline:
		ApplyTimelineCommand(_ClickedComp(), code);
		return;
	case kExposeTimelineCurrent:
		ApplyTimelineCommand(_CurrentComp(), code);
		return;
	case kSelectedOnTimeline:
	case kSelectedTimelineOff:
		for (LayerComp* comp : _SelectedComps())
			ApplyTimelineCommand(comp, code);
		return;
	case kShowAllLayers:
	case kHideAllLayers:
		fLayers.SetAllLayersVisible(code == kShowAllLayers);
		fDoc->MarkModified();
		fCacheItem = nullptr;
		return;
	case kAddSelectedLayers:
	case kRemoveSelectedLayers:
		_ChangeLayers(code == kAddSelectedLayers);
		return;
	case kQuickSettings:
		_OpenQuickSettings();
		return;
	default:
		return;
	}
}

// #pragma mark - Cells

_LayerCompVisibilityControl::_LayerCompVisibilityControl(
    VD_Table* table, VD_PixelBuffer* visible, VD_PixelBuffer* semiVisible, VD_PixelBuffer* blank)
    : VD_StaticPicture(blank, nullptr, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP)
    , fVisible(visible)
    , fSemiVisible(semiVisible)
    , fBlank(blank)
    , fTable(table)
{
	const VD_PixelBuffer* sizing = visible != nullptr ? visible : blank;
	if (sizing != nullptr)
		SetSize(sizing->width + 10, sizing->height);
}

_LayerCompVisibilityControl::_LayerCompVisibilityControl(const _LayerCompVisibilityControl& source)
    : VD_StaticPicture(source)
    , fState(source.fState)
    , fVisible(source.fVisible)
    , fSemiVisible(source.fSemiVisible)
    , fBlank(source.fBlank)
    , fTable(source.fTable)
{
}

const char* _LayerCompVisibilityControl::ClassName() const
{
	return "_LayerCompVisibilityControl";
}

bool _LayerCompVisibilityControl::IsKindOf(const char* name) const
{
	return name != nullptr
	    && (std::strcmp(name, "_LayerCompVisibilityControl") == 0
	        || VD_StaticPicture::IsKindOf(name));
}

std::unique_ptr<VD_View> _LayerCompVisibilityControl::Clone() const
{
	return std::make_unique<_LayerCompVisibilityControl>(*this);
}

void _LayerCompVisibilityControl::MouseDown(VD_Point, int32_t, int32_t modifiers, VD_Message*)
{
	SendMessage((modifiers & kCompsAltKey) != 0 ? LayerCompsView::kExposeVisibility
	                                            : LayerCompsView::kToggleVisibility);
}

void _LayerCompVisibilityControl::SetValueFromObject(VD_Object* object, bool redraw, bool notify)
{
	if (object == nullptr || !object->IsKindOf("VD_Message"))
		return;
	auto* message = static_cast<VD_Message*>(object);
	fItem = message->GetPtr("CompUUID");
	fState = message->HasKey("VisibilityState") ? message->GetInt("VisibilityState") : 0;
	CompsSetPicture(
	    this, fState == 2 ? fVisible : (fState == 1 ? fSemiVisible : fBlank), redraw, notify);
}

void _LayerCompVisibilityControl::DrawContent(VD_Graphics* graphics)
{
	VD_PixelBuffer* image = Image();
	if (image == nullptr)
		return;
	const VD_Point corner = ImageRect(image);
	const VD_Rect box(corner.x - 1, 0, corner.x + image->width + 1, Height() - 1);
	rgb_color fill = VD_ThemeColors::WidgetFill;
	if (fItem != nullptr && fTable != nullptr) {
		VD_TableItem* row = fTable->RowForItem(fItem);
		fill = fTable->RowBackgroundColor(row != nullptr ? row->visibleIndex : 0);
	}
	const float radius = float(GetWidgetSpacing());
	graphics->SetColor(fill);
	graphics->FillRoundRect(box, radius);
	graphics->SetColor(VD_ThemeColors::WidgetOutline);
	graphics->FrameRoundRect(box, radius);
	graphics->CompositeImage(image, float(corner.x), float(corner.y), false);
}

_IncludeChildLayersControl::_IncludeChildLayersControl(VD_Table* table, VD_PixelBuffer* switchIcon,
    VD_PixelBuffer* groupIcon, VD_PixelBuffer* noneIcon)
    : VD_StaticPicture(noneIcon, nullptr, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP)
    , fSwitchIcon(switchIcon)
    , fGroupIcon(groupIcon)
    , fNoneIcon(noneIcon)
    , fTable(table)
{
	const VD_PixelBuffer* sizing = switchIcon != nullptr ? switchIcon : noneIcon;
	if (sizing != nullptr)
		SetSize(sizing->width + 10, sizing->height);
}

_IncludeChildLayersControl::_IncludeChildLayersControl(const _IncludeChildLayersControl& source)
    : VD_StaticPicture(source)
    , fValue(source.fValue)
    , fSwitchIcon(source.fSwitchIcon)
    , fGroupIcon(source.fGroupIcon)
    , fNoneIcon(source.fNoneIcon)
    , fTable(source.fTable)
{
}

const char* _IncludeChildLayersControl::ClassName() const
{
	return "_IncludeChildLayersControl";
}

bool _IncludeChildLayersControl::IsKindOf(const char* name) const
{
	return name != nullptr
	    && (std::strcmp(name, "_IncludeChildLayersControl") == 0
	        || VD_StaticPicture::IsKindOf(name));
}

std::unique_ptr<VD_View> _IncludeChildLayersControl::Clone() const
{
	return std::make_unique<_IncludeChildLayersControl>(*this);
}

void _IncludeChildLayersControl::MouseDown(
    VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	fPressedInside = LocalBounds().Contains(point);
	VD_StaticPicture::MouseDown(point, button, modifiers, event);
}

void _IncludeChildLayersControl::MouseUp(
    VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	const bool pressed = fPressedInside;
	fPressedInside = false;
	if (pressed) {
		VD_Message message(LayerCompsView::kChildrenMenu);
		const VD_Point inWindow = ViewToWindow(point);
		char text[32];
		std::snprintf(text, sizeof(text), "%d %d", int(inWindow.x), int(inWindow.y));
		message.Set("mouse", text);
		message.SetPtr("CompUUID", fItem);
		SendMessage(&message);
	}
	VD_StaticPicture::MouseUp(point, button, modifiers, event);
}

void _IncludeChildLayersControl::SetValueFromObject(VD_Object* object, bool redraw, bool notify)
{
	if (object == nullptr || !object->IsKindOf("VD_Message"))
		return;
	auto* message = static_cast<VD_Message*>(object);
	fItem = message->GetPtr("CompUUID");
	fValue = message->HasKey("IncludeChildrenVal") ? message->GetInt("IncludeChildrenVal") : 0;
	CompsSetPicture(
	    this, fValue == 1 ? fSwitchIcon : (fValue == 2 ? fGroupIcon : fNoneIcon), redraw, notify);
}
