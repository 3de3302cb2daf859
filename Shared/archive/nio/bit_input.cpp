#include "archive/nio/bit_input.h"

#include <algorithm>

namespace nio {

template <int LowFirst, int Mirrored, int Strict> void bit_input<LowFirst, Mirrored, Strict>::open()
{
	fRegister = 0;
	fMirror = 0;
	fCount = 0;
	fInvented = 0;
}

template <int LowFirst, int Mirrored, int Strict>
void bit_input<LowFirst, Mirrored, Strict>::close()
{
	// The bits of a partly used byte are dropped.
	const int partial = fCount % 8;
	if constexpr (LowFirst)
		fRegister >>= partial;
	fCount -= partial;

	// Invented zero bytes are the last ones read: they sit at the far end of
	// the register and are never given to the source.
	const int whole = fCount / 8;
	const int real = whole - static_cast<int>(std::min<uint64_t>(fInvented, whole));
	uint8_t bytes[4];
	for (int i = 0; i < real; ++i) {
		if constexpr (LowFirst)
			bytes[i] = static_cast<uint8_t>(fRegister >> (8 * i));
		else
			bytes[i] = static_cast<uint8_t>(fRegister >> (fCount - 8 * (i + 1)));
	}
	fRegister = 0;
	fMirror = 0;
	fCount = 0;
	if (real > 0)
		fSource->unread(bytes, real);
}

template <int LowFirst, int Mirrored, int Strict>
size_t bit_input<LowFirst, Mirrored, Strict>::raw_read(void* destination, size_t n)
{
	if constexpr (LowFirst) {
		return filter_input::raw_read(destination, n);
	} else {
		auto* out = static_cast<uint8_t*>(destination);
		size_t done = 0;
		while (done < n && need(8)) {
			out[done++] = static_cast<uint8_t>(fRegister >> (fCount - 8));
			fCount -= 8;
		}
		fPosition += done;
		return done;
	}
}

template <int LowFirst, int Mirrored, int Strict>
uint64_t bit_input<LowFirst, Mirrored, Strict>::raw_tell()
{
	const uint64_t held = fCount >= 1 ? static_cast<uint64_t>(fCount + 7) / 8 : 0;
	const uint64_t real = held - std::min(held, fInvented);
	return fSource->tell() - real;
}

template class bit_input<1, 1, 1>;
template class bit_input<1, 1, 0>;
template class bit_input<0, 0, 1>;

} // namespace nio
