// The script interface's layer operations: create, duplicate, delete and move layers, change the
// selected layer and the frame, and keep the panels in step.
#include "scripting/interface/scriptinterface.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/layers/layerfactory.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "scripting/scripthost.h"
#include "vd_media/sounds/vd_audiomixer.h"
#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"

namespace {

// The main window's message codes.
constexpr int32_t kRedrawAll = 1001;
constexpr int32_t kFrameChanged = 1004;
constexpr int32_t kCurrentLayerChanged = 1005;
constexpr int32_t kPanelsUpdate = 1006;
constexpr int32_t kStopPlayback = 1103;
constexpr int32_t kFirstAlignCommand = 3860;
// Sent to every observer when layers were added to or removed from a document.
constexpr int32_t kLayersAddedOrRemoved = -101000;

// The main layer's sound stops, its output stream with it, and so does playback; without a
// main window nothing plays.
void StopSound()
{
	if (VD_AudioMixer* mixer = CurrentScriptHost().AudioMixer(); mixer != nullptr)
		mixer->Stop(true);
	SendToMainWindow(kStopPlayback);
}

// Brings a layer to frame 0 and then to the document's frame.
void ResetToDocFrame(KovoLayer* layer, KovoDoc& document)
{
	const bool muted = document.RenderMutedChannels();
	layer->SetCurFrame(0, false, muted);
	layer->SetCurFrame(document.CurFrame(), false, muted);
}

void ResetParticleParent(KovoLayer* parent, KovoDoc& document)
{
	if (parent != nullptr && parent->LayerType() == LT_PARTICLE)
		ResetToDocFrame(parent, document);
}

GroupLayer* AsGroup(KovoLayer* layer)
{
	return layer != nullptr && layer->IsGroupType() ? static_cast<GroupLayer*>(layer) : nullptr;
}

// Takes the layer out of its parent or, at the top level, out of the document (whose own lists
// are rebuilt). A particle parent is brought to its frames again.
std::unique_ptr<KovoLayer> TakeOut(KovoLayer* layer, KovoDoc& document)
{
	if (GroupLayer* parent = AsGroup(layer->Parent()); parent != nullptr) {
		std::unique_ptr<KovoLayer> removed = parent->RemoveLayer(layer, true);
		ResetParticleParent(parent, document);
		return removed;
	}
	return document.RemoveLayer(layer, true);
}

// The document keeps lists of layers (selection, timeline rows) that must not keep a layer
// taken out of a group.
void RebuildDocumentLists(KovoDoc& document)
{
	(void)document.CountSelectedLayers(nullptr);
	(void)document.CollectTimelineLayers(nullptr);
}

bool IsOrContains(const KovoLayer* outer, const KovoLayer* inner)
{
	return outer != nullptr && inner != nullptr && (outer == inner || outer->IsMyChild(inner));
}

// Taking a layer out of the document forgets it as the current layer; a layer that only moves
// stays current.
class KeepCurrentLayer {
public:
	explicit KeepCurrentLayer(KovoDoc& document)
	    : fDocument(document)
	    , fCurrent(document.CurrentLayer())
	{
	}
	~KeepCurrentLayer()
	{
		if (fDocument.CurrentLayer() == nullptr && fCurrent != nullptr
		    && fDocument.IsLayerValid(fCurrent))
			fDocument.SetCurrentLayer(fCurrent);
	}
	KeepCurrentLayer(const KeepCurrentLayer&) = delete;
	KeepCurrentLayer& operator=(const KeepCurrentLayer&) = delete;

private:
	KovoDoc& fDocument;
	KovoLayer* fCurrent;
};

// Clears the interface's layer and drawing layer when they are the layer or lie inside it.
void ForgetLayer(ScriptInterface& si, const KovoLayer* gone)
{
	if (IsOrContains(gone, si.layer))
		si.layer = nullptr;
	if (IsOrContains(gone, si.drawingLayer))
		si.drawingLayer = nullptr;
}

} // namespace

std::string ScriptInterface::NextCopyName(const char* name)
{
	const std::string text = name != nullptr ? name : "";
	const size_t blank = text.rfind(' ');
	if (blank != std::string::npos && blank + 1 < text.size()) {
		int number = 0;
		if (std::sscanf(text.c_str() + blank + 1, "%d", &number) == 1)
			return text.substr(0, blank + 1) + std::to_string(static_cast<int64_t>(number) + 1);
	}
	return text + " 2";
}

KovoLayer* ScriptInterface::CreateNewLayer(int32_t type, bool undo)
{
	if (document == nullptr)
		return nullptr;
	KovoDoc& doc = *document;
	KovoLayer* current = doc.CurrentLayer();
	GroupLayer* parent = current != nullptr ? AsGroup(current->Parent()) : nullptr;
	const int32_t siblings = parent != nullptr ? parent->CountLayers() : doc.CountLayers();

	std::unique_ptr<KovoLayer> owned = CreateLayerByType(type);
	if (owned == nullptr)
		return nullptr;
	KovoLayer* made = owned.get();
	if (auto* vector = dynamic_cast<MeshLayer*>(made); vector != nullptr) {
		vector->SetScaleCompensation(KovoModelState::Instance().scaleCompensation.Get());
		const float height = static_cast<float>(doc.Height());
		if (height > 0.0f) {
			vector->fNoiseAmp = 6.0f / height;
			vector->fNoiseScale = 48.0f / height;
		}
	}
	if (GroupLayer* group = AsGroup(made); group != nullptr)
		group->Expand(true);
	const std::string name = "Layer " + std::to_string(static_cast<int64_t>(siblings) + 1);
	made->SetName(name.c_str());

	if (undo)
		doc.PrepUndo(nullptr, parent, false);
	if (parent != nullptr)
		parent->InsertLayer(std::move(owned), current, true, true);
	else
		doc.InsertLayer(std::move(owned), current, true, true);

	made->fShadowOffset.SetValue(0, 1.0f / 30.0f);
	made->fShadowBlur.SetValue(0, 1.0f / 60.0f);
	made->fShadingOffset.SetValue(0, 1.0f / 30.0f);
	made->fShadingBlur.SetValue(0, 1.0f / 15.0f);
	ResetToDocFrame(made, doc);

	layer = made;
	drawingLayer = made;
	PickDrawingLayer();
	doc.SetSelLayer(made, false, true);
	return made;
}

KovoLayer* ScriptInterface::DuplicateLayer(KovoLayer* source, bool asReference)
{
	if (source == nullptr || document == nullptr)
		return nullptr;
	KovoDoc& doc = *document;
	std::unique_ptr<KovoLayer> owned
	    = asReference ? source->DuplicateAsReference() : source->Duplicate();
	if (owned == nullptr)
		return nullptr;
	KovoLayer* copy = owned.get();
	copy->SetName(NextCopyName(copy->Name()).c_str());

	if (GroupLayer* parent = AsGroup(source->Parent()); parent != nullptr) {
		parent->InsertLayer(std::move(owned), source, true, true);
		if (parent->LayerType() == LT_PARTICLE)
			ResetToDocFrame(parent, doc);
		else if (parent->LayerType() == LT_SWITCH)
			static_cast<SwitchLayer*>(parent)->SetSwitchValue(doc.CurFrame(), copy->Name());
	} else {
		doc.InsertLayer(std::move(owned), source, true, true);
	}

	doc.SetSelLayer(copy, false, true);
	doc.RelinkStyles(nullptr, false, true);
	ResetToDocFrame(copy, doc);
	doc.MarkModified();
	layer = doc.CurrentLayer();

	SendToMainWindow(kRedrawAll);
	UpdateUI();
	return copy;
}

void ScriptInterface::DeleteLayer(KovoLayer* target)
{
	if (target == nullptr || document == nullptr)
		return;
	KovoDoc& doc = *document;
	StopSound();

	KovoLayer* next = nullptr;
	std::unique_ptr<KovoLayer> removed;
	if (GroupLayer* parent = AsGroup(target->Parent()); parent != nullptr) {
		doc.PrepUndo(nullptr, parent, false);
		const int32_t index = parent->IndexOfLayer(target);
		removed = TakeOut(target, doc);
		if (parent->CountLayers() > 0)
			next = parent->Layer(index > 0 ? index - 1 : 0);
		else
			next = parent;
	} else {
		// The document keeps at least one layer.
		if (doc.CountLayers() <= 1)
			return;
		doc.PrepUndo(nullptr, nullptr, false);
		const int32_t index = doc.LayerID(target);
		removed = TakeOut(target, doc);
		if (doc.CountLayers() > 0)
			next = doc.Layer(index > 0 ? index - 1 : 0);
	}
	if (removed == nullptr)
		return;

	doc.SetSelLayer(next, false, true);
	RebuildDocumentLists(doc);
	SendToMainWindow(kCurrentLayerChanged);
	// No track may keep the removed layer.
	CurrentScriptHost().BuildSoundtrack();
	ForgetLayer(*this, removed.get());
	removed.reset();
	doc.MarkModified();
	SendToMainWindow(kRedrawAll);
	UpdateUI();
	VD_NotificationCenter::Get()->NotifyCode(kLayersAddedOrRemoved);
}

void ScriptInterface::DeleteMultipleLayers()
{
	if (document == nullptr)
		return;
	KovoDoc& doc = *document;
	const int32_t count = doc.CountSelectedLayers(nullptr);
	if (count == 0)
		return;
	if (count == 1) {
		DeleteLayer(doc.CurrentLayer());
		return;
	}
	StopSound();
	doc.PrepUndo(nullptr, nullptr, false);
	doc.MarkModified();

	// The selection list changes as layers go: work from a copy.
	std::vector<KovoLayer*> selected;
	for (int32_t i = 0; i < count; i++)
		selected.push_back(doc.GetSelectedLayer(i));
	for (KovoLayer* target : selected) {
		// A layer inside a group deleted before it is gone already.
		if (target == nullptr || !doc.IsLayerValid(target))
			continue;
		if (target->Parent() == nullptr && doc.CountLayers() <= 1)
			break;
		std::unique_ptr<KovoLayer> removed = TakeOut(target, doc);
		ForgetLayer(*this, removed.get());
	}

	doc.SetSelLayer(doc.CountLayers() > 0 ? doc.Layer(0) : nullptr, false, true);
	RebuildDocumentLists(doc);
	SendToMainWindow(kCurrentLayerChanged);
	CurrentScriptHost().BuildSoundtrack();
	SendToMainWindow(kRedrawAll);
	UpdateUI();
	VD_NotificationCenter::Get()->NotifyCode(kLayersAddedOrRemoved);
}

void ScriptInterface::PlaceLayerInGroup(KovoLayer* target, GroupLayer* group, bool atEnd, bool undo)
{
	if (target == nullptr || group == nullptr || document == nullptr || !group->IsGroupType())
		return;
	if (IsOrContains(target, group))
		return;
	KovoDoc& doc = *document;
	if (undo)
		doc.PrepUndo(nullptr, nullptr, false);
	KeepCurrentLayer keep(doc);
	std::unique_ptr<KovoLayer> moved = TakeOut(target, doc);
	if (moved == nullptr)
		return;
	if (atEnd || group->CountLayers() == 0)
		group->AddLayer(std::move(moved), true);
	else
		group->InsertLayer(std::move(moved), group->Layer(0), false, true);
	RebuildDocumentLists(doc);
}

void ScriptInterface::PlaceLayerBehindAnother(KovoLayer* target, KovoLayer* other)
{
	if (target == nullptr || document == nullptr)
		return;
	KovoDoc& doc = *document;
	KeepCurrentLayer keep(doc);
	if (other != nullptr) {
		if (IsOrContains(target, other))
			return;
		std::unique_ptr<KovoLayer> moved = TakeOut(target, doc);
		if (moved == nullptr)
			return;
		if (GroupLayer* parent = AsGroup(other->Parent()); parent != nullptr) {
			parent->InsertLayer(std::move(moved), other, false, true);
			if (parent->LayerType() == LT_PARTICLE && doc.CurFrame() != 0)
				ResetToDocFrame(parent, doc);
		} else {
			doc.InsertLayer(std::move(moved), other, false, true);
		}
		RebuildDocumentLists(doc);
		doc.MarkModified();
		return;
	}
	if (doc.CountLayers() > 0 && doc.Layer(0) == target)
		return;
	std::unique_ptr<KovoLayer> moved = TakeOut(target, doc);
	if (moved == nullptr)
		return;
	KovoLayer* bottom = doc.CountLayers() > 0 ? doc.Layer(0) : nullptr;
	doc.InsertLayer(std::move(moved), bottom, false, true);
	RebuildDocumentLists(doc);
}

void ScriptInterface::SetSelLayer(KovoLayer* target, bool extend, bool toggle)
{
	layer = target;
	drawingLayer = target;
	drawingFrame = frame;
	PickDrawingLayer();
	if (target != nullptr && document != nullptr)
		document->SetSelLayer(target, extend, toggle);
}

void ScriptInterface::SetCurFrame(int32_t newFrame, bool refresh)
{
	const int32_t oldFrame = frame;
	frame = newFrame;
	drawingFrame = newFrame;
	if (document != nullptr) {
		document->Refresh(newFrame, true, false);
		layer = document->CurrentLayer();
	}
	layerFrame = layer != nullptr ? newFrame + layer->TotalTimingOffset() : newFrame;
	drawingLayer = layer;
	drawingLayerFrame = layerFrame;
	PickDrawingLayer();
	if (!refresh)
		return;
	SendToMainWindow(kFrameChanged);
	// Frame 0 and the other frames enable different commands.
	if (oldFrame == 0 || newFrame == 0)
		SendToMainWindow(kPanelsUpdate);
}

void ScriptInterface::UpdateUI()
{
	if (drawingLayer != nullptr && drawingLayer->LayerType() == LT_VECTOR)
		static_cast<MeshLayer*>(drawingLayer)->UpdateWarpMesh(0);
	SendToMainWindow(kPanelsUpdate);
}

void ScriptInterface::ShowLayerInLayersPalette(KovoLayer* target)
{
	if (target == nullptr)
		return;
	for (KovoLayer* up = target->Parent(); up != nullptr; up = up->Parent()) {
		if (GroupLayer* group = AsGroup(up); group != nullptr)
			group->Expand(true);
	}
	VD_Handler* panel = CurrentScriptHost().LayersPanel();
	if (panel == nullptr)
		return;
	VD_Message show(kPanelsUpdate);
	show.SetPtr("showLayer", target);
	panel->SendMessage(&show);
}

void ScriptInterface::AlignLayers(int32_t how)
{
	if (how < 0 || how > 5)
		return;
	SendToMainWindow(kFirstAlignCommand + how);
}
