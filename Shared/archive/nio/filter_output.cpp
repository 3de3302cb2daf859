#include "archive/nio/filter_output.h"

namespace nio {

void filter_output::write(const void* bytes, size_t n)
{
	fTarget->write(bytes, n);
	fPosition += n;
}

void filter_output::sync()
{
	flush();
	if (fTarget)
		fTarget->sync();
}

} // namespace nio
