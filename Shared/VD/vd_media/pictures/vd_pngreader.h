#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "vd_media/pictures/vd_stillreader.h"

class VD_BaseImage;

// PNG files through libpng, their samples taken as stored: the file's gamma, chromaticities and
// colour profile change no value, as in other editors. Every colour type and depth comes out as
// 8-bit straight RGBA: palettes and grey expanded, a tRNS colour or key made transparent, 16-bit
// samples cut to their high byte. libpng's messages are kept, never printed.

// Reads the PNG open as file, from its start, into image, (re)allocated 32 bits deep. Before
// libpng sees it, the file is refused when it is no PNG, when a chunk claims more bytes than the
// file holds (libpng allocates a chunk's declared length before reading it), or when its image
// data cannot fill the picture its header declares (the picture would be allocated before the
// data is found short). The size is checked against kMaxImageFilePixels from the header, before
// any pixel is allocated. kImageRead, with why set when its data ends or is damaged after some
// rows were read, which are kept (the rest transparent); kImageRefused with why when not one row
// could be read; kImageMemoryShort with why when the image cannot be allocated.
[[nodiscard]] VD_ImageStatus ReadPngFile(FILE* file, VD_BaseImage& image, std::string& why);

// The reader of PNG files, through ReadPngFile.
class VD_PngReader final : public VD_StillReader {
public:
	[[nodiscard]] VD_ImageStatus Read(
	    FILE* file, const char* path, VD_BaseImage& image, std::string& why) override;
};
