#include "vd_base/foundation/vd_rand15.h"

namespace {

thread_local uint32_t sRandState = 1;

} // namespace

void SeedRand15(uint32_t seed)
{
	sRandState = seed;
}

int Rand15()
{
	sRandState = sRandState * 214013u + 2531011u;
	return static_cast<int>((sRandState >> 16) & 0x7FFF);
}
