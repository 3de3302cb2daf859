#pragma once

#include "vd_base/foundation/vd_string.h"

// Why a movie or animated GIF whose frames were all handed to its writer could not be finished,
// in the words the writer keeps for the person who asked for the file.

// The cause the errno of a failed write names: a full disk, a size limit, or the system's text.
[[nodiscard]] VD_String WriteFailureWords(int error);
// The finished file could not be renamed over the destination, for the errno of the rename.
[[nodiscard]] VD_String PlacingFailureWords(int error);
// "Unable to finish the <what> (<why>): <path>", as the command line and the console say it.
[[nodiscard]] VD_String UnableToFinishText(
    const char* what, const VD_String& why, const char* path);
