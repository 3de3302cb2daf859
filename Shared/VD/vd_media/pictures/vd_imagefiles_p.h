#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_media/pictures/vd_imagestatus.h"

class VD_BaseImage;

// Whether a picture of this size may be read: some pixels, and no more than kMaxImageFilePixels.
inline bool IsAllowedSize(int64_t width, int64_t height)
{
	return width > 0 && height > 0 && width * height <= kMaxImageFilePixels;
}

// Why the open file does not begin as files of its kind do, or empty; the file is left at its
// start. The signature's first length bytes open the file; later, when given, is four bytes at
// laterAt (the kind a RIFF file holds).
inline std::string SignatureRefusal(FILE* file, const char* kind, const char* signature,
    size_t length, size_t laterAt = 0, const char* later = nullptr)
{
	uint8_t start[12] = {};
	const size_t got = std::fread(start, 1, sizeof(start), file);
	if (std::fseek(file, 0, SEEK_SET) != 0)
		return "it could not be read";
	if (got >= length && std::memcmp(start, signature, length) == 0
	    && (later == nullptr || (got >= laterAt + 4 && std::memcmp(start + laterAt, later, 4) == 0)))
		return {};
	return std::string("it is not a ") + kind + " file";
}

// The text of a size refused by kMaxImageFilePixels, for the reasons the image readers give.
inline std::string TooManyPixels(int64_t width, int64_t height)
{
	return "the image declares " + std::to_string(width) + " x " + std::to_string(height)
	    + " pixels, more than the limit of " + std::to_string(kMaxImageFilePixels) + " pixels";
}

// The text of pixels that memory could not hold.
inline std::string PixelsMemoryShort(int64_t width, int64_t height)
{
	return "memory was short for its " + std::to_string(width) + " x " + std::to_string(height)
	    + " pixels";
}

// The text of uncompressed pixel data shorter than the rows of its picture need.
inline std::string PixelDataShortfall(uint64_t held, uint64_t need, int64_t width, int64_t height)
{
	return "its pixel data holds " + std::to_string(held) + " bytes, "
	    + std::to_string(need - held) + " bytes fewer than the " + std::to_string(need) + " its "
	    + std::to_string(width) + " x " + std::to_string(height) + " pixels need";
}

// The text of a picture shown though part of its data could not be read.
constexpr const char* kImageDataReadInPart
    = "its image data is damaged or cut short, so only part of it shows";

// The open file's size in bytes, with the file back at its start; -1 when it cannot be had.
inline long RewoundFileSize(FILE* file)
{
	if (std::fseek(file, 0, SEEK_END) != 0)
		return -1;
	const long size = std::ftell(file);
	if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0)
		return -1;
	return size;
}

// How a reader has the image library decode a file it has checked.
struct VD_LibraryDecode {
	// The image library's format code and load flags.
	int format = 0;
	int flags = 0;
	// File offsets of bytes the library is not shown: each reads as "X".
	std::vector<long> hidden;
	// Before the library reads the header: why the file may not be handed to it, or "" (the
	// file left at its start). None when null.
	std::string (*beforeHeader)(FILE* file) = nullptr;
	// Once the header's size is found allowed, before any pixel is decoded: why the file is
	// refused, or "" (the file left at its start). None when null.
	std::string (*beforePixels)(FILE* file) = nullptr;
};

// The image library's decode of the file open as file, from its start, into image (32 bits deep,
// straight alpha): its header first, checked against kMaxImageFilePixels, then its pixels,
// floating-point ones tone-mapped. Progress is told as the library reads further into the file.
[[nodiscard]] VD_ImageStatus DecodeWithImageLibrary(
    FILE* file, const VD_LibraryDecode& decode, VD_BaseImage& image, std::string& why);
