#pragma once

#include "archive/basic/runnable.h"

namespace nio {

class input;
class output;

// Base of every coder that runs as a worker: process() reads the source until
// its data ends and writes the result to the target.
class transform : public basic::runnable {
public:
	transform(input* source, output* target)
	    : fSource(source)
	    , fTarget(target)
	{
	}

	void run() override;
	virtual void process() = 0;

	void set_source(input* source) noexcept { fSource = source; }
	void set_target(output* target) noexcept { fTarget = target; }
	input* source() const noexcept { return fSource; }
	output* target() const noexcept { return fTarget; }

protected:
	input* fSource;
	output* fTarget;
};

} // namespace nio
