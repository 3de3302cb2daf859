#include "archive/nio/bit_output.h"

namespace nio {

void bit_output<1>::open()
{
	fRegister = 0;
	fCount = 0;
}

void bit_output<1>::write(const void* bytes, size_t n)
{
	const auto* in = static_cast<const uint8_t*>(bytes);
	for (size_t i = 0; i < n; ++i)
		put_bits(in[i], 8);
}

void bit_output<1>::flush()
{
	while (fCount > 0) {
		fTarget->put(static_cast<uint8_t>(fRegister));
		fRegister >>= 8;
		fCount -= 8;
	}
	fRegister = 0;
	fCount = 0;
}

uint64_t bit_output<1>::tell()
{
	return fTarget->tell() + (fCount >= 1 ? static_cast<uint64_t>(fCount + 7) / 8 : 0);
}

} // namespace nio
