#include "archive/nio/buffered_output.h"

#include <algorithm>
#include <cstring>

namespace nio {

buffered_output::buffered_output(output* target, size_t capacity)
    : plain_output(target)
    , fBuffer(capacity)
    , fCapacity(capacity)
{
}

void buffered_output::open()
{
	fFill = 0;
	fBase = fTarget->tell();
}

void buffered_output::close()
{
	flush();
	fBuffer.resize(0);
}

void buffered_output::write(const void* bytes, size_t n)
{
	if (n == 1) {
		put(*static_cast<const uint8_t*>(bytes));
		return;
	}
	if (n < fCapacity) {
		if (fCapacity - fFill < n)
			flush();
		std::memcpy(fBuffer.data() + fFill, bytes, n);
		fFill += n;
		return;
	}
	flush();
	fTarget->write(bytes, n);
	fBase += n;
}

void buffered_output::put(uint8_t byte)
{
	if (fFill == fCapacity)
		flush();
	fBuffer[fFill++] = static_cast<char>(byte);
}

void buffered_output::flush()
{
	if (fFill == 0)
		return;
	fTarget->write(fBuffer.data(), fFill);
	fBase += fFill;
	fFill = 0;
}

void buffered_output::sync()
{
	flush();
	fTarget->sync();
}

bool buffered_output::seek(uint64_t position)
{
	flush();
	if (!fTarget->seek(position))
		return false;
	fBase = position;
	return true;
}

uint64_t buffered_output::size()
{
	return std::max(fTarget->size(), fBase + fFill);
}

bool buffered_output::resize(uint64_t length)
{
	if (!fTarget->resize(length))
		return false;
	if (fBase >= length)
		fFill = 0;
	else if (length < fBase + fFill)
		fFill = static_cast<size_t>(length - fBase);
	fBase = fTarget->tell();
	return true;
}

} // namespace nio
