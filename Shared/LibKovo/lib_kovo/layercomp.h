#pragma once

#include <cstdint>
#include <string>
#include <vector>

class KovoDoc;
class KovoLayer;

// A layer composition: a named set of layers, held by uuid, that the document shows, hides or
// puts on the timeline together. The uuid list stays sorted by byte order.
class LayerComp {
public:
	// Empty name, a new uuid, no layers, flags off.
	LayerComp();
	// A copy keeps the uuid of its source.
	LayerComp(const LayerComp& other);
	LayerComp& operator=(const LayerComp& other);
	~LayerComp();

	const char* Name() const { return fName.c_str(); }
	void SetName(const char* name) { fName = name != nullptr ? name : ""; }
	const char* UUID() const { return fUUID.c_str(); }
	void SetUUID(const char* uuid) { fUUID = uuid != nullptr ? uuid : ""; }
	// Whether contained switch layers, or all contained group-like layers, take in their
	// children on their own.
	bool AutoAddsSwitchLayerChildren() const { return fAutoAddSwitchChildren; }
	void SetAutoAddsSwitchLayerChildren(bool on) { fAutoAddSwitchChildren = on; }
	bool AutoAddsGroupLayerChildren() const { return fAutoAddGroupChildren; }
	void SetAutoAddsGroupLayerChildren(bool on) { fAutoAddGroupChildren = on; }

	int32_t CountLayers() const { return static_cast<int32_t>(fLayerIDs.size()); }
	// Null outside 0 to CountLayers() - 1.
	const char* LayerID(int32_t index) const;
	void AddLayer(const KovoLayer* layer);
	void RemoveLayer(const KovoLayer* layer);
	void RemoveAllLayers() { fLayerIDs.clear(); }
	// Nothing when the uuid is there already.
	void AddLayerID(const char* uuid);
	void RemoveLayerID(const char* uuid);
	bool ContainsLayerID(const char* uuid) const;
	bool ContainsLayer(const KovoLayer* layer) const;
	// Takes in the children of contained group-like layers as the flags say, below the layer
	// or, without one, below every top-level group-like layer; whether anything was added.
	bool AutoAddChildLayers(const KovoDoc* document, const KovoLayer* layer);

private:
	std::string fUUID;
	std::string fName;
	std::vector<std::string> fLayerIDs;
	bool fAutoAddSwitchChildren = false;
	bool fAutoAddGroupChildren = false;
};
