#include "dialogs/layersettings/layersettings.h"

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/layers/kovolayer.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_box.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_radiobutton.h"

namespace {

constexpr int32_t kLsBonesFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;

// A bone or switch layer (a switch layer is a bone layer with one child shown).
BoneLayer* LsBonesLayer(KovoLayer* layer)
{
	if (layer == nullptr)
		return nullptr;
	const int32_t type = layer->LayerType();
	return type == LT_BONE || type == LT_SWITCH ? static_cast<BoneLayer*>(layer) : nullptr;
}

} // namespace

VD_View* LayerDlog::BuildBonesTab()
{
	auto* page = new VD_LayoutView(1, 8, VD_Point(8, 8), kLsBonesFollow);
	auto* box = new VD_Box(Localize("/Dialogs/LayerSettings/BoneTab/BindingMode=Binding Mode"));
	auto* inner = new VD_LayoutView(1, 8, VD_Point(8, 8), kLsBonesFollow);
	fFlexibleBinding = new VD_RadioButton(
	    Localize("/Dialogs/LayerSettings/BoneTab/FlexibleBinding=Flexible binding"), 0);
	fRegionBinding = new VD_RadioButton(
	    Localize("/Dialogs/LayerSettings/BoneTab/RegionBinding=Region binding"), 0);
	fNestedLayerControl = new VD_CheckBox(
	    Localize("/Dialogs/LayerSettings/BoneTab/AllowNestedLayerControl=Allow nested layer "
	             "control"),
	    0, kLsBonesFollow);
	inner->AddChild(fFlexibleBinding, VD_View::ALIGN_LEFT, 0);
	inner->AddChild(fRegionBinding, VD_View::ALIGN_LEFT, 0);
	inner->AddChild(fNestedLayerControl, VD_View::ALIGN_LEFT, 0);
	box->AddChild(inner);
	page->AddChild(box, VD_View::ALIGN_FILL, 0);
	if (fMultipleSelection) {
		fBonesCopyAll = new VD_CheckBox(
		    Localize("/Dialogs/LayerSettings/BoneTab/CopyAllSettingsToOtherLayers=Copy all Bone "
		             "settings to other selected layers"),
		    0, kLsBonesFollow);
		page->AddChild(fBonesCopyAll, VD_View::ALIGN_LEFT, 0);
	}
	return page;
}

void LayerDlog::UpdateBonesTab(bool apply, KovoLayer* target, KovoLayer* reference)
{
	if (fPages[kBones] == nullptr)
		return;
	if (!apply) {
		BoneLayer* bones = LsBonesLayer(fLayer);
		if (bones == nullptr)
			return;
		// Both ways: a mode other than 1 or 2 shows neither button.
		const int32_t mode = bones->Skeleton()->fBindingMode;
		fFlexibleBinding->SetValue(mode == FLEXI_BINDING, true, false);
		fRegionBinding->SetValue(mode == REGION_BINDING, true, false);
		fNestedLayerControl->SetValue(bones->IsGrandpaBone(), true, true);
		return;
	}
	BoneLayer* to = LsBonesLayer(target);
	BoneLayer* from = LsBonesLayer(reference);
	if (to == nullptr || from == nullptr)
		return;
	const bool copyAll = _CopyAll(fBonesCopyAll);
	const int32_t referenceMode = from->Skeleton()->fBindingMode;
	if (fFlexibleBinding->Value() && (copyAll || referenceMode != FLEXI_BINDING))
		to->Skeleton()->fBindingMode = FLEXI_BINDING;
	else if (fRegionBinding->Value() && (copyAll || referenceMode != REGION_BINDING))
		to->Skeleton()->fBindingMode = REGION_BINDING;
	if (copyAll || fNestedLayerControl->Value() != from->IsGrandpaBone())
		to->SetGrandpaBone(fNestedLayerControl->Value());
}
