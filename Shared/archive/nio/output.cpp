#include "archive/nio/output.h"

#include <algorithm>

#include "archive/nio/infinite_input.h"

namespace nio {

void output::fill(uint8_t byte, uint64_t n)
{
	if (n == 0)
		return;
	infinite_input source(byte);
	source.copy_to(*this, n);
}

void output::write_le16(uint16_t value)
{
	const uint8_t b[2] = {uint8_t(value), uint8_t(value >> 8)};
	write(b, 2);
}

void output::write_le32(uint32_t value)
{
	const uint8_t b[4]
	    = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
	write(b, 4);
}

void output::write_le64(uint64_t value)
{
	uint8_t b[8];
	for (int i = 0; i < 8; ++i)
		b[i] = uint8_t(value >> (8 * i));
	write(b, 8);
}

void output::write_be32(uint32_t value)
{
	const uint8_t b[4]
	    = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
	write(b, 4);
}

} // namespace nio
