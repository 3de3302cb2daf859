#include "lib_kovo/tempsnapshot.h"

#include "lib_kovo/undosnapshot.h"

TempSnapshot::TempSnapshot() = default;

TempSnapshot::~TempSnapshot() = default;

UndoSnapshot& TempSnapshot::Snapshot()
{
	if (fSnapshot == nullptr)
		fSnapshot = std::make_unique<UndoSnapshot>();
	return *fSnapshot;
}
