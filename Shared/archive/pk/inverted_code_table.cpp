#include "archive/pk/inverted_code_table.h"

namespace pk {

inverted_code_table::status inverted_code_table::build(const uint8_t* lengths, int n)
{
	for (uint32_t& c : fCount)
		c = 0;
	fMinLength = kMaxLength + 1;
	fMaxLength = 0;
	for (int s = 0; s < n; ++s) {
		const int len = lengths[s];
		if (len == 0)
			continue;
		++fCount[len];
		if (len < fMinLength)
			fMinLength = len;
		if (len > fMaxLength)
			fMaxLength = len;
	}
	// Codes of each length must fit the space the shorter ones leave.
	int64_t space = 1;
	for (int len = 1; len <= fMaxLength; ++len) {
		space = space * 2 - fCount[len];
		if (space < 0)
			return len < fMaxLength ? status::too_many_short_codes : status::too_many_longest_codes;
	}
	uint32_t first = 0;
	uint32_t index = 0;
	for (int len = 1; len <= kMaxLength; ++len) {
		fFirst[len] = first;
		fIndex[len] = index;
		first = (first + fCount[len]) << 1;
		index += fCount[len];
	}
	uint32_t next[kMaxLength + 1];
	for (int len = 1; len <= kMaxLength; ++len)
		next[len] = fIndex[len];
	for (int s = 0; s < n; ++s)
		if (lengths[s])
			fSymbols[next[lengths[s]]++] = static_cast<uint16_t>(s);
	return status::ok;
}

} // namespace pk
