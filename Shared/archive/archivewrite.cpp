#include "archive/archivewrite.h"

#include <memory>

#include "archive/archive_calls.h"
#include "vd_base/foundation/vd_encoding.h"

ArchiveWrite::~ArchiveWrite()
{
	Close();
}

bool ArchiveWrite::Open(const char* path)
{
	const std::unique_ptr<char16_t[]> wide(Utf8ToWideCopy(path));
	return archive_create(wide.get(), &fHandle);
}

bool ArchiveWrite::Close()
{
	if (fHandle == nullptr)
		return true;
	const bool finished = archive_close_write(fHandle, nullptr);
	fHandle = nullptr;
	return finished;
}
