#pragma once

#include "archive/nio/input.h"

namespace nio {

// An input that reads another (borrowed) input, its source.
class filter_input : public input {
public:
	explicit filter_input(input* source = nullptr)
	    : fSource(source)
	{
	}

	size_t raw_read(void* destination, size_t n) override;
	virtual void set_source(input* source) { fSource = source; }
	input* source() const noexcept { return fSource; }

protected:
	input* fSource;
};

} // namespace nio
