#pragma once

#include "archive/nio/output.h"

namespace nio {

// An output that writes to another (borrowed) output, its target.
class filter_output : public output {
public:
	explicit filter_output(output* target = nullptr)
	    : fTarget(target)
	{
	}

	void write(const void* bytes, size_t n) override;
	void sync() override;
	virtual void set_target(output* target) { fTarget = target; }
	output* target() const noexcept { return fTarget; }

protected:
	output* fTarget;
};

} // namespace nio
