#pragma once

#include <cstddef>

namespace nio {
class input;
}

namespace basic {

// "BZh", a block-size digit 1-9 and the block magic; false when refused or short.
bool is_bzip2_signature(const void* bytes, size_t count, bool refuse);
// Reads up to 10 bytes, pushes them back and tests them.
bool is_bzip2_signature(nio::input& source, bool refuse);
bool has_prefix(const void* prefix, size_t prefixLength, const void* text, size_t textLength);

} // namespace basic
