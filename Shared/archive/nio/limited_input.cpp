#include "archive/nio/limited_input.h"

#include <algorithm>

#include "archive/nio/exception.h"

namespace nio {

limited_input::limited_input(input* source, uint64_t length)
    : direct_input(source)
    , fLength(length)
    , fEnd(length)
{
}

void limited_input::open()
{
	fPosition = fSource->tell() - fOrigin;
	fEnd = fLength == kUnknown ? kUnknown : fPosition + fLength;
}

size_t limited_input::raw_read(void* destination, size_t n)
{
	const uint64_t left = fEnd > fPosition ? fEnd - fPosition : 0;
	const size_t count
	    = fSource->read(destination, static_cast<size_t>(std::min<uint64_t>(n, left)));
	fPosition += count;
	return count;
}

bool limited_input::raw_seek(uint64_t position)
{
	if (position > fEnd)
		throw exception("seek cannot go beyond end of stream");
	if (!fSource->seek(fOrigin + position))
		return false;
	fPosition = position;
	return true;
}

uint64_t limited_input::size()
{
	const uint64_t source = fSource->size();
	return std::min(source == kUnknown ? kUnknown : source - fOrigin, fEnd);
}

} // namespace nio
