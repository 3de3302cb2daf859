#pragma once

#include <memory>
#include <string>

class UndoSnapshot;

// One entry of a document's stack of temporary snapshots: the layer a live preview edits, the
// current layer when it began, and their state then.
class TempSnapshot {
public:
	TempSnapshot();
	~TempSnapshot();
	TempSnapshot(const TempSnapshot&) = delete;
	TempSnapshot& operator=(const TempSnapshot&) = delete;

	// The snapshot record, made on first use.
	UndoSnapshot& Snapshot();
	bool HasSnapshot() const { return fSnapshot != nullptr; }

	std::string fLayerUUID;
	std::string fCurrentLayerUUID;

private:
	std::unique_ptr<UndoSnapshot> fSnapshot;
};
