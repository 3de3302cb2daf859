#pragma once

#include "archive/nio/input.h"

namespace nio {

// Delivers one fill byte without end.
class infinite_input : public input {
public:
	explicit infinite_input(uint8_t fill)
	    : fFill(fill)
	{
	}

	size_t raw_read(void* destination, size_t n) override;
	bool raw_seek(uint64_t position) override;

private:
	uint8_t fFill;
};

} // namespace nio
