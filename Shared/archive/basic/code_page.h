#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nio {
class input;
class output;
} // namespace nio

namespace basic {

// Code-page selectors. Every selector but UTF-8 (and code page 65001) means the
// OEM code page here, which is code page 437 through a table of our own.
inline constexpr int32_t kAnsiCodePage = -1;
inline constexpr int32_t kOemCodePage = -2;
inline constexpr int32_t kUtf8CodePage = -3;

// Bytes in a code page to UTF-16, and back; characters the code page lacks
// become "_", and trailing zero bytes are dropped.
std::u16string code_page_to_utf16(std::string_view bytes, int32_t selector);
std::string utf16_to_code_page(std::u16string_view text, int32_t selector);

std::string code_page_to_utf8(std::string_view bytes, int32_t selector);
std::string utf8_to_code_page(std::string_view text, int32_t selector);
size_t code_page_length(std::string_view text, int32_t selector);
void write_code_page(nio::output& target, std::string_view text, int32_t selector);

// Reads exactly `length` bytes and converts them to UTF-8; a shorter input throws
// "input stream is too short to complete a string".
std::string read_text(nio::input& source, int32_t selector, size_t length);
void write_text(nio::output& target, std::string_view text);

} // namespace basic
