#pragma once

#include "archive/archiveaccess.h"

struct archive_write_handle;

class ArchiveWrite : public ArchiveAccess {
public:
	~ArchiveWrite() override;

	[[nodiscard]] bool Open(const char* path) override;
	// Finishes the archive; false when any part of it failed to be written.
	bool Close() override;

	archive_write_handle* Handle() const { return fHandle; }

private:
	archive_write_handle* fHandle = nullptr;
};
