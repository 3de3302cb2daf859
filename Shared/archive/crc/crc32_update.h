#pragma once

#include <cstddef>
#include <cstdint>

namespace crc {

// The tables are those built by crc::digest. The reflected update takes
// sixteen bytes a step for the zip CRC's table; the reference version, one
// look-up per byte for any table, is what it is tested against.
uint32_t update_reflected(const uint32_t* table, uint32_t reg, const uint8_t* bytes, size_t n);
uint32_t update_reflected_reference(
    const uint32_t* table, uint32_t reg, const uint8_t* bytes, size_t n);
uint32_t update_msb_first(const uint32_t* table, uint32_t reg, const uint8_t* bytes, size_t n);

} // namespace crc
