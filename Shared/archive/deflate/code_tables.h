#pragma once

#include <cstdint>

namespace deflate {

// The length and distance alphabets shared by the decoder and the encoder.
// Lengths: the 29 length codes of RFC 1951 (symbols 257-285). Distances: the
// 30 codes of RFC 1951, the two of deflate64 (30, 31) and 18 more by the same
// rule, up to code 49 reaching 2^25: code c has 0 extra bits below 4, else
// c / 2 - 1, and its base is 1 plus 2^extra summed over all lower codes.
struct code_tables {
	static constexpr int kLengthCodes = 29;
	static constexpr int kDistanceCodes = 50;

	uint16_t length_base[kLengthCodes];
	uint8_t length_extra[kLengthCodes];
	uint32_t distance_base[kDistanceCodes];
	uint8_t distance_extra[kDistanceCodes];
	// Length code (0-28) of a match length minus 3.
	uint8_t length_code[256];
	// Distance code of a distance minus 1 below 256; larger ones are looked up
	// at a shifted index (distance_code()).
	uint8_t distance_code_small[256];

	// Distance code of d = distance - 1, d below 2^25.
	constexpr int distance_code(uint32_t d) const
	{
		if (d < 256)
			return distance_code_small[d];
		if (d < 32768)
			return distance_code_small[d >> 7] + 14;
		if (d < 4194304)
			return distance_code_small[d >> 14] + 28;
		return distance_code_small[d >> 21] + 42;
	}
};

inline constexpr code_tables kCodeTables = [] {
	code_tables t {};
	int base = 3;
	for (int c = 0; c < 28; ++c) {
		t.length_extra[c] = static_cast<uint8_t>(c < 8 ? 0 : c / 4 - 1);
		t.length_base[c] = static_cast<uint16_t>(base);
		for (int k = 0; k < (1 << t.length_extra[c]); ++k)
			t.length_code[base - 3 + k] = static_cast<uint8_t>(c);
		base += 1 << t.length_extra[c];
	}
	// 258 has a code of its own, although code 27 could reach it.
	t.length_base[28] = 258;
	t.length_extra[28] = 0;
	t.length_code[255] = 28;

	uint32_t distance = 1;
	for (int c = 0; c < code_tables::kDistanceCodes; ++c) {
		t.distance_extra[c] = static_cast<uint8_t>(c < 4 ? 0 : c / 2 - 1);
		t.distance_base[c] = distance;
		if (distance <= 256) {
			for (uint32_t k = 0; k < (1u << t.distance_extra[c]) && distance - 1 + k < 256; ++k)
				t.distance_code_small[distance - 1 + k] = static_cast<uint8_t>(c);
		}
		distance += 1u << t.distance_extra[c];
	}
	return t;
}();

} // namespace deflate
