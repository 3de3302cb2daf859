#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

// The extensions the still-image fuzz target picks by its input's first byte, and the
// reproducers replay: the program's loader reads each kind by its extension.
inline constexpr const char* kImageFuzzKinds[]
    = {"png", "jpg", "tga", "tif", "bmp", "webp", "exr", "psd"};

inline const char* ImageFuzzKind(uint8_t first)
{
	return kImageFuzzKinds[first % std::size(kImageFuzzKinds)];
}
