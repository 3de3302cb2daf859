#pragma once

namespace bzip2 {

// The run-length symbols of the zero runs after the move-to-front step.
inline constexpr int kRunA = 0;
inline constexpr int kRunB = 1;
// Coding tables a block may hold, and the symbols coded with one table (one selector per group).
inline constexpr int kMaxTables = 6;
inline constexpr int kGroupSize = 50;

} // namespace bzip2
