#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_string.h"

// The fixed table of movie export formats. A row is either "-" (a separator between groups) or
// "display name|extension|video codec word|audio codec word".

// One row taken apart; all four texts are empty after construction.
struct MovieFormatDescription {
	VD_String name;
	VD_String extension;
	VD_String videoCodec;
	VD_String audioCodec;
};

int32_t MovieFormatCount();
// The display name of a row ("-" for a separator); empty for an index outside the table.
VD_String MovieFormatName(int32_t index);
// The first row whose display name equals the text byte for byte; -1 when none does.
int32_t MovieFormatIndex(const char* name);
// Fills all four fields from the row; leaves the record as it was for an index outside the table.
void MovieFormatInfo(int32_t index, MovieFormatDescription& out);

// Whether the legacy QuickTime formats can be offered: asks the companion program
// "IsQuickTimeInstalled.exe" in the program's folder once per process; false without it.
bool IsQuickTimeInstalled();
