// The group's drawing order (copy of the child list, depth sort or animated layer order), the
// upkeep of the layer-order keys, and the frame update.
#include "lib_kovo/group/grouplayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/depthorder_p.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_vector3.h"

namespace {

constexpr float kDefaultCameraZ = 3.7320509f;
// Keys closer than this keep their previous order.
constexpr float kDepthTolerance = 0.000001f;

// The entries of a layer-order text, read until the first empty one.
std::vector<std::string> OrderEntries(const char* text)
{
	std::vector<std::string> entries;
	if (text == nullptr)
		return entries;
	const char* start = text;
	for (;;) {
		const char* bar = std::strchr(start, '|');
		std::string entry = bar != nullptr ? std::string(start, bar) : std::string(start);
		if (entry.empty())
			break;
		entries.push_back(std::move(entry));
		if (bar == nullptr)
			break;
		start = bar + 1;
	}
	return entries;
}

// The first `limit` entries of a layer-order text, empty ones included, as views into it.
std::vector<std::string_view> LeadingOrderEntries(const char* text, size_t limit)
{
	std::vector<std::string_view> entries;
	if (text == nullptr)
		return entries;
	const std::string_view all(text);
	size_t start = 0;
	while (entries.size() < limit) {
		const size_t bar = all.find('|', start);
		entries.push_back(all.substr(start, bar == std::string_view::npos ? bar : bar - start));
		if (bar == std::string_view::npos)
			break;
		start = bar + 1;
	}
	return entries;
}

// Rewrites every key of a layer-order channel: the main keys, then each action's keys. The
// actions' keys are rewritten in place, so the main keys never take an action's text. With
// keepActionStart an action's key at frame 0 is left alone.
void RewriteKeys(
    AnimString& order, bool keepActionStart, const std::function<std::string(const char*)>& rewrite)
{
	const std::string active = order.CurrentAction();
	order.ActivateAction(nullptr);
	for (int32_t id = 0; id < order.CountKeys(); id++) {
		const char* text = order.GetValueByID(id);
		order.SetValueByID(id, rewrite(text != nullptr ? text : "").c_str());
	}
	for (int32_t a = 0; a < order.CountActions(); a++) {
		auto* action = static_cast<AnimString*>(order.Action(a));
		for (int32_t id = 0; id < action->CountKeys(); id++) {
			if (keepActionStart && action->GetKeyWhen(id) == 0)
				continue;
			const char* text = action->GetValueByID(id);
			action->SetValueByID(id, rewrite(text != nullptr ? text : "").c_str());
		}
	}
	order.ActivateAction(active.empty() ? nullptr : active.c_str());
}

bool IsSortableGroup(const KovoLayer& layer)
{
	return layer.LayerType() == LT_GROUP || layer.LayerType() == LT_BONE;
}

// The camera of the depth sort: its position and its normalised view direction.
void SortCamera(const KovoDoc* document, VD_Vector3& position, VD_Vector3& direction)
{
	position = VD_Vector3(0.0f, 0.0f, kDefaultCameraZ);
	direction = VD_Vector3(0.0f, 0.0f, -1.0f);
	if (document == nullptr)
		return;
	const int32_t slot = document->fActiveViewSlot;
	if (slot >= 0 && slot < 4 && document->fViewSlots[slot].orbit) {
		// The same eye the view draws from.
		const KovoDoc::ViewSlot& view = document->fViewSlots[slot];
		position = view.target
		    + VD_Vector3(view.d * std::cos(view.a) * std::sin(view.b), -view.d * std::sin(view.a),
		        view.d * std::cos(view.a) * std::cos(view.b));
		direction = view.target - position;
	} else {
		position = document->fCameraTrack.CurValue();
		const VD_Vector2 panTilt = document->fCameraPanTilt.CurValue();
		const float tilt = panTilt.x;
		const float pan = panTilt.y;
		direction = VD_Vector3(
		    -std::cos(tilt) * std::sin(pan), std::sin(tilt), -std::cos(tilt) * std::cos(pan));
	}
	const float length = direction.Mag();
	if (length > 0.0f)
		direction = direction * (1.0f / length);
}

// The layers that the layer, or a layer inside it, warps through.
void CollectDistortionMeshes(const KovoLayer& layer, std::vector<const KovoLayer*>& meshes)
{
	if (layer.DistortionLayer() != nullptr)
		meshes.push_back(layer.DistortionLayer());
	if (!layer.IsGroupType())
		return;
	const auto& group = static_cast<const GroupLayer&>(layer);
	for (int32_t i = 0; i < group.CountLayers(); i++)
		CollectDistortionMeshes(*group.Layer(i), meshes);
}

} // namespace

bool GroupLayer::IsLayerOrdered() const
{
	return !fDepthSorted && fLayerOrdering && IsSortableGroup(*this) && fLayerOrder.CountKeys() > 0;
}

void GroupLayer::FullDepthSort(KovoDoc* document)
{
	if (document != nullptr)
		fSortDocument = document;
	fOrdered.clear();
	for (const std::unique_ptr<KovoLayer>& child : fLayers)
		fOrdered.push_back(child.get());
	DepthSort(fSortDocument);
}

void GroupLayer::DepthSort(KovoDoc* document)
{
	if (document != nullptr)
		fSortDocument = document;
	document = fSortDocument;

	if (fDepthSorted) {
		VD_Vector3 camera;
		VD_Vector3 direction;
		SortCamera(document, camera, direction);
		const int32_t docFrame = fCurFrame - TotalTimingOffset();
		std::vector<float> keys;
		keys.reserve(fOrdered.size());
		for (KovoLayer* child : fOrdered) {
			VD_BBox box;
			child->Bounds(box);
			VD_Vector3 centre = (box.fMin + box.fMax) * 0.5f;
			VD_Matrix full;
			child->GetFullTransform(docFrame, full, nullptr);
			full.Transform(centre);
			const VD_Vector3 v = centre - camera;
			keys.push_back(fDistanceSorted ? v.Mag() : v.Dot(direction));
			if (IsSortableGroup(*child))
				static_cast<GroupLayer*>(child)->DepthSort(document);
		}
		// Farthest first; near-equal keys keep the previous order.
		depth_order::SortFarthestFirst(fOrdered, std::move(keys), kDepthTolerance);
		return;
	}

	if (fLayerOrdering) {
		// One table of the children and one pass over the text: a search for each entry made
		// a group of many children quadratic. The first child of a repeated UUID is the one found.
		std::unordered_map<std::string_view, size_t> byUUID;
		byUUID.reserve(fLayers.size());
		for (size_t i = 0; i < fLayers.size(); i++)
			byUUID.emplace(fLayers[i]->UUID(), i);
		std::vector<char> placed(fLayers.size(), 0);
		fOrdered.clear();
		const char* text = fLayerOrder.GetValue(fLayerOrder.GetCurFrame());
		for (std::string_view entry : LeadingOrderEntries(text, fLayers.size())) {
			if (entry.empty())
				continue;
			const auto found = byUUID.find(entry);
			if (found != byUUID.end() && !placed[found->second]) {
				placed[found->second] = 1;
				fOrdered.push_back(fLayers[found->second].get());
			}
		}
		for (size_t i = 0; i < fLayers.size() && fOrdered.size() < fLayers.size(); i++) {
			if (!placed[i])
				fOrdered.push_back(fLayers[i].get());
		}
		return;
	}

	for (KovoLayer* child : fOrdered) {
		if (IsSortableGroup(*child))
			static_cast<GroupLayer*>(child)->DepthSort(document);
	}
}

void GroupLayer::InsertIntoLayerOrder(const KovoLayer* child, int32_t index)
{
	if (child == nullptr || !IsLayerOrdered() || fLoading)
		return;
	const std::string uuid = child->UUID();
	std::string anchor;
	if (index > 0 && index - 1 < CountLayers()) {
		const KovoLayer* before = fLayers[index - 1].get();
		if (uuid != before->UUID())
			anchor = before->UUID();
	}
	auto valid = [this, &uuid](const std::string& entry) {
		return entry != uuid && FindLayerByUUID(entry.c_str(), false) != nullptr;
	};
	RewriteKeys(fLayerOrder, false, [&](const char* text) {
		std::string result;
		int32_t position = 0;
		const bool anchored = !anchor.empty() && std::strstr(text, anchor.c_str()) != nullptr;
		for (const std::string& entry : OrderEntries(text)) {
			if (!valid(entry))
				continue;
			if (!anchored && position == index)
				result += uuid + "|";
			result += entry + "|";
			position++;
			if (anchored && entry == anchor)
				result += uuid + "|";
		}
		if (!anchored && position == index)
			result += uuid + "|";
		return result;
	});
	Touch();
}

void GroupLayer::_RemoveFromLayerOrder(const char* uuid)
{
	const std::string removed = uuid != nullptr ? uuid : "";
	RewriteKeys(fLayerOrder, false, [&removed](const char* text) {
		std::string result;
		for (const std::string& entry : OrderEntries(text)) {
			if (entry != removed)
				result += entry + "|";
		}
		return result;
	});
}

void GroupLayer::LayerOrderToIndices()
{
	RewriteKeys(fLayerOrder, true, [this](const char* text) {
		std::string result;
		std::vector<const KovoLayer*> written;
		for (const std::string& entry : OrderEntries(text)) {
			const KovoLayer* layer = FindLayerByUUID(entry.c_str(), true);
			if (layer == nullptr
			    || std::find(written.begin(), written.end(), layer) != written.end())
				continue;
			written.push_back(layer);
			result += std::to_string(IndexOfLayer(layer)) + "|";
		}
		return result;
	});
	Touch();
}

void GroupLayer::LayerOrderToUUIDs()
{
	RewriteKeys(fLayerOrder, true, [this](const char* text) {
		std::string result;
		// A flag per child: a search of the written ones made old files of many children slow.
		std::vector<char> written(fLayers.size(), 0);
		for (const std::string& entry : OrderEntries(text)) {
			int index = -1;
			if (std::sscanf(entry.c_str(), "%d", &index) != 1)
				index = -1;
			if (index < 0 || index >= CountLayers() || written[size_t(index)])
				continue;
			written[size_t(index)] = 1;
			result += std::string(fLayers[index]->UUID()) + "|";
		}
		return result;
	});
	Touch();
}

void GroupLayer::SetCurFrame(int32_t docFrame, bool recordOnly, bool renderMuted)
{
	const int32_t offset = TotalTimingOffset();
	const int32_t previousDocFrame = fCurFrame - offset;
	fLayerOrder.UpdateCurValue(docFrame + offset, renderMuted);
	fPhysicsSwitch.UpdateCurValue(docFrame + offset, renderMuted);

	KovoLayer::SetCurFrame(docFrame, recordOnly, renderMuted);
	RunLayerScript(fDocument);
	if (fLayerOrdering)
		DepthSort(nullptr);
	if (_UpdatePhysics(docFrame, previousDocFrame, recordOnly, renderMuted))
		return;

	KovoDoc* document = Document();
	std::vector<const KovoLayer*> meshes;
	bool meshesKnown = false;
	for (const std::unique_ptr<KovoLayer>& owned : fLayers) {
		KovoLayer* child = owned.get();
		bool update = docFrame == 0 || child->SecondarySelection()
		    || (document != nullptr && document->CurrentLayer() == child);
		if (!update) {
			const int32_t layerFrame = child->DocToLayerFrame(docFrame);
			update = child->IsVisible() && child->fVisibility.GetValue(layerFrame)
			    && child->fAlpha.GetValue(layerFrame) != 0.0f;
		}
		if (!update && child->LayerType() == LT_VECTOR && document != nullptr) {
			// A distortion mesh moves the layers that use it, shown or not.
			if (!meshesKnown) {
				for (int32_t i = 0; i < document->CountLayers(); i++)
					CollectDistortionMeshes(*document->Layer(i), meshes);
				meshesKnown = true;
			}
			update = std::find(meshes.begin(), meshes.end(), child) != meshes.end();
		}
		if (update)
			child->SetCurFrame(docFrame, recordOnly, renderMuted);
	}
}

void GroupLayer::_RenewLayerOrder(const VD_Message& renewed)
{
	RewriteKeys(fLayerOrder, false, [this, &renewed](const char* text) {
		std::string result;
		for (const std::string& entry : OrderEntries(text)) {
			VD_String uuid;
			if (renewed.FindString(entry.c_str(), uuid)
			    && FindLayerByUUID(uuid.Buffer(), false) != nullptr)
				result += std::string(uuid.Buffer()) + "|";
		}
		return result;
	});
}

void GroupLayer::_LocalizeLayerOrder()
{
	const bool follows = fLayerOrder.LayerChannelFlag();
	RewriteKeys(fLayerOrder, false, [this](const char* text) {
		std::string result;
		for (const std::string& entry : OrderEntries(text)) {
			if (FindLayerByUUID(entry.c_str(), false) != nullptr) {
				result += entry + "|";
			} else if (const KovoLayer* child = ChildReferencingUUID(entry.c_str())) {
				result += std::string(child->UUID()) + "|";
			} else {
				result += entry + "|";
			}
		}
		return result;
	});
	fLayerOrder.SetLayerChannelFlag(follows);
	fLayerOrder.SetCurFrame(fLayerOrder.GetCurFrame(), false);
}
