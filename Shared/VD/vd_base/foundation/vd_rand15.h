#pragma once

#include <cstdint>

// The 15-bit linear congruential sequence that the noise tables were designed with (the Windows C
// run time's rand), kept here so that tables come out the same whatever the C library. Each thread
// has its own state, seeded with 1 when the thread starts.

// Re-seeds the calling thread's sequence.
void SeedRand15(uint32_t seed);
// The next value of the calling thread's sequence, 0 to 32767.
int Rand15();
