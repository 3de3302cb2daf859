#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace lz {

// How far two strings agree: the first index i in [from, limit) with
// a[i] != b[i], or limit. The match finders call this for every candidate,
// so it compares eight bytes at a time: the lowest set bit of the XOR of two
// little-endian words is the first byte that differs. Nothing at or past
// limit is read.
inline size_t common_length(const uint8_t* a, const uint8_t* b, size_t from, size_t limit)
{
	size_t i = from;
	while (i + 8 <= limit) {
		uint64_t x, y;
		std::memcpy(&x, a + i, 8);
		std::memcpy(&y, b + i, 8);
		if (const uint64_t diff = x ^ y) {
			if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)
				return i + (__builtin_ctzll(diff) >> 3);
			else
				return i + (__builtin_clzll(diff) >> 3);
		}
		i += 8;
	}
	while (i < limit && a[i] == b[i])
		++i;
	return i;
}

// The same, a byte at a time: the version the fast one is tested against.
size_t common_length_reference(const uint8_t* a, const uint8_t* b, size_t from, size_t limit);

} // namespace lz
