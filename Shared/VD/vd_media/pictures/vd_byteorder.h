#pragma once

#include <cstdint>

// Unsigned values of count bytes (1 to 8) as files store them, for every reader and writer of
// file headers.

// Least significant byte first.
inline uint64_t LittleEndian(const uint8_t* bytes, int count)
{
	uint64_t value = 0;
	for (int i = count - 1; i >= 0; i--)
		value = value << 8 | bytes[i];
	return value;
}

// Most significant byte first.
inline uint64_t BigEndian(const uint8_t* bytes, int count)
{
	uint64_t value = 0;
	for (int i = 0; i < count; i++)
		value = value << 8 | bytes[i];
	return value;
}

// Stores the low count bytes of value most significant first.
inline void StoreBigEndian(uint8_t* bytes, uint64_t value, int count)
{
	for (int i = count - 1; i >= 0; i--, value >>= 8)
		bytes[i] = uint8_t(value);
}
