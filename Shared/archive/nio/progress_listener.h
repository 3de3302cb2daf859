#pragma once

#include <cstdint>

namespace nio {

// Receives the position, and for periodic reports the bytes since the last one.
class progress_listener {
public:
	virtual ~progress_listener() = default;
	virtual void progress(uint64_t position, uint64_t count) = 0;
};

} // namespace nio
