#include "vd_platform/thread/vdp_beep.h"

#include <atomic>

namespace vdp {
namespace {

std::atomic<uint32_t> sBeepCount {0};
std::atomic<int> sLastBeepKind {0};

} // namespace

void Beep(int kind)
{
	sLastBeepKind.store(kind, std::memory_order_relaxed);
	sBeepCount.fetch_add(1, std::memory_order_release);
}

uint32_t BeepCount()
{
	return sBeepCount.load(std::memory_order_acquire);
}

int LastBeepKind()
{
	return sLastBeepKind.load(std::memory_order_relaxed);
}

} // namespace vdp
