#pragma once

#include <string>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_media/pictures/vd_imagefiles.h"

// Writes a small opaque picture of one colour as an image file (the kind its extension names);
// true when it was written.
inline bool WriteTestPicture(const std::string& path, rgb_color color = {200, 40, 40, 255})
{
	InitImageFiles();
	VD_BaseImage picture;
	if (picture.Allocate(4, 4, 32) != 0)
		return false;
	picture.Fill(color);
	return SaveImageFile(path.c_str(), &picture) == 0;
}
