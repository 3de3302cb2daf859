#include "archive/nio/progress_dispatcher.h"

#include "archive/nio/progress_listener.h"

namespace nio {

void progress_dispatcher::advance(uint64_t position, uint64_t count)
{
	fCount += count;
	if (fCount < fStep)
		return;
	if (fListener)
		fListener->progress(position, fCount);
	fCount = 0;
}

void progress_dispatcher::report_final(uint64_t position)
{
	if (fDone)
		return;
	if (fListener)
		fListener->progress(position, 0);
	fDone = true;
}

} // namespace nio
