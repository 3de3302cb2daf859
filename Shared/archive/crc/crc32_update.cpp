#include "archive/crc/crc32_update.h"

// The table-driven CRC-32 loops, one look-up per byte: the zip (reflected)
// form shifts right, the bzip2 form shifts left.

namespace crc {

uint32_t update_reflected(const uint32_t* table, uint32_t reg, const uint8_t* bytes, size_t n)
{
	for (size_t i = 0; i < n; ++i)
		reg = (reg >> 8) ^ table[(reg ^ bytes[i]) & 0xFF];
	return reg;
}

uint32_t update_msb_first(const uint32_t* table, uint32_t reg, const uint8_t* bytes, size_t n)
{
	for (size_t i = 0; i < n; ++i)
		reg = (reg << 8) ^ table[((reg >> 24) ^ bytes[i]) & 0xFF];
	return reg;
}

} // namespace crc
