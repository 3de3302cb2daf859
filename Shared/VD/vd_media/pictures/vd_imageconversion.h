#pragma once

class VD_Palette;
struct VD_PixelBuffer;

// Replaces the palette's colours with 256 chosen for a 32-bit buffer (FreeImage's Wu
// quantiser), the most used colour first; entries past the colours found repeat the first. The
// palette stays as it was when the buffer cannot be quantised.
void QuantizeToPalette(VD_PixelBuffer& buffer, VD_Palette& palette);
