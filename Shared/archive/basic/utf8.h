#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace basic {

// The engine's own UTF-8 codec, by whole code points: a four-byte sequence up
// to U+10FFFF becomes a surrogate pair and a pair becomes four bytes, so names
// beyond the basic plane (emoji, CJK extensions) survive a round trip.
// Sequences of five or six bytes, encoded surrogates, overlong forms, values
// above U+10FFFF, U+FFFE and U+FFFF decode to U+FFFD; a lone surrogate
// encodes as U+FFFD.

// 1 to 6 for a lead byte, 0 for a byte that cannot start a sequence.
int utf8_sequence_length(uint8_t lead) noexcept;
// 1, 2 or 3; 2 for either half of a surrogate pair (the pair takes 4).
int utf8_encoded_length(char16_t unit) noexcept;

std::u16string utf8_to_utf16(std::string_view text);
std::string utf16_to_utf8(std::u16string_view text);

} // namespace basic
