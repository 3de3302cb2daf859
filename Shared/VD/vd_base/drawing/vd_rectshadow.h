#pragma once

class VD_Rect;
struct VD_PixelBuffer;

// Soft shadows of interface rectangles (inclusive edges) painted into 32-bit buffers from small
// blurred tiles composited without alpha accumulation.

// A shadow below and to the right of the rectangle.
void DrawRectShadow(VD_PixelBuffer& buffer, const VD_Rect& rect);
// Shading along the inside of the rectangle's four edges.
void DrawRectShadowAround(VD_PixelBuffer& buffer, const VD_Rect& rect);
