#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "vd_media/pictures/vd_stillreader.h"

class VD_BaseImage;

// Targa files, which the general image library reads in wrong colours where their pixels or
// colour-map entries are 15 or 16 bits, reads without a colour map's first entry index, and
// refuses where they hold grey with alpha. Plain functions of the file's bytes: they keep no
// state and may run wherever the decode runs.

// How many of a Targa file's first bytes its reader can use, from the file's first bytes (its
// 18-byte header): the header, image ID and colour map, and the pixel data at its longest, one
// run-length packet a pixel. The header alone when it declares more pixels than a picture may
// hold; 18 when fewer bytes are given.
size_t TargaBytesNeeded(const uint8_t* bytes, size_t size);

// Decodes the file's bytes into image, (re)allocated 32 bits deep with straight alpha:
// colour-mapped (8- or 16-bit indices into 15-, 16-, 24- or 32-bit entries), true-colour (15,
// 16, 24 and 32 bits) and grey (8 bits, 16 with alpha), plain or run-length, from any of the
// four corners. Alpha comes from 32-bit pixels and entries, from the top bit of 16-bit pixels
// and the second byte of 16-bit grey when the header gives them attribute bits. kImageRead, with
// why set when pixels name colours past the colour map's end (shown black); kImageRefused with
// why for data that cannot be read or cannot fill the picture; kImageMemoryShort when the image
// cannot be allocated.
[[nodiscard]] VD_ImageStatus ReadTargaImage(
    const uint8_t* bytes, size_t size, VD_BaseImage& image, std::string& why);

// The reader of Targa files: the bytes TargaBytesNeeded names, through ReadTargaImage.
class VD_TgaReader final : public VD_StillReader {
public:
	[[nodiscard]] VD_ImageStatus Read(
	    FILE* file, const char* path, VD_BaseImage& image, std::string& why) override;
};
