#pragma once

#include <cstdio>
#include <string>

#include "vd_media/pictures/vd_stillreader.h"

// OpenEXR files, which the image library decodes. The library allocates what an attribute
// declares before reading it (its size, a preview's pixels, each string of a list), and a table
// per line of the data window before any pixel is asked for: a few hundred bytes may claim
// gigabytes. The header is checked here before the file is handed over.

// Why the OpenEXR file open as file may not be handed to the image library, or empty: it does
// not start as an OpenEXR file does, an attribute of a part's header claims more than the file
// holds or is cut short, a data window holds more than kMaxImageFilePixels, or the offset table
// or a chunk it points at lies outside the file. The file is left at its start.
std::string ExrHeaderRefusal(FILE* file);

// The reader of OpenEXR files: checked, then decoded by the image library and tone-mapped.
class VD_ExrReader final : public VD_StillReader {
public:
	[[nodiscard]] VD_ImageStatus Read(
	    FILE* file, const char* path, VD_BaseImage& image, std::string& why) override;
};
