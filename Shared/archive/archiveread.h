#pragma once

#include "archive/archiveaccess.h"

struct archive_read_handle;

class ArchiveRead : public ArchiveAccess {
public:
	~ArchiveRead() override;

	[[nodiscard]] bool Open(const char* path) override;
	bool Close() override;

	archive_read_handle* Handle() const { return fHandle; }

private:
	archive_read_handle* fHandle = nullptr;
};
