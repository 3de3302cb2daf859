#pragma once

// One engine handle of the archive call interface, opened by a UTF-8 path.
class ArchiveAccess {
public:
	ArchiveAccess() = default;
	ArchiveAccess(const ArchiveAccess&) = delete;
	ArchiveAccess& operator=(const ArchiveAccess&) = delete;

	// Called once per object; a failed open still holds a handle until Close.
	[[nodiscard]] virtual bool Open(const char* path) = 0;
	// True when the handle closed cleanly (for a write handle: the archive is complete).
	virtual bool Close() = 0;
	virtual ~ArchiveAccess() = default;
};
