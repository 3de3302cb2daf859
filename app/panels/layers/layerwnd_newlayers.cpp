// The Layers panel's new layers: a layer of each kind (pictures, movies, sequences and sounds
// from files included), a group of the selected layers, and copies or references of them.
#include "panels/layers/layerwnd.h"

#include <memory>
#include <vector>

#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/mesh3d/mesh3dlayer.h"
#include "lib_kovo/note/notelayer.h"
#include "lib_kovo/particles/particlelayer.h"
#include "lib_kovo/patch/patchlayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/text/textlayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainlayer/mainlayer.h"
#include "mainwindow/kovownd.h"
#include "panels/layers/patchtarget.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_widgets/dialogs/vd_alert.h"
#include "vd_widgets/tables/vd_tableview.h"

namespace {

void NewLayersSetNoise(MeshLayer* layer, KovoDoc* document)
{
	const float height = document->Height() > 0 ? static_cast<float>(document->Height()) : 1.0f;
	layer->fNoiseAmp = 6.0f / height;
	layer->fNoiseScale = 48.0f / height;
}

// The effect keys every new layer starts with.
void NewLayersEffectKeys(KovoLayer* layer)
{
	layer->fShadowOffset.SetValue(0, 1.0f / 30.0f);
	layer->fShadowBlur.SetValue(0, 1.0f / 60.0f);
	layer->fShadingOffset.SetValue(0, 1.0f / 30.0f);
	layer->fShadingBlur.SetValue(0, 1.0f / 15.0f);
}

// The layer at frame 0, then at the document's frame.
void NewLayersBringToFrame(KovoLayer* layer, KovoDoc* document)
{
	layer->SetCurFrame(0, false, false);
	layer->SetCurFrame(document->CurrentFrame(), false, false);
}

bool NewLayersHasVector(KovoDoc* document, GroupLayer* group)
{
	const int32_t count = group != nullptr ? group->CountLayers() : document->CountLayers();
	for (int32_t i = 0; i < count; i++) {
		KovoLayer* one = group != nullptr ? group->Layer(i) : document->Layer(i);
		if (one != nullptr && one->LayerType() == LT_VECTOR)
			return true;
	}
	return false;
}

// A particle parent starts its simulation afresh; a switch parent gives the layer a unique name
// and shows it from the document's frame.
void NewLayersSettleInParent(KovoLayer* layer, GroupLayer* group, KovoDoc* document)
{
	if (group == nullptr)
		return;
	if (group->LayerType() == LT_PARTICLE) {
		group->SetCurFrame(0, false, false);
		if (document->CurrentFrame() != 0)
			group->SetCurFrame(document->CurrentFrame(), false, false);
	} else if (group->LayerType() == LT_SWITCH) {
		layer->MakeNameUnique();
		static_cast<SwitchLayer*>(group)->SetSwitchValue(document->CurrentFrame(), layer->Name());
	}
}

} // namespace

// #pragma mark - Placing a new layer

void LayerWnd::_ApplyNewLayerDefaults(KovoLayer* layer)
{
	KovoModelState& state = KovoModelState::Instance();
	layer->SetScaleCompensation(state.scaleCompensation.Get());
	if (fAlignNewLayers && state.autoCenterNewLayers)
		layer->AlignWithCamera(fDoc->CurrentFrame(), fDoc, false);
}

// Directly above the reference layer in its group, else at the bottom of the group.
void LayerWnd::_InsertNewLayer(
    std::unique_ptr<KovoLayer> layer, GroupLayer* group, KovoLayer* reference)
{
	KovoLayer* inserted = layer.get();
	if (group == nullptr) {
		const bool atTop = reference != nullptr && reference->Parent() == nullptr
		    && fDoc->LayerID(reference) >= 0;
		fDoc->InsertLayer(std::move(layer), atTop ? reference : nullptr, true, true);
		return;
	}
	inserted->SetDocument(fDoc);
	group->InsertLayer(std::move(layer),
	    reference != nullptr && reference->Parent() == group ? reference : nullptr, true, true);
	NewLayersSettleInParent(inserted, group, fDoc);
}

bool LayerWnd::_SetUpMediaLayer(KovoLayer* layer, int32_t command, const char* path, int32_t frame)
{
	const VD_Path file(path != nullptr ? path : "");
	const VD_String major = file.MimeMajorType();
	const bool timed = command == kAudioLayer || major == "video" || major == "audio";
	if (timed && frame > 1) {
		layer->fVisibility.SetValue(0, false);
		layer->fVisibility.SetValue(1, true);
		layer->SetTimingOffset(1 - frame);
	}
	if (command == kAudioLayer) {
		auto* audio = static_cast<AudioLayer*>(layer);
		return audio->SetAudioFile(path != nullptr ? path : "", false, false) == 0;
	}
	auto* image = static_cast<ImageLayer*>(layer);
	// The size is unset before the source, whose load sizes the layer from the picture; a load
	// of a picture already there would leave an unset size as it is.
	image->SetImageSize(-1.0f, -1.0f);
	image->SetSourceImage(path != nullptr ? path : "");
	(void)image->LoadImage(32, fDoc);
	return true;
}

// #pragma mark - New layers

void LayerWnd::NewLayer(int32_t command, const char* path)
{
	const bool undoPrepared = fUndoPrepared;
	fUndoPrepared = false;
	if (fDoc == nullptr)
		return;
	_SendToPanel(kFocusDocumentView);
	KovoLayer* reference = fDoc->CurrentLayer();
	auto* group = reference != nullptr ? static_cast<GroupLayer*>(reference->Parent()) : nullptr;
	if (!undoPrepared)
		fDoc->PrepUndo(group, false);
	const int32_t frame = fDoc->CurrentFrame();

	std::unique_ptr<KovoLayer> made;
	switch (command) {
	case kVectorLayer: {
		auto vector = std::make_unique<MeshLayer>();
		NewLayersSetNoise(vector.get(), fDoc);
		made = std::move(vector);
		break;
	}
	case kImageLayer:
	case kImageSequence:
		made = std::make_unique<ImageLayer>();
		break;
	case kGroupLayer:
		made = std::make_unique<GroupLayer>();
		break;
	case kBoneLayer:
		made = std::make_unique<BoneLayer>();
		break;
	case kSwitchLayer:
	case kFrameByFrameLayer:
		made = std::make_unique<SwitchLayer>();
		break;
	case kParticleLayer:
		made = std::make_unique<ParticleLayer>();
		break;
	case k3DLayer:
		made = std::make_unique<Mesh3DLayer>();
		break;
	case kNoteLayer:
		made = std::make_unique<NoteLayer>();
		break;
	case kAudioLayer:
		made = std::make_unique<AudioLayer>();
		break;
	case kPatchLayer:
		if (!NewLayersHasVector(fDoc, group))
			return;
		made = std::make_unique<PatchLayer>();
		break;
	case kTextLayer: {
		auto text = std::make_unique<TextLayer>();
		text->SetTextParams(&KovoModelState::Instance().insertText);
		made = std::move(text);
		break;
	}
	default:
		made = std::make_unique<MeshLayer>();
		break;
	}
	KovoLayer* layer = made.get();
	layer->SetDocument(fDoc);
	if (command == kGroupLayer || command == kBoneLayer || command == kSwitchLayer
	    || command == kParticleLayer)
		static_cast<GroupLayer*>(layer)->Expand(true);
	if (command == kSwitchLayer && path != nullptr && path[0] != '\0')
		static_cast<SwitchLayer*>(layer)->SetSourceFile(path);
	if (command == kFrameByFrameLayer) {
		auto* switchLayer = static_cast<SwitchLayer*>(layer);
		switchLayer->Expand(false);
		switchLayer->SetFBFLayer(true);
		auto child = std::make_unique<MeshLayer>();
		MeshLayer* vector = child.get();
		vector->SetDocument(fDoc);
		NewLayersSetNoise(vector, fDoc);
		vector->SetScaleCompensation(KovoModelState::Instance().scaleCompensation.Get());
		vector->SetName("Layer 1");
		switchLayer->AddLayer(std::move(child), true);
		vector->MakeNameUnique();
		switchLayer->SetSwitchValue(frame, vector->Name());
		NewLayersEffectKeys(vector);
		NewLayersBringToFrame(vector, fDoc);
	}
	if (command == kImageLayer || command == kAudioLayer || command == kImageSequence) {
		if (!_SetUpMediaLayer(layer, command, path, frame)) {
			// The layer never joined the document; the undo step taken stays.
			(void)VD_Alert(GetWnd(), VD_ALERT_WARNING,
			    Localize("/Windows/Layers/UnsupportedAudio=The selected audio file is not "
			             "supported."),
			    nullptr, nullptr, Localize("/Strings/OK=OK"));
			return;
		}
	}

	_ApplyNewLayerDefaults(layer);
	if (command == kImageLayer || command == kAudioLayer) {
		layer->SetName(VD_Path(path != nullptr ? path : "").FileName().Buffer());
	} else {
		const int32_t count = group != nullptr ? group->CountLayers() : fDoc->CountLayers();
		layer->SetName(VD_String("Layer %d", count + 1).Buffer());
	}
	_InsertNewLayer(std::move(made), group, reference);

	NewLayersEffectKeys(layer);
	fDoc->SetSelLayer(layer, false, false);
	NewLayersBringToFrame(layer, fDoc);
	fDoc->MarkModified();
	if (fRefreshAfterNewLayer)
		_SendCurrentLayerChanged();
	if (command == kNoteLayer)
		_SendToPanel(kLayerSettings);
	if (fRefreshAfterNewLayer) {
		_SendToPanel(kPanelsUpdate);
		// A picture or movie shows in the views at once.
		_SendToPanel(kRedrawAll);
	} else {
		ReloadLayers();
	}
	if (command == kPatchLayer) {
		_ChoosePatchTarget(layer, reference);
		return;
	}
	const int32_t type = layer->LayerType();
	if (KovoModelState::Instance().inlineLayerNaming.Get() && type != LT_IMAGE
	    && type != LT_AUDIO && type != LT_NOTE && type != LT_PATCH)
		RevealLayerRow(layer);
}

void LayerWnd::_ChoosePatchTarget(KovoLayer* patch, KovoLayer* previous)
{
	KovoDoc* document = fDoc;
	const int32_t result = MainLayer::RunDialog(new PatchTarget(document, patch, GetWnd()));
	// The dialog ran modally: the panel may show another document and the layer may be gone.
	if (result == VD_Dialog::MSG_OK || !document->IsLayerValid(patch))
		return;
	auto* group = static_cast<GroupLayer*>(patch->Parent());
	std::unique_ptr<KovoLayer> removed
	    = group != nullptr ? group->RemoveLayer(patch, true) : document->RemoveLayer(patch, true);
	if (removed == nullptr)
		return;
	removed.reset();
	if (document->CurrentLayer() == patch || !document->IsLayerValid(document->CurrentLayer()))
		document->SetCurrentLayer(nullptr);
	if (previous != nullptr && document->IsLayerValid(previous))
		document->SetSelLayer(previous, false, false);
	document->DepthSort();
	if (document != fDoc)
		return;
	ReloadLayers();
	_SendCurrentLayerChanged();
	_SendToPanel(kPanelsUpdate);
	_SendToPanel(kRedrawAll);
}

// #pragma mark - Grouping

void LayerWnd::GroupSelectedLayers()
{
	if (fDoc == nullptr || fDoc->CurrentLayer() == nullptr)
		return;
	_SendToPanel(kFocusDocumentView);
	KovoLayer* current = fDoc->CurrentLayer();
	const int32_t count = fDoc->CountSelectedLayers();
	std::vector<KovoLayer*> moving;
	if (count < 2) {
		moving.push_back(current);
	} else {
		for (int32_t i = 0; i < count; i++) {
			if (KovoLayer* one = fDoc->GetSelectedLayer(i))
				moving.push_back(one);
		}
	}
	// The nearest enclosing layer that is not itself selected receives the group.
	KovoLayer* reference = current;
	auto* group = static_cast<GroupLayer*>(current->Parent());
	while (group != nullptr && group->SecondarySelection()) {
		reference = group;
		group = static_cast<GroupLayer*>(group->Parent());
	}
	fDoc->PrepUndo(static_cast<KovoLayer*>(nullptr), false);

	auto made = std::make_unique<GroupLayer>();
	GroupLayer* newGroup = made.get();
	newGroup->SetDocument(fDoc);
	newGroup->Expand(true);
	_ApplyNewLayerDefaults(newGroup);
	const int32_t children = group != nullptr ? group->CountLayers() : fDoc->CountLayers();
	newGroup->SetName(VD_String("Layer %d", children + 1).Buffer());
	_InsertNewLayer(std::move(made), group, reference);
	NewLayersEffectKeys(newGroup);
	(void)MoveLayers(moving, newGroup, kPlaceInto, true);

	fDoc->SetSelLayer(newGroup, false, false);
	NewLayersBringToFrame(newGroup, fDoc);
	fDoc->MarkModified();
	if (fRefreshAfterNewLayer) {
		_SendCurrentLayerChanged();
		_SendToPanel(kPanelsUpdate);
		_SendToPanel(kRedrawAll);
	}
	if (KovoModelState::Instance().inlineLayerNaming.Get())
		RevealLayerRow(newGroup);
}

// #pragma mark - Duplicating

void LayerWnd::DuplicateSelectedLayers(bool asReference)
{
	if (fDoc == nullptr || fDoc->CountSelectedLayers() == 0)
		return;
	std::vector<KovoLayer*> sources;
	const int32_t count = fDoc->CountSelectedLayers();
	if (count < 2) {
		if (fDoc->CurrentLayer() != nullptr)
			sources.push_back(fDoc->CurrentLayer());
	} else {
		for (int32_t i = 0; i < count; i++) {
			if (KovoLayer* one = fDoc->GetSelectedLayer(i))
				sources.push_back(one);
		}
	}
	if (sources.empty())
		return;
	for (KovoLayer* one : sources) {
		if (one->LayerType() == LT_TEXT)
			VD_NotificationCenter::Get()->NotifyCode(kTextLayersDuplicating);
	}
	const bool suspended = fTable != nullptr && fTable->UpdatesSuspended();
	if (fTable != nullptr)
		fTable->SetUpdatesSuspended(true, false);
	std::vector<KovoLayer*> copies;
	const int32_t frame = fDoc->CurrentFrame();
	for (size_t i = 0; i < sources.size(); i++) {
		KovoLayer* source = sources[i];
		_SendToPanel(kFocusDocumentView);
		auto* parent = static_cast<GroupLayer*>(source->Parent());
		if (i == 0)
			fDoc->PrepUndo(sources.size() == 1 ? parent : nullptr, false);
		std::unique_ptr<KovoLayer> copy
		    = asReference ? source->DuplicateAsReference() : source->Duplicate();
		if (copy == nullptr)
			continue;
		KovoLayer* made = copy.get();
		VD_String name;
		MakeUniqueLayerName(made, parent, name);
		made->SetName(name.Buffer());
		if (parent == nullptr) {
			fDoc->InsertLayer(std::move(copy), source, true, true);
		} else {
			made->SetDocument(fDoc);
			parent->InsertLayer(std::move(copy), source, true, true);
			if (parent->LayerType() == LT_PARTICLE) {
				parent->SetCurFrame(0, false, false);
				if (frame != 0)
					parent->SetCurFrame(frame, false, false);
			} else if (parent->LayerType() == LT_SWITCH) {
				auto* switchLayer = static_cast<SwitchLayer*>(parent);
				const int32_t at = frame == 0 ? 0 : switchLayer->DocToLayerFrame(frame);
				switchLayer->SwitchValues()->SetValue(at, made->Name());
				switchLayer->SetCurFrame(frame, false, false);
			}
		}
		made->ResolveFollowing();
		if (made->LayerType() == LT_VECTOR) {
			if (K_Mesh* mesh = static_cast<MeshLayer*>(made)->Mesh())
				mesh->ResolveProfileCurves(fDoc);
		}
		fDoc->SetSelLayer(made, !copies.empty(), false);
		NewLayersBringToFrame(made, fDoc);
		copies.push_back(made);
	}
	fDoc->RelinkStyles(nullptr, false, false);
	fDoc->MarkModified();
	_SendCurrentLayerChanged();
	_SendToPanel(kPanelsUpdate);
	if (fTable != nullptr && !suspended) {
		fTable->SetUpdatesSuspended(false, false);
		fTable->UpdateLayout();
		fTable->Refresh();
	}
	if (copies.size() != 1 || !KovoModelState::Instance().inlineLayerNaming.Get())
		return;
	KovoLayer* copy = copies[0];
	const bool movie
	    = copy->LayerType() == LT_IMAGE && static_cast<ImageLayer*>(copy)->IsMovieLayer();
	if (!movie && copy->LayerType() != LT_PATCH)
		RevealLayerRow(copy);
}
