#pragma once

#include <cstdint>
#include <string>

#include "vd_media/pictures/vd_stillreader.h"

class VD_BaseImage;

// TIFF files through libtiff, every shape the common readers read: grey, palette, RGB, CMYK,
// YCbCr and Lab of any sample size libtiff decodes, signed and floating-point samples, planar
// and tiled files, BigTIFF. Plain functions of a path: they keep no state, print nothing
// (libtiff's messages are collected per file), and may run wherever the decode runs.

// Whether ReadTiffFile takes a TIFF file.
enum class VD_TiffRoute {
	// ReadTiffFile.
	kOwn,
	// Refused: the reason says why.
	kRefused,
};

// Chooses from the first image's directory, before any pixel is read. Refuses a file that does
// not start as a TIFF, one whose uncompressed strips or tiles hold fewer bytes than the rows
// they claim, and one with no image data at all, so that no picture is allocated for data the
// file does not hold.
VD_TiffRoute ProbeTiffFile(const char* path, std::string& why);

// Reads the first image into image, (re)allocated 32 bits deep with straight alpha, its rows and
// columns as stored. kImageRead, with why set when strips or tiles could not be decoded, whose
// pixels are left clear and the rest shown; kImageRefused with why when libtiff cannot read it;
// kImageMemoryShort when the image cannot be allocated.
[[nodiscard]] VD_ImageStatus ReadTiffFile(const char* path, VD_BaseImage& image, std::string& why);

// The reader of TIFF files by their path, which must name a file on disk: ProbeTiffFile,
// then ReadTiffFile.
class VD_TiffReader final : public VD_StillReader {
public:
	[[nodiscard]] VD_ImageStatus Read(
	    FILE* file, const char* path, VD_BaseImage& image, std::string& why) override;
};
