#include "vdp_sharedblock.h"

#include <utility>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vdp {

SharedBlock::SharedBlock()
    // Close-on-exec: a child that execs another program has no use for it.
    : fDescriptor(memfd_create("kovo-shared-block", MFD_CLOEXEC))
{
}

SharedBlock::SharedBlock(int descriptor)
    : fDescriptor(descriptor)
{
}

SharedBlock::~SharedBlock()
{
	_Unmap();
	if (fDescriptor >= 0)
		close(fDescriptor);
}

SharedBlock::SharedBlock(SharedBlock&& other) noexcept
    : fDescriptor(std::exchange(other.fDescriptor, -1))
    , fData(std::exchange(other.fData, nullptr))
    , fSize(std::exchange(other.fSize, 0))
{
}

SharedBlock& SharedBlock::operator=(SharedBlock&& other) noexcept
{
	if (this != &other) {
		_Unmap();
		if (fDescriptor >= 0)
			close(fDescriptor);
		fDescriptor = std::exchange(other.fDescriptor, -1);
		fData = std::exchange(other.fData, nullptr);
		fSize = std::exchange(other.fSize, 0);
	}
	return *this;
}

bool SharedBlock::Resize(uint64_t bytes)
{
	if (!IsValid() || bytes > uint64_t(INT64_MAX))
		return false;
	if (bytes == fSize && (fData != nullptr || bytes == 0))
		return true;
	if (bytes == 0) {
		_Unmap();
		return ftruncate(fDescriptor, 0) == 0;
	}
	// Grow the file before the mapping, shrink it after, so the mapping never reaches past it.
	if (bytes > fSize && ftruncate(fDescriptor, off_t(bytes)) != 0)
		return false;
	void* data = nullptr;
	if (fData != nullptr) {
		data = mremap(fData, fSize, bytes, MREMAP_MAYMOVE);
	} else {
		data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fDescriptor, 0);
	}
	if (data == MAP_FAILED) {
		if (bytes > fSize)
			(void)ftruncate(fDescriptor, off_t(fSize));
		return false;
	}
	if (bytes < fSize && ftruncate(fDescriptor, off_t(bytes)) != 0) {
		// The pages past bytes stay in the file; the mapping is right all the same.
	}
	fData = data;
	fSize = bytes;
	return true;
}

bool SharedBlock::MapWhole(bool privateCopy)
{
	if (!IsValid())
		return false;
	struct stat status {};
	if (fstat(fDescriptor, &status) != 0 || status.st_size < 0)
		return false;
	_Unmap();
	const uint64_t bytes = uint64_t(status.st_size);
	if (bytes == 0)
		return true;
	// What another process wrote is read whole: its pages are mapped in one call rather than
	// one fault each. A private mapping is populated for reading only, so that its pages stay
	// the file's until written (populating it for writing would copy them all).
	void* data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
	    privateCopy ? MAP_PRIVATE : MAP_SHARED | MAP_POPULATE, fDescriptor, 0);
	if (data == MAP_FAILED)
		return false;
	if (privateCopy)
		(void)madvise(data, bytes, MADV_POPULATE_READ);
	fData = data;
	fSize = bytes;
	return true;
}

void* SharedBlock::TakeMapping()
{
	fSize = 0;
	return std::exchange(fData, nullptr);
}

void SharedBlock::ReleaseMapping(void* data, uint64_t bytes)
{
	if (data != nullptr && bytes > 0)
		munmap(data, bytes);
}

void SharedBlock::_Unmap()
{
	if (fData != nullptr)
		munmap(fData, fSize);
	fData = nullptr;
	fSize = 0;
}

} // namespace vdp
