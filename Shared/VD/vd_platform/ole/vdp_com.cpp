#include "vd_platform/ole/vdp_com.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace vdp {

// The size sits in front of the bytes so that GlobalSize needs no table.
struct GlobalBlock {
	size_t size;
	alignas(std::max_align_t) unsigned char bytes[1];
};

namespace {

constexpr size_t kBlockHeader = offsetof(GlobalBlock, bytes);

} // namespace

void* CoTaskMemAlloc(size_t size)
{
	return std::malloc(size == 0 ? 1 : size);
}

void* CoTaskMemRealloc(void* block, size_t size)
{
	return std::realloc(block, size == 0 ? 1 : size);
}

void CoTaskMemFree(void* block)
{
	std::free(block);
}

HGLOBAL GlobalAlloc(uint32_t flags, size_t size)
{
	if (size > SIZE_MAX - kBlockHeader)
		return nullptr;
	void* memory = (flags & GMEM_ZEROINIT) != 0 ? std::calloc(1, kBlockHeader + size)
	                                            : std::malloc(kBlockHeader + size);
	if (memory == nullptr)
		return nullptr;
	auto* block = static_cast<GlobalBlock*>(memory);
	block->size = size;
	return block;
}

void* GlobalLock(HGLOBAL block)
{
	return block != nullptr ? block->bytes : nullptr;
}

bool GlobalUnlock(HGLOBAL block)
{
	return block != nullptr;
}

size_t GlobalSize(HGLOBAL block)
{
	return block != nullptr ? block->size : 0;
}

HGLOBAL GlobalFree(HGLOBAL block)
{
	std::free(block);
	return nullptr;
}

void ReleaseStgMedium(STGMEDIUM* medium)
{
	if (medium == nullptr)
		return;
	IUnknown* releaser = medium->pUnkForRelease;
	switch (medium->tymed) {
	case TYMED_HGLOBAL:
		if (releaser == nullptr && medium->hGlobal != nullptr)
			(void)GlobalFree(medium->hGlobal);
		break;
	case TYMED_FILE:
		if (releaser == nullptr)
			CoTaskMemFree(medium->lpszFileName);
		break;
	case TYMED_ISTREAM:
	case TYMED_ISTORAGE:
		if (medium->pstm != nullptr)
			medium->pstm->Release();
		break;
	default:
		break;
	}
	if (releaser != nullptr)
		releaser->Release();
	medium->tymed = TYMED_NULL;
	medium->hGlobal = nullptr;
	medium->pUnkForRelease = nullptr;
}

} // namespace vdp
