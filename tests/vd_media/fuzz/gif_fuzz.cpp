// The animated GIF reader under libFuzzer: the input is the file; the first frames are played
// forward, then one is sought back.
#include <cstddef>
#include <cstdint>

#include "../../support/fuzz_scratch.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_media/movies/vd_gifreader.h"
#include "vd_media/pictures/vd_imagefiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	static const bool ready = [] {
		InitImageFiles();
		return true;
	}();
	(void)ready;
	const std::string& path = FuzzScratchWrite("gif", data, size);
	GIFReader reader;
	if (!reader.Open(path.c_str()))
		return 0;
	VD_BaseImage target;
	if (target.Allocate(reader.Width(), reader.Height(), 32) != 0)
		return 0;
	for (int32_t frame : {0, 1, 2, 3, 1})
		reader.ReadFrame(frame, *target.Buffer());
	return 0;
}
