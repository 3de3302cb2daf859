#pragma once

#include <cstdint>

namespace zip {

// The CRC and sizes that follow an entry's data when its local header lacks them.
struct data_descriptor {
	uint32_t crc = 0;
	uint64_t compressed_size = 0;
	uint64_t uncompressed_size = 0;
};

} // namespace zip
