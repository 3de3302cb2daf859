// The Layers panel's row editing and list upkeep: painting visibility down the eye column,
// switching columns from the header's menu, unique names for copies, rebuilding the rows with
// their expansion, selection, scroll positions and inline rename, and switch children.
#include "panels/layers/layerwnd.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "mainwindow/kovownd.h"
#include "panels/layers/layercompsview.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_widgets/controls/vd_staticpicture.h"
#include "vd_widgets/dialogs/vd_alert.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/tables/vd_columnheaderbar.h"
#include "vd_widgets/tables/vd_tablecolumn.h"
#include "vd_widgets/tables/vd_tableview.h"

namespace {

constexpr int32_t kLayerWndStopPlayback = 1103;

struct LayerWndToggle {
	int32_t message;
	const char* identifier;
	const char* key;
};

constexpr LayerWndToggle kLayerWndToggles[] = {
    {5110, "Name", "NoShowLayerNameColumn"},
    {5111, "Kind", "NoShowLayerKindColumn"},
    {5112, "Visibility", "NoShowLayerVisibilityColumn"},
    {5113, "Label", "NoShowLayerLabelColumn"},
    {5114, "QuickSettings", "NoShowLayerQuickSettingsColumn"},
    {5115, "Tags", "NoShowLayerTagsColumn"},
    {5116, "Comments", "NoShowLayerCommentsColumn"},
    {5117, "TimelineVisibility", "NoShowTimelineVisibilityColumn"},
};

bool& LayerWndReloading()
{
	static bool reloading = false;
	return reloading;
}

bool LayerWndIsInside(const VD_View* view, const VD_View* ancestor)
{
	for (const VD_View* v = view; v != nullptr; v = v->Parent()) {
		if (v == ancestor)
			return true;
	}
	return false;
}

} // namespace

// #pragma mark - Visibility painting

void LayerWnd::PaintVisibility(KovoLayer* layer)
{
	if (fDoc == nullptr || layer == nullptr || fTable == nullptr || !fDoc->IsLayerValid(layer))
		return;
	const int32_t row = fTable->VisibleIndexOfItem(layer);
	if (fPaintValue == -1) {
		fPaintAnchorRow = row;
		fPaintValue = layer->IsVisible() ? 1 : 0;
		layer->SetVisible(!layer->IsVisible());
	} else if (row >= 0 && fPaintAnchorRow >= 0 && row != fPaintAnchorRow) {
		// The first row's new value; rows the pointer skipped are set too.
		const bool value = fPaintValue == 0;
		const int32_t step = row > fPaintAnchorRow ? 1 : -1;
		for (int32_t r = fPaintAnchorRow + step;; r += step) {
			if (auto* one = static_cast<KovoLayer*>(fTable->ItemAtVisibleRow(r)))
				one->SetVisible(value);
			if (r == row)
				break;
		}
	}
	// Saved content changed; closing must not lose it. No undo step for a paint.
	fDoc->MarkModified();
	// The table asks while it handles the press: its rows are rebuilt once it is done.
	if (VD_Wnd* window = GetWnd()) {
		auto update = std::make_unique<VD_Message>(kPanelsUpdate);
		update->SetPtr("handler", static_cast<VD_Handler*>(this));
		(void)VD_Wnd::PostUserMessage(window, std::move(update), false);
		fTable->Refresh();
	} else {
		_SendToPanel(kPanelsUpdate);
	}
	_SendToPanel(kRedrawAll);
	_SendToMainLayer(kPanelsUpdate);
}

// #pragma mark - Columns from the header's menu

void LayerWnd::ToggleColumn(int32_t message)
{
	const LayerWndToggle* toggle = nullptr;
	for (const LayerWndToggle& one : kLayerWndToggles) {
		if (one.message == message)
			toggle = &one;
	}
	if (toggle == nullptr || fTable == nullptr)
		return;
	VD_Message* prefs = VD_App::Instance() != nullptr ? &VD_App::Instance()->GetPrefs() : nullptr;
	if (VD_TableColumn* column = fTable->ColumnByID(toggle->identifier)) {
		fTable->RemoveColumn(column);
		if (prefs != nullptr)
			prefs->Set(toggle->key, true);
	} else {
		int32_t position = 0;
		while (position < 8 && std::strcmp(kColumnIDs[position], toggle->identifier) != 0)
			position++;
		if (prefs != nullptr)
			prefs->Set(toggle->key, false);
		bool defaulted = false;
		if (VD_TableColumn* made = MakeColumn(toggle->identifier, defaulted)) {
			if (position < fTable->ColumnCount())
				fTable->InsertColumn(made, position);
			else
				fTable->AddColumn(made);
		}
	}
	fTable->Refresh();
	UpdateScreen();
}

void LayerWnd::ShowColumnsMenu(VD_Message* message)
{
	VD_String mouse;
	VD_Point point;
	if (message == nullptr || fColumnsMenu == nullptr || fTable == nullptr
	    || !message->FindString("mouse", mouse)
	    || std::sscanf(mouse.Buffer(), "%d %d", &point.x, &point.y) != 2)
		return;
	fColumnsMenu->UncheckAll();
	for (const LayerWndToggle& toggle : kLayerWndToggles) {
		if (fTable->ColumnByID(toggle.identifier) != nullptr)
			fColumnsMenu->SetChecked(toggle.message, true);
	}
	VD_Wnd* window = GetWnd();
	if (window == nullptr)
		return;
	const VD_View* header = fTable->HeaderBar();
	const VD_Point at
	    = header != nullptr ? header->ViewToWindow(point) : fTable->ViewToWindow(point);
	fColumnsMenu->Popup(window, at, 0);
}

// #pragma mark - Unique names

void LayerWnd::MakeUniqueLayerName(KovoLayer* layer, GroupLayer* group, VD_String& name) const
{
	name.Set("");
	if (layer == nullptr)
		return;
	auto taken = [this, group](const char* candidate) {
		if (group != nullptr)
			return group->LayerByName(candidate) != nullptr;
		return fDoc != nullptr && fDoc->LayerByName(candidate) != nullptr;
	};
	if ((group == nullptr && fDoc == nullptr) || !taken(layer->Name())) {
		name.Set(layer->Name());
		return;
	}
	std::string base(layer->Name());
	const size_t space = base.rfind(' ');
	if (space != std::string::npos) {
		int32_t number = 0;
		if (std::sscanf(base.c_str() + space + 1, "%d", &number) == 1)
			base.erase(space);
	}
	for (int32_t n = 2;; n++) {
		char suffix[16];
		std::snprintf(suffix, sizeof(suffix), " %i", n);
		const std::string candidate = base + suffix;
		if (!taken(candidate.c_str())) {
			name.Set(candidate.c_str());
			return;
		}
	}
}

// #pragma mark - Reloading the rows

void LayerWnd::ReloadLayers()
{
	if (LayerWndReloading())
		return;
	if (fReloadSuspended > 0) {
		fReloadPending = true;
		return;
	}
	if (fTable == nullptr)
		return;
	LayerWndReloading() = true;
	VD_Point scroll;
	if (fDoc != nullptr)
		scroll = fTable->ScrollPosition();
	const bool wasSuspended = fTable->UpdatesSuspended();
	fTable->SetUpdatesSuspended(true, false);

	bool autosize = true;
	if (VD_Message* prefs
	    = VD_App::Instance() != nullptr ? &VD_App::Instance()->GetPrefs() : nullptr) {
		if (!prefs->FindBool("NameColumnAutosizes", autosize)) {
			autosize = true;
			prefs->Set("NameColumnAutosizes", true);
		}
	}
	if (autosize)
		AutoSizeColumn(fTable->ColumnByID("Name"), false);
	_FitKindColumn();

	KovoLayer* editing = nullptr;
	if (CurrentFocusView != nullptr && LayerWndIsInside(CurrentFocusView, fTable)
	    && GetWnd() != nullptr && CurrentFocusView->GetWnd() == GetWnd()) {
		VD_TableColumn* name = fTable->ColumnByID("Name");
		const int32_t first = fTable->FirstLaidOutRow();
		for (int32_t i = 0; name != nullptr && first >= 0 && i < name->CountRowCells(); i++) {
			VD_View* cell = name->CellViewAt(i);
			if (cell != nullptr && LayerWndIsInside(CurrentFocusView, cell))
				editing = static_cast<KovoLayer*>(fTable->ItemAtVisibleRow(first + i));
		}
		CurrentFocusView->SetFocus(false);
	}

	fSyncingSelection = true;
	fLayerChange = true;
	fTable->ResetSelection();
	fSyncingSelection = false;
	fLayerChange = false;
	fTable->ReloadData();
	if (fDoc != nullptr) {
		ExpandOpenGroups(nullptr);
		fTable->SetScrollPosition(scroll);
		SyncTableSelection();
	}
	if (fCompsView != nullptr)
		fCompsView->Refresh(true);
	if (!wasSuspended) {
		fTable->SetUpdatesSuspended(false, false);
		fTable->UpdateLayout();
		fTable->Refresh();
	}
	_FitFirstWidth();
	if (editing != nullptr && fTable->VisibleIndexOfItem(editing) >= 0)
		RevealLayerRow(editing);
	LayerWndReloading() = false;
}

void LayerWnd::ExpandOpenGroups(GroupLayer* group)
{
	if (fDoc == nullptr || fTable == nullptr)
		return;
	const int32_t count = group != nullptr ? group->CountLayers() : fDoc->CountLayers();
	for (int32_t i = 0; i < count; i++) {
		KovoLayer* child = group != nullptr ? group->Layer(i) : fDoc->Layer(i);
		if (child == nullptr || !IsExpandable(fTable, child))
			continue;
		auto* inner = static_cast<GroupLayer*>(child);
		if (!inner->IsExpanded())
			continue;
		fTable->SetItemExpanded(child, true, false);
		ExpandOpenGroups(inner);
	}
}

void LayerWnd::SyncTableSelection()
{
	if (fTable == nullptr || fDoc == nullptr)
		return;
	fSyncingSelection = true;
	fTable->ResetSelection();
	KovoLayer* current = fDoc->CurrentLayer();
	const int32_t count = fDoc->CountSelectedLayers();
	for (int32_t i = 0; i < count; i++) {
		KovoLayer* layer = fDoc->GetSelectedLayer(i);
		if (layer != nullptr && layer != current)
			fTable->SelectItem(layer, true, false);
	}
	if (current != nullptr)
		fTable->SelectItem(current, true, false);
	fSyncingSelection = false;
}

bool LayerWnd::ShownLayer(const KovoLayer*& layer) const
{
	layer = fTable != nullptr ? static_cast<const KovoLayer*>(fTable->AnchorItem()) : nullptr;
	return true;
}

void LayerWnd::RevealLayerRow(KovoLayer* layer)
{
	if (CurrentFocusView != nullptr)
		CurrentFocusView->SetFocus(false);
	if (fTable == nullptr || layer == nullptr)
		return;
	const int32_t row = fTable->VisibleIndexOfItem(layer);
	if (row < 0)
		return;
	if (!fTable->IsRowFullyVisible(row) && row != 0)
		fTable->ScrollRowIntoView(row, false);
	VD_TableColumn* name = fTable->ColumnByID("Name");
	auto* picture
	    = dynamic_cast<VD_StaticPicture*>(name != nullptr ? name->CellViewForRow(row) : nullptr);
	if (picture != nullptr && picture->CaptionField() != nullptr)
		picture->CaptionField()->SetFocus(true);
}

void LayerWnd::EndRenameEditing()
{
	if (CurrentFocusView != nullptr && fTable != nullptr
	    && LayerWndIsInside(CurrentFocusView, fTable))
		CurrentFocusView->SetFocus(false);
}

// #pragma mark - Switch children and Layer Settings

void LayerWnd::SetSwitchChild(SwitchLayer* switchLayer, int32_t index)
{
	if (fDoc == nullptr || switchLayer == nullptr || index < 0
	    || index >= switchLayer->CountLayers())
		return;
	const VD_String name(switchLayer->Layer(index)->Name());
	fDoc->MarkModified();
	fDoc->PrepUndo(switchLayer);
	const int32_t frame = fDoc->CurrentFrame();
	switchLayer->SwitchValues()->SetValue(switchLayer->DocToLayerFrame(frame), name.Buffer());
	switchLayer->SetCurFrame(frame, false, false);
	_SendToPanel(kRedrawAll);
	_SendToPanel(kPanelsUpdate);
	if (fOwner != nullptr) {
		for (int32_t kind : {int32_t(mainpanel::kTimeline), int32_t(mainpanel::kSwitchSelection)}) {
			if (VD_DockingView* panel = fOwner->Panel(kind)) {
				VD_Message update(kPanelsUpdate);
				panel->HandleMessage(&update);
			}
		}
	}
	_SendToPanel(kMainLayerUpdate);
}

void LayerWnd::OpenLayerSettings()
{
	if (fDoc == nullptr || fDoc->CurrentLayer() == nullptr)
		return;
	if (!LayerSettingsFontAccepted(fDoc->CurrentLayer())) {
		CloseLayerSettings();
		return;
	}
	_SendToMainWindow(kLayerWndStopPlayback);
	ShowLayerSettings();
}

void ShowWarningAlert(VD_View* view, const char* text, std::unique_ptr<VD_Error> error)
{
	VD_AlertInfo info;
	info.fKind = VD_ALERT_WARNING;
	info.fMessage = text != nullptr ? text : "";
	info.fButton1 = VD_STR_OK();
	VD_DoAlert(view != nullptr ? view->GetWnd() : nullptr, info);
	error.reset();
}
