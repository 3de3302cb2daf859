#pragma once

#include <cstdint>

namespace fs {

enum class open_mode : int32_t {
	none = 0,
	read = 1,
	read_write = 2,
	// These two answer a refusal with a closed file, not an exception.
	create_new = 3,
	create_always = 4,
	// May open folders too.
	read_backup = 5,
	write_backup = 6,
};

} // namespace fs
