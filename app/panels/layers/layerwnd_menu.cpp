// The Layers panel's row menu (what a right click on a row offers), the label-colour menu, the
// source files of media layers and the quick-settings pop-up of the current layer.
#include "panels/layers/layerwnd.h"

#include <sys/stat.h>

#include <memory>
#include <vector>

#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/layercomp.h"
#include "lib_kovo/particles/particlelayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/text/textlayer.h"
#include "panels/layers/quicksettings.h"
#include "vd_base/foundation/vd_fileref.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_shell.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_shellservices.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_labelcolors.h"
#include "vd_media/sounds/vd_soundclip.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/tables/vd_tablecolumn.h"
#include "vd_widgets/tables/vd_tableview.h"

namespace {

constexpr int32_t kLayerMenuMaxSwitchChildren = 200;

struct LayerMenuKind {
	const char* label;
	int32_t message;
};

constexpr LayerMenuKind kLayerMenuKinds[] = {
    {"/Windows/Layers/ReferenceVector=Vector", 5132},
    {"/Windows/Layers/Image=Image", 5133},
    {"/Windows/Layers/Group=Group", 5134},
    {"/Windows/Layers/Bone=Bone", 5135},
    {"/Windows/Layers/FrameByFrame=Frame By Frame", 5136},
    {"/Windows/Layers/Switch=Switch", 5137},
    {"/Windows/Layers/Particle=Particle", 5138},
    {"/Windows/Layers/Note=Note", 5139},
    {"/Windows/Layers/3DVector3D=3D Vector", 5140},
    {"/Windows/Layers/Audio=Audio", 5141},
    {"/Windows/Layers/Patch=Patch", 5142},
    {"/Windows/Layers/Text=Text", 5143},
};

bool LayerMenuIsGroupLike(const KovoLayer* layer)
{
	const int32_t type = layer != nullptr ? layer->LayerType() : LT_UNKNOWN;
	return type >= LT_GROUP && type <= LT_PARTICLE;
}

// Whether the layer is of the kind a Select Child Layers item stands for.
bool LayerMenuIsOfKind(const KovoLayer* layer, int32_t message)
{
	const int32_t type = layer->LayerType();
	switch (message) {
	case 5132:
		return type == LT_VECTOR;
	case 5133:
		return type == LT_IMAGE;
	case 5134:
		return LayerMenuIsGroupLike(layer);
	case 5135:
		return type == LT_BONE;
	case 5136:
	case 5137:
		return type == LT_SWITCH
		    && static_cast<const SwitchLayer*>(layer)->IsFBFLayer() == (message == 5136);
	case 5138:
		return type == LT_PARTICLE;
	case 5139:
		return type == LT_NOTE;
	case 5140:
		return type == LT_3D;
	case 5141:
		return type == LT_AUDIO;
	case 5142:
		return type == LT_PATCH;
	case 5143:
		return type == LT_TEXT;
	default:
		return false;
	}
}

// A file that exists and is not a folder.
bool LayerMenuIsExistingFile(const VD_Path& path)
{
	bool folder = false;
	return !path.IsEmpty() && path.Exists(&folder) && !folder;
}

bool LayerMenuHasLoadedSound(KovoLayer* layer)
{
	if (layer == nullptr || !layer->IsKindOf("AudioLayer"))
		return false;
	const VD_SoundClip* clip = static_cast<AudioLayer*>(layer)->SoundClip();
	return clip != nullptr && clip->HasSamples();
}

void LayerMenuAdd(VD_Menu& menu, const char* label, int32_t message)
{
	menu.AddItem(Localize(label), 0, message);
}

} // namespace

// #pragma mark - The row menu

VD_Menu* LayerWnd::MenuForCell(VD_Table*, void* item, VD_TableColumn* column)
{
	auto* layer = static_cast<KovoLayer*>(item);
	if (fDoc == nullptr || layer == nullptr || !fDoc->IsLayerValid(layer))
		return nullptr;
	return ContextMenuForRow(layer, column);
}

VD_Menu* LayerWnd::ContextMenuForRow(KovoLayer* layer, VD_TableColumn* column)
{
	if (layer == nullptr)
		return nullptr;
	if (column != nullptr && column->identifier.Equals("Visibility")) {
		PrepareLabelColorMenu(layer);
		_SendToPanel(kFocusDocumentView);
		return fLabelColorMenu.get();
	}
	if (fLayerOptionsMenu == nullptr) {
		fLayerOptionsMenu = std::make_unique<VD_Menu>("Layer Options");
		fLayerOptionsMenu->SetMessageTarget(this);
	}
	VD_Menu& menu = *fLayerOptionsMenu;
	menu.RemoveAllItems();
	LayerMenuAdd(menu, "/Windows/Layers/QuickSettingsForLayer=Quick Settings...", kQuickSettingsCommand);
	menu.AddSeparator();
	KovoLayer* parent = layer->Parent();
	if (parent != nullptr && parent->LayerType() == LT_SWITCH)
		LayerMenuAdd(menu, "/Windows/Layers/MakeActiveChild=Make Active Child", kMakeActiveChild);
	if (fTable != nullptr && !fTable->FilterText().IsEmpty()) {
		LayerMenuAdd(menu,
		    "/Windows/Layers/RevealLayerInUnfilteredList=Reveal Layer In Unfiltered List",
		    kRevealUnfiltered);
		menu.AddSeparator();
	} else if (LayerMenuIsGroupLike(layer)) {
		auto* types = new VD_Menu("Layer Types");
		BuildLayerTypesMenu(*types);
		types->SetMessageTarget(this);
		menu.AddSubmenu(Localize("/Windows/Layers/SelectChildLayers=Select Child Layers"), types);
		menu.AddSeparator();
	}
	const VD_String explorer(Localize("/Strings/Explorer=Explorer"));
	if (LayerMenuIsExistingFile(layer->HsvImage())) {
		const VD_String format(
		    Localize("/Windows/Layers/RevealHSVModifierImage=Reveal HSV Modifier Image in %s"));
		menu.AddItem(VD_String(format.Buffer(), explorer.Buffer()).Buffer(), 0, kRevealHsvImage);
	}
	if (LayerMenuIsExistingFile(layer->LayerScript())) {
		const VD_String format(
		    Localize("/Windows/Layers/RevealLayerScript=Reveal Layer Script in %s"));
		menu.AddItem(
		    VD_String(format.Buffer(), explorer.Buffer()).Buffer(), 0, kRevealLayerScript);
	}

	const int32_t type = layer->LayerType();
	bool middleGroups = false;
	if (type == LT_SWITCH && static_cast<SwitchLayer*>(layer)->CountLayers() > 0) {
		auto* switchLayer = static_cast<SwitchLayer*>(layer);
		for (int32_t i = switchLayer->CountLayers() - 1; i >= 0; i--) {
			if (i < kLayerMenuMaxSwitchChildren)
				menu.AddItem(switchLayer->Layer(i)->Name(), 0, kFirstSwitchChild + i);
		}
		if (KovoLayer* shown = fDoc != nullptr
		        ? switchLayer->ActiveChildAt(fDoc->CurrentFrame())
		        : nullptr)
			menu.SetCheckedLabel(shown->Name(), true);
		menu.AddSeparator();
		middleGroups = true;
	} else if (type == LT_PARTICLE) {
		auto* particles = static_cast<ParticleLayer*>(layer);
		const bool on = particles->RunningTrack()->GetValue(particles->CurFrame());
		LayerMenuAdd(menu,
		    on ? "/Windows/Layers/ParticlesOff=Turn Particles Off"
		       : "/Windows/Layers/ParticlesOn=Turn Particles On",
		    kToggleParticles);
		menu.AddSeparator();
		middleGroups = true;
	} else if (type == LT_IMAGE || type == LT_AUDIO) {
		VD_Path path;
		VD_String kind;
		GetSourceMedia(layer, path, nullptr, kind);
		if (LayerMenuIsExistingFile(path)) {
			const VD_String reveal(Localize("/Windows/Layers/RevealSourceMedia=Reveal Source %s In %s"));
			const VD_String open(Localize("/Windows/Layers/OpenSourceMedia=Open Source %s"));
			menu.AddItem(VD_String(reveal.Buffer(), kind.Buffer(), explorer.Buffer()).Buffer(), 0,
			    kRevealSource);
			menu.AddItem(VD_String(open.Buffer(), kind.Buffer()).Buffer(), 0, kOpenSource);
			menu.AddSeparator();
			middleGroups = true;
		}
	}
	if (type == LT_GROUP) {
		LayerMenuAdd(menu, "/Windows/Layers/ConvertToBone=Convert To Bone", 5014);
		LayerMenuAdd(menu, "/Windows/Layers/ConvertToSwitch=Convert To Switch", 5015);
		menu.AddSeparator();
		middleGroups = true;
	} else if (type == LT_BONE
	    || (type == LT_IMAGE && static_cast<ImageLayer*>(layer)->IsImageSequenceLayer())) {
		LayerMenuAdd(menu, "/Windows/Layers/ConvertToSwitch=Convert To Switch", 5015);
		menu.AddSeparator();
		middleGroups = true;
	} else if (type == LT_TEXT) {
		LayerMenuAdd(menu, "/Windows/Layers/ConvertToVector=Convert To Vector", 5043);
		menu.AddSeparator();
		middleGroups = true;
	}
	if (LayerMenuHasLoadedSound(layer)) {
		LayerMenuAdd(menu, "/Windows/Layers/ExportAudio=Export Audio...", kExportAudio);
		menu.AddSeparator();
		middleGroups = true;
	}
	if (type == LT_GROUP || type == LT_BONE) {
		LayerMenuAdd(menu, "/Windows/Layers/NoGroupMask=No Group Mask", 5045);
		LayerMenuAdd(menu, "/Windows/Layers/MaskHideAll=Mask - Inside Bottom Layer", 5047);
		LayerMenuAdd(menu, "/Windows/Layers/MaskRevealAll=Mask - Outside Bottom Layer", 5046);
		const int32_t mode = static_cast<GroupLayer*>(layer)->GetGroupMask();
		if (mode >= 0 && mode <= 2)
			menu.SetChecked(kFirstGroupMask + mode, true);
		menu.AddSeparator();
		middleGroups = true;
	}
	if (parent != nullptr && LayerMenuIsGroupLike(parent)
	    && static_cast<GroupLayer*>(parent)->GetGroupMask() != GROUP_MASK_NONE) {
		if (middleGroups)
			menu.AddSeparator();
		static constexpr LayerMenuKind kMasking[] = {
		    {"/Dialogs/LayerSettings/MaskingTab/MaskThisLayer=Mask this layer", 5048},
		    {"/Dialogs/LayerSettings/MaskingTab/DontMaskThisLayer=Don't mask this layer", 5049},
		    {"/Dialogs/LayerSettings/MaskingTab/AddToMask=+ Add to mask", 5050},
		    {"/Dialogs/LayerSettings/MaskingTab/AddInvisiblyToMask=+ Add to mask, but keep "
		     "invisible",
		        5052},
		    {"/Dialogs/LayerSettings/MaskingTab/SubtractInvisiblyFromMask=- Subtract from mask "
		     "(this layer will be invisible)",
		        5053},
		    {"/Dialogs/LayerSettings/MaskingTab/ClearThenAddToMask=+ Clear the mask, then add "
		     "this layer to it",
		        5054},
		    {"/Dialogs/LayerSettings/MaskingTab/ClearThenAddInvisiblyToMask=+ Clear the mask, "
		     "then add this layer invisibly to it",
		        5055},
		};
		for (const LayerMenuKind& item : kMasking)
			LayerMenuAdd(menu, item.label, item.message);
		const int32_t mode = layer->MaskingMode();
		if (mode != MM_SUB_MASK && mode >= 0 && mode <= 7)
			menu.SetChecked(kFirstMaskingMode + mode, true);
		menu.AddSeparator();
	}
	if (layer->IsReferencedLayer()) {
		LayerMenuAdd(menu, "/Windows/Layers/LocateOriginalLayer=Locate Original Layer", 5068);
		LayerMenuAdd(menu, "/Windows/Layers/BreakLayerReference=Break Layer Reference", 5069);
		LayerMenuAdd(menu, "/Windows/Layers/ResyncAllChannels=Sync All Channels To Original", 5070);
		LayerMenuAdd(menu, "/Windows/Layers/UpdateLayerReference=Update Layer Reference...", 5002);
		menu.AddSeparator();
	}
	LayerMenuAdd(menu, "/Windows/Layers/AddTags=Add Tags...", 5124);
	LayerMenuAdd(menu, "/Windows/Layers/RemoveTags=Remove Tags...", 5125);
	menu.AddSeparator();
	LayerMenuAdd(menu, "/Windows/Layers/GroupWithSelection=Group With Selection", kGroupWithSelection);
	LayerMenuAdd(menu, "/Windows/Layers/DuplicateLayer=Duplicate Layer", kDuplicateLayer);
	LayerMenuAdd(menu, "/Windows/Layers/ReferenceLayer=Reference Layer", kReferenceLayer);
	LayerMenuAdd(menu, "/Windows/Layers/DeleteLayer=Delete Layer", kDeleteLayer);
	AddLayerCompItems(menu);
	_SendToPanel(kFocusDocumentView);
	return fLayerOptionsMenu.get();
}

void LayerWnd::BuildLayerTypesMenu(VD_Menu& menu)
{
	for (const LayerMenuKind& kind : kLayerMenuKinds)
		LayerMenuAdd(menu, kind.label, kind.message);
}

void LayerWnd::AddLayerCompItems(VD_Menu& menu)
{
	if (fDoc == nullptr || fDoc->CountLayerComps() == 0)
		return;
	menu.AddSeparator();
	LayerMenuAdd(menu, "/Windows/Layers/LayerComps=Layer Comps", 5118);
	menu.SetEnabled(5118, false);
	std::vector<KovoLayer*> selected;
	const int32_t count = fDoc->CountSelectedLayers();
	if (count < 2) {
		if (fDoc->CurrentLayer() != nullptr)
			selected.push_back(fDoc->CurrentLayer());
	} else {
		for (int32_t i = 0; i < count; i++) {
			if (KovoLayer* one = fDoc->GetSelectedLayer(i))
				selected.push_back(one);
		}
	}
	for (int32_t c = 0; c < fDoc->CountLayerComps(); c++) {
		LayerComp* comp = fDoc->GetLayerComp(c);
		if (comp == nullptr)
			continue;
		bool any = false;
		bool all = !selected.empty();
		for (KovoLayer* one : selected) {
			const bool member = comp->ContainsLayer(one);
			any = any || member;
			all = all && member;
		}
		VD_String label;
		if (selected.size() >= 2 && any)
			label = VD_String("%s %s", all ? "+" : "-", comp->Name());
		else
			label = VD_String("  %s", comp->Name());
		menu.AddItem(label.Buffer(), 0, kToggleCompMembership);
		if (any)
			menu.CheckItemAt(menu.CountItems() - 1);
	}
}

void LayerWnd::ToggleLayerCompMembership()
{
	if (fLayerOptionsMenu != nullptr)
		ToggleLayerCompMembershipAt(fLayerOptionsMenu->PressedIndex());
}

void LayerWnd::ToggleLayerCompMembershipAt(int32_t chosen)
{
	if (fDoc == nullptr || fLayerOptionsMenu == nullptr)
		return;
	const VD_Menu& menu = *fLayerOptionsMenu;
	if (chosen < 0 || chosen >= menu.CountItems())
		return;
	// The comp items close the menu, in the document's order.
	const int32_t index = fDoc->CountLayerComps() + chosen - menu.CountItems();
	if (index < 0 || index >= fDoc->CountLayerComps())
		return;
	LayerComp* comp = fDoc->GetLayerComp(index);
	if (comp == nullptr)
		return;
	// "-": only some of the selected layers are members, which counts as none.
	const bool member
	    = menu.IsItemCheckedAt(chosen) && !menu.ItemLabelAt(chosen).StartsWith("-");
	SetSelectedLayersInComp(!member, comp);
}

// #pragma mark - Selecting and revealing

void LayerWnd::SelectChildLayersOfKind(GroupLayer* group, int32_t kindMessage, bool* firstSelected)
{
	if (group == nullptr || fDoc == nullptr)
		return;
	group->Expand(true);
	bool local = false;
	bool& first = firstSelected != nullptr ? *firstSelected : local;
	for (int32_t i = 0; i < group->CountLayers(); i++) {
		KovoLayer* child = group->Layer(i);
		if (child == nullptr)
			continue;
		if (LayerMenuIsOfKind(child, kindMessage)) {
			fDoc->SetSelLayer(child, first, false);
			first = true;
		}
		if (LayerMenuIsGroupLike(child))
			SelectChildLayersOfKind(static_cast<GroupLayer*>(child), kindMessage, &first);
	}
}

void LayerWnd::RevealInUnfilteredList()
{
	KovoLayer* layer = fDoc != nullptr ? fDoc->CurrentLayer() : nullptr;
	if (layer == nullptr || fTable == nullptr)
		return;
	// The search field and its kind menus belong to the search bar; the table's filter is ours.
	if (!fTable->FilterText().IsEmpty()) {
		fTable->SetFilterTextQuietly("");
		fTable->ReloadData();
		fTable->SortRows();
		fTable->UpdateLayout();
		if (!fTable->UpdatesSuspended())
			fTable->Refresh();
	}
	for (KovoLayer* up = layer->Parent(); up != nullptr; up = up->Parent())
		static_cast<GroupLayer*>(up)->Expand(true);
	fDoc->SetSelLayer(layer, false, false);
	ReloadLayers();
	const int32_t row = fTable->VisibleIndexOfItem(layer);
	if (row > 0)
		fTable->ScrollRowIntoView(row, false);
}

void LayerWnd::GetSourceMedia(KovoLayer* layer, VD_Path& path,
    std::shared_ptr<VD_FileRef>* fileRef, VD_String& kindWord)
{
	path.Set("");
	kindWord.Set("");
	if (fileRef != nullptr)
		fileRef->reset();
	if (layer == nullptr)
		return;
	if (layer->LayerType() == LT_IMAGE) {
		auto* image = static_cast<ImageLayer*>(layer);
		path.Set(image->SourceImage().Buffer());
		if (fileRef != nullptr)
			*fileRef = image->SourceFileRef(0);
		if (image->IsMovieLayer())
			kindWord.Set(Localize("/Windows/Layers/FileTypeVideo=Video"));
		else if (image->IsImageSequenceLayer())
			kindWord.Set(Localize("/Windows/Layers/FileTypeImageSequence=Image Sequence"));
		else
			kindWord.Set(Localize("/Windows/Layers/FileTypeImage=Image"));
	} else if (layer->LayerType() == LT_AUDIO) {
		auto* audio = static_cast<AudioLayer*>(layer);
		path.Set(audio->AudioFile(fileRef).Buffer());
		kindWord.Set(Localize("/Windows/Layers/FileTypeAudioFile=Audio File"));
	}
}

bool LayerWnd::OpenMediaFile(const char* path)
{
	if (path == nullptr || path[0] == '\0')
		return false;
	struct stat info {};
	VD_Path file(path);
	// Absolute, so that the opener never takes the name for one of its switches.
	file.MakeAbsolute();
	const VD_String major = file.MimeMajorType();
	const bool media = major == "image" || major == "video" || major == "audio";
	if (::stat(file.Buffer(), &info) != 0 || !S_ISREG(info.st_mode) || !media) {
		(void)RevealInExplorer(file.Buffer());
		return false;
	}
	OpenWithShell(file.Buffer());
	return true;
}

void LayerWnd::RevealSourceMedia()
{
	_ActOnSourceMedia(false);
}

void LayerWnd::OpenSourceMedia()
{
	_ActOnSourceMedia(true);
}

void LayerWnd::_ActOnSourceMedia(bool open)
{
	KovoLayer* layer = fDoc != nullptr ? fDoc->CurrentLayer() : nullptr;
	VD_Path path;
	VD_String kind;
	std::shared_ptr<VD_FileRef> reference;
	GetSourceMedia(layer, path, &reference, kind);
	if (path.IsEmpty())
		return;
	if (reference != nullptr)
		(void)reference->AddUser();
	// The document names the file: only a picture, movie or sound is handed to a program.
	if (open)
		(void)OpenMediaFile(path.Buffer());
	else
		(void)RevealInExplorer(path.Buffer());
	if (reference != nullptr)
		reference->Release();
}

// #pragma mark - Label colours and quick settings

void LayerWnd::PrepareLabelColorMenu(KovoLayer* layer)
{
	fLabelMenuLayer = layer;
	fApplyLabelToSelection = layer != nullptr && layer->SecondarySelection();
	if (fLabelColorMenu == nullptr) {
		fLabelColorMenu = std::make_unique<VD_Menu>("Label Color");
		fLabelColorMenu->SetMessageTarget(this);
	}
	BuildLabelColorMenu(*fLabelColorMenu, kFirstLabel);
	const int32_t color = layer != nullptr ? layer->LabelColor() : -1;
	if (color >= 0 && color <= 11)
		fLabelColorMenu->SetChecked(kFirstLabel + color, true);
}

void LayerWnd::SetLabelColorFromCommand(int32_t command, KovoLayer* layer)
{
	if (layer == nullptr)
		return;
	layer->SetLabelColor(command >= kFirstLabel + 1 && command <= kFirstLabel + 11
	        ? command - kFirstLabel
	        : 0);
}

void LayerWnd::ShowLayerPopup(VD_Point where)
{
	VD_Wnd* window = GetWnd();
	if (window == nullptr)
		return;
	if (fLayerPopup == nullptr)
		fLayerPopup = std::make_unique<LayerPopup>();
	fLayerPopup->SetDocument(fDoc);
	fLayerPopup->DoPopup(window, where, false);
}
