#include "dialogs/layersettings/layersettings.h"

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/patch/patchlayer.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_box.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"

namespace {

constexpr int32_t kLsPatchFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kLsPatchMenuWidth = 256;

PatchLayer* LsPatchLayer(KovoLayer* layer)
{
	return layer != nullptr && layer->LayerType() == LT_PATCH ? static_cast<PatchLayer*>(layer)
	                                                          : nullptr;
}

} // namespace

VD_View* LayerDlog::BuildPatchTab()
{
	auto* page = new VD_LayoutView(1, 8, VD_Point(8, 8), kLsPatchFollow);
	auto* box
	    = new VD_Box(Localize("/Dialogs/LayerSettings/PatchTab/PatchSettings=Patch Settings"));
	auto* inner = new VD_LayoutView(0, 8, VD_Point(8, 8), kLsPatchFollow);
	inner->AddChild(new VD_StaticText(Localize("/Dialogs/LayerSettings/PatchTab/Target=Target:")),
	    VD_View::ALIGN_CENTER, 0);
	fPatchTarget = new VD_PopupMenu(kLsPatchMenuWidth, true, kLsPatchFollow);
	inner->AddChild(fPatchTarget, VD_View::ALIGN_CENTER, 0);
	box->AddChild(inner);
	page->AddChild(box, VD_View::ALIGN_CENTER, 0);
	if (fMultipleSelection) {
		fPatchCopyAll = new VD_CheckBox(
		    Localize("/Dialogs/LayerSettings/PatchTab/CopyAllSettingsToOtherLayers=Copy all Patch "
		             "settings to other selected layers"),
		    0, kLsPatchFollow);
		page->AddChild(fPatchCopyAll, VD_View::ALIGN_LEFT, 0);
	}
	return page;
}

void LayerDlog::_RebuildPatchMenu()
{
	fPatchTargets.RemoveAll();
	auto* menu = new VD_Menu(Localize("/Dialogs/LayerSettings/PatchTab/Siblings=Siblings"));
	KovoLayer* parent = fLayer->Parent();
	const auto offer = [this, menu](KovoLayer* layer) {
		if (layer == nullptr || layer->LayerType() != LT_VECTOR)
			return;
		menu->AddItem(layer->Name(), 0, kLayerItemFirst + fPatchTargets.Count());
		fPatchTargets.Append(layer);
	};
	if (parent != nullptr && parent->IsGroupType()) {
		auto* group = static_cast<GroupLayer*>(parent);
		for (int32_t i = 0; i < group->CountLayers(); i++)
			offer(group->Layer(i));
	} else {
		for (int32_t i = 0; i < fDoc->CountLayers(); i++)
			offer(fDoc->Layer(i));
	}
	if (fPatchTargets.Count() > 0) {
		const int32_t index
		    = fPatchTargets.IndexOf(static_cast<PatchLayer*>(fLayer)->TargetLayer());
		menu->SetChecked(kLayerItemFirst + (index >= 0 ? index : 0), true);
	}
	fPatchTarget->SetMenu(menu);
	fPatchTarget->Redraw(true);
}

void LayerDlog::UpdatePatchTab(bool apply, KovoLayer* target, KovoLayer* reference)
{
	if (fPages[kPatch] == nullptr)
		return;
	if (!apply) {
		if (LsPatchLayer(fLayer) != nullptr)
			_RebuildPatchMenu();
		return;
	}
	PatchLayer* to = LsPatchLayer(target);
	if (to == nullptr || LsPatchLayer(reference) == nullptr || fPatchTargets.Count() == 0)
		return;
	VD_Menu* menu = fPatchTarget->Menu();
	const int32_t index = menu != nullptr ? menu->FirstCheckedMsg() - kLayerItemFirst : -1;
	auto* chosen = index >= 0 && index < fPatchTargets.Count()
	    ? static_cast<KovoLayer*>(fPatchTargets.ItemAt(index))
	    : nullptr;
	// A layer deleted since the load is no target.
	if (chosen != nullptr && !fDoc->IsLayerValid(chosen))
		return;
	if (!_CopyAll(fPatchCopyAll) && to->TargetLayer() == chosen)
		return;
	to->SetTargetLayer(chosen);
}
