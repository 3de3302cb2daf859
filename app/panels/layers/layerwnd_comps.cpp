// The Layers panel's layer comps: the "Layer Comps" menu with its nine submenus of comps, and the
// operations behind them that the Layer Comps panel calls too: new, update, rename and delete a
// comp, add or remove the selected layers, and show, hide or expose a comp's layers.
#include "panels/layers/layerwnd.h"

#include <memory>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/layercomp.h"
#include "panels/layers/layercompsview.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_widgets/dialogs/vd_alert.h"
#include "vd_widgets/menus/vd_menu.h"

namespace {

// The Layer Comps menu's rows: label, the submenu's place among the panel's fields (-1 for a
// plain item or a separator) and the message.
struct LayerWndCompsRow {
	const char* label;
	int32_t submenu;
	int32_t message;
};

constexpr LayerWndCompsRow kLayerWndCompsRows[] = {
    {"/Windows/Layers/NewLayerComp=New Layer Comp...", -1, 5032},
    {"/Windows/Layers/UpdateLayerComp=Update Layer Comp", LayerWnd::kUpdateMenu, 5033},
    {"/Windows/Layers/RenameLayerComp=Rename Layer Comp", LayerWnd::kRenameMenu, 5031},
    {nullptr, -1, 0},
    {"/Windows/Layers/SelectLayerComp=Expose Layer Comp", LayerWnd::kExposeMenu, 5037},
    {"/Windows/Layers/ActivateLayerComp=Show Layer Comp", LayerWnd::kShowMenu, 5035},
    {"/Windows/Layers/DecativateLayerComp=Hide Layer Comp", LayerWnd::kHideMenu, 5036},
    {"/Windows/Layers/ShowAllLayers=Show All Layers", -1, 5041},
    {"/Windows/Layers/HideAllLayers=Hide All Layers", -1, 5042},
    {nullptr, -1, 0},
    {"/Windows/Layers/ExposeLayerCompTimeline=Expose Layer Comp on Timeline",
        LayerWnd::kExposeOnTimelineMenu, 5040},
    {"/Windows/Layers/ShowLayerCompTimeline=Show Layer Comp on Timeline",
        LayerWnd::kShowOnTimelineMenu, 5038},
    {"/Windows/Layers/HideCompTimeline=Set Timeline Visibility Off", LayerWnd::kTimelineOffMenu,
        5039},
    {nullptr, -1, 0},
    {"/Windows/Layers/DeleteLayerComp=Delete Layer Comp", LayerWnd::kDeleteMenu, 5034},
};

// The message of each submenu's items, in the order of the panel's fields.
constexpr int32_t kLayerWndCompMenuMessages[LayerWnd::kCompMenuCount]
    = {5033, 5031, 5034, 5037, 5035, 5036, 5038, 5039, 5040};

// The Layer Comps menu's items that need a comp.
constexpr int32_t kLayerWndCompItems[] = {1, 2, 4, 5, 6, 10, 11, 12};

VD_Message* LayerWndCompsPrefs()
{
	return VD_App::Instance() != nullptr ? &VD_App::Instance()->GetPrefs() : nullptr;
}

bool LayerWndCompsPref(const char* key)
{
	bool value = false;
	if (VD_Message* prefs = LayerWndCompsPrefs())
		(void)prefs->FindBool(key, value);
	return value;
}

} // namespace

// #pragma mark - The menus

void LayerWnd::_BuildLayerCompsMenu()
{
	fLayerCompsMenu
	    = std::make_unique<VD_Menu>(Localize("/Windows/Layers/LayerComps=Layer Comps"));
	for (const LayerWndCompsRow& row : kLayerWndCompsRows) {
		if (row.label == nullptr) {
			fLayerCompsMenu->AddSeparator();
			continue;
		}
		const VD_String label(Localize(row.label));
		if (row.submenu < 0) {
			fLayerCompsMenu->AddItem(label.Buffer(), 0, row.message);
			continue;
		}
		// The hide submenu's own title is spelt right, its item's key is not.
		auto* submenu = new VD_Menu(row.submenu == kHideMenu
		        ? Localize("/Windows/Layers/DeactivateLayerComp=Hide Layer Comp")
		        : label.Buffer());
		submenu->SetMessageTarget(this);
		fLayerCompsMenu->AddSubmenu(label.Buffer(), submenu);
		fCompMenus[row.submenu] = submenu;
	}
	fLayerCompsMenu->SetMessageTarget(this);
}

VD_Menu* LayerWnd::CompSubmenu(int32_t which) const
{
	return which >= 0 && which < kCompMenuCount ? fCompMenus[which] : nullptr;
}

void LayerWnd::RebuildLayerCompMenus()
{
	if (fLayerCompsMenu == nullptr)
		return;
	for (VD_Menu* submenu : fCompMenus) {
		if (submenu != nullptr)
			submenu->RemoveAllItems();
	}
	const int32_t count = fDoc != nullptr ? fDoc->CountLayerComps() : 0;
	for (int32_t i = 0; i < count; i++) {
		const LayerComp* comp = fDoc->GetLayerComp(i);
		if (comp == nullptr)
			break;
		for (int32_t m = 0; m < kCompMenuCount; m++) {
			if (fCompMenus[m] != nullptr)
				fCompMenus[m]->AddItem(comp->Name(), 0, kLayerWndCompMenuMessages[m]);
		}
	}
	const bool any = count > 0;
	for (int32_t index : kLayerWndCompItems)
		fLayerCompsMenu->SetItemEnabledAt(index, any);
	if (fLayerCompsMenu->CountItems() > 14)
		fLayerCompsMenu->SetItemEnabledAt(14, any);
	fLayerCompsMenu->SetItemEnabledAt(7, true);
	fLayerCompsMenu->SetItemEnabledAt(8, true);
	if (fCompsView != nullptr) {
		fCompsView->Layout();
		fCompsView->Refresh(true);
	}
}

// #pragma mark - Menu commands

void LayerWnd::_HandleCompCommand(int32_t code)
{
	if (code == kNewLayerComp) {
		(void)NewLayerComp(GetWnd());
		return;
	}
	if (code == kShowAllLayers || code == kHideAllLayers) {
		SetAllLayersVisible(code == kShowAllLayers);
		return;
	}
	for (int32_t m = 0; m < kCompMenuCount; m++) {
		if (kLayerWndCompMenuMessages[m] == code && fCompMenus[m] != nullptr) {
			ChooseCompMenuItem(code, fCompMenus[m]->PressedIndex());
			return;
		}
	}
}

void LayerWnd::ChooseCompMenuItem(int32_t code, int32_t index)
{
	LayerComp* comp = fDoc != nullptr && index >= 0 && index < fDoc->CountLayerComps()
	    ? fDoc->GetLayerComp(index)
	    : nullptr;
	switch (code) {
	case kRenameLayerComp:
		RenameLayerComp(comp);
		break;
	case kUpdateLayerComp:
		if (fDoc != nullptr) {
			fDoc->PrepUndo(Localize("/Windows/Layers/UpdateLayerComp=Update Layer Comp"),
			    fDoc->CurrentLayer(), false);
			UpdateLayerComp(comp);
		}
		break;
	case kDeleteLayerComp:
		if (fDoc != nullptr) {
			fDoc->PrepUndo(Localize("/Windows/Layers/DeleteLayerComp=Delete Layer Comp"),
			    fDoc->CurrentLayer(), false);
			DeleteLayerComp(comp, GetWnd());
		}
		break;
	case kShowLayerComp:
		ApplyCompCommand(comp, code);
		if (fCompMenus[kShowMenu] != nullptr)
			fCompMenus[kShowMenu]->UncheckAll();
		break;
	case kHideLayerComp:
	case kExposeLayerComp:
	case kShowCompOnTimeline:
	case kCompTimelineOff:
	case kExposeCompOnTimeline:
		ApplyCompCommand(comp, code);
		break;
	default:
		break;
	}
}

// #pragma mark - Applying comps

void LayerWnd::ApplyCompCommand(LayerComp* comp, int32_t code)
{
	if (fDoc == nullptr || comp == nullptr)
		return;
	for (int32_t i = 0; i < fDoc->CountLayers(); i++)
		ApplyCompCommandToLayer(comp, code, fDoc->Layer(i));
	if (code == kUpdateLayerComp)
		return;
	// Saved visibility changed: closing must not lose it. No undo step, as for the eye column.
	if (code >= kShowLayerComp && code <= kExposeCompOnTimeline)
		fDoc->MarkModified();
	_SendToPanel(kCurrentLayerChanged);
	_SendToPanel(kPanelsUpdate);
	_SendToPanel(kRedrawAll);
}

void LayerWnd::ApplyCompCommandToLayer(LayerComp* comp, int32_t code, KovoLayer* layer)
{
	if (fDoc == nullptr || comp == nullptr || layer == nullptr)
		return;
	auto* group = layer->IsGroupType() ? static_cast<GroupLayer*>(layer) : nullptr;
	switch (code) {
	case kUpdateLayerComp:
		for (int32_t i = 0; group != nullptr && i < group->CountLayers(); i++)
			ApplyCompCommandToLayer(comp, code, group->Layer(i));
		if (layer->IsVisible()) {
			comp->AddLayer(layer);
			fDoc->MarkModified();
		}
		break;
	case kShowLayerComp:
	case kHideLayerComp:
		fDoc->ApplyLayerComp(comp, code - kShowLayerComp, layer);
		break;
	case kExposeLayerComp:
	case kShowCompOnTimeline:
	case kCompTimelineOff:
	case kExposeCompOnTimeline: {
		const int32_t mode = code - kShowLayerComp;
		for (int32_t i = 0; group != nullptr && i < group->CountLayers(); i++)
			fDoc->ApplyLayerComp(comp, mode, group->Layer(i));
		const bool member = comp->ContainsLayer(layer);
		if (code == kExposeLayerComp) {
			if (layer->IsVisible() != member)
				layer->SetVisible(member);
		} else {
			const bool shown = code == kShowCompOnTimeline ? (member || layer->IsShownOnTimeline())
			    : code == kCompTimelineOff                 ? (!member && layer->IsShownOnTimeline())
			                                               : member;
			if (layer->IsShownOnTimeline() != shown)
				layer->SetShownOnTimeline(shown);
		}
		break;
	}
	default:
		break;
	}
}

void LayerWnd::SetVisibleRecursive(KovoLayer* layer, bool visible)
{
	if (layer == nullptr)
		return;
	if (layer->IsGroupType()) {
		auto* group = static_cast<GroupLayer*>(layer);
		for (int32_t i = 0; i < group->CountLayers(); i++)
			SetVisibleRecursive(group->Layer(i), visible);
	}
	layer->SetVisible(visible);
}

void LayerWnd::SetAllLayersVisible(bool visible)
{
	if (fDoc == nullptr)
		return;
	for (int32_t i = 0; i < fDoc->CountLayers(); i++)
		SetVisibleRecursive(fDoc->Layer(i), visible);
	// Saved visibility changed: closing must not lose it. No undo step, as for the eye column.
	fDoc->MarkModified();
	_SendToPanel(kPanelsUpdate);
	_SendToPanel(kRedrawAll);
}

// #pragma mark - Comp operations

LayerComp* LayerWnd::NewLayerComp(VD_Wnd* parent)
{
	if (fDoc == nullptr)
		return nullptr;
	VD_String name;
	while (name.IsEmpty()) {
		const VD_String prompt(
		    Localize("/Windows/Layers/EnterNameForLayerComp=Enter a name for the new layer comp:"));
		if (!VD_DoTextEntryAlert(parent, prompt.Buffer(), name, false))
			return nullptr;
		if (name.IsEmpty())
			Beep(0);
	}
	fDoc->PrepUndo(Localize("/Windows/Layers/AddNewLayerComp=Add New Layer Comp"),
	    fDoc->CurrentLayer(), false);
	auto owned = std::make_unique<LayerComp>();
	LayerComp* comp = owned.get();
	comp->SetName(name.Buffer());
	if (LayerWndCompsPref("NewCompsAutoIncludeSwitchChildren"))
		comp->SetAutoAddsSwitchLayerChildren(true);
	ApplyCompCommand(comp, kUpdateLayerComp);
	fDoc->AddLayerComp(std::move(owned));
	RebuildLayerCompMenus();
	return comp;
}

void LayerWnd::UpdateLayerComp(LayerComp* comp)
{
	if (fDoc == nullptr || comp == nullptr)
		return;
	comp->RemoveAllLayers();
	ApplyCompCommand(comp, kUpdateLayerComp);
	fDoc->MarkModified();
	RebuildLayerCompMenus();
}

void LayerWnd::DeleteLayerComp(LayerComp* comp, VD_Wnd* parent)
{
	if (fDoc == nullptr || comp == nullptr)
		return;
	if (!LayerWndCompsPref("AlwaysDeleteLayerComps")) {
		VD_AlertInfo info;
		info.fKind = 1;
		info.fMessage = VD_String(Localize("/Windows/Layers/ThisLayerCompPermanentlyDeleted=The "
		                                   "layer comp %s will be permanently deleted."),
		    comp->Name());
		info.fInformativeText
		    = Localize("/Windows/Layers/AreYouSureYouWantToDoThis=Are you sure you want to do this?");
		info.fButton1 = Localize("/Strings/No=No");
		info.fButton2 = Localize("/Strings/Yes=Yes");
		info.fCheckBoxText = Localize("/Windows/Layers/AlwaysDelete=Always delete");
		info.fCheckBoxState = false;
		if (VD_DoAlert(parent, info) != 1)
			return;
		if (info.fCheckBoxState) {
			if (VD_Message* prefs = LayerWndCompsPrefs())
				prefs->Set("AlwaysDeleteLayerComps", true);
		}
	}
	const int32_t index = fDoc->LayerCompIndex(comp);
	if (index < 0)
		return;
	fDoc->DeleteLayerComp(index);
	RebuildLayerCompMenus();
}

void LayerWnd::RenameLayerComp(LayerComp* comp)
{
	if (fDoc == nullptr || comp == nullptr)
		return;
	const VD_String prompt(Localize("/Windows/Layers/EnterNewNameForLayerComp=Enter a new name for "
	                                "the layer comp %s:"),
	    comp->Name());
	VD_String answer;
	while (answer.IsEmpty()) {
		if (!VD_DoTextEntryAlert(GetWnd(), prompt.Buffer(), answer, false))
			return;
		if (answer.IsEmpty()) {
			Beep(0);
			continue;
		}
		fDoc->PrepUndo(Localize("/Windows/Layers/RenameLayerComp=Rename Layer Comp"),
		    fDoc->CurrentLayer(), false);
		comp->SetName(answer.Buffer());
		fDoc->MarkModified();
		fDoc->SortLayerComps();
		RebuildLayerCompMenus();
	}
}

void LayerWnd::SetSelectedLayersInComp(bool add, LayerComp* comp)
{
	if (fDoc == nullptr || comp == nullptr)
		return;
	// With one layer selected the current layer (the document counts it alone then).
	const int32_t count = fDoc->CountSelectedLayers();
	for (int32_t i = 0; i < count; i++) {
		KovoLayer* layer = count <= 1 ? fDoc->CurrentLayer() : fDoc->GetSelectedLayer(i);
		if (layer == nullptr)
			continue;
		if (!add)
			comp->RemoveLayer(layer);
		else if (!comp->ContainsLayer(layer))
			comp->AddLayer(layer);
	}
	fDoc->MarkModified();
}
