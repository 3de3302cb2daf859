// The still-image loader under libFuzzer, the wall included: the first byte picks the kind (PNG,
// JPEG, Targa, TIFF, BMP, WebP, OpenEXR, Photoshop), the rest is the file, read through the
// program's loader with its size limit. The image library decodes behind the wall, in the
// decoding process, where the fuzzer sees nothing of it (image_fuzz decodes in its own process
// for that): what this target holds to is the wall's part, that whatever the file, the program
// neither crashes, hangs nor blows up in memory.
#include <cstddef>
#include <cstdint>

#include "../../support/fuzz_scratch.h"
#include "image_fuzz_kinds.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_media/wall/vd_imagedecodewall.h"
#include "vd_media/pictures/vd_imagefiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	static const bool ready = [] {
		InitImageFiles();
		return true;
	}();
	(void)ready;
	// A file the library spins on costs two seconds, not the wall's default.
	constexpr VD_ImageDecodeBounds kFuzzBounds {2, 10000};
	if (size < 1)
		return 0;
	const std::string& path = FuzzScratchWrite(ImageFuzzKind(data[0]), data + 1, size - 1);
	VD_BaseImage image;
	(void)LoadImageFile(path.c_str(), &image, 64, true, nullptr, true, kFuzzBounds);
	return 0;
}
