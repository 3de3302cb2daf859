#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// Base64 text (no header lines) to bytes. Blanks and line breaks between the characters are
// skipped; padding is optional at the end and refused anywhere else; any other character fails.
[[nodiscard]] bool Base64Decode(std::string_view text, std::vector<uint8_t>* bytes);
