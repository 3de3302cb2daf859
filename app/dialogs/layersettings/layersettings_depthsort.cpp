#include "dialogs/layersettings/layersettings.h"

#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_box.h"
#include "vd_widgets/controls/vd_checkbox.h"

namespace {

constexpr int32_t kLsDepthFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;

GroupLayer* LsDepthGroup(KovoLayer* layer)
{
	if (layer == nullptr)
		return nullptr;
	const int32_t type = layer->LayerType();
	return type == LT_GROUP || type == LT_BONE ? static_cast<GroupLayer*>(layer) : nullptr;
}

} // namespace

VD_View* LayerDlog::BuildDepthSortTab()
{
	auto* page = new VD_LayoutView(1, 8, VD_Point(8, 8), kLsDepthFollow);
	auto* box = new VD_Box(Localize("/Dialogs/LayerSettings/GroupTab/DepthSorting=Depth Sorting"));
	auto* inner = new VD_LayoutView(1, 8, VD_Point(8, 8), kLsDepthFollow);
	fSortByDepth = new VD_CheckBox(
	    Localize("/Dialogs/LayerSettings/GroupTab/SortLayersByDepth=Sort layers by depth"),
	    kDepthSortToggled, kLsDepthFollow);
	fSortByDistance = new VD_CheckBox(
	    Localize("/Dialogs/LayerSettings/GroupTab/SortLayersByTrueDistance=Sort by true distance"),
	    0, kLsDepthFollow);
	fAnimatedLayerOrder = new VD_CheckBox(
	    Localize("/Dialogs/LayerSettings/GroupTab/EnableAnimatedLayerOrder=Enable animated layer "
	             "order"),
	    0, kLsDepthFollow);
	for (VD_CheckBox* each : {fSortByDepth, fSortByDistance, fAnimatedLayerOrder})
		inner->AddChild(each, VD_View::ALIGN_LEFT, 0);
	box->AddChild(inner);
	page->AddChild(box, VD_View::ALIGN_FILL, 0);
	if (fMultipleSelection) {
		fDepthSortCopyAll = new VD_CheckBox(
		    Localize("/Dialogs/LayerSettings/GroupTab/CopyAllSettingsToOtherLayers=Copy all Group "
		             "settings to other selected layers"),
		    0, kLsDepthFollow);
		page->AddChild(fDepthSortCopyAll, VD_View::ALIGN_LEFT, 0);
	}
	return page;
}

void LayerDlog::UpdateDepthSortTab(bool apply, KovoLayer* target, KovoLayer* reference)
{
	if (fPages[kDepthSort] == nullptr)
		return;
	if (!apply) {
		GroupLayer* group = LsDepthGroup(fLayer);
		if (group == nullptr)
			return;
		// Every box both ways: after an undo the reload shows the undone state, and an OK that
		// follows cannot write a stale value back.
		fSortByDepth->SetValue(group->IsDepthSorted(), true, false);
		fSortByDistance->SetValue(group->IsDistanceSorted(), true, false);
		fAnimatedLayerOrder->SetValue(group->IsLayerOrderingEnabled(), true, false);
		_SendToSelf(kDepthSortToggled);
		return;
	}
	GroupLayer* to = LsDepthGroup(target);
	GroupLayer* from = LsDepthGroup(reference);
	if (to == nullptr || from == nullptr)
		return;
	const bool depth = fSortByDepth->Value();
	const bool distance = fSortByDistance->Value();
	const bool ordered = fAnimatedLayerOrder->Value();
	if (!_CopyAll(fDepthSortCopyAll) && depth == from->IsDepthSorted()
	    && distance == from->IsDistanceSorted() && ordered == from->IsLayerOrderingEnabled())
		return;
	to->SetDepthSorted(depth);
	to->SetDistanceSorted(distance);
	to->EnableLayerOrdering(ordered);
}

void LayerDlog::_EnableDepthSort()
{
	if (fPages[kDepthSort] == nullptr)
		return;
	const bool sorted = fSortByDepth->Value();
	fSortByDistance->Enable(sorted);
	fAnimatedLayerOrder->Enable(!sorted);
}
