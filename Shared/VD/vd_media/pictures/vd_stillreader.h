#pragma once

#include <cstdio>
#include <string>

#include "vd_media/pictures/vd_imagestatus.h"

class VD_BaseImage;

// One format's reader of still pictures; each format's reader file fills it, and the loader
// chooses among them by format. A reader keeps no state between reads.
class VD_StillReader {
public:
	virtual ~VD_StillReader() = default;

	// Reads the picture open as file, from its start, into image, (re)allocated 32 bits deep
	// with straight alpha. path names the file, for the readers that open it by name (they need
	// a file on disk) and for their messages; bytes held in memory come as a memory file with the
	// path "". kImageRead, with why set when the picture shows with something wrong; otherwise
	// the refusal (kImageRefused, kImageMemoryShort...) with why.
	[[nodiscard]] virtual VD_ImageStatus Read(
	    FILE* file, const char* path, VD_BaseImage& image, std::string& why)
	    = 0;
};
