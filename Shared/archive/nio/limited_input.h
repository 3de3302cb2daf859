#pragma once

#include "archive/nio/direct_input.h"

namespace nio {

// A window of a given length over its source, starting where it is opened.
class limited_input : public direct_input {
public:
	limited_input(input* source, uint64_t length);

	void open() override;
	size_t raw_read(void* destination, size_t n) override;
	bool raw_seek(uint64_t position) override;
	uint64_t size() override;

	void set_length(uint64_t length) { fLength = length; }
	void set_origin(uint64_t origin) { fOrigin = origin; }

private:
	uint64_t fLength;
	uint64_t fEnd;
	uint64_t fOrigin = 0;
};

} // namespace nio
