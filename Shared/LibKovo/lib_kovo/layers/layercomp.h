#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vd_base/foundation/vd_object.h"
#include "vd_base/foundation/vd_string.h"

class KovoDoc;
class KovoDocReader;
class KovoDocWriter;
class KovoLayer;
class VD_IoStream;
class VD_StringList;

// A layer composition: a named set of layers, held by uuid, that the document shows, hides or
// puts on the timeline together. The uuid list stays sorted by byte order and holds no text
// twice, so lookups are binary searches.
class LayerComp : public VD_Object {
public:
	// Empty name, a new uuid, no layers, flags off.
	LayerComp();
	// A copy keeps the uuid of its source.
	LayerComp(const LayerComp& other);
	LayerComp& operator=(const LayerComp& other);
	~LayerComp() override;

	[[nodiscard]] std::unique_ptr<LayerComp> Clone() const;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	// "LayerComp (address) "name"".
	const char* Describe() const override;

	const char* Name() const { return fName.Buffer(); }
	void SetName(const char* name) { fName.Set(name != nullptr ? name : ""); }
	const char* UUID() const { return fUUID.Buffer(); }
	void SetUUID(const char* uuid) { fUUID.Set(uuid != nullptr ? uuid : ""); }
	// Whether contained switch layers, or all contained group-like layers, take in their
	// children on their own.
	bool AutoAddsSwitchLayerChildren() const { return fAutoAddSwitchChildren; }
	void SetAutoAddsSwitchLayerChildren(bool on) { fAutoAddSwitchChildren = on; }
	bool AutoAddsGroupLayerChildren() const { return fAutoAddGroupChildren; }
	void SetAutoAddsGroupLayerChildren(bool on) { fAutoAddGroupChildren = on; }

	int32_t CountLayers() const { return static_cast<int32_t>(fLayerIDs.size()); }
	// Null outside 0 to CountLayers() - 1.
	const char* LayerID(int32_t index) const;
	// A null layer is ignored (not contained).
	void AddLayer(const KovoLayer* layer);
	void RemoveLayer(const KovoLayer* layer);
	void RemoveAllLayers() { fLayerIDs.clear(); }
	// Nothing when the uuid is there already.
	void AddLayerID(const char* uuid);
	void RemoveLayerID(const char* uuid);
	void RemoveLayerIDs(const VD_StringList& uuids);
	bool ContainsLayerID(const char* uuid) const;
	bool ContainsLayer(const KovoLayer* layer) const;
	// Takes in the children of contained group-like layers as the flags say, below the layer
	// or, without one, below every top-level group-like layer; whether anything was added.
	bool AutoAddChildLayers(const KovoDoc* document, const KovoLayer* layer);

	// One object of the document's "layercomps" array.
	void WriteJSON(KovoDocWriter& writer) const;
	// From the reader's current object; always true. A non-string layer id raises the
	// reader's type mismatch.
	bool ReadJSON(KovoDocReader& reader);
	// The block that follows a "layercomp" line of the older text format, at the stream's
	// indentation. The auto-add flags are not part of it.
	void WriteLegacy(VD_IoStream& stream) const;
	// False with the error set on the stream; what was read so far stays.
	[[nodiscard]] bool ReadLegacy(VD_IoStream& stream);

private:
	// Forgets the ids, the name and the flags; the uuid stays.
	void _Reset();

	VD_String fUUID;
	VD_String fName;
	std::vector<std::string> fLayerIDs;
	bool fAutoAddSwitchChildren = false;
	bool fAutoAddGroupChildren = false;
};
