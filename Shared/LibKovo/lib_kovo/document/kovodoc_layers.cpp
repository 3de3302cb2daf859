// The document's layer tree: lookups, adding and removing, duplicating, uuids, the current
// layer, the selection and the timeline's layers.
#include "lib_kovo/document/kovodoc.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>

#include "lib_kovo/document/absoluteidcache.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_statics.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_lua/lua/vd_console.h"

namespace {

// The layers from the last, each subtree before the next layer: a uuid already seen is renewed,
// the others join the set.
void KovoDocLayersRenewSeenUUIDs(const GroupLayer& group, std::unordered_set<std::string>& seen)
{
	for (int32_t i = group.CountLayers() - 1; i >= 0; i--) {
		KovoLayer* layer = group.Layer(i);
		if (!seen.insert(layer->UUID()).second)
			layer->SetUUID(NewUuidText().Buffer());
		if (layer->IsGroupType())
			KovoDocLayersRenewSeenUUIDs(static_cast<const GroupLayer&>(*layer), seen);
	}
}

const GroupLayer* AsGroup(const KovoLayer* layer)
{
	return layer != nullptr && layer->IsGroupType() ? static_cast<const GroupLayer*>(layer)
	                                                : nullptr;
}

// The duplicate's name: a number after the last blank goes up by one, else " 2" is appended.
std::string NextDuplicateName(const std::string& name)
{
	const size_t blank = name.rfind(' ');
	if (blank != std::string::npos && blank + 1 < name.size()) {
		const char* digits = name.c_str() + blank + 1;
		if (*digits >= '0' && *digits <= '9') {
			const long number = std::strtol(digits, nullptr, 10);
			return name.substr(0, blank + 1) + std::to_string(number + 1);
		}
	}
	return name + " 2";
}

bool SwitchHasChildNamed(const GroupLayer& parent, const std::string& name)
{
	for (int32_t i = 0; i < parent.CountLayers(); i++) {
		if (name == parent.Layer(i)->Name())
			return true;
	}
	return false;
}

// Whole-tree uuids, children before their parent.
void AppendSubtreeUUIDs(const KovoLayer& layer, VD_StringList& list)
{
	if (const GroupLayer* group = AsGroup(&layer)) {
		for (int32_t i = 0; i < group->CountLayers(); i++)
			AppendSubtreeUUIDs(*group->Layer(i), list);
	}
	list.Append(layer.UUID());
}

// Appends the layers of the group's subtree that pass the test, each before its children.
template <typename Test> void CollectWhere(const GroupLayer& group, VD_ArrayList& list, Test test)
{
	for (int32_t i = 0; i < group.CountLayers(); i++) {
		KovoLayer* layer = group.Layer(i);
		if (test(*layer))
			list.Append(layer);
		if (const GroupLayer* inner = AsGroup(layer))
			CollectWhere(*inner, list, test);
	}
}

// Whether a group of the subtree, at any depth, passes the test; nothing is allocated, as the
// playback tick asks at every turn.
template <typename Test> bool AnyGroupWhere(const GroupLayer& group, Test test)
{
	for (int32_t i = 0; i < group.CountLayers(); i++) {
		const GroupLayer* inner = AsGroup(group.Layer(i));
		if (inner != nullptr && (test(*inner) || AnyGroupWhere(*inner, test)))
			return true;
	}
	return false;
}

} // namespace

int32_t KovoDoc::CountLayers() const
{
	return fRoot->CountLayers();
}

KovoLayer* KovoDoc::Layer(int32_t index) const
{
	if (index < 0 || index >= CountLayers()) {
		ConsolePrint("KovoDoc:Layer - out of range");
		return nullptr;
	}
	return fRoot->Layer(index);
}

int32_t KovoDoc::LayerID(const KovoLayer* layer) const
{
	return layer != nullptr ? fRoot->IndexOfLayer(layer) : -1;
}

KovoLayer* KovoDoc::LayerByDepth(int32_t index) const
{
	if (index < 0 || index >= CountLayersByDepth()) {
		ConsolePrint("KovoDoc:LayerByDepth - out of range");
		return nullptr;
	}
	return fSortedLayers[index];
}

KovoLayer* KovoDoc::LayerByName(const char* name) const
{
	return fRoot->LayerByName(name);
}

KovoLayer* KovoDoc::LayerByUUID(const char* uuid) const
{
	if (uuid == nullptr)
		return nullptr;
	if (std::strcmp(fRoot->UUID(), uuid) == 0)
		return fRoot.get();
	return fRoot->FindLayerByUUID(uuid, true);
}

int32_t KovoDoc::LayerAbsoluteID(const KovoLayer* layer) const
{
	if (layer == nullptr)
		return -1;
	if (layer == fRoot.get())
		return kAbsoluteIDOfRoot;
	return fAbsoluteIDs->Find(*fRoot, layer);
}

KovoLayer* KovoDoc::LayerByAbsoluteID(int32_t id) const
{
	if (id == kAbsoluteIDOfRoot)
		return fRoot.get();
	if (id < 0)
		return nullptr;
	int32_t counter = -1;
	return fRoot->LayerByAbsoluteID(id, counter);
}

bool KovoDoc::IsLayerValid(const KovoLayer* layer) const
{
	return layer != nullptr && fRoot->IsLayerValid(layer);
}

bool KovoDoc::IsLayerValid(const char* uuid) const
{
	return uuid != nullptr && fRoot->IsLayerValid(uuid);
}

KovoLayer* KovoDoc::TopLevelAncestor() const
{
	assert(fCurrentLayer != nullptr);
	KovoLayer* layer = fCurrentLayer;
	while (layer->Parent() != nullptr && layer->Parent() != fRoot.get())
		layer = layer->Parent();
	return layer;
}

void KovoDoc::FlattenLayers(VD_ArrayList& list) const
{
	fRoot->CollectLayers(list);
}

bool KovoDoc::AddLayer(std::unique_ptr<KovoLayer> layer, bool rebuild)
{
	assert(layer != nullptr);
	KovoLayer* added = layer.get();
	added->SetDocument(this);
	fRoot->AddLayer(std::move(layer), false);
	added->SetParent(nullptr);
	if (rebuild)
		RebuildSortedLayers();
	added->SetCurFrame(fCurFrame, false, RenderMutedChannels());
	return true;
}

void KovoDoc::InsertLayer(
    std::unique_ptr<KovoLayer> layer, KovoLayer* reference, bool above, bool rebuild)
{
	assert(layer != nullptr);
	KovoLayer* inserted = layer.get();
	inserted->SetDocument(this);
	fRoot->InsertLayer(std::move(layer), reference, above, false);
	inserted->SetParent(nullptr);
	if (rebuild)
		RebuildSortedLayers();
}

std::unique_ptr<KovoLayer> KovoDoc::RemoveLayer(KovoLayer* layer, bool rebuild)
{
	std::unique_ptr<KovoLayer> removed = fRoot->RemoveLayer(layer, false);
	if (removed != nullptr) {
		// Nothing may keep pointing at a layer the document no longer holds.
		std::erase(fSelLayers, layer);
		std::erase(fTimelineLayers, layer);
		std::erase(fSortedLayers, layer);
		if (fCurrentLayer != nullptr
		    && (fCurrentLayer == layer || removed->IsMyChild(fCurrentLayer)))
			fCurrentLayer = nullptr;
	}
	if (rebuild)
		RebuildSortedLayers();
	return removed;
}

KovoLayer* KovoDoc::DuplicateLayer(KovoLayer* layer)
{
	assert(layer != nullptr);
	KovoLayer* parent = layer->Parent();
	std::unique_ptr<KovoLayer> owned = layer->Clone();
	KovoLayer* copy = owned.get();
	copy->SetUUID(NewUuidText().Buffer());
	std::string name = NextDuplicateName(copy->Name());
	copy->SetName(name.c_str());

	if (parent != nullptr && parent->IsGroupType()) {
		auto* group = static_cast<GroupLayer*>(parent);
		if (parent->LayerType() == LT_SWITCH) {
			while (SwitchHasChildNamed(*group, name))
				name += " 2";
			copy->SetName(name.c_str());
		}
		group->InsertLayer(std::move(owned), layer, true, true);
		if (parent->LayerType() == LT_PARTICLE) {
			parent->SetCurFrame(0, false, RenderMutedChannels());
			if (fCurFrame != 0)
				parent->SetCurFrame(fCurFrame, false, RenderMutedChannels());
		} else if (parent->LayerType() == LT_SWITCH) {
			static_cast<SwitchLayer*>(parent)->SwitchValues()->SetValue(fCurFrame, copy->Name());
		}
	} else {
		copy->SetDocument(this);
		fRoot->InsertLayer(std::move(owned), layer, true, false);
		copy->SetParent(nullptr);
		RebuildSortedLayers();
	}

	copy->ResolveFollowing();
	if (copy->LayerType() == LT_VECTOR) {
		if (K_Mesh* mesh = static_cast<MeshLayer*>(copy)->Mesh())
			mesh->ResolveProfileCurves(this);
	}
	SetSelLayer(copy, false, true);
	RelinkStyles(nullptr, false, true);
	copy->SetCurFrame(0, false, RenderMutedChannels());
	copy->SetCurFrame(fCurFrame, false, RenderMutedChannels());
	MarkModified();
	return copy;
}

void KovoDoc::RebuildLayerOrder()
{
	RebuildSortedLayers();
	VD_ArrayList all;
	FlattenLayers(all);
	for (int32_t i = 0; i < all.Count(); i++) {
		auto* layer = static_cast<KovoLayer*>(all.ItemAt(i));
		if (layer->IsGroupType())
			static_cast<GroupLayer*>(layer)->FullDepthSort(this);
	}
}

void KovoDoc::MakeLayerUUIDsUnique()
{
	// The group's way over the whole tree, the root's own uuid aside: a set of those seen, since
	// sorting a list again after each one made this quadratic.
	std::unordered_set<std::string> seen;
	KovoDocLayersRenewSeenUUIDs(*fRoot, seen);
	MarkModified();
}

bool KovoDoc::AreLayerUUIDsUnique() const
{
	VD_StringList uuids;
	AppendLayerUUIDs(fRoot.get(), uuids);
	uuids.Sort();
	for (int32_t i = 1; i < uuids.Count(); i++) {
		const char* uuid = uuids.StringAt(i);
		if (uuid[0] != '\0' && std::strcmp(uuid, uuids.StringAt(i - 1)) == 0)
			return false;
	}
	return true;
}

void KovoDoc::AppendLayerUUIDs(const KovoLayer* layer, VD_StringList& list) const
{
	if (layer == nullptr)
		return;
	AppendSubtreeUUIDs(*layer, list);
}

void KovoDoc::ResolveAllLinks()
{
	for (int32_t i = 0; i < CountLayers(); i++)
		fRoot->Layer(i)->ResolveLinks(nullptr);
}

KovoLayer* KovoDoc::GetDrawingLayer() const
{
	KovoLayer* layer = fCurrentLayer;
	if (layer == nullptr || layer->LayerType() != LT_SWITCH)
		return layer;
	const auto* switchLayer = static_cast<const SwitchLayer*>(layer);
	if (!switchLayer->IsFBFLayer())
		return layer;
	KovoLayer* child = switchLayer->ActiveChildAt(fCurFrame);
	return child != nullptr ? child : layer;
}

void KovoDoc::SetSelLayer(KovoLayer* layer, bool extend, bool toggle)
{
	if (layer == nullptr)
		return;
	if (!extend) {
		ClearSecondarySelection(nullptr);
	} else if (toggle && layer->SecondarySelection()) {
		if (layer != fCurrentLayer) {
			layer->SetSecondarySelection(false);
			return;
		}
		CountSelectedLayers(nullptr);
		if (fSelLayers.size() >= 2) {
			for (KovoLayer* other : fSelLayers) {
				if (other != layer) {
					fCurrentLayer = other;
					break;
				}
			}
			layer->SetSecondarySelection(false);
			return;
		}
	}

	const bool renderMuted = RenderMutedChannels();
	if (fCurrentLayer == nullptr || !IsLayerValid(fCurrentLayer)) {
		fCurrentLayer = layer;
		layer->SetSecondarySelection(true);
		layer->ActivateAction(nullptr);
		fEditingAction.clear();
		layer->SetCurFrame(fCurFrame, false, renderMuted);
		return;
	}
	if (!extend)
		fCurrentLayer->SetSecondarySelection(false);
	if (std::strcmp(fCurrentLayer->CurrentAction(), layer->CurrentAction()) != 0) {
		fEditingAction.clear();
		fCurrentLayer->ActivateAction(nullptr);
		fCurrentLayer->SetCurFrame(fCurFrame, false, renderMuted);
		layer->ActivateAction(nullptr);
		layer->SetCurFrame(fCurFrame, false, renderMuted);
	}
	fCurrentLayer = layer;
	layer->SetSecondarySelection(true);
}

void KovoDoc::_CollectSelected(const GroupLayer& group)
{
	for (int32_t i = 0; i < group.CountLayers(); i++) {
		KovoLayer* layer = group.Layer(i);
		if (const GroupLayer* inner = AsGroup(layer))
			_CollectSelected(*inner);
		if (layer->SecondarySelection())
			fSelLayers.push_back(layer);
	}
}

int32_t KovoDoc::CountSelectedLayers(const GroupLayer* group)
{
	if (group != nullptr) {
		_CollectSelected(*group);
		return -1;
	}
	fSelLayers.clear();
	_CollectSelected(*fRoot);
	if (fSelLayers.size() >= 2)
		return static_cast<int32_t>(fSelLayers.size());
	return fCurrentLayer != nullptr ? 1 : 0;
}

KovoLayer* KovoDoc::GetSelectedLayer(int32_t index) const
{
	if (fSelLayers.size() < 2)
		return fCurrentLayer;
	if (index < 0 || index >= static_cast<int32_t>(fSelLayers.size()))
		return nullptr;
	return fSelLayers[index];
}

void KovoDoc::_ClearSelection(const GroupLayer& group)
{
	for (int32_t i = 0; i < group.CountLayers(); i++) {
		KovoLayer* layer = group.Layer(i);
		layer->SetSecondarySelection(false);
		if (const GroupLayer* inner = AsGroup(layer))
			_ClearSelection(*inner);
	}
}

void KovoDoc::ClearSecondarySelection(const GroupLayer* group)
{
	_ClearSelection(group != nullptr ? *group : *fRoot);
}

bool KovoDoc::IsLayerSelectedDeep(const KovoLayer* layer) const
{
	for (const KovoLayer* l = layer; l != nullptr && l != fRoot.get(); l = l->Parent()) {
		if (l == fCurrentLayer || l->SecondarySelection())
			return true;
	}
	return false;
}

void KovoDoc::_CollectTimeline(const GroupLayer& group)
{
	for (int32_t i = 0; i < group.CountLayers(); i++) {
		KovoLayer* layer = group.Layer(i);
		if (const GroupLayer* inner = AsGroup(layer))
			_CollectTimeline(*inner);
		if (layer == fCurrentLayer || layer->IsShownOnTimeline())
			fTimelineLayers.push_back(layer);
	}
}

int32_t KovoDoc::CollectTimelineLayers(const GroupLayer* group)
{
	if (group != nullptr) {
		_CollectTimeline(*group);
		return -1;
	}
	fTimelineLayers.clear();
	_CollectTimeline(*fRoot);
	if (fTimelineLayers.size() >= 2)
		return static_cast<int32_t>(fTimelineLayers.size());
	return CountSelectedLayers(nullptr);
}

KovoLayer* KovoDoc::TimelineLayer(int32_t index) const
{
	const std::vector<KovoLayer*>* list = nullptr;
	if (fTimelineLayers.size() >= 2)
		list = &fTimelineLayers;
	else if (fSelLayers.size() >= 2)
		list = &fSelLayers;
	else
		return fCurrentLayer;
	const int32_t count = static_cast<int32_t>(list->size());
	if (index < 0 || index >= count)
		return nullptr;
	return (*list)[count - 1 - index];
}

bool KovoDoc::IsShownInTimeline(const KovoLayer* layer) const
{
	if (layer == nullptr)
		return false;
	return layer == fCurrentLayer || layer->IsShownOnTimeline();
}

std::unique_ptr<VD_Message> KovoDoc::_NewNotification(int32_t code) const
{
	auto message = std::make_unique<VD_Message>(code);
	const std::string address = std::to_string(reinterpret_cast<intptr_t>(this));
	message->Set("KovoDoc", address.c_str());
	return message;
}

void KovoDoc::_Notify(int32_t code) const
{
	VD_NotificationCenter::NotifyAndDelete(_NewNotification(code));
}

void KovoDoc::CollectImageLayers(VD_ArrayList& list) const
{
	list.RemoveAll();
	CollectWhere(
	    *fRoot, list, [](const KovoLayer& layer) { return layer.LayerType() == LT_IMAGE; });
}

void KovoDoc::Collect3DLayers(VD_ArrayList& list) const
{
	list.RemoveAll();
	CollectWhere(*fRoot, list, [](const KovoLayer& layer) { return layer.IsThreeDimensional(); });
}

void KovoDoc::CollectMovieLayers(VD_ArrayList& list) const
{
	list.RemoveAll();
	CollectWhere(*fRoot, list, [](const KovoLayer& layer) { return layer.ShowsMovie(); });
}

void KovoDoc::CollectSoundLayers(VD_ArrayList& list) const
{
	list.RemoveAll();
	CollectWhere(*fRoot, list, [](const KovoLayer& layer) { return layer.IsAudioType(); });
}

void KovoDoc::CollectSmartWarpMeshes(VD_ArrayList& list, const GroupLayer* group) const
{
	if (group == nullptr) {
		list.RemoveAll();
		group = fRoot.get();
	}
	CollectWhere(*group, list, [](const KovoLayer& layer) {
		return layer.LayerType() == LT_VECTOR
		    && static_cast<const MeshLayer&>(layer).FilledShapesAreQuadsOrTriangles();
	});
}

int32_t KovoDoc::CountMovieLayers() const
{
	VD_ArrayList list;
	CollectMovieLayers(list);
	return list.Count();
}

bool KovoDoc::Scan3DLayers() const
{
	VD_ArrayList list;
	Collect3DLayers(list);
	return false;
}

std::unique_ptr<VD_StringList> KovoDoc::ListFontNames() const
{
	auto list = std::make_unique<VD_StringList>();
	for (int32_t i = 0; i < CountLayers(); i++)
		fRoot->Layer(i)->ListFontNames(*list);
	return list;
}

std::unique_ptr<VD_StringList> KovoDoc::ListBrushNames() const
{
	auto list = std::make_unique<VD_StringList>();
	for (int32_t i = 0; i < CountLayers(); i++)
		fRoot->Layer(i)->ListBrushNames(*list);
	return list;
}

std::unique_ptr<VD_StringList> KovoDoc::ListSwitchDataFiles() const
{
	auto list = std::make_unique<VD_StringList>();
	for (int32_t i = 0; i < CountLayers(); i++)
		fRoot->Layer(i)->ListDataFiles(*list);
	return list;
}

bool KovoDoc::HasLivePhysicsWithin(int32_t first, int32_t last) const
{
	return AnyGroupWhere(*fRoot, [first, last](const GroupLayer& group) {
		return !group.UsingBakedPhysics() && group.IsPhysicsEnabled(-1)
		    && group.IsPhysicsEnabledWithin(first, last);
	});
}

bool KovoDoc::HasLivePhysics(int32_t frame) const
{
	return AnyGroupWhere(*fRoot, [frame](const GroupLayer& group) {
		return group.IsPhysicsEnabled(frame) && !group.UsingBakedPhysics();
	});
}
