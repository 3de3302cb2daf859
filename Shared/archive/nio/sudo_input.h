#pragma once

#include "archive/nio/input.h"

namespace nio {

// Pseudo-random bytes from the 48-bit generator of drand48; for the random
// parts of encryption headers and salts, never for secrets.
class sudo_input : public input {
public:
	explicit sudo_input(uint64_t seed);

	size_t raw_read(void* destination, size_t n) override;

private:
	uint64_t fState;
};

} // namespace nio
