#pragma once

#include "archive/nio/filter_output.h"

namespace nio {

// Base of the filter outputs that report the target's positions.
class plain_output : public filter_output {
public:
	explicit plain_output(output* target = nullptr)
	    : filter_output(target)
	{
	}

	void set_target(output* target) override;
};

} // namespace nio
