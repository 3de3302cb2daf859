#include "dialogs/import/synclayerrefdlog.h"

#include "lib_kovo/layers/kovolayerrefsyncoptions.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_statictext.h"

namespace {

constexpr int32_t kSyncRefFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kSyncRefButtonWidth = 64;
constexpr int32_t kSyncRefIndent = 16;
constexpr int32_t kSyncRefGap = 8;

// The flags in the order of the boxes.
bool* SyncRefFlag(KovoLayerRefSyncOptions& options, size_t index)
{
	bool* flags[] = {&options.fAddNewLayers, &options.fRemoveMissingLayers,
	    &options.fReplaceMismatchedVectors, &options.fReplaceMismatchedBones};
	return flags[index];
}

} // namespace

void SyncLayerRefDlog::SetDefaults(KovoLayerRefSyncOptions& options)
{
	options.fAddNewLayers = true;
	options.fRemoveMissingLayers = true;
	options.fReplaceMismatchedVectors = false;
	options.fReplaceMismatchedBones = true;
}

SyncLayerRefDlog::SyncLayerRefDlog(KovoLayerRefSyncOptions* options, VD_Wnd* parent)
    : VD_Dialog(Localize("/Dialogs/SyncLayerRef/Title=Reference Update Options"), parent)
    , fOptions(options)
{
	SetWindowName("SyncLayerRefDlog");
	auto* layout = new VD_LayoutView(1, 8, VD_Point(8, 8), kSyncRefFollow);
	auto label = [layout](const char* text) {
		layout->AddChild(new VD_StaticText(text), VD_View::ALIGN_LEFT, 0);
	};
	auto box = [this, layout](size_t index, const char* text) {
		fBoxes[index] = new VD_CheckBox(text, 0, kSyncRefFollow);
		layout->AddChild(fBoxes[index], VD_View::ALIGN_LEFT, kSyncRefIndent);
	};
	label(
	    Localize("/Dialogs/SyncLayerRef/HandleConflicts=How would you like to handle conflicts?"));
	layout->AddPadding(kSyncRefGap);
	label(Localize("/Dialogs/SyncLayerRef/LayerDifferences=Layer differences"));
	box(0,
	    Localize("/Dialogs/SyncLayerRef/AddMissingLayers=Add new/missing layers from the original "
	             "source"));
	box(1,
	    Localize("/Dialogs/SyncLayerRef/RemoveMissingLayers=Remove layers that don't exist in the "
	             "original"));
	label(Localize("/Dialogs/SyncLayerRef/VectorDifferences=Vector differences"));
	box(2, Localize("/Dialogs/SyncLayerRef/ReplaceMismatchedVectors=Replace mismatched vectors"));
	label(Localize("/Dialogs/SyncLayerRef/BoneDifferences=Bone differences"));
	box(3, Localize("/Dialogs/SyncLayerRef/ReplaceMismatchedBones=Replace mismatched bones"));
	layout->PushH(VD_View::ALIGN_RIGHT, 8);
	auto* ok = new VD_Button(Localize("/Strings/OK=OK"), MSG_OK, kSyncRefButtonWidth, true);
	auto* cancel
	    = new VD_Button(Localize("/Strings/Cancel=Cancel"), MSG_CANCEL, kSyncRefButtonWidth, false);
	layout->AddChild(ok, VD_View::ALIGN_RIGHT, 0);
	layout->AddChild(cancel, VD_View::ALIGN_RIGHT, 0);
	layout->Pop();
	SetDefaultButtons(ok, cancel);
	AddView(layout);
}

SyncLayerRefDlog::~SyncLayerRefDlog() = default;

VD_CheckBox* SyncLayerRefDlog::Box(int32_t index) const
{
	return index >= 0 && index < int32_t(fBoxes.size()) ? fBoxes[size_t(index)] : nullptr;
}

void SyncLayerRefDlog::UpdateValues(bool store)
{
	if (fOptions == nullptr)
		return;
	for (size_t i = 0; i < fBoxes.size(); i++) {
		bool* flag = SyncRefFlag(*fOptions, i);
		if (store)
			*flag = fBoxes[i]->Value();
		else
			fBoxes[i]->SetValue(*flag, true, true);
	}
}

bool SyncLayerRefDlog::OnValidate()
{
	return true;
}
