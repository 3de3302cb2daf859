#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class UndoSnapshot;

// One entry of a document's undo history: the layers an edit was about to change, by uuid,
// and the state they and the document settings had just before it.
class UndoStep {
public:
	// At most this many layers are covered by one step.
	static constexpr int32_t kLayerSlots = 256;

	UndoStep();
	~UndoStep();
	UndoStep(UndoStep&& other) noexcept;
	UndoStep& operator=(UndoStep&& other) noexcept;
	UndoStep(const UndoStep&) = delete;
	UndoStep& operator=(const UndoStep&) = delete;

	// Empties every field but the snapshot record, which is kept for reuse.
	void Reset();
	// The snapshot record, made on first use.
	UndoSnapshot& Snapshot();
	bool HasSnapshot() const { return fSnapshot != nullptr; }
	// Whether the first uuid slot is taken.
	bool HasLayers() const { return !fLayerUUIDs.empty(); }
	// Appends a uuid to the next free slot; ignored when the slots are full or the uuid is
	// empty.
	void AddLayerUUID(const char* uuid);

	// Uuids of the covered layers in slot order.
	std::vector<std::string> fLayerUUIDs;
	// The document's current layer when the step was made.
	std::string fCurrentLayerUUID;
	// Group-like layers were captured without their child layers.
	bool fWithoutSubLayers = false;
	// Names the edit so that repeats of it within a while join this step; empty for none.
	std::string fLabel;
	// When the step was made, in whole seconds since the system started.
	double fStamp = 0.0;

private:
	std::unique_ptr<UndoSnapshot> fSnapshot;
};
