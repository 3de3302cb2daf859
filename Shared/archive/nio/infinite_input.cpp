#include "archive/nio/infinite_input.h"

#include <cstring>

namespace nio {

size_t infinite_input::raw_read(void* destination, size_t n)
{
	std::memset(destination, fFill, n);
	fPosition += n;
	return n;
}

bool infinite_input::raw_seek(uint64_t position)
{
	fPosition = position;
	return true;
}

} // namespace nio
