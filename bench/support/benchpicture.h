#pragma once

#include <cstdint>
#include <string>

#include "benchfolder.h"
#include "vd_base/drawing/vd_baseimage.h"

// A picture with a colour ramp, saved as a PNG file in a private folder that goes at the end;
// Path() is empty when the picture could not be made or saved.
class BenchPicture {
public:
	BenchPicture(int32_t width, int32_t height);
	const std::string& Path() const { return fPath; }
	VD_BaseImage& Image() { return fImage; }

private:
	BenchFolder fFolder;
	std::string fPath;
	VD_BaseImage fImage;
};
