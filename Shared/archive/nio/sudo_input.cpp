#include "archive/nio/sudo_input.h"

namespace nio {

namespace {

// drand48's generator: state = (state * a + c) mod 2^48.
constexpr uint64_t kMultiplier = 0x5DEECE66DULL;
constexpr uint64_t kAddend = 11;
constexpr uint64_t kMask48 = (uint64_t(1) << 48) - 1;

} // namespace

sudo_input::sudo_input(uint64_t seed)
    : fState((seed & kMask48) ^ kMultiplier)
{
}

size_t sudo_input::raw_read(void* destination, size_t n)
{
	auto* out = static_cast<uint8_t*>(destination);
	for (size_t i = 0; i < n; i += 4) {
		fState = (fState * kMultiplier + kAddend) & kMask48;
		const uint32_t value = static_cast<uint32_t>(fState >> 16);
		for (size_t k = 0; k < 4 && i + k < n; ++k)
			out[i + k] = static_cast<uint8_t>(value >> (8 * k));
	}
	fPosition += n;
	return n;
}

} // namespace nio
