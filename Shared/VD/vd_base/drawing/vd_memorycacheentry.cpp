#include "vd_base/drawing/vd_memorycacheentry.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

VD_MemoryCacheEntry::VD_MemoryCacheEntry(
    const char* name, void* block, uint64_t size, VD_MemoryCacheReleaseFunc release)
    : VD_String(name)
    , fBlock(block)
    , fSize(block != nullptr ? size : 0)
    , fUseCount(0)
    , fLastAccess(0)
    , fRelease(std::move(release))
{
	Touch();
}

VD_MemoryCacheEntry::~VD_MemoryCacheEntry()
{
	ReleaseBlock();
}

const char* VD_MemoryCacheEntry::ClassName() const
{
	return "VD_MemoryCacheEntry";
}

bool VD_MemoryCacheEntry::IsKindOf(const char* name) const
{
	if (name == nullptr)
		return false;
	if (std::strcmp(name, "VD_MemoryCacheEntry") == 0)
		return true;
	return VD_String::IsKindOf(name);
}

void VD_MemoryCacheEntry::Touch()
{
	fLastAccess = static_cast<int64_t>(std::time(nullptr));
}

void VD_MemoryCacheEntry::SetBlock(void* block, uint64_t size)
{
	fBlock = block;
	fSize = block != nullptr ? size : 0;
}

void VD_MemoryCacheEntry::ReleaseBlock()
{
	if (fBlock != nullptr) {
		if (fRelease)
			fRelease(Buffer(), fBlock, fSize);
		else
			std::free(fBlock);
	}
	fBlock = nullptr;
	fSize = 0;
}
