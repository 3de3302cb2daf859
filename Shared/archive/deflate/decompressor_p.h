#pragma once

#include <cstdint>

// What the two inflate kernels share.

namespace deflate::inflate {

inline constexpr const char* kBadExtent = "bad deflate extent";
inline constexpr const char* kBadBlockType = "bad deflate block type";
inline constexpr const char* kSizeMismatch = "deflate compressed size mismatch";
inline constexpr const char* kBadCodeword = "bad Huffman codeword";
inline constexpr const char* kTooManyDistanceCodes = "too many deflate distance codes";
inline constexpr const char* kRepeatWithoutLength
    = "deflate length repeat without a previous length";
inline constexpr const char* kDistanceTooFar = "deflate distance is too far back";
inline constexpr const char* kUnexpectedEnd = "unexpected end of deflate data";
// The canonical table's (nio::huffman_table) for code lengths it rejects.
inline constexpr const char* kOverSubscribed = "invalid Huffman codeword size set";
inline constexpr const char* kIncomplete = "incomplete Huffman codeword size set";

// Alphabet sizes: 288 literal/length lengths (HLIT reaches 288; symbols 286 and
// 287 decode as length 3), 50 distance codes, 19 code-length codes.
inline constexpr int kLiteralSymbols = 288;
inline constexpr int kDistanceSymbols = 50;
inline constexpr int kCodeLengthSymbols = 19;
inline constexpr int kMaxCodeLength = 15;

// The order in which code-length code lengths are sent.
inline constexpr uint8_t kCodeLengthOrder[kCodeLengthSymbols]
    = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// The fixed code: literal/length lengths 8, 9, 7, 8 and distance lengths 5 for
// codes 0-31 (30 and 31 as deflate64 uses them).
inline void fixed_lengths(uint8_t* literal, uint8_t* distance)
{
	for (int s = 0; s < kLiteralSymbols; ++s)
		literal[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
	for (int s = 0; s < kDistanceSymbols; ++s)
		distance[s] = s < 32 ? 5 : 0;
}

} // namespace deflate::inflate
