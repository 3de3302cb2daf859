#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lib_kovo/kovolayer.h"

// A layer that holds child layers and owns them.
class GroupLayer : public KovoLayer {
public:
	GroupLayer();
	// Copies the children too: each one through its own Clone, with this group as its parent.
	GroupLayer(const GroupLayer& other);
	GroupLayer& operator=(const GroupLayer&) = delete;
	~GroupLayer() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	[[nodiscard]] std::unique_ptr<KovoLayer> Clone() const override;
	int32_t LayerType() const override;
	// Also gives the document to every nested layer.
	void SetDocument(KovoDoc* document) override;
	// True for a direct child and, asked through each child, for a nested one.
	bool IsMyChild(const KovoLayer* layer) const override;
	void ListFontNames(VD_StringList& list) const override;
	void ListBrushNames(VD_StringList& list) const override;
	void ListDataFiles(VD_StringList& list) const override;
	// Brings the group's own channels to the frame, then every child.
	void SetCurFrame(int32_t docFrame, bool recordOnly, bool renderMuted) override;

	// Takes ownership of the child, gives it the group's document and makes the group its
	// parent; always true.
	virtual bool AddLayer(std::unique_ptr<KovoLayer> child, bool resort);

	int32_t CountLayers() const { return static_cast<int32_t>(fLayers.size()); }
	// Null, with a report on the script console, outside 0 to CountLayers() - 1.
	KovoLayer* Layer(int32_t index) const;
	// Whether the layer is a direct or nested child.
	bool IsLayerValid(const KovoLayer* layer) const;
	// The first child with that uuid, with recursive also inside nested groups (depth first,
	// parents before children); null when none.
	KovoLayer* FindLayerByUUID(const char* uuid, bool recursive) const;

	// The physics switch at a document frame; a negative frame asks whether any key is on.
	bool IsPhysicsEnabled(int32_t frame) const;
	bool UsingBakedPhysics() const { return fUsingBakedPhysics; }

	// Physics on or off from each key on, keyed in the group's own frames.
	AnimBool fPhysicsSwitch;

protected:
	std::vector<std::unique_ptr<KovoLayer>> fLayers;
	bool fUsingBakedPhysics = false;
};
