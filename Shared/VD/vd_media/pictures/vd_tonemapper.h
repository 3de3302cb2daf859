#pragma once

struct FIBITMAP;
struct VD_PixelBuffer;

// Floating-point RGB or RGBA pixels tone-mapped to 8 bits into out (allocated at the bitmap's
// size), as the image library maps them (Reinhard 2005 at its defaults, alpha made opaque), but in
// the bitmap's own memory: the library's own mapping holds a copy of three floats a pixel, a
// luminance image and a 24-bit one beside the bitmap, 2.1 GB at the most pixels allowed.
// Progress is told to the decode wall as rows go.
void ToneMapInPlace(FIBITMAP* bitmap, VD_PixelBuffer& out);
