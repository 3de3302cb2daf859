#include "lib_kovo/document/undostep.h"

#include <utility>

#include "lib_kovo/document/undosnapshot.h"

UndoStep::UndoStep() = default;

UndoStep::~UndoStep() = default;

UndoStep::UndoStep(UndoStep&& other) noexcept = default;

UndoStep& UndoStep::operator=(UndoStep&& other) noexcept = default;

void UndoStep::Reset()
{
	fLayerUUIDs.clear();
	fCurrentLayerUUID.clear();
	fWithoutSubLayers = false;
	fLabel.clear();
	fStamp = 0.0;
}

UndoSnapshot& UndoStep::Snapshot()
{
	if (fSnapshot == nullptr)
		fSnapshot = std::make_unique<UndoSnapshot>();
	return *fSnapshot;
}

void UndoStep::AddLayerUUID(const char* uuid)
{
	if (uuid == nullptr || uuid[0] == '\0')
		return;
	if (static_cast<int32_t>(fLayerUUIDs.size()) >= kLayerSlots)
		return;
	fLayerUUIDs.emplace_back(uuid);
}
