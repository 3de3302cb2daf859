#pragma once

#include <cstdint>

// The noise that the depth conversions add before dropping low bits: values 0 to 8 from the
// program's 15-bit generator, built once by the first caller; a conversion walks it from entry 0,
// wrapping after the last.
constexpr int32_t kDitherNoiseCount = 370;
const int32_t* DitherNoiseTable();
