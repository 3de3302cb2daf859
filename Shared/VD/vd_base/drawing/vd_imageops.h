#pragma once

struct VD_PixelBuffer;
struct rgb_color;
class VD_Rect;

// Operations on 32-bit pixel buffers that belong to no single buffer.

// The bounding box of the pixels with alpha above 0, grown by 8 pixels on every side and clamped
// into the buffer; the whole buffer when nothing is visible or the buffer is not 32-bit.
VD_Rect OpaqueRect(VD_PixelBuffer& buffer);
// The box of the pixels that differ between two buffers of the same size (32-bit words or 8-bit
// bytes); empty (left = width, top = height, right = bottom = -1) when none do or for other
// depths.
VD_Rect ChangedRect(VD_PixelBuffer& first, VD_PixelBuffer& second);
// Recolours the grey pixels (red = green = blue, alpha above 0) of an interface icon and of each of
// its 32-bit high-resolution companions: with the "ColorizeIcons" setting on, grey level g takes
// second (black) through first (white); with it off every grey pixel takes first. Alpha stays.
void TintIcon(VD_PixelBuffer& buffer, rgb_color first, rgb_color second);
