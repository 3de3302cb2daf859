// A picture read behind the decode wall (in the decoding process, its pixels back in shared
// memory) against the same reader called in the program, for a 64 x 64 PNG, a 1920 x 1080 JPEG
// and an 8192 x 8192 PNG. The goal is each walled read within 1.2 times the direct read plus
// 1 ms. The walled reads also run from several threads at once, as render workers decode. The
// large picture comes back in the memory it was decoded in, taken over by the image, not copied.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "support/benchprocesscpu.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_encoding.h"
#include "vd_media/wall/vd_decoderpool.h"
#include "vd_media/wall/vd_imagedecodewall.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

struct Picture {
	const char* name;
	int32_t width;
	int32_t height;
};
constexpr Picture kPictures[] = {
    {"small.png", 64, 64},
    {"frame.jpg", 1920, 1080},
    {"huge.png", 8192, 8192},
};

// The pictures, written once into a folder of their own: smooth gradients with some noise, as a
// painted or photographed picture compresses.
const std::string& Folder()
{
	static const std::string sFolder = [] {
		InitImageFiles();
		static char pattern[] = "/tmp/kovo-decodewall-bench-XXXXXX";
		if (mkdtemp(pattern) == nullptr)
			std::abort();
		const std::string folder = pattern;
		// The pictures take some 70 MB: gone with the run.
		std::atexit([] {
			std::error_code ignored;
			std::filesystem::remove_all(pattern, ignored);
		});
		uint32_t noise = 1;
		for (const Picture& picture : kPictures) {
			VD_BaseImage image;
			if (image.Allocate(picture.width, picture.height, 32) != 0)
				std::abort();
			for (int32_t y = 0; y < picture.height; y++) {
				auto* row = reinterpret_cast<uint32_t*>(image.RowAddress(y));
				for (int32_t x = 0; x < picture.width; x++) {
					noise = noise * 1664525u + 1013904223u;
					const uint32_t r = uint32_t(x * 255 / picture.width) ^ ((noise >> 28) & 7);
					const uint32_t g = uint32_t(y * 255 / picture.height);
					const uint32_t b = (uint32_t(x + y) & 255) ^ ((noise >> 24) & 3);
					row[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
				}
			}
			const std::string path = folder + "/" + picture.name;
			if (SaveImageFile(path.c_str(), &image) != 0)
				std::abort();
		}
		return folder;
	}();
	return sFolder;
}

std::string PathOf(int64_t index)
{
	return Folder() + "/" + kPictures[index].name;
}

void Label(benchmark::State& state)
{
	const Picture& picture = kPictures[state.range(0)];
	state.SetLabel(std::string(picture.name) + " " + std::to_string(picture.width) + "x"
	    + std::to_string(picture.height));
}

// The reader called in the program, as the program's own interface pictures are read.
void BM_DirectRead(benchmark::State& state)
{
	const std::string path = PathOf(state.range(0));
	VD_DecodeRequest request;
	request.reader = VD_DecodeReader::kPictureFile;
	request.format = ImageFormatForPath(path.c_str());
	request.SetPath(path.c_str());
	for (auto _ : state) {
		VD_BaseImage image;
		const std::unique_ptr<FILE, int (*)(FILE*)> file(
		    OpenRegularFileForReading(path.c_str()), std::fclose);
		if (!file || VD_ImageDecodeWall::RunHere(request, image, file.get()).status != kImageRead) {
			state.SkipWithError("the picture was not read");
			return;
		}
		benchmark::DoNotOptimize(image.Buffer());
	}
	Label(state);
}

// The same file read as a layer's picture is: behind the wall. The decoding processes' own
// processor time a read is given beside.
void BM_WalledRead(benchmark::State& state)
{
	const std::string path = PathOf(state.range(0));
	// The decoding process started ahead of the first read, as the program starts it.
	StartDecoders();
	const double cpuBefore = state.thread_index() == 0 ? DecodersCpuSeconds() * 1000.0 : 0;
	for (auto _ : state) {
		VD_BaseImage image;
		if (ReadImageFile(path.c_str(), &image) != kImageRead) {
			state.SkipWithError("the picture was not read");
			return;
		}
		benchmark::DoNotOptimize(image.Buffer());
	}
	if (state.thread_index() == 0)
		state.counters["decoder_cpu_ms"] = benchmark::Counter(
		    DecodersCpuSeconds() * 1000.0 - cpuBefore, benchmark::Counter::kAvgIterations);
	Label(state);
}

BENCHMARK(BM_DirectRead)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WalledRead)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
// Four workers reading at once.
BENCHMARK(BM_DirectRead)->Arg(0)->Arg(1)->Threads(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WalledRead)->Arg(0)->Arg(1)->Threads(4)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
