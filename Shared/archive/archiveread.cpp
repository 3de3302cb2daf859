#include "archive/archiveread.h"

#include <memory>

#include "archive/archive_calls.h"
#include "vd_base/foundation/vd_encoding.h"

ArchiveRead::~ArchiveRead()
{
	Close();
}

bool ArchiveRead::Open(const char* path)
{
	const std::unique_ptr<char16_t[]> wide(Utf8ToWideCopy(path));
	return archive_open(wide.get(), &fHandle);
}

bool ArchiveRead::Close()
{
	if (fHandle == nullptr)
		return true;
	const bool closed = archive_close_read(fHandle);
	fHandle = nullptr;
	return closed;
}
