#include "archive/nio/buffered_input.h"

#include <algorithm>
#include <cstring>

namespace nio {

buffered_input::buffered_input(input* source, size_t chunk)
    : direct_input(source)
    , fBuffer(chunk)
    , fChunk(chunk)
{
}

void buffered_input::open()
{
	fFill = fCursor = 0;
	fBase = fSource->tell();
}

void buffered_input::close()
{
	if (fCursor < fFill)
		fSource->unread(fBuffer.data() + fCursor, fFill - fCursor);
	fFill = fCursor = 0;
	fBuffer.resize(0);
}

bool buffered_input::_Refill()
{
	fBase += fCursor;
	fCursor = 0;
	fFill = fSource->read(fBuffer.data(), fChunk);
	return fFill > 0;
}

size_t buffered_input::raw_read(void* destination, size_t n)
{
	char* out = static_cast<char*>(destination);
	if (n == 1) {
		const int byte = raw_get();
		if (byte < 0)
			return 0;
		*out = static_cast<char>(byte);
		return 1;
	}
	size_t copied = std::min(n, fFill - fCursor);
	std::memcpy(out, fBuffer.data() + fCursor, copied);
	fCursor += copied;
	const size_t rest = n - copied;
	if (rest == 0)
		return copied;
	if (rest >= fChunk / 2) {
		const size_t got = fSource->read(out + copied, rest);
		fBase += fFill + got;
		fFill = fCursor = 0;
		return copied + got;
	}
	if (!_Refill())
		return copied;
	const size_t more = std::min(rest, fFill);
	std::memcpy(out + copied, fBuffer.data(), more);
	fCursor = more;
	return copied + more;
}

int buffered_input::raw_get()
{
	if (fCursor >= fFill && !_Refill())
		return -1;
	return static_cast<unsigned char>(fBuffer[fCursor++]);
}

bool buffered_input::raw_seek(uint64_t position)
{
	if (position == tell())
		return true;
	if (!fSource->seek(position))
		return false;
	fBase = position;
	fFill = fCursor = 0;
	return true;
}

} // namespace nio
