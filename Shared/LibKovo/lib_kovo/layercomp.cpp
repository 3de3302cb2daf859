#include "lib_kovo/layercomp.h"

#include <algorithm>

#include "lib_kovo/grouplayer.h"
#include "lib_kovo/kovodoc.h"
#include "lib_kovo/kovolayer.h"
#include "vd_base/foundation/vd_statics.h"

LayerComp::LayerComp()
    : fUUID(NewUuidText().Buffer())
{
}

LayerComp::LayerComp(const LayerComp& other) = default;

LayerComp& LayerComp::operator=(const LayerComp& other) = default;

LayerComp::~LayerComp() = default;

const char* LayerComp::LayerID(int32_t index) const
{
	if (index < 0 || index >= CountLayers())
		return nullptr;
	return fLayerIDs[index].c_str();
}

void LayerComp::AddLayer(const KovoLayer* layer)
{
	if (layer != nullptr)
		AddLayerID(layer->UUID());
}

void LayerComp::RemoveLayer(const KovoLayer* layer)
{
	if (layer != nullptr)
		RemoveLayerID(layer->UUID());
}

void LayerComp::AddLayerID(const char* uuid)
{
	if (uuid == nullptr)
		return;
	const auto at = std::lower_bound(fLayerIDs.begin(), fLayerIDs.end(), uuid);
	if (at == fLayerIDs.end() || *at != uuid)
		fLayerIDs.insert(at, uuid);
}

void LayerComp::RemoveLayerID(const char* uuid)
{
	if (uuid == nullptr)
		return;
	const auto at = std::lower_bound(fLayerIDs.begin(), fLayerIDs.end(), uuid);
	if (at != fLayerIDs.end() && *at == uuid)
		fLayerIDs.erase(at);
}

bool LayerComp::ContainsLayerID(const char* uuid) const
{
	return uuid != nullptr && std::binary_search(fLayerIDs.begin(), fLayerIDs.end(), uuid);
}

bool LayerComp::ContainsLayer(const KovoLayer* layer) const
{
	return layer != nullptr && ContainsLayerID(layer->UUID());
}

bool LayerComp::AutoAddChildLayers(const KovoDoc* document, const KovoLayer* layer)
{
	if (document == nullptr || (!fAutoAddSwitchChildren && !fAutoAddGroupChildren))
		return false;
	if (layer == nullptr) {
		bool added = false;
		for (int32_t i = 0; i < document->CountLayers(); i++) {
			const KovoLayer* top = document->Layer(i);
			if (top->IsGroupType())
				added = AutoAddChildLayers(document, top) || added;
		}
		return added;
	}
	if (!layer->IsGroupType())
		return false;

	const auto* group = static_cast<const GroupLayer*>(layer);
	const bool contained = ContainsLayer(layer);
	const bool takesChildren
	    = contained && (fAutoAddGroupChildren || layer->LayerType() == LT_SWITCH);
	bool added = false;
	for (int32_t i = 0; i < group->CountLayers(); i++) {
		const KovoLayer* child = group->Layer(i);
		if (takesChildren && !ContainsLayer(child)) {
			AddLayer(child);
			added = true;
		}
		if (child->IsGroupType())
			added = AutoAddChildLayers(document, child) || added;
	}
	return added;
}
