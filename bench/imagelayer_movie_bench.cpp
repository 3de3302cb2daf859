// Movie image layers: a layer brought to each of 240 frames of a 1920 x 1080 movie (24 frames per
// second in a 24 fps document, so every document frame reads the next movie frame), against
// reading the same frames through VD_MovieReader alone. The layer's own work per frame (the
// frame-time rule, the jump channel, its lock) should add little to the decoding.
//
// The movie is made once by the ffmpeg command (MPEG-4 part 2, a group of 12 pictures).
//
// The decoding process: 48 frames of a 1920 x 1080 H.264 movie layer and of a 640 x 480 animated
// GIF layer, whose frames come from the decoding process that holds each open, against the same
// frames decoded here by the movie and GIF readers themselves (what the program did before its
// decoders were walled off). The goal: the layer within 1.2 times the readers' cost.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/image/imagelayer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_media/movies/vd_ffmpeg_io_reader.h"
#include "vd_media/movies/vd_gifreader.h"
#include "vd_media/movies/vd_moviereader.h"

extern char** environ;

namespace {

constexpr int32_t kFrames = 240;
constexpr int32_t kWalledFrames = 48;

bool RunQuietly(const std::vector<std::string>& args)
{
	std::vector<char*> argv;
	for (const std::string& arg : args)
		argv.push_back(const_cast<char*>(arg.c_str()));
	argv.push_back(nullptr);
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
	pid_t pid = 0;
	const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	int status = 0;
	return spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)
	    && WEXITSTATUS(status) == 0;
}

// A file made once by the ffmpeg command from a test source, removed at exit; name's extension
// chooses the kind.
std::string MadeFile(const std::string& name, const std::vector<std::string>& making)
{
	const std::string file = (std::filesystem::temp_directory_path() / name).string();
	std::vector<std::string> words = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i"};
	words.insert(words.end(), making.begin(), making.end());
	words.push_back(file);
	if (!RunQuietly(words))
		std::abort();
	static std::vector<std::string>* sMade = new std::vector<std::string>();
	if (sMade->empty()) {
		std::atexit([] {
			for (const std::string& made : *sMade) {
				std::error_code error;
				std::filesystem::remove(made, error);
			}
		});
	}
	sMade->push_back(file);
	return file;
}

// The movie of the reader and layer benchmarks, made on first use.
const std::string& MoviePath()
{
	static const std::string path = MadeFile("kovo_imagelayer_bench.mp4",
	    {"testsrc2=size=1920x1080:rate=24", "-frames:v", std::to_string(kFrames), "-c:v", "mpeg4",
	        "-q:v", "4", "-g", "12"});
	return path;
}

const std::string& H264Path()
{
	static const std::string path = MadeFile("kovo_imagelayer_bench_h264.mp4",
	    {"testsrc2=size=1920x1080:rate=24", "-frames:v", std::to_string(kWalledFrames), "-c:v",
	        "libx264", "-preset", "medium", "-pix_fmt", "yuv420p"});
	return path;
}

const std::string& GifPath()
{
	static const std::string path = MadeFile("kovo_imagelayer_bench.gif",
	    {"testsrc2=size=640x480:rate=24", "-frames:v", std::to_string(kWalledFrames)});
	return path;
}

// The frames read by a reader of this process, as the program read them before.
template <typename Reader>
void ReadHere(benchmark::State& state, Reader& reader)
{
	VD_BaseImage picture;
	if (picture.Allocate(reader.Width(), reader.Height(), 32) != 0)
		std::abort();
	for (auto _ : state) {
		for (int32_t frame = 0; frame < kWalledFrames; frame++)
			reader.ReadFrame(frame, *picture.Buffer());
		benchmark::DoNotOptimize(picture.Buffer()->data);
	}
	state.SetItemsProcessed(state.iterations() * kWalledFrames);
}

void BM_H264FramesDecodedHere(benchmark::State& state)
{
	FFMPEGReader reader;
	if (!reader.Open(H264Path().c_str(), true, false))
		std::abort();
	ReadHere(state, reader);
}
BENCHMARK(BM_H264FramesDecodedHere)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GifFramesDecodedHere(benchmark::State& state)
{
	GIFReader reader;
	if (!reader.Open(GifPath().c_str()))
		std::abort();
	ReadHere(state, reader);
}
BENCHMARK(BM_GifFramesDecodedHere)->Unit(benchmark::kMillisecond)->UseRealTime();

// The layer brought to each of frames document frames of its movie, at 24 frames per second: wall
// time, which counts the decoding process's work.
void LayerFrames(benchmark::State& state, const std::string& path, int32_t width, int32_t height,
    int32_t frames)
{
	InitImageFiles();
	KovoDoc document;
	document.SetShape(width, height);
	document.SetFps(24.0f);
	auto owned = std::make_unique<ImageLayer>();
	ImageLayer* layer = owned.get();
	document.AddLayer(std::move(owned));
	layer->SetSourceImage(path.c_str());
	if (layer->LoadedImage() == nullptr || layer->PlaceholderName() != nullptr)
		std::abort();
	for (auto _ : state) {
		for (int32_t frame = 1; frame <= frames; frame++) {
			document.SetCurFrame(frame);
			layer->SetCurFrame(frame, false, false);
		}
		if (layer->LastFrameRead() != frames - 1)
			std::abort();
		benchmark::DoNotOptimize(layer->LoadedImage());
	}
	state.SetItemsProcessed(state.iterations() * frames);
}

void BM_ImageLayerH264FramesFromDecoder(benchmark::State& state)
{
	LayerFrames(state, H264Path(), 1920, 1080, kWalledFrames);
}
BENCHMARK(BM_ImageLayerH264FramesFromDecoder)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImageLayerGifFramesFromDecoder(benchmark::State& state)
{
	LayerFrames(state, GifPath(), 640, 480, kWalledFrames);
}
BENCHMARK(BM_ImageLayerGifFramesFromDecoder)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MovieReaderFrames(benchmark::State& state)
{
	InitImageFiles();
	const std::string& path = MoviePath();
	VD_MovieReader reader;
	if (!reader.Open(path.c_str()))
		std::abort();
	VD_BaseImage picture;
	if (picture.Allocate(reader.Width(), reader.Height(), 32) != 0)
		std::abort();
	for (auto _ : state) {
		for (int32_t frame = 0; frame < kFrames; frame++)
			reader.ReadFrame(frame, *picture.Buffer(), false);
		benchmark::DoNotOptimize(picture.Buffer()->data);
	}
	state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_MovieReaderFrames)->Unit(benchmark::kMillisecond);

void BM_ImageLayerMovieFrames(benchmark::State& state)
{
	LayerFrames(state, MoviePath(), 1920, 1080, kFrames);
}
BENCHMARK(BM_ImageLayerMovieFrames)->Unit(benchmark::kMillisecond);

} // namespace
