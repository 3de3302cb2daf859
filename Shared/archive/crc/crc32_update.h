#pragma once

#include <cstddef>
#include <cstdint>

namespace crc {

// One table look-up per byte; the tables are those built by crc::digest.
uint32_t update_reflected(const uint32_t* table, uint32_t reg, const uint8_t* bytes, size_t n);
uint32_t update_msb_first(const uint32_t* table, uint32_t reg, const uint8_t* bytes, size_t n);

} // namespace crc
