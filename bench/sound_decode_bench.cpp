// Decoding a sound file whole, as an audio layer loads it (VD_SoundClip::Load: libsndfile in a
// bounded child that hands the samples back in shared memory), against libsndfile's own open and
// read of the same file into one buffer in this process. Files made with sox and ffmpeg when the
// benchmark starts: ten minutes of stereo at 44,100 Hz as 16-bit WAV and as FLAC, twenty minutes
// as 128 kbit/s MP3 without a Xing header (libsndfile's frame count is then an estimate).
// "libsndfile_s" and "clip_s" are the mean seconds of each, "ratio" clip over libsndfile; the
// goal is a ratio of at most 1.3. "clip_touched_s" adds reading every sample of the clip once,
// as the mixer will (the libsndfile buffer was written by the read itself).

#include <benchmark/benchmark.h>

#include <sndfile.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/benchcommand.h"
#include "support/benchfolder.h"
#include "vd_media/media/vd_soundclip.h"

namespace {

using Clock = std::chrono::steady_clock;

// The folder of the three files, made once.
const std::string& Files()
{
	static const std::string folder = [] {
		static const BenchFolder made;
		if (made.Path().empty())
			std::abort();
		const std::string pattern = made.Path();
		RunBenchCommand({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", pattern + "/ten.wav",
		    "synth", "600", "pinknoise", "vol", "0.5"});
		RunBenchCommand({"sox", pattern + "/ten.wav", pattern + "/ten.flac"});
		RunBenchCommand({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
		    "anoisesrc=color=pink:sample_rate=44100:duration=1200:amplitude=0.3", "-ac", "2",
		    "-c:a", "libmp3lame", "-b:a", "128k", "-write_xing", "0", pattern + "/twenty.mp3"});
		return pattern;
	}();
	return folder;
}

// libsndfile alone: open, one buffer for the frames it claims, one read.
double LibsndfileSeconds(const std::string& path)
{
	const auto start = Clock::now();
	SF_INFO info {};
	SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
	if (file == nullptr)
		std::abort();
	std::unique_ptr<float[]> samples(new float[size_t(info.frames * info.channels)]);
	const sf_count_t read = sf_readf_float(file, samples.get(), info.frames);
	sf_close(file);
	benchmark::DoNotOptimize(read);
	benchmark::DoNotOptimize(samples.get());
	return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_SoundDecode(benchmark::State& state, const char* name)
{
	const std::string path = Files() + "/" + name;
	double sndfileTotal = 0.0;
	double clipTotal = 0.0;
	double touchedTotal = 0.0;
	for (auto _ : state) {
		sndfileTotal += LibsndfileSeconds(path);
		const auto start = Clock::now();
		VD_SoundClip clip;
		clip.Load(path.c_str(), false);
		const double loaded = std::chrono::duration<double>(Clock::now() - start).count();
		if (!clip.HasSamples())
			state.SkipWithError("the clip did not load");
		double sum = 0.0;
		const float* samples = clip.Samples();
		for (uint32_t i = 0; i < clip.TotalSamples(); i += 1024 / sizeof(float))
			sum += samples[i];
		benchmark::DoNotOptimize(sum);
		const double touched = std::chrono::duration<double>(Clock::now() - start).count();
		clipTotal += loaded;
		touchedTotal += touched;
		state.SetIterationTime(loaded);
	}
	const double runs = double(state.iterations());
	state.counters["libsndfile_s"] = sndfileTotal / runs;
	state.counters["clip_s"] = clipTotal / runs;
	state.counters["clip_touched_s"] = touchedTotal / runs;
	state.counters["ratio"] = clipTotal / sndfileTotal;
}

BENCHMARK_CAPTURE(BM_SoundDecode, wav_10min, "ten.wav")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SoundDecode, flac_10min, "ten.flac")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SoundDecode, mp3_20min, "twenty.mp3")
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

} // namespace
