#include "vd_base/drawing/vd_fontfile_p.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <string>

namespace {

// What tells one version of a file from the next at the same path.
struct FileIdentity {
	dev_t device = 0;
	ino_t inode = 0;
	off_t size = 0;
	int64_t modifiedSeconds = 0;
	int64_t modifiedNanoseconds = 0;

	bool operator==(const FileIdentity&) const = default;
};

FileIdentity IdentityOf(const struct stat& info)
{
	return {info.st_dev, info.st_ino, info.st_size, int64_t(info.st_mtim.tv_sec),
	    int64_t(info.st_mtim.tv_nsec)};
}

struct Mapped {
	FileIdentity identity;
	std::weak_ptr<const VD_FontFile> file;
};

struct Mappings {
	std::mutex lock;
	std::map<std::string, Mapped> byPath;
};

Mappings& Table()
{
	// Never destroyed: fonts held by other statics may close during exit.
	static Mappings* sTable = new Mappings;
	return *sTable;
}

struct FileCloser {
	int fd;
	~FileCloser()
	{
		if (fd >= 0)
			close(fd);
	}
};

} // namespace

VD_FontFile::VD_FontFile(const uint8_t* data, size_t size)
    : fData(data)
    , fSize(size)
{
}

VD_FontFile::~VD_FontFile()
{
	munmap(const_cast<uint8_t*>(fData), fSize);
}

std::shared_ptr<const VD_FontFile> VD_FontFile::Open(const char* path)
{
	if (path == nullptr || path[0] == '\0')
		return nullptr;
	FileCloser file {open(path, O_RDONLY | O_CLOEXEC)};
	struct stat info;
	if (file.fd < 0 || fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 1)
		return nullptr;
	const FileIdentity identity = IdentityOf(info);
	if (uint64_t(info.st_size) > kMaxBytes) {
		std::fprintf(stderr, "Skipping the font file %s: %lld bytes is larger than any font.\n",
		    path, static_cast<long long>(info.st_size));
		return nullptr;
	}

	Mappings& table = Table();
	const std::lock_guard<std::mutex> hold(table.lock);
	// Mappings nobody holds any more go from the table.
	for (auto entry = table.byPath.begin(); entry != table.byPath.end();) {
		if (entry->second.file.expired())
			entry = table.byPath.erase(entry);
		else
			++entry;
	}
	Mapped& slot = table.byPath[path];
	if (std::shared_ptr<const VD_FontFile> shared = slot.file.lock();
	    shared != nullptr && slot.identity == identity)
		return shared;

	const size_t size = size_t(info.st_size);
	void* data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.fd, 0);
	if (data == MAP_FAILED)
		return nullptr;
	std::shared_ptr<const VD_FontFile> mapped(
	    new VD_FontFile(static_cast<const uint8_t*>(data), size));
	slot.identity = identity;
	slot.file = mapped;
	return mapped;
}
