#pragma once

#include <cstdint>
#include <string>

class VD_BaseImage;

// TIFF files through libtiff, for the shapes the general image library refuses or reads
// otherwise than the common readers: grey of 2 and 4 bits, samples of 12 bits and other odd
// sizes, signed and floating-point samples, CIE Lab, YCbCr stored as such, tiled planar files,
// planar files of fewer than 8 bits, palettes with extra samples, files without a
// SamplesPerPixel field, BigTIFF. Plain functions of a path: they keep no state, print nothing
// (libtiff's messages are collected per file), and may run wherever the decode runs.

// Which reader takes a TIFF file.
enum class VD_TiffRoute {
	// The general image library, which reads the file's shape right.
	kGeneral,
	// ReadTiffFile.
	kOwn,
	// Neither: the reason says why.
	kRefused,
};

// Chooses from the first image's directory, before any pixel is read. Refuses a file whose
// uncompressed strips or tiles hold fewer bytes than the rows they claim, and one with no image
// data at all, so that no picture is allocated for data the file does not hold. A file that
// does not start as a TIFF goes to the general library, which says what it is not.
VD_TiffRoute ProbeTiffFile(const char* path, std::string& why);

// Reads the first image into image, (re)allocated 32 bits deep with straight alpha. 0; -5 with
// why when libtiff cannot read it; -1 when the image cannot be allocated.
[[nodiscard]] int32_t ReadTiffFile(const char* path, VD_BaseImage& image, std::string& why);
