#include "archive/nio/filter_input.h"

namespace nio {

size_t filter_input::raw_read(void* destination, size_t n)
{
	const size_t count = fSource->read(destination, n);
	fPosition += count;
	return count;
}

} // namespace nio
