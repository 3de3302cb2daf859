// Movie image layers: a layer brought to each of 240 frames of a 1920 x 1080 movie (24 frames per
// second in a 24 fps document, so every document frame reads the next movie frame), against
// reading the same frames through VD_MovieReader alone. The layer's own work per frame (the
// frame-time rule, the jump channel, its lock) should add little to the decoding.
//
// The movie is made once by the ffmpeg command (MPEG-4 part 2, a group of 12 pictures).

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
#include "vd_media/movies/vd_moviereader.h"

extern char** environ;

namespace {

constexpr int32_t kFrames = 240;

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

// The generated movie, made on first use and removed at exit.
const std::string& MoviePath()
{
	static const std::string path = [] {
		const std::string file
		    = (std::filesystem::temp_directory_path() / "kovo_imagelayer_bench.mp4").string();
		if (!RunQuietly({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
		        "testsrc2=size=1920x1080:rate=24", "-frames:v", std::to_string(kFrames), "-c:v",
		        "mpeg4", "-q:v", "4", "-g", "12", file}))
			std::abort();
		std::atexit([] {
			std::error_code error;
			std::filesystem::remove(
			    std::filesystem::temp_directory_path() / "kovo_imagelayer_bench.mp4", error);
		});
		return file;
	}();
	return path;
}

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
	InitImageFiles();
	const std::string& path = MoviePath();
	KovoDoc document;
	document.SetShape(1920, 1080);
	document.SetFps(24.0f);
	auto owned = std::make_unique<ImageLayer>();
	ImageLayer* layer = owned.get();
	document.AddLayer(std::move(owned));
	layer->SetSourceImage(path.c_str());
	if (layer->LoadedImage() == nullptr || layer->PlaceholderName() != nullptr)
		std::abort();
	for (auto _ : state) {
		for (int32_t frame = 1; frame <= kFrames; frame++) {
			document.SetCurFrame(frame);
			layer->SetCurFrame(frame, false, false);
		}
		if (layer->LastFrameRead() != kFrames - 1)
			std::abort();
		benchmark::DoNotOptimize(layer->LoadedImage());
	}
	state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_ImageLayerMovieFrames)->Unit(benchmark::kMillisecond);

} // namespace
