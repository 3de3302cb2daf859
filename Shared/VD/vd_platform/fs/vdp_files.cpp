#include "vd_platform/fs/vdp_files.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vd_platform/fs/vdp_savesinprogress.h"

namespace vdp {

namespace {

// Rights asked for new folders; the umask may take more away but never adds "other" write.
constexpr mode_t kFolderMode = 0775;

// A save's temporary file is "<target>.<random>.temp", the random part these many bytes from the
// system's random source in lower-case hexadecimal.
constexpr size_t kSaveTemporaryRandomBytes = 6;
constexpr std::string_view kSaveTemporaryExtension = ".temp";
constexpr char kHexDigits[] = "0123456789abcdef";

// Closes a descriptor at the end of a scope.
class FdCloser {
public:
	explicit FdCloser(int fd)
	    : fFd(fd)
	{
	}
	~FdCloser()
	{
		if (fFd != -1)
			close(fFd);
	}
	FdCloser(const FdCloser&) = delete;
	FdCloser& operator=(const FdCloser&) = delete;
	int Get() const { return fFd; }
	// Closes now and reports whether the close succeeded (written data may fail only here).
	bool Close()
	{
		int fd = fFd;
		fFd = -1;
		return fd == -1 || close(fd) == 0;
	}

private:
	int fFd;
};

// Gives the destination the source's permission bits and modification time.
bool _CopyAttributes(int to, const struct stat& source)
{
	struct timespec times[2];
	times[0].tv_sec = 0;
	times[0].tv_nsec = UTIME_OMIT;
	times[1] = source.st_mtim;
	return fchmod(to, source.st_mode & 0777) == 0 && futimens(to, times) == 0;
}

bool _IsFolder(const char* path)
{
	struct stat info;
	return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// Moves a file or link to another file system: the destination is created exclusively, so
// nothing there is ever replaced, and the source goes only once the copy is complete.
int _MoveAcrossFileSystems(const char* from, const char* to, const struct stat& source)
{
	if (S_ISLNK(source.st_mode)) {
		std::vector<char> target(size_t(source.st_size > 0 ? source.st_size : 4096) + 1);
		ssize_t length = readlink(from, target.data(), target.size() - 1);
		if (length < 0)
			return kMoveFailed;
		target[size_t(length)] = 0;
		if (symlink(target.data(), to) != 0)
			return errno == EEXIST ? kMoveDestinationExists : kMoveFailed;
		if (unlink(from) != 0) {
			unlink(to);
			return kMoveFailed;
		}
		return kMoveDone;
	}
	if (!S_ISREG(source.st_mode))
		return kMoveFailed;

	FdCloser in(open(from, O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
	if (in.Get() == -1)
		return kMoveFailed;
	FdCloser out(open(to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
	if (out.Get() == -1)
		return errno == EEXIST ? kMoveDestinationExists : kMoveFailed;
	bool copied = CopyDescriptorBytes(in.Get(), out.Get()) && _CopyAttributes(out.Get(), source);
	if (!out.Close() || !copied || unlink(from) != 0) {
		unlink(to);
		return kMoveFailed;
	}
	return kMoveDone;
}

// For file systems without RENAME_NOREPLACE: a hard link cannot replace anything; folders fall
// back to a test followed by the rename.
int _RenameWithoutNoReplace(const char* from, const char* to, const struct stat& source)
{
	if (!S_ISDIR(source.st_mode)) {
		if (link(from, to) == 0)
			return unlink(from) == 0 ? kMoveDone : kMoveFailed;
		if (errno == EEXIST)
			return kMoveDestinationExists;
	}
	struct stat existing;
	if (lstat(to, &existing) == 0)
		return kMoveDestinationExists;
	return rename(from, to) == 0 ? kMoveDone : kMoveFailed;
}

// Empties the open folder; takes over the descriptor.
bool _EmptyFolder(int folderFd)
{
	DIR* folder = fdopendir(folderFd);
	if (folder == nullptr) {
		close(folderFd);
		return false;
	}
	// Names are collected first so that removal does not disturb the listing.
	std::vector<std::string> names;
	while (struct dirent* entry = readdir(folder)) {
		std::string name = entry->d_name;
		if (name != "." && name != "..")
			names.push_back(std::move(name));
	}

	bool ok = true;
	for (const std::string& name : names) {
		struct stat info;
		if (fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
			ok = false;
			continue;
		}
		if (S_ISDIR(info.st_mode)) {
			int sub
			    = openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
			if (sub == -1 || !_EmptyFolder(sub)
			    || unlinkat(folderFd, name.c_str(), AT_REMOVEDIR) != 0)
				ok = false;
		} else if (unlinkat(folderFd, name.c_str(), 0) != 0) {
			ok = false;
		}
	}
	closedir(folder);
	return ok;
}

int _Flock(int fd, int operation)
{
	int result;
	do {
		result = flock(fd, operation);
	} while (result != 0 && errno == EINTR);
	return result;
}

// Takes the shared lock a live save holds on its new temporary file. False when a removal of
// leftovers took the file before the lock (the name is gone): the caller makes another.
bool _LockNewTemporary(int fd)
{
	if (_Flock(fd, LOCK_SH) != 0)
		return true; // a file system without locks: nothing can remove it by one either
	struct stat info;
	return fstat(fd, &info) == 0 && info.st_nlink > 0;
}

} // namespace

bool CopyDescriptorBytes(int from, int to)
{
	char buffer[1 << 16];
	for (;;) {
		ssize_t got = read(from, buffer, sizeof(buffer));
		if (got == -1 && errno == EINTR)
			continue;
		if (got < 0)
			return false;
		if (got == 0)
			return true;
		for (ssize_t done = 0; done < got;) {
			ssize_t put = write(to, buffer + done, size_t(got - done));
			if (put == -1 && errno == EINTR)
				continue;
			if (put <= 0)
				return false;
			done += put;
		}
	}
}

int MoveNoReplace(const char* from, const char* to)
{
	if (from == nullptr || to == nullptr || *from == 0 || *to == 0)
		return kMoveFailed;
	struct stat source;
	if (lstat(from, &source) != 0)
		return kMoveSourceMissing;
	if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
		return kMoveDone;
	switch (errno) {
	case EEXIST:
	case ENOTEMPTY:
		return kMoveDestinationExists;
	case ENOENT:
	case ENOTDIR:
		return lstat(from, &source) != 0 ? kMoveSourceMissing : kMoveFolderMissing;
	case EXDEV:
		return _MoveAcrossFileSystems(from, to, source);
	case EINVAL:
	case ENOSYS:
		// EINVAL also covers moving a folder into itself; the fallback's rename refuses that too.
		return _RenameWithoutNoReplace(from, to, source);
	default:
		return kMoveFailed;
	}
}

bool CopyFileReplacing(const char* from, const char* to)
{
	if (from == nullptr || to == nullptr)
		return false;
	// Non-blocking opens so that a FIFO in either place cannot hang the copy; they are refused
	// below.
	FdCloser in(open(from, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
	struct stat source;
	if (in.Get() == -1 || fstat(in.Get(), &source) != 0 || !S_ISREG(source.st_mode))
		return false;
	// Opened without truncation: the destination is emptied only once it is known not to be
	// the source itself.
	FdCloser out(open(to, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, source.st_mode & 0777));
	struct stat destination;
	if (out.Get() == -1 || fstat(out.Get(), &destination) != 0 || !S_ISREG(destination.st_mode))
		return false;
	if (destination.st_dev == source.st_dev && destination.st_ino == source.st_ino)
		return false;
	if (ftruncate(out.Get(), 0) != 0)
		return false;
	bool copied = CopyDescriptorBytes(in.Get(), out.Get()) && _CopyAttributes(out.Get(), source);
	return out.Close() && copied;
}

bool CreateFileExclusive(const char* path)
{
	if (path == nullptr || *path == 0)
		return false;
	int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
	if (fd == -1)
		return false;
	close(fd);
	return true;
}

int CreateSaveTemporary(const char* target, std::string& temporary)
{
	temporary.clear();
	if (target == nullptr || *target == 0)
		return -1;
	for (int attempt = 0; attempt < 16; attempt++) {
		uint8_t random[kSaveTemporaryRandomBytes] = {};
		if (getrandom(random, sizeof(random), 0) != ssize_t(sizeof(random)))
			return -1;
		std::string path = std::string(target) + ".";
		for (const uint8_t byte : random) {
			path += kHexDigits[byte >> 4];
			path += kHexDigits[byte & 0x0F];
		}
		path += kSaveTemporaryExtension;
		const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
		if (fd == -1) {
			if (errno != EEXIST)
				return -1;
			continue;
		}
		if (!_LockNewTemporary(fd)) {
			close(fd);
			continue;
		}
		HoldUntilSaveEnds(fd);
		temporary = std::move(path);
		return fd;
	}
	return -1;
}

std::string_view SaveTemporaryTarget(std::string_view name)
{
	constexpr size_t kRandomDigits = 2 * kSaveTemporaryRandomBytes;
	constexpr size_t kSuffix = 1 + kRandomDigits + kSaveTemporaryExtension.size();
	if (name.size() <= kSuffix || !name.ends_with(kSaveTemporaryExtension))
		return {};
	const size_t dot = name.size() - kSuffix;
	if (name[dot] != '.')
		return {};
	for (const char digit : name.substr(dot + 1, kRandomDigits)) {
		if (std::string_view(kHexDigits).find(digit) == std::string_view::npos)
			return {};
	}
	return name.substr(0, dot);
}

bool RemoveUnheldSaveTemporary(const char* path)
{
	if (path == nullptr || *path == 0)
		return false;
	const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
	if (fd == -1)
		return false;
	const FdCloser closer(fd);
	struct stat opened;
	if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || _Flock(fd, LOCK_EX | LOCK_NB) != 0)
		return false;
	// Removed while locked, and only if the name still holds the file locked.
	struct stat named;
	if (lstat(path, &named) != 0 || named.st_dev != opened.st_dev || named.st_ino != opened.st_ino)
		return false;
	return unlink(path) == 0;
}

SaveTarget ResolveSaveTarget(const char* path)
{
	SaveTarget target;
	if (path == nullptr)
		return target;
	target.path = path;
	struct stat info;
	if (lstat(path, &info) == 0 && S_ISLNK(info.st_mode)) {
		if (char* resolved = realpath(path, nullptr)) {
			target.path = resolved;
			std::free(resolved);
		}
	}
	target.exists = stat(target.path.c_str(), &info) == 0;
	if (target.exists) {
		target.replace = S_ISREG(info.st_mode);
		target.mode = unsigned(info.st_mode & 07777);
	}
	return target;
}

bool MakeFolder(const char* path)
{
	if (path == nullptr || *path == 0)
		return false;
	return mkdir(path, kFolderMode) == 0;
}

bool MakeFolderWithParents(const char* path)
{
	if (path == nullptr || *path == 0)
		return false;
	std::string partial = path;
	while (partial.size() > 1 && partial.back() == '/')
		partial.pop_back();
	for (size_t slash = partial.find('/', 1);; slash = partial.find('/', slash + 1)) {
		std::string folder = partial.substr(0, slash);
		if (!folder.empty() && folder.back() != '/' && mkdir(folder.c_str(), kFolderMode) != 0) {
			if (errno != EEXIST || !_IsFolder(folder.c_str()))
				return false;
		}
		if (slash == std::string::npos)
			break;
	}
	return _IsFolder(partial.c_str());
}

bool RemoveTree(const char* path)
{
	if (path == nullptr || *path == 0)
		return false;
	struct stat info;
	if (lstat(path, &info) != 0)
		return false;
	if (!S_ISDIR(info.st_mode))
		return unlink(path) == 0;
	int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
	if (fd == -1)
		return false;
	bool emptied = _EmptyFolder(fd);
	return rmdir(path) == 0 && emptied;
}

} // namespace vdp
