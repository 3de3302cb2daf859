// The program's own picture readers (Targa, BMP, PNG through libpng, TIFF through libtiff) under
// libFuzzer, called straight rather than behind the decode wall: the wall would take a fault of
// theirs for a refused file, and the program's own interface pictures reach them without it. The
// first byte picks the kind as the image target's does; kinds these readers do not take are
// skipped.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "../../support/fuzz_scratch.h"
#include "image_fuzz_kinds.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_media/pictures/vd_bmpreader.h"
#include "vd_media/pictures/vd_pngreader.h"
#include "vd_media/pictures/vd_tgareader.h"
#include "vd_media/pictures/vd_tiffreader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 1)
		return 0;
	const char* kind = ImageFuzzKind(data[0]);
	const uint8_t* bytes = data + 1;
	const size_t length = size - 1;
	VD_BaseImage image;
	std::string why;
	if (std::strcmp(kind, "tga") == 0) {
		(void)ReadTargaImage(bytes, length, image, why);
	} else if (std::strcmp(kind, "bmp") == 0) {
		(void)ReadBmpImage(bytes, length, image, why);
	} else if (std::strcmp(kind, "png") == 0) {
		if (length == 0)
			return 0;
		FILE* file = fmemopen(const_cast<uint8_t*>(bytes), length, "rb");
		if (file == nullptr)
			return 0;
		(void)ReadPngFile(file, image, why);
		std::fclose(file);
	} else if (std::strcmp(kind, "tif") == 0) {
		const std::string& path = FuzzScratchWrite("tif", bytes, length);
		if (ProbeTiffFile(path.c_str(), why) == VD_TiffRoute::kOwn)
			(void)ReadTiffFile(path.c_str(), image, why);
	}
	return 0;
}
