#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace basic {

// The engine's own UTF-8 codec. Values are held in 16 bits: sequences of four
// bytes or more, surrogates, overlong forms, U+FFFE and U+FFFF all decode to
// U+FFFD. Each 16-bit unit is encoded on its own (surrogates one by one).

// 1 to 6 for a lead byte, 0 for a byte that cannot start a sequence.
int utf8_sequence_length(uint8_t lead) noexcept;
// 1, 2 or 3.
int utf8_encoded_length(char16_t unit) noexcept;

std::u16string utf8_to_utf16(std::string_view text);
std::string utf16_to_utf8(std::u16string_view text);

} // namespace basic
