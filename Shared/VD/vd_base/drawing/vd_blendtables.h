#pragma once

#include <array>
#include <cstdint>

// The two 256 x 256 byte tables behind all 8-bit compositing arithmetic, indexed row * 256 +
// column. They are constant data, complete before any code runs, so any thread may read them at
// any time.

// gMultiplyTable[a * 256 + b] = a * b / 255 rounded to the nearest integer.
extern const std::array<uint8_t, 65536> gMultiplyTable;
// gDivideTable[a * 256 + b] = min(255, (b * 255 + a / 2) / a), and b itself in rows 0 and 255:
// a premultiplied channel b of alpha a turned back into straight colour.
extern const std::array<uint8_t, 65536> gDivideTable;

// Marks the tables as built for the code that chooses its variant by it (the Gaussian blur).
// Any number of calls from any thread is safe; the tables never change.
void BuildBlendTables();
[[nodiscard]] bool BlendTablesBuilt();
