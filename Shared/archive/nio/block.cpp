#include "archive/nio/block.h"

#include <algorithm>
#include <cstring>

#include "archive/nio/exception.h"

namespace nio {

block<1>::block(uint64_t size)
    : basic::buffer<char>(size)
{
}

block<1>::block(const block& other)
    : channel()
    , basic::buffer<char>(other)
{
	input::fPosition = other.input::fPosition;
	output::fPosition = other.output::fPosition;
}

size_t block<1>::raw_read(void* destination, size_t n)
{
	const uint64_t position = input::fPosition;
	const size_t got = static_cast<size_t>(std::min<uint64_t>(n, _Left()));
	if (got)
		std::memcpy(destination, data() + position, got);
	input::fPosition += got;
	return got;
}

int block<1>::raw_get()
{
	if (input::fPosition >= count())
		return -1;
	return static_cast<unsigned char>(data()[input::fPosition++]);
}

bool block<1>::raw_seek(uint64_t position)
{
	if (position > count())
		throw exception("buffer channel cannot seek past the end of its buffer");
	input::fPosition = position;
	return true;
}

void block<1>::write(const void* bytes, size_t n)
{
	if (n > _Left())
		throw exception("buffer channel cannot write past the end of its buffer");
	if (n)
		std::memcpy(data() + input::fPosition, bytes, n);
	input::fPosition += n;
}

void block<1>::put(uint8_t byte)
{
	if (input::fPosition >= count())
		throw exception("buffer channel cannot write past the end of its buffer");
	data()[input::fPosition++] = static_cast<char>(byte);
}

bool block<1>::resize(uint64_t length)
{
	basic::buffer<char>::resize(length);
	if (input::fPosition >= length)
		input::fPosition = 0;
	return true;
}

} // namespace nio
