#pragma once

#include "archive/nio/filter_input.h"

namespace nio {

// Base of the filters that report the source's positions.
class direct_input : public filter_input {
public:
	explicit direct_input(input* source = nullptr)
	    : filter_input(source)
	{
	}

	void set_source(input* source) override;
	uint64_t size() override { return fSource->size(); }
};

} // namespace nio
