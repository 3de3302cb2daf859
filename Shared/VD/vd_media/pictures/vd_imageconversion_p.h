#pragma once

struct FIBITMAP;
class VD_Palette;
struct VD_PixelBuffer;

// Pixel buffers handed to FreeImage. Rows cross bottom-up, as FreeImage stores them; the caller
// unloads the bitmap.

// A 24-bit bitmap of a 32-bit buffer, alpha dropped; null when the buffer is not 32-bit or
// FreeImage cannot allocate.
[[nodiscard]] FIBITMAP* ToRgbBitmap(VD_PixelBuffer& buffer);
// An 8-bit bitmap of palette indices: an 8-bit buffer is copied as it is, a 32-bit one is
// reduced to the palette first. The bitmap's own palette is not set. Null when memory is short.
[[nodiscard]] FIBITMAP* ToIndexedBitmap(
    VD_PixelBuffer& buffer, const VD_Palette& palette, bool dither);
