#pragma once

#include <array>
#include <cstdint>

namespace nio {

// Canonical Huffman decoding table for an alphabet of N symbols and codewords
// of up to L bits, built from the code lengths a coder receives.
//
// Codes are compared as L-bit values, first bit most significant: limit[i] is
// the left-justified code value just above the last codeword of length <= i,
// so the length of a codeword c is the smallest i with c < limit[i]. Codewords
// of up to 8 bits (L = 15) are found with one look-up in the fast table.
template <int N, int L> struct huffman_table {
	static_assert(L >= 8 && L <= 24, "codeword length out of range");

	static constexpr int kSymbols = N;
	static constexpr int kMaxLength = L;

	// Throws basic::algorithm_exception for lengths above L, an over-subscribed
	// set, or a set that is neither empty, one 1-bit codeword, nor complete.
	void build(const uint8_t* lengths);

	// The length of the codeword that starts the L-bit value c.
	int length_of(uint32_t c) const
	{
		if constexpr (L == 15) {
			if (c < limit[8])
				return fast[c >> 7];
			int length = 9;
			while (c >= limit[length])
				++length;
			return length;
		} else {
			int length = 1;
			while (c >= limit[length])
				++length;
			return length;
		}
	}

	// The symbol of codeword c of the given length; -1 when c is no codeword.
	int symbol_of(uint32_t c, int length) const
	{
		const uint32_t place = ((c - limit[length - 1]) >> (L - length)) + first[length];
		return place < static_cast<uint32_t>(N) ? symbol[place] : -1;
	}

	uint32_t limit[L + 1];
	uint32_t first[L + 1];
	int32_t symbol[N];
	// For an 8-bit prefix p below limit[8] / 128, the length of its codeword.
	std::array<uint8_t, L == 15 ? 256 : 0> fast;
};

extern template struct huffman_table<19, 15>;
extern template struct huffman_table<50, 15>;
extern template struct huffman_table<288, 15>;
extern template struct huffman_table<258, 20>;

} // namespace nio
