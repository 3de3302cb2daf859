// Soundtrack mixdown: 16 audio layers, each a ten-minute mono tone at 44,100 Hz, mixed over ten
// minutes into a stereo 16-bit WAV, against the sox command mixing the same files into the same
// format ("sox -m"). Both sides are timed with a manual timer and include reading the sources
// (the document decodes them when the layers are made) and writing the result; "ratio" is the
// mixdown's time over the command's; "mix_only_s" is the mixdown call without decoding the
// sources, which the document holds whole in memory.
//
// A second case mixes two ten-second tones over 200,000 frames at 24 fps (2 h 19 min, a 1.4 GB
// WAV) and reports the peak resident memory of the call above the memory in use before it (the
// decoded clips and everything else), read from the kernel's high-water mark after resetting it.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/audio/audiolayer.h"
#include "support/benchcommand.h"

namespace {

constexpr int32_t kLayers = 16;
constexpr int32_t kMinutes = 10;
constexpr float kFps = 24.0f;

using Clock = std::chrono::steady_clock;

std::string MakeFolder()
{
	std::string pattern
	    = (std::filesystem::temp_directory_path() / "kovo_soundtrack_XXXXXX").string();
	if (mkdtemp(pattern.data()) == nullptr)
		std::abort();
	return pattern;
}

// One tone a layer, each at its own pitch.
std::vector<std::string> MakeSources(const std::string& folder)
{
	std::vector<std::string> paths;
	for (int32_t i = 0; i < kLayers; i++) {
		const std::string path = folder + "/tone" + std::to_string(i) + ".wav";
		RunBenchCommand({"sox", "-V0", "-r", "44100", "-c", "1", "-n", "-b", "16", path, "synth",
		    std::to_string(kMinutes * 60), "sine", std::to_string(220 + 40 * i), "vol", "0.05"});
		paths.push_back(path);
	}
	return paths;
}

// The whole time; mixOnly gets the time of the mixdown call alone (without decoding the sources).
double MixWithDocument(
    const std::vector<std::string>& sources, const std::string& out, double& mixOnly)
{
	const Clock::time_point start = Clock::now();
	KovoDoc document;
	document.SetFps(kFps);
	for (const std::string& source : sources) {
		auto layer = std::make_unique<AudioLayer>();
		if (layer->SetAudioFile(source.c_str(), false, true) != 0)
			std::abort();
		document.AddLayer(std::move(layer));
	}
	const int32_t lastFrame = int32_t(kFps) * 60 * kMinutes;
	const Clock::time_point mixStart = Clock::now();
	if (!document.MixdownSoundtrack(out.c_str(), 1, lastFrame, 0, 44100))
		std::abort();
	const Clock::time_point end = Clock::now();
	mixOnly = std::chrono::duration<double>(end - mixStart).count();
	return std::chrono::duration<double>(end - start).count();
}

double MixWithCommand(const std::vector<std::string>& sources, const std::string& out)
{
	std::vector<std::string> args = {"sox", "-V0", "-m"};
	args.insert(args.end(), sources.begin(), sources.end());
	for (const char* option : {"-r", "44100", "-c", "2", "-b", "16"})
		args.emplace_back(option);
	args.push_back(out);
	const Clock::time_point start = Clock::now();
	RunBenchCommand(args);
	return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_SoundtrackMixdown16Layers(benchmark::State& state)
{
	const std::string folder = MakeFolder();
	const std::vector<std::string> sources = MakeSources(folder);
	double documentTotal = 0;
	double mixTotal = 0;
	double commandTotal = 0;
	for (auto _ : state) {
		const double command = MixWithCommand(sources, folder + "/sox.wav");
		double mixOnly = 0;
		const double mixdown = MixWithDocument(sources, folder + "/mixdown.wav", mixOnly);
		mixTotal += mixOnly;
		state.SetIterationTime(mixdown);
		documentTotal += mixdown;
		commandTotal += command;
	}
	state.counters["sox_s"] = commandTotal / double(state.iterations());
	state.counters["mixdown_s"] = documentTotal / double(state.iterations());
	state.counters["mix_only_s"] = mixTotal / double(state.iterations());
	state.counters["ratio"] = documentTotal / commandTotal;
	std::error_code error;
	std::filesystem::remove_all(folder, error);
}

// The kernel's figure for this process, in kB: "VmRSS" (now) or "VmHWM" (the peak).
int64_t StatusKilobytes(const char* key)
{
	std::FILE* status = std::fopen("/proc/self/status", "r");
	if (status == nullptr)
		return -1;
	char line[256];
	int64_t value = -1;
	const size_t length = std::strlen(key);
	while (std::fgets(line, sizeof line, status) != nullptr) {
		if (std::strncmp(line, key, length) == 0 && line[length] == ':')
			value = std::atoll(line + length + 1);
	}
	std::fclose(status);
	return value;
}

// Starts the peak over from the memory in use now.
bool ResetPeakMemory()
{
	std::FILE* refs = std::fopen("/proc/self/clear_refs", "w");
	if (refs == nullptr)
		return false;
	const bool written = std::fputs("5", refs) >= 0;
	return std::fclose(refs) == 0 && written;
}

void BM_SoundtrackMixdownLongRangePeakMemory(benchmark::State& state)
{
	constexpr int32_t kLongFrames = 200000;
	const std::string folder = MakeFolder();
	KovoDoc document;
	document.SetFps(kFps);
	for (int32_t i = 0; i < 2; i++) {
		const std::string path = folder + "/tone" + std::to_string(i) + ".wav";
		RunBenchCommand({"sox", "-V0", "-r", "44100", "-c", "1", "-n", "-b", "16", path, "synth", "10",
		    "sine", std::to_string(300 + 200 * i), "vol", "0.3"});
		auto layer = std::make_unique<AudioLayer>();
		if (layer->SetAudioFile(path.c_str(), false, true) != 0)
			std::abort();
		document.AddLayer(std::move(layer));
	}
	const std::string out = folder + "/long.wav";
	double peakAbove = 0;
	for (auto _ : state) {
		const int64_t before = StatusKilobytes("VmRSS");
		if (!ResetPeakMemory())
			state.SkipWithError("the peak memory cannot be reset");
		const Clock::time_point start = Clock::now();
		if (!document.MixdownSoundtrack(out.c_str(), 1, kLongFrames, 0, 44100))
			std::abort();
		state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
		peakAbove = double(StatusKilobytes("VmHWM") - before) / 1024.0;
		state.counters["file_MiB"] = double(std::filesystem::file_size(out)) / (1024.0 * 1024.0);
		std::filesystem::remove(out);
	}
	state.counters["peak_above_MiB"] = peakAbove;
	std::error_code error;
	std::filesystem::remove_all(folder, error);
}

} // namespace

BENCHMARK(BM_SoundtrackMixdownLongRangePeakMemory)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK(BM_SoundtrackMixdown16Layers)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(3);
