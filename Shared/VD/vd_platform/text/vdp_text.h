#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vdp {

// Brings a UTF-8 text to Unicode normalisation form D. False (out left empty) when the
// text is not well-formed UTF-8 or there is no memory for the result.
[[nodiscard]] bool NormalizeNFD(std::string_view text, std::string& out);

// 36 characters (lower-case hexadecimal groups 8-4-4-4-12 joined by '-') and a terminating 0.
inline constexpr std::size_t kUuidTextSize = 37;

// Writes a newly made random UUID in its text form.
void NewUuid(char (&text)[kUuidTextSize]);

} // namespace vdp
