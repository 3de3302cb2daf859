#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class VD_BaseImage;

// BMP files whose info header is longer than the 40-byte one (52 and 56 bytes with masks, V4's
// 108 and V5's 124, what ImageMagick and GIMP write by default), which the general image library
// returns nothing for, and bit-field, run-length, 16- and 32-bit files of any header, which it
// reads in wrong colours or refuses. Plain
// functions of the file's bytes: they keep no state and may run wherever the decode runs.

// Whether the file's bytes (at least its first 34) are a BMP this reader takes.
bool BmpNeedsOwnReader(const uint8_t* bytes, size_t size);

// Decodes the file's bytes into image, (re)allocated 32 bits deep with straight alpha: palettes
// of 1, 4 and 8 bits, run-length 4 and 8 bits, 16, 24 and 32 bits plain or under bit-field
// masks. Alpha comes only from a non-zero alpha mask of bit-field data, as other readers take
// it. 0; -5 with why for data that cannot be read or cannot fill the picture; -1 when the image
// cannot be allocated.
[[nodiscard]] int32_t ReadBmpImage(
    const uint8_t* bytes, size_t size, VD_BaseImage& image, std::string& why);
