#include "archive/nio/infinite_output.h"

#include <algorithm>

namespace nio {

void infinite_output::write(const void* bytes, size_t n)
{
	fPosition += n;
	fLength = std::max(fLength, fPosition);
}

bool infinite_output::seek(uint64_t position)
{
	fPosition = position;
	fLength = std::max(fLength, position);
	return true;
}

bool infinite_output::resize(uint64_t length)
{
	fLength = length;
	fPosition = std::min(fPosition, length);
	return true;
}

} // namespace nio
