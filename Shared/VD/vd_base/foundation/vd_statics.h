#pragma once

#include <cstdint>

class VD_String;

// Clock and identifier statics.

// The current calendar time in seconds since 1970.
int64_t CurrentTime();
// The local time as the C library's ctime text ("Wed Jun 30 21:49:08 1993"), without the line
// break.
VD_String CurrentTimeText();
// Whole seconds since the system started (the millisecond tick count / 1000, so it restarts with
// the tick count after about 49.7 days).
double SecondsSinceBoot();
// A new random UUID as 36 characters, hexadecimal groups 8-4-4-4-12 joined by "-".
VD_String NewUuidText();
