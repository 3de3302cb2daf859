#include "archive/lz/common_length.h"

namespace lz {

size_t common_length_reference(const uint8_t* a, const uint8_t* b, size_t from, size_t limit)
{
	size_t i = from;
	while (i < limit && a[i] == b[i])
		++i;
	return i;
}

} // namespace lz
