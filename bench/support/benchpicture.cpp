#include "benchpicture.h"

#include "vd_media/pictures/vd_imagefiles.h"

BenchPicture::BenchPicture(int32_t width, int32_t height)
{
	InitImageFiles();
	if (fFolder.Path().empty() || fImage.Allocate(width, height, 32) != 0)
		return;
	for (int32_t y = 0; y < height; y++) {
		auto* row = reinterpret_cast<uint32_t*>(fImage.RowAddress(y));
		for (int32_t x = 0; x < width; x++)
			row[x] = 0xFF000000u | uint32_t(x & 0xFF) << 16 | uint32_t(y & 0xFF) << 8
			    | uint32_t((x ^ y) & 0xFF);
	}
	const std::string path = fFolder.Path() + "/picture.png";
	if (SaveImageFile(path.c_str(), &fImage) == 0)
		fPath = path;
}
