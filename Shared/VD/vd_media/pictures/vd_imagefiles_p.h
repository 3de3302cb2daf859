#pragma once

#include <cstdint>
#include <string>

#include "vd_media/pictures/vd_imagefiles.h"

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
