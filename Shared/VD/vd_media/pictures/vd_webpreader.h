#pragma once

#include <cstdio>
#include <string>

#include "vd_media/pictures/vd_stillreader.h"

// WebP files, which the image library decodes. The library allocates the whole image before the
// decoder reads a bit: the first 34 bytes of a large picture claim all its pixels. The file is
// checked here before it is handed over, and a still picture decoded once, small, before the
// library decodes it.

// Why the WebP file open as file may not be handed to the image library, or empty: it does not
// start as a WebP file does, it claims more bytes than the file holds, a chunk runs past its
// end, or no chunk holds image data. The file is left at its start.
std::string WebpHeaderRefusal(FILE* file);

// Why a still WebP picture, its header already checked, does not decode, or empty: its data ends
// before its pixels do or is damaged. Animations are left to the library, which reads their
// first frame through its own demuxer. The file is left at its start.
std::string WebpDecodeRefusal(FILE* file);

// The reader of WebP files: checked, then decoded by the image library.
class VD_WebpReader final : public VD_StillReader {
public:
	[[nodiscard]] VD_ImageStatus Read(
	    FILE* file, const char* path, VD_BaseImage& image, std::string& why) override;
};
