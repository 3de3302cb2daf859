#pragma once

#include <cstdint>

class VD_IoStream;

// The tracer's fixed settings (libpotrace's): specks of up to kTraceSpeckArea pixels are
// dropped, corners sharper than kTraceCornerThreshold (0 makes every vertex a corner, 4/3 none)
// stay corners, and runs of curves are joined where the joined curve stays within
// kTraceCurveTolerance pixels of them.
inline constexpr int32_t kTraceSpeckArea = 2;
inline constexpr double kTraceCornerThreshold = 1.0;
inline constexpr double kTraceCurveTolerance = 0.2;
// A pixel is traced when the mean of its red, green and blue is below this.
inline constexpr int32_t kTraceDarkLimit = 128;

// Traces the dark pixels of a picture of 4 bytes a pixel (red, green, blue, alpha; rows from
// the top, `stride` bytes apart) and writes the outlines as encapsulated PostScript in the subset
// the EPS importer reads: per outline with its holes "x y moveto", "rlineto" and "rcurveto",
// "closepath", then one "fill". Coordinates are pixels with y counting up from the bottom edge;
// the bounding box is the picture. False when the tracer fails or a write fails.
[[nodiscard]] bool TraceBitmapToEPS(const uint8_t* pixels, int32_t width, int32_t height,
    int32_t stride, const char* title, VD_IoStream& out);
