#pragma once

#include <cstdint>

#include "vd_base/foundation/rgb_color.h"

class VD_Rect;
struct VD_PixelBuffer;

// Pixel steps that the effects which build their result in scratch share. Every buffer here is
// 32-bit.
namespace effectpixels {

// Puts area's edges in order and clips it to buffer; false when nothing of it is left.
[[nodiscard]] bool ClipArea(VD_Rect& area, const VD_PixelBuffer& buffer);

// dest over area becomes source moved by (dx, dy): dest(x, y) = source(x - dx, y - dy), and
// transparent black where that falls outside source. What the rest of dest holds is left alone.
// area must lie within dest.
void CopyShifted(
    const VD_PixelBuffer& source, VD_PixelBuffer& dest, const VD_Rect& area, int32_t dx, int32_t dy);

// Every pixel takes the colour's red, green and blue, and alpha a becomes 255 - a.
void RecolourInverted(VD_PixelBuffer& buffer, rgb_color colour);

} // namespace effectpixels
