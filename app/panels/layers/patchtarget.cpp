#include "panels/layers/patchtarget.h"

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/patch/patchlayer.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"

namespace {

constexpr int32_t kPatchTargetFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kPatchTargetMenuWidth = 256;
constexpr int32_t kPatchTargetPadding = 256;
constexpr int32_t kPatchTargetButtonWidth = 64;
constexpr int32_t kPatchTargetRedrawAll = 1001;

PatchLayer* PatchTargetLayer(KovoLayer* layer)
{
	return layer != nullptr && layer->LayerType() == LT_PATCH ? static_cast<PatchLayer*>(layer)
	                                                          : nullptr;
}

} // namespace

PatchTarget::PatchTarget(KovoDoc* document, KovoLayer* patch, VD_Wnd* parent)
    : VD_Dialog(Localize("/Dialogs/PatchTarget/Title=Patch Target"), parent)
    , fDoc(document)
    , fPatch(patch)
{
	SetWindowName("PatchTargetDlog");
	auto* layout = new VD_LayoutView(1, 8, VD_Point(8, 8), kPatchTargetFollow);
	layout->PushH(VD_View::ALIGN_LEFT, 8);
	layout->AddChild(new VD_StaticText(Localize("/Dialogs/PatchTarget/Target=Target:")),
	    VD_View::ALIGN_CENTER, 0);
	fMenu = new VD_PopupMenu(kPatchTargetMenuWidth, true, kPatchTargetFollow);
	layout->AddChild(fMenu, VD_View::ALIGN_CENTER, 0);
	layout->Pop();
	layout->AddPadding(kPatchTargetPadding);
	layout->PushH(VD_View::ALIGN_RIGHT, 8);
	auto* ok = new VD_Button(Localize("/Strings/OK=OK"), MSG_OK, kPatchTargetButtonWidth, true);
	auto* cancel = new VD_Button(
	    Localize("/Strings/Cancel=Cancel"), MSG_CANCEL, kPatchTargetButtonWidth, false);
	layout->AddChild(ok, VD_View::ALIGN_RIGHT, 0);
	layout->AddChild(cancel, VD_View::ALIGN_RIGHT, 0);
	layout->Pop();
	SetDefaultButtons(ok, cancel);
	AddView(layout);
}

PatchTarget::~PatchTarget() = default;

void PatchTarget::UpdateValues(bool store)
{
	PatchLayer* patch = PatchTargetLayer(fPatch);
	if (patch == nullptr || fDoc == nullptr)
		return;
	if (!store) {
		fCandidates.RemoveAll();
		auto* menu = new VD_Menu(Localize("/Dialogs/PatchTarget/Siblings=Siblings"));
		KovoLayer* parent = patch->Parent();
		auto* group = parent != nullptr && parent->IsGroupType() ? static_cast<GroupLayer*>(parent)
		                                                         : nullptr;
		const int32_t count = group != nullptr ? group->CountLayers() : fDoc->CountLayers();
		for (int32_t i = 0; i < count; i++) {
			KovoLayer* layer = group != nullptr ? group->Layer(i) : fDoc->Layer(i);
			if (layer == nullptr || layer->LayerType() != LT_VECTOR)
				continue;
			menu->AddItem(layer->Name(), 0, kFirstTargetMessage + fCandidates.Count());
			fCandidates.Append(layer);
		}
		menu->SetChecked(kFirstTargetMessage, true);
		fMenu->SetMenu(menu);
		fMenu->Redraw(true);
		return;
	}
	if (fCandidates.Count() > 0) {
		fDoc->PrepUndo(patch, true);
		fDoc->MarkModified();
		VD_Menu* menu = fMenu->Menu();
		const int32_t index = menu != nullptr ? menu->FirstCheckedMsg() - kFirstTargetMessage : -1;
		auto* chosen = index >= 0 && index < fCandidates.Count()
		    ? static_cast<KovoLayer*>(fCandidates.ItemAt(index))
		    : nullptr;
		patch->SetTargetLayer(chosen);
	}
	VD_Message redraw(kPatchTargetRedrawAll);
	if (VD_Wnd* owner = Owner())
		owner->HandleMessage(&redraw);
}
