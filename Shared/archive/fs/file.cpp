#include "archive/fs/file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "archive/fs/filesystem.h"
#include "archive/fs/filesystem_exception.h"
#include "archive/fs/system_path_p.h"
#include "archive/nio/exception.h"

namespace fs {

namespace {

// The length field of the second AppleDouble entry (the resource fork).
constexpr uint64_t kForkLengthOffset = 46;

int Flags(open_mode mode)
{
	switch (mode) {
	case open_mode::read:
	case open_mode::read_backup:
		return O_RDONLY;
	case open_mode::read_write:
		return O_RDWR;
	case open_mode::create_new:
		return O_RDWR | O_CREAT | O_EXCL;
	case open_mode::create_always:
		return O_RDWR | O_CREAT | O_TRUNC;
	case open_mode::write_backup:
		return O_WRONLY;
	default:
		throw nio::exception("unknown file open mode");
	}
}

bool Refusal(open_mode mode)
{
	return mode == open_mode::create_new || mode == open_mode::create_always;
}

} // namespace

file::file(std::string_view path, open_mode mode)
    : fPath(path)
{
	_Open(mode);
}

file::~file()
{
	try {
		close();
	} catch (...) {
		// Destructors only release; a failed fork-length write is lost with the file.
	}
}

void file::_Open(open_mode mode)
{
	if (mode == open_mode::none)
		return;
	const int flags = Flags(mode) | O_CLOEXEC;
	int handle = -1;
	if (const char* path = system_path(fPath)) {
		do {
			// Extracted files are never writable by others, whatever the umask.
			handle = ::open(path, flags, 0644);
		} while (handle < 0 && errno == EINTR);
	}
	if (handle >= 0 && (mode == open_mode::read || mode == open_mode::read_write)) {
		// Only the backup modes open folders.
		struct stat info;
		if (fstat(handle, &info) == 0 && S_ISDIR(info.st_mode)) {
			::close(handle);
			handle = -1;
			errno = EISDIR;
		}
	}
	if (handle < 0) {
		const uint32_t code = static_cast<uint32_t>(errno);
		if (Refusal(mode))
			return;
		throw filesystem_exception("cannot open file", fPath, code);
	}
	fHandle = handle;
}

void file::open(open_mode mode)
{
	close();
	fResourceFork = false;
	fBase = 0;
	_Open(mode);
}

bool file::create()
{
	close();
	create_parent_directories(fPath);
	fResourceFork = false;
	fBase = 0;
	_Open(open_mode::create_always);
	if (is_open())
		return false;
	const std::string original = fPath;
	fPath = sanitize_path(original);
	_Open(open_mode::create_always);
	if (!is_open()) {
		const uint32_t code = static_cast<uint32_t>(errno);
		fPath = original;
		throw filesystem_exception("cannot create", original, code);
	}
	return fPath != original;
}

void file::use_resource_fork()
{
	fBase = kResourceForkBase;
	fResourceFork = true;
}

void file::close()
{
	if (!is_open())
		return;
	if (fResourceFork) {
		const uint64_t length = size();
		fBase = 0;
		seek(kForkLengthOffset);
		write_be32(static_cast<uint32_t>(length));
		fBase = kResourceForkBase;
	}
	::close(fHandle);
	fHandle = -1;
}

uint64_t file::size()
{
	struct stat info;
	if (!is_open() || fstat(fHandle, &info) != 0)
		throw filesystem_exception("cannot determine the size", fPath);
	return static_cast<uint64_t>(info.st_size) - fBase;
}

size_t file::raw_read(void* destination, size_t n)
{
	if (n == 0)
		return 0;
	ssize_t got;
	do {
		got = ::read(fHandle, destination, n);
	} while (got < 0 && errno == EINTR);
	if (got < 0)
		throw filesystem_exception("cannot read", fPath);
	return static_cast<size_t>(got);
}

uint64_t file::raw_tell()
{
	if (!is_open())
		return nio::kUnknown;
	const off_t at = lseek(fHandle, 0, SEEK_CUR);
	if (at < 0)
		throw filesystem_exception("cannot get position", fPath);
	return static_cast<uint64_t>(at) - fBase;
}

bool file::raw_seek(uint64_t position)
{
	if (!is_open())
		return false;
	return lseek(fHandle, static_cast<off_t>(fBase + position), SEEK_SET) >= 0;
}

void file::write(const void* bytes, size_t n)
{
	const char* p = static_cast<const char*>(bytes);
	while (n > 0) {
		const ssize_t done = ::write(fHandle, p, n);
		if (done < 0) {
			if (errno == EINTR)
				continue;
			throw filesystem_exception("cannot write", fPath);
		}
		p += done;
		n -= static_cast<size_t>(done);
	}
}

bool file::resize(uint64_t length)
{
	if (!is_open())
		return false;
	const uint64_t at = tell();
	seek(length);
	const bool done = ftruncate(fHandle, static_cast<off_t>(fBase + length)) == 0;
	seek(at < length ? at : length);
	return done;
}

} // namespace fs
