#pragma once

#include <cstdint>
#include <string>

#include "vd_media/media/vd_imagefiles.h"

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
