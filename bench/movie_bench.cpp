// Movie encoding: 240 frames of 1920 x 1080 written to H.264 in mp4 (the container's own codec)
// through FFMPEGWriter, against the ffmpeg command encoding the same raw frames with the same
// settings (libx264 at the writer's bit rate, a group of 12 pictures, bicubic conversion to
// YUV 4:2:0, the picture flipped as the writer flips it). The goal is within 1.2x of the command.
// Both sides are timed with a manual timer; "ratio" is the writer's time over the command's.
//
// Twelve distinct frames (a moving pattern) repeat, so the frames fit in memory.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_media/movies/vd_ffmpeg_io_writer.h"

extern char** environ;

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr int32_t kFrames = 240;
constexpr int32_t kDistinctFrames = 12;
constexpr float kRate = 24.0f;

using Clock = std::chrono::steady_clock;

std::vector<std::unique_ptr<VD_BaseImage>> MakeFrames()
{
	std::vector<std::unique_ptr<VD_BaseImage>> frames;
	for (int32_t i = 0; i < kDistinctFrames; i++) {
		auto image = std::make_unique<VD_BaseImage>();
		if (image->Allocate(kWidth, kHeight, 32) != 0)
			std::abort();
		for (int32_t y = 0; y < kHeight; y++) {
			uint32_t* row = reinterpret_cast<uint32_t*>(image->RowAddress(y));
			for (int32_t x = 0; x < kWidth; x++) {
				const uint32_t r = uint32_t(x + 6 * i) & 0xFF;
				const uint32_t g = uint32_t(y + 3 * i) & 0xFF;
				const uint32_t b = uint32_t((x ^ y) + 9 * i) & 0xFF;
				row[x] = 0xFF000000u | r << 16 | g << 8 | b;
			}
		}
		frames.push_back(std::move(image));
	}
	return frames;
}

std::string TempFolder()
{
	std::string pattern = (std::filesystem::temp_directory_path() / "kovo_movie_XXXXXX").string();
	if (mkdtemp(pattern.data()) == nullptr)
		std::abort();
	return pattern;
}

// The writer's bit rate for this size and rate (5 Mbit/s at 1280 x 720 and 24 frames per second).
std::string BitRate()
{
	const float bits = float(kWidth * kHeight) * kRate / 22118400.0f * 5000000.0f;
	return std::to_string(int64_t(bits + 0.5f));
}

double EncodeWithWriter(std::vector<std::unique_ptr<VD_BaseImage>>& frames, const std::string& path)
{
	const Clock::time_point start = Clock::now();
	FFMPEGWriter writer;
	if (!writer.Open(path.c_str(), kRate, kFrames, *frames[0]->Buffer(), nullptr, nullptr))
		std::abort();
	for (int32_t i = 0; i < kFrames; i++)
		writer.WriteVideoFrame(*frames[size_t(i % kDistinctFrames)]->Buffer());
	(void)writer.Close();
	return std::chrono::duration<double>(Clock::now() - start).count();
}

// Pipes the same frames into the ffmpeg command.
double EncodeWithCommand(
    std::vector<std::unique_ptr<VD_BaseImage>>& frames, const std::string& path)
{
	const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
	const std::vector<std::string> args = {"ffmpeg", "-v", "error", "-y", "-f", "rawvideo",
	    "-pix_fmt", "bgra", "-s", size, "-r", "24", "-i", "pipe:0", "-vf", "vflip", "-sws_flags",
	    "bicubic", "-c:v", "libx264", "-b:v", BitRate(), "-g", "12", "-pix_fmt", "yuv420p", path};
	std::vector<char*> argv;
	for (const std::string& arg : args)
		argv.push_back(const_cast<char*>(arg.c_str()));
	argv.push_back(nullptr);

	const Clock::time_point start = Clock::now();
	int pipeEnds[2];
	if (pipe(pipeEnds) != 0)
		std::abort();
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], 0);
	posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
	posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
	pid_t pid = 0;
	if (posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ) != 0)
		std::abort();
	posix_spawn_file_actions_destroy(&actions);
	close(pipeEnds[0]);
	const size_t frameBytes = size_t(kWidth) * kHeight * 4;
	for (int32_t i = 0; i < kFrames; i++) {
		const uint8_t* data = frames[size_t(i % kDistinctFrames)]->Pixels();
		size_t written = 0;
		while (written < frameBytes) {
			const ssize_t n = write(pipeEnds[1], data + written, frameBytes - written);
			if (n <= 0)
				std::abort();
			written += size_t(n);
		}
	}
	close(pipeEnds[1]);
	int status = 0;
	waitpid(pid, &status, 0);
	if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
		std::abort();
	return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_MovieEncodeH264(benchmark::State& state)
{
	auto frames = MakeFrames();
	const std::string folder = TempFolder();
	double writerTotal = 0;
	double commandTotal = 0;
	for (auto _ : state) {
		const double command = EncodeWithCommand(frames, folder + "/command.mp4");
		const double writer = EncodeWithWriter(frames, folder + "/writer.mp4");
		state.SetIterationTime(writer);
		writerTotal += writer;
		commandTotal += command;
	}
	state.counters["ffmpeg_s"] = commandTotal / double(state.iterations());
	state.counters["writer_s"] = writerTotal / double(state.iterations());
	state.counters["ratio"] = writerTotal / commandTotal;
	std::error_code error;
	std::filesystem::remove_all(folder, error);
}

BENCHMARK(BM_MovieEncodeH264)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(3);

} // namespace
