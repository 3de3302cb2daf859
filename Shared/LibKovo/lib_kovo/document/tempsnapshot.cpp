#include "lib_kovo/document/tempsnapshot.h"

#include "lib_kovo/document/undosnapshot.h"

TempSnapshot::TempSnapshot() = default;

TempSnapshot::~TempSnapshot() = default;

UndoSnapshot& TempSnapshot::Snapshot()
{
	if (fSnapshot == nullptr)
		fSnapshot = std::make_unique<UndoSnapshot>();
	return *fSnapshot;
}
