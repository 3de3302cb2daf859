// The Photoshop parser under libFuzzer: the input is written to a scratch file, opened, and every
// layer small enough is decoded.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "vd_media/pictures/vd_psdparser.h"

namespace {

// One scratch file per process, unlinked at once so that nothing is left behind however the
// fuzzer ends; it stays reachable through its descriptor.
const std::string& ScratchPath()
{
	static const std::string path = [] {
		char name[] = "/tmp/kovo_fuzz_psd_XXXXXX";
		const int fd = mkstemp(name);
		if (fd < 0)
			std::abort();
		unlink(name);
		return "/proc/self/fd/" + std::to_string(fd);
	}();
	return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const std::string& path = ScratchPath();
	FILE* file = std::fopen(path.c_str(), "wb");
	if (file == nullptr)
		std::abort();
	if (size > 0 && std::fwrite(data, 1, size, file) != size)
		std::abort();
	std::fclose(file);

	VD_PsdParser parser;
	if (parser.Open(path.c_str()) != VD_PsdParser::kOk)
		return 0;
	for (int32_t i = -1; i < parser.LayerCount(); i++) {
		int32_t left = 0, top = 0, right = 0, bottom = 0;
		uint32_t width = 0, height = 0;
		parser.CanvasSize(width, height);
		if (i >= 0)
			parser.LayerRect(i, left, top, right, bottom);
		(void)parser.LayerName(i >= 0 ? i : 0);
		const int64_t w = i >= 0 ? int64_t(right) - left : int64_t(width);
		const int64_t h = i >= 0 ? int64_t(bottom) - top : int64_t(height);
		// Bounded so that a huge declared size does not just measure the allocator.
		if (w <= 0 || h <= 0 || w > 65536 || h > 65536 || w * h > 65536)
			continue;
		std::vector<uint8_t> pixels(size_t(w * h) * 4, 0);
		(void)parser.ReadLayer(i, pixels.data(), int32_t(w) * 4);
	}
	return 0;
}
