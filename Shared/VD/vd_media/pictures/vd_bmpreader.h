#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "vd_media/pictures/vd_stillreader.h"

class VD_BaseImage;

// BMP files of every header the common readers take: the 12-byte core header of OS/2 1.x, the
// 40-byte info header and its longer forms (52 and 56 bytes with masks, V4's 108 and V5's 124),
// and OS/2 2.x headers of 16 to 64 bytes. Plain functions of the file's bytes: they keep no state
// and may run wherever the decode runs.

// The most bytes of a BMP file the reader takes: four bytes a pixel of the largest picture, with
// room for the headers and a palette.
constexpr size_t kMostBmpFileBytes = size_t(8192) * 8192 * 4 + (size_t(1) << 20);

// Decodes the file's bytes into image, (re)allocated 32 bits deep with straight alpha: palettes
// of 1, 4 and 8 bits, run-length 4 and 8 bits, 16, 24 and 32 bits plain or under bit-field
// masks. Alpha comes only from a non-zero alpha mask of bit-field data, as other readers take
// it. kImageRead, with why set when the picture shows with something wrong (run-length data
// that ends before the picture does, colour indices past the palette); kImageRefused with why
// for a file that is no BMP, a header no BMP has, or plain data that cannot fill the picture;
// kImageMemoryShort when the image cannot be allocated.
[[nodiscard]] VD_ImageStatus ReadBmpImage(
    const uint8_t* bytes, size_t size, VD_BaseImage& image, std::string& why);

// The reader of BMP files: the whole file, through ReadBmpImage.
class VD_BmpReader final : public VD_StillReader {
public:
	[[nodiscard]] VD_ImageStatus Read(
	    FILE* file, const char* path, VD_BaseImage& image, std::string& why) override;
};
