#include "archive/nio/progress_input.h"

namespace nio {

void progress_input::open()
{
	fPosition = fSource->tell();
}

void progress_input::close()
{
	report_final(fPosition);
}

size_t progress_input::raw_read(void* destination, size_t n)
{
	const size_t count = fSource->read(destination, n);
	fPosition += count;
	advance(fPosition, count);
	return count;
}

bool progress_input::raw_seek(uint64_t position)
{
	if (!fSource->seek(position))
		return false;
	fPosition = position;
	return true;
}

} // namespace nio
