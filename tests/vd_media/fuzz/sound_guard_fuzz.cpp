// The sound-file decode's guard against the sound library itself, under libFuzzer. The input is a
// file. The guard (DecodeSoundFile's bounded child) must refuse exactly the
// files on which libsndfile alone, in a child process given three times the guard's processor
// time, does not finish its open and read (and may refuse one for the memory it takes); any
// disagreement aborts. A machine too busy to give either its processor time within its wall-clock
// bound judges nothing: that input is not compared. The wall-clock bounds together stay well
// within the input's time limit (tests/vd_media/fuzz/fuzz_tests.cmake) at any load.
#include <sndfile.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "../../support/fuzz_scratch.h"
#include "vd_media/sounds/vd_soundclip.h"
#include "vd_media/sounds/vd_soundfile_p.h"
#include "vd_media/sounds/vd_soundformat.h"

namespace {

// The guard's bounds here (its defaults are longer: the fuzzer would spend minutes on every
// file that spins), and the oracle's, three times as long.
constexpr int32_t kGuardCpuSeconds = 1;
constexpr int64_t kGuardWallMilliseconds = 5000;
constexpr int32_t kOracleCpuSeconds = 3 * kGuardCpuSeconds;
constexpr int64_t kOracleWallMilliseconds = 3 * kGuardWallMilliseconds;
// The oracle's exit codes; anything else (a signal, a sanitizer's report) is "did not finish".
constexpr int kOracleRead = 0;
constexpr int kOracleNotOpened = 3;

// kTooBusy: the wall-clock bound came before the processor-time bound.
enum class Oracle { kFinished, kUnfinished, kTooBusy };

// libsndfile alone: open the file and read every frame up to the frame limit, in blocks, in a
// child under a processor-time limit and a wall-clock limit.
Oracle RunOracle(const std::string& path)
{
	const pid_t pid = fork();
	if (pid < 0)
		std::abort();
	if (pid == 0) {
		signal(SIGXCPU, SIG_DFL);
		const rlimit cpu {rlim_t(kOracleCpuSeconds), RLIM_INFINITY};
		setrlimit(RLIMIT_CPU, &cpu);
		const rlimit noCore {0, 0};
		setrlimit(RLIMIT_CORE, &noCore);
		const int descriptor = open(path.c_str(), O_RDONLY);
		SF_INFO info {};
		SNDFILE* file = descriptor < 0 ? nullptr : sf_open_fd(descriptor, SFM_READ, &info, SF_TRUE);
		if (file == nullptr)
			_exit(kOracleNotOpened);
		sf_count_t limit = info.frames < VD_SoundClip::kMaxFileFrames ? info.frames
		                                                                : VD_SoundClip::kMaxFileFrames;
		if (info.channels > 0 && limit > sf_count_t(UINT32_MAX / uint32_t(info.channels)))
			limit = UINT32_MAX / uint32_t(info.channels);
		const sf_count_t block = 4096;
		std::vector<float> scratch(size_t(block) * size_t(info.channels > 0 ? info.channels : 1));
		sf_count_t read = 0;
		while (info.channels > 0 && read < limit) {
			const sf_count_t wanted = limit - read < block ? limit - read : block;
			const sf_count_t got = sf_readf_float(file, scratch.data(), wanted);
			if (got <= 0)
				break;
			read += got;
			if (got < wanted)
				break;
		}
		sf_close(file);
		_exit(kOracleRead);
	}
	timespec start {};
	clock_gettime(CLOCK_MONOTONIC, &start);
	int status = 0;
	for (;;) {
		const pid_t ended = waitpid(pid, &status, WNOHANG);
		if (ended == pid)
			break;
		timespec now {};
		clock_gettime(CLOCK_MONOTONIC, &now);
		const int64_t waited
		    = int64_t(now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
		if (waited > kOracleWallMilliseconds) {
			kill(pid, SIGKILL);
			waitpid(pid, &status, 0);
			return Oracle::kTooBusy;
		}
		usleep(2000);
	}
	if (WIFEXITED(status)
	    && (WEXITSTATUS(status) == kOracleRead || WEXITSTATUS(status) == kOracleNotOpened))
		return Oracle::kFinished;
	return Oracle::kUnfinished;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	VD_SoundDecodeBounds bounds = SoundDecodeBounds();
	bounds.cpuSecondsWithoutProgress = kGuardCpuSeconds;
	bounds.wallMillisecondsWithoutProgress = kGuardWallMilliseconds;
	const std::string& path = FuzzScratchWrite("snd", data, size);
	// The oracle first: a file it does not finish would spin in this process once the guard
	// let it through.
	const Oracle oracle = RunOracle(path);
	const DecodedSound<float> decoded = DecodeSoundFile<float>(path.c_str(), bounds);
	const std::string& refusal = decoded.refusal;
	// The oracle has no memory bound: a file refused for memory may well finish there.
	const bool forMemory = refusal.find("of memory for it") != std::string::npos;
	// The guard's wall-clock bound, like the oracle's, tells of the machine, not of the file.
	const bool stalled = refusal.find("made no progress on it for") != std::string::npos;
	const bool tooBusy = oracle == Oracle::kTooBusy || stalled;
	if (!tooBusy && !refusal.empty() && !forMemory && oracle == Oracle::kFinished) {
		std::fprintf(stderr, "the guard refused a file libsndfile finishes: %s\n", refusal.c_str());
		std::abort();
	}
	if (!tooBusy && refusal.empty() && oracle == Oracle::kUnfinished) {
		std::fprintf(stderr, "the guard let through a file libsndfile does not finish\n");
		std::abort();
	}
	if (decoded.samples != nullptr && decoded.sampleCount
	        != decoded.format.frames * int64_t(decoded.format.channels)) {
		std::fprintf(stderr, "the decode handed back a count unlike its frames\n");
		std::abort();
	}
	return 0;
}
