// Decoding a sound file whole, as an audio layer loads it (VD_SoundClip::Load: libsndfile in a
// bounded child that hands the samples back in shared memory), against libsndfile's own open and
// read of the same file into one buffer in this process. Files made with sox and ffmpeg when the
// benchmark starts: ten minutes of stereo at 44,100 Hz as 16-bit WAV and as FLAC, twenty minutes
// as 128 kbit/s MP3 without a Xing header (libsndfile's frame count is then an estimate).
// "libsndfile_s" and "clip_s" are the mean seconds of each, "ratio" clip over libsndfile; the
// goal is a ratio of at most 1.3. "clip_touched_s" adds reading every sample of the clip once,
// as the mixer will (the libsndfile buffer was written by the read itself).
//
// BM_TenSounds compares processor time, what a render pays for its sounds on a busy machine:
// ten two-minute 16-bit stereo WAVs loaded as clips (this process and the decoding processes),
// against sox reading each as floats ("sox FILE -t f32 /dev/null", its own process) and against
// libsndfile's sf_readf_float of each into one buffer here. "sox_cpu_s", "libsndfile_cpu_s" and
// "clip_cpu_s" are the mean processor seconds for all ten, "clip_touched_cpu_s" adds reading
// every sample once; "ratio_sox" is clip over sox, whose goal is at most 3.

#include <benchmark/benchmark.h>

#include <sndfile.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/benchcommand.h"
#include "support/benchfolder.h"
#include "support/benchprocesscpu.h"
#include "vd_media/sounds/vd_soundclip.h"

namespace {

using Clock = std::chrono::steady_clock;

// Two-minute 16-bit stereo WAVs, as many as a document with ten sounds holds.
constexpr int kTenSounds = 10;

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
		for (int i = 0; i < kTenSounds; i++)
			RunBenchCommand({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16",
			    pattern + "/two-" + std::to_string(i) + ".wav", "synth", "120", "pinknoise", "vol",
			    std::to_string(0.3 + 0.05 * i)});
		return pattern;
	}();
	return folder;
}

// Processor seconds (user and system) in a record of resource use.
double CpuSeconds(const rusage& usage)
{
	return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
	    + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Processor seconds this process, its ended children and the decoding processes still running
// have spent so far.
double OwnAndChildrenCpuSeconds()
{
	rusage self {};
	rusage children {};
	getrusage(RUSAGE_SELF, &self);
	getrusage(RUSAGE_CHILDREN, &children);
	return CpuSeconds(self) + CpuSeconds(children) + DecodersCpuSeconds();
}

// sox reading the file as 32-bit floats and throwing them away: the processor seconds of its
// process.
double SoxCpuSeconds(const std::string& path)
{
	std::vector<std::string> args = {"sox", path, "-t", "f32", "/dev/null"};
	std::vector<char*> argv;
	for (std::string& arg : args)
		argv.push_back(arg.data());
	argv.push_back(nullptr);
	pid_t pid = 0;
	if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
		std::abort();
	int status = 0;
	rusage usage {};
	if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
		std::abort();
	return CpuSeconds(usage);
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

void BM_TenSounds(benchmark::State& state)
{
	std::vector<std::string> paths;
	for (int i = 0; i < kTenSounds; i++)
		paths.push_back(Files() + "/two-" + std::to_string(i) + ".wav");
	double soxTotal = 0.0;
	double sndfileTotal = 0.0;
	double clipTotal = 0.0;
	double touchedTotal = 0.0;
	for (auto _ : state) {
		for (const std::string& path : paths)
			soxTotal += SoxCpuSeconds(path);
		double before = OwnAndChildrenCpuSeconds();
		for (const std::string& path : paths)
			(void)LibsndfileSeconds(path);
		sndfileTotal += OwnAndChildrenCpuSeconds() - before;
		// The clips live together, as a document's layers hold them.
		const auto start = Clock::now();
		before = OwnAndChildrenCpuSeconds();
		std::vector<std::unique_ptr<VD_SoundClip>> clips;
		for (const std::string& path : paths) {
			clips.push_back(std::make_unique<VD_SoundClip>());
			clips.back()->Load(path.c_str(), false);
			if (!clips.back()->HasSamples())
				state.SkipWithError("a clip did not load");
		}
		const double loaded = OwnAndChildrenCpuSeconds() - before;
		state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
		double sum = 0.0;
		for (const auto& clip : clips) {
			const float* samples = clip->Samples();
			for (uint32_t i = 0; i < clip->TotalSamples(); i++)
				sum += double(samples[i]);
		}
		benchmark::DoNotOptimize(sum);
		touchedTotal += OwnAndChildrenCpuSeconds() - before;
		clipTotal += loaded;
	}
	const double runs = double(state.iterations());
	state.counters["sox_cpu_s"] = soxTotal / runs;
	state.counters["libsndfile_cpu_s"] = sndfileTotal / runs;
	state.counters["clip_cpu_s"] = clipTotal / runs;
	state.counters["clip_touched_cpu_s"] = touchedTotal / runs;
	state.counters["ratio_sox"] = clipTotal / soxTotal;
}

BENCHMARK(BM_TenSounds)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
