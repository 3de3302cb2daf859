// The movie reader under libFuzzer: the first byte picks the container's extension, the rest is
// the file; the first frames are decoded into a picture of the movie's size.
#include <cstddef>
#include <cstdint>

#include "../../support/fuzz_scratch.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_media/movies/vd_ffmpeg_io_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 1)
		return 0;
	static const char* const kKinds[] = {"avi", "mp4", "mov", "mkv"};
	const std::string& path = FuzzScratchWrite(kKinds[data[0] % 4], data + 1, size - 1);
	FFMPEGReader reader;
	if (!reader.Open(path.c_str(), true, true))
		return 0;
	VD_BaseImage target;
	if (reader.Width() <= 0 || reader.Height() <= 0
	    || target.Allocate(reader.Width(), reader.Height(), 32) != 0)
		return 0;
	for (int32_t frame : {0, 1, 0})
		reader.ReadFrame(frame, *target.Buffer());
	return 0;
}
