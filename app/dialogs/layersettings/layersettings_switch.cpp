#include "dialogs/layersettings/layersettings.h"

#include <cstring>

#include "dialogs/keys/lipsync.h"
#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_filedialogs.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_box.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_divider.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"

namespace {

constexpr int32_t kLsSwitchFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kLsSwitchMenuWidth = 160;

SwitchLayer* LsSwitchLayer(KovoLayer* layer)
{
	return layer != nullptr && layer->LayerType() == LT_SWITCH ? static_cast<SwitchLayer*>(layer)
	                                                           : nullptr;
}

} // namespace

void LayerDlog::_ClearObjectPageMembers()
{
	fFlexibleBinding = fRegionBinding = nullptr;
	fNestedLayerControl = fBonesCopyAll = nullptr;
	fSortByDepth = fSortByDistance = fAnimatedLayerOrder = fDepthSortCopyAll = nullptr;
	fNoteText = nullptr;
	fNoteCopyAll = nullptr;
	fPatchTarget = nullptr;
	fPatchCopyAll = nullptr;
	fPatchTargets.RemoveAll();
	fSwitchSourcePopup = nullptr;
	fSwitchInterpolateCheck = fSwitchFrameByFrameCheck = fSwitchCopyAllCheck = nullptr;
	fSwitchDataPath = VD_String();
	fSwitchSoundLayers.RemoveAll();
}

VD_View* LayerDlog::BuildSwitchTab()
{
	fDoc->CollectSoundLayers(fSwitchSoundLayers);
	auto* page = new VD_LayoutView(1, 8, VD_Point(8, 8), kLsSwitchFollow);
	auto* box
	    = new VD_Box(Localize("/Dialogs/LayerSettings/SwitchTab/SwitchSettings=Switch Settings"));
	auto* inner = new VD_LayoutView(1, 8, VD_Point(8, 8), kLsSwitchFollow);
	inner->PushV(VD_View::ALIGN_LEFT, 2);
	inner->AddChild(new VD_StaticText(Localize(
	                    "/Dialogs/LayerSettings/SwitchTab/SelectLipSyncSource=Select audio sync "
	                    "source:")),
	    VD_View::ALIGN_LEFT, 0);
	fSwitchSourcePopup = new VD_PopupMenu(kLsSwitchMenuWidth, true, kLsSwitchFollow);
	inner->AddChild(fSwitchSourcePopup, VD_View::ALIGN_LEFT, 0);
	inner->Pop();
	fSwitchInterpolateCheck = new VD_CheckBox(
	    Localize("/Dialogs/LayerSettings/SwitchTab/InterpolateSubLayers=Interpolate sub-layers"), 0,
	    kLsSwitchFollow);
	inner->AddChild(fSwitchInterpolateCheck, VD_View::ALIGN_LEFT, 0);
	inner->AddChild(new VD_Divider(false), VD_View::ALIGN_FILL, 0);
	fSwitchFrameByFrameCheck = new VD_CheckBox(
	    Localize("/Dialogs/LayerSettings/SwitchTab/FrameByFrameDrawing=Frame-by-frame drawing"), 0,
	    kLsSwitchFollow);
	inner->AddChild(fSwitchFrameByFrameCheck, VD_View::ALIGN_LEFT, 0);
	box->AddChild(inner);
	page->AddChild(box, VD_View::ALIGN_FILL, 0);
	if (fMultipleSelection) {
		fSwitchCopyAllCheck = new VD_CheckBox(
		    Localize("/Dialogs/LayerSettings/SwitchTab/CopyAllSettingsToOtherLayers=Copy all "
		             "Switch settings to other selected layers"),
		    0, kLsSwitchFollow);
		page->AddChild(fSwitchCopyAllCheck, VD_View::ALIGN_LEFT, 0);
	}

	auto* menu = new VD_Menu("Lip-Sync");
	menu->AddItem(Localize("/Menus/LayerBlendMode/None=None"), 0, kSwitchSourceNone);
	menu->AddSeparator();
	if (fSwitchSoundLayers.Count() > 0) {
		for (int32_t i = 0; i < fSwitchSoundLayers.Count(); i++) {
			const auto* sound = static_cast<const KovoLayer*>(fSwitchSoundLayers.ItemAt(i));
			menu->AddItem(sound->Name(), 0, kLayerItemFirst + i);
		}
		menu->AddSeparator();
	}
	menu->AddItem(
	    Localize("/Menus/LayerBlendMode/SwitchDataFile=Switch Data File..."), 0, kSwitchDataFile);
	menu->SetChecked(kSwitchSourceNone, true);
	fSwitchSourcePopup->SetMenu(menu);
	return page;
}

void LayerDlog::_ChooseSwitchData(VD_Message* message)
{
	if (fSwitchSourcePopup == nullptr || LsSwitchLayer(fLayer) == nullptr)
		return;
	VD_Menu* menu = fSwitchSourcePopup->Menu();
	VD_String chosen;
	if (message->FindString("path", chosen)) {
		fSwitchDataPath = chosen;
		menu->UncheckAll();
		menu->SetChecked(kSwitchDataFile, true);
		fSwitchSourcePopup->Redraw(true);
		return;
	}
	// Until a file is chosen the source is none: a cancelled chooser leaves it so.
	menu->UncheckAll();
	menu->SetChecked(kSwitchSourceNone, true);
	fSwitchSourcePopup->Redraw(true);
	(void)OpenFile(DialogWindow(), Localize("/Dialogs/LayerSettings/SelectSwitchData=Select Data"),
	    this, kSwitchDataFile, "Switch Data Files", "*.dat;*.txt", nullptr, false);
}

void LayerDlog::UpdateSwitchTab(bool apply, KovoLayer* target, KovoLayer* reference)
{
	if (fPages[kSwitch] == nullptr)
		return;
	if (!apply) {
		SwitchLayer* layer = LsSwitchLayer(fLayer);
		if (layer == nullptr)
			return;
		fSwitchInterpolateCheck->SetValue(layer->InterpMode(), true, true);
		if (fSwitchFrameByFrameCheck != nullptr)
			fSwitchFrameByFrameCheck->SetValue(layer->IsFBFLayer(), true, true);
		fSwitchDataPath = VD_String();
		return;
	}
	SwitchLayer* to = LsSwitchLayer(target);
	SwitchLayer* from = LsSwitchLayer(reference);
	if (to == nullptr || from == nullptr)
		return;
	const bool copyAll = _CopyAll(fSwitchCopyAllCheck);
	const int32_t frame = to->CurFrame();
	const VD_Menu* menu = fSwitchSourcePopup->Menu();
	const int32_t source = menu != nullptr ? menu->FirstCheckedMsg() : kSwitchSourceNone;
	if (source == kSwitchDataFile) {
		if (!fSwitchDataPath.IsEmpty()
		    && (copyAll || std::strcmp(from->SourceFile(), fSwitchDataPath.Buffer()) != 0))
			to->SetSourceFile(fSwitchDataPath.Buffer(), 0);
	} else if (source >= kLayerItemFirst && source <= kLayerItemLast) {
		const int32_t index = source - kLayerItemFirst;
		auto* sound = index < fSwitchSoundLayers.Count()
		    ? static_cast<KovoLayer*>(fSwitchSoundLayers.ItemAt(index))
		    : nullptr;
		if (sound != nullptr && fDoc->IsLayerValid(sound) && sound->IsAudioType())
			LipSync::Run(fDoc, to, static_cast<AudioLayer*>(sound),
			    CountViews() > 0 ? FirstView() : nullptr);
	}
	if (copyAll || fSwitchInterpolateCheck->Value() != from->InterpMode())
		to->SetInterpMode(fSwitchInterpolateCheck->Value());
	if (fSwitchFrameByFrameCheck != nullptr
	    && (copyAll || fSwitchFrameByFrameCheck->Value() != from->IsFBFLayer()))
		to->SetFBFLayer(fSwitchFrameByFrameCheck->Value());
	to->SetCurFrame(frame - to->TotalTimingOffset(), false, false);
}
