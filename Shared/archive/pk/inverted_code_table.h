#pragma once

#include <cstdint>

namespace pk {

// Decoding table for the prefix codes of Implode and the DCL: canonical codes
// (ordered by length, then symbol) stored with every bit inverted, first bit
// as the most significant, at most 16 bits. An incomplete set is accepted;
// the codes it leaves unused decode to no symbol.
class inverted_code_table {
public:
	static constexpr int kMaxLength = 16;
	static constexpr int kMaxSymbols = 256;

	enum class status { ok, too_many_short_codes, too_many_longest_codes };

	// lengths[0..n-1], 0 for no code.
	[[nodiscard]] status build(const uint8_t* lengths, int n);

	// The symbol whose code starts the next 16 bits (first bit as the most
	// significant, bits as they stand in the data), and its length; -1 for
	// bits that start no code.
	int decode(uint32_t next16, int& length) const
	{
		const uint32_t c = ~next16 & 0xFFFF;
		for (int len = fMinLength; len <= fMaxLength; ++len) {
			const uint32_t code = c >> (kMaxLength - len);
			const uint32_t offset = code - fFirst[len];
			if (offset < fCount[len]) {
				length = len;
				return fSymbols[fIndex[len] + offset];
			}
		}
		return -1;
	}

private:
	uint32_t fCount[kMaxLength + 1] = {};
	uint32_t fFirst[kMaxLength + 1] = {};
	uint32_t fIndex[kMaxLength + 1] = {};
	uint16_t fSymbols[kMaxSymbols] = {};
	int fMinLength = 1;
	int fMaxLength = 0;
};

} // namespace pk
