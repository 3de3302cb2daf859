#pragma once

#include <cstdint>

namespace nio {

class progress_listener;

// Reports progress to a borrowed listener every `step` bytes, and once at the end.
class progress_dispatcher {
public:
	progress_dispatcher(progress_listener* listener, uint64_t step)
	    : fListener(listener)
	    , fStep(step)
	{
	}

protected:
	void advance(uint64_t position, uint64_t count);
	void report_final(uint64_t position);

private:
	progress_listener* fListener;
	bool fDone = false;
	uint64_t fStep;
	uint64_t fCount = 0;
};

} // namespace nio
