#include "vd_base/foundation/vd_bigblock.h"

#include <cstdlib>

#include <sys/mman.h>

namespace {

// The large page of x86-64 and of arm64 with 4 KiB pages; where the system's differs the advice
// covers fewer pages or none, and the memory is the same.
constexpr size_t kBigblockLargePage = size_t(2) << 20;

} // namespace

void* AllocateBigBlock(size_t bytes)
{
	if (bytes < kBigblockLargePage)
		return std::malloc(bytes > 0 ? bytes : 1);
	void* block = nullptr;
	if (posix_memalign(&block, kBigblockLargePage, bytes) != 0)
		return nullptr;
#if defined(MADV_HUGEPAGE)
	// Only advice: refused or ignored (large pages off, none free), the pages are small ones.
	(void)madvise(block, bytes & ~(kBigblockLargePage - 1), MADV_HUGEPAGE);
#endif
	return block;
}

void FreeBigBlock(void* block)
{
	std::free(block);
}
