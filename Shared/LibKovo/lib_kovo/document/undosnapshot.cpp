#include "lib_kovo/document/undosnapshot.h"

#include <utility>

#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"

UndoSnapshot::UndoSnapshot() = default;

UndoSnapshot::~UndoSnapshot() = default;

void UndoSnapshot::Capture(const BodyWriter& body)
{
	fWriter = std::make_unique<KovoDocWriter>();
	fWriter->StartObject();
	body(*fWriter);
	fWriter->EndObject();
}

bool UndoSnapshot::Restore(const BodyReader& body)
{
	if (fWriter == nullptr)
		return false;
	KovoDocReader reader;
	if (!ParseWriterOutput(reader, *fWriter, nullptr))
		return false;
	reader.SetInMemoryCopy(true);
	reader.SetVersion(fVersion, 0);
	// The text is consumed even when the body gives up half way.
	const std::unique_ptr<KovoDocWriter> consumed = std::move(fWriter);
	body(reader);
	return true;
}

void UndoSnapshot::Clear()
{
	fWriter.reset();
}

void UndoSnapshot::MoveTextTo(UndoSnapshot& other)
{
	if (&other == this)
		return;
	other.fWriter = std::move(fWriter);
	other.fVersion = fVersion;
}

void UndoSnapshot::Swap(UndoSnapshot& other)
{
	std::swap(fWriter, other.fWriter);
	std::swap(fVersion, other.fVersion);
}
