#pragma once

#include <cstdint>

#include "archive/basic/time_record.h"

namespace fs {

// What the layer reads about a file and can apply to another.
struct file_status {
	bool read_only = false;
	basic::time_record modification;
	basic::time_record creation;
	// Windows-style attribute bits, masked with 0x1B7.
	uint32_t attributes = 0;
	uint32_t permissions = 0666;
	uint8_t finder_info[32] = {};
};

} // namespace fs
