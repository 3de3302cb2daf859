#pragma once

#include <cstdint>
#include <string>

namespace zip {

// The end-of-central-directory group, zip64 values merged in.
struct end_header {
	uint32_t this_disk = 0;
	uint32_t directory_disk = 0;
	uint32_t zip64_disk = 0;
	uint32_t total_disks = 1;
	uint64_t disk_entries = 0;
	uint64_t total_entries = 0;
	uint64_t directory_size = 0;
	uint64_t directory_offset = 0;
	std::string comment;
};

} // namespace zip
