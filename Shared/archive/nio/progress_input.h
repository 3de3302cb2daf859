#pragma once

#include "archive/nio/direct_input.h"
#include "archive/nio/progress_dispatcher.h"

namespace nio {

class progress_input : public direct_input, public progress_dispatcher {
public:
	progress_input(input* source, progress_listener* listener, uint64_t step)
	    : direct_input(source)
	    , progress_dispatcher(listener, step)
	{
	}

	void open() override;
	void close() override;
	size_t raw_read(void* destination, size_t n) override;
	bool raw_seek(uint64_t position) override;
};

} // namespace nio
