#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "vd_media/pictures/vd_stillreader.h"

// JPEG files, which the image library decodes. The image library allocates the whole picture
// from the frame header alone, and says only that memory was short when the size is past what it
// can allocate: the file is checked here before it is handed over.

// Why the JPEG open as file may not be handed to the image library, or empty: it does not start
// as a JPEG does, it declares more pixels than kMaxImageFilePixels in its frame header, or it
// never reaches the start of a scan. The file is left at its start. profileNames, when given,
// takes the file offsets of the "ICC_PROFILE" names of its colour-profile chunks before the scan.
std::string JpegHeaderRefusal(FILE* file, std::vector<long>* profileNames = nullptr);

// The reader of JPEG files: checked, then decoded by the image library with the accurate
// transform; a picture the library warned of, partly grey, is told as read in part.
class VD_JpegReader final : public VD_StillReader {
public:
	[[nodiscard]] VD_ImageStatus Read(
	    FILE* file, const char* path, VD_BaseImage& image, std::string& why) override;
};
