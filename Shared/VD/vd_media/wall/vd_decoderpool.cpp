#include "vd_media/wall/vd_decoderpool.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

namespace {

// A decoding process that cannot be started (a process limit is often reached only for a moment,
// while other workers' processes run) is tried again after a pause.
constexpr int kStartTries = 3;
constexpr int kStartPauseMilliseconds = 50;
// Decoding processes at most: render workers decode side by side.
constexpr unsigned kMostDecoders = 8;
constexpr unsigned kFewestDecoders = 2;

// A decoding process and the memory file its pictures come back in, kept from one request to the
// next: a picture's pages are made once, not per read.
struct Decoder {
	std::unique_ptr<vdp::ServedChild> child;
	vdp::SharedBlock pixels = NewDecoderBlock(true);
};

class Pool {
public:
	Pool()
	    : fMost(std::clamp(std::thread::hardware_concurrency(), kFewestDecoders, kMostDecoders))
	{
	}

	// An idle decoding process, one started when none is idle and fewer than the most run, or
	// null (why saying so) when none could be started.
	std::unique_ptr<Decoder> Take(std::string& why)
	{
		std::unique_lock<std::mutex> hold(fLock);
		for (;;) {
			if (!fIdle.empty()) {
				std::unique_ptr<Decoder> decoder = std::move(fIdle.back());
				fIdle.pop_back();
				return decoder;
			}
			if (fCount < fMost) {
				fCount++;
				hold.unlock();
				auto decoder = std::make_unique<Decoder>();
				decoder->child = vdp::ServedChild::Start(DecoderExecutable(), {"kovo-decoder"}, why);
				hold.lock();
				if (!decoder->child) {
					fCount--;
					decoder.reset();
				} else {
					fRunning.insert(decoder->child->Pid());
				}
				fFreed.notify_one();
				return decoder;
			}
			fFreed.wait(hold);
		}
	}

	// Takes back a process that served a request: kept when it still runs and may serve again
	// (not when its answer was unfit).
	void Give(std::unique_ptr<Decoder> decoder, bool trusted = true)
	{
		std::unique_lock<std::mutex> hold(fLock);
		if (trusted && decoder->child->IsRunning()) {
			fIdle.push_back(std::move(decoder));
		} else {
			fRunning.erase(decoder->child->Pid());
			fCount--;
		}
		fFreed.notify_one();
		hold.unlock();
		// An ended one was reaped already; its end costs nothing more here.
		decoder.reset();
	}

	// Ends and reaps the processes no request holds now: at the program's end, so that none
	// outlives it unreaped. One a worker still holds ends with the program as before.
	void EndIdle()
	{
		std::vector<std::unique_ptr<Decoder>> ending;
		{
			const std::lock_guard<std::mutex> hold(fLock);
			ending.swap(fIdle);
			for (const std::unique_ptr<Decoder>& decoder : ending) {
				fRunning.erase(decoder->child->Pid());
				fCount--;
			}
		}
		ending.clear();
	}

	std::vector<pid_t> Running()
	{
		const std::lock_guard<std::mutex> hold(fLock);
		return std::vector<pid_t>(fRunning.begin(), fRunning.end());
	}

private:
	const unsigned fMost;
	unsigned fCount = 0;
	std::mutex fLock;
	std::condition_variable fFreed;
	std::vector<std::unique_ptr<Decoder>> fIdle;
	std::set<pid_t> fRunning;
};

std::atomic<uint64_t> sRequestsMade {0};

// Made once and never destroyed: a render worker may still decode while the program ends. The
// idle processes are ended and reaped at its end; one still busy ends as it does (its socket's
// end, its parent-death signal).
Pool& ThePool()
{
	static Pool* const sPool = [] {
		static const pid_t sMaker = getpid();
		auto* pool = new Pool();
		// A forked copy of the program that exits must not end the processes of the one it was
		// forked from.
		std::atexit([] {
			if (getpid() == sMaker)
				ThePool().EndIdle();
		});
		return pool;
	}();
	return *sPool;
}

} // namespace

void VD_DecodeRequest::SetPath(const char* text)
{
	path[0] = '\0';
	if (text == nullptr || text[0] == '\0')
		return;
	std::string full;
	if (text[0] != '/') {
		char folder[PATH_MAX];
		if (getcwd(folder, sizeof folder) != nullptr)
			full = std::string(folder) + "/";
	}
	full += text;
	if (full.size() < sizeof path)
		std::memcpy(path, full.c_str(), full.size() + 1);
}

std::string DecoderExecutable()
{
	char self[PATH_MAX];
	const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
	if (length > 0) {
		std::string beside(self, size_t(length));
		beside.erase(beside.find_last_of('/') + 1);
		beside += "kovo-decoder";
		if (access(beside.c_str(), X_OK) == 0)
			return beside;
	}
	return KOVO_DECODER_PATH;
}

VD_DecodeOutcome RunInDecoder(const VD_DecodeRequest& request, int file, int block,
    int64_t wallMilliseconds, const VD_TakeResult& take, const VD_CheckAnswer& check)
{
	VD_DecodeOutcome outcome;
	Pool& pool = ThePool();
	// Processes that ended while idle (ended from outside) are passed over; only starts that
	// fail count as tries.
	int failedStarts = 0;
	for (unsigned turn = 0; turn < kMostDecoders + kStartTries && failedStarts < kStartTries; turn++) {
		std::unique_ptr<Decoder> decoder = pool.Take(outcome.notStarted);
		if (!decoder) {
			if (++failedStarts < kStartTries)
				std::this_thread::sleep_for(
				    std::chrono::milliseconds(kStartPauseMilliseconds << failedStarts));
			continue;
		}
		std::vector<int> descriptors;
		if (request.hasFile != 0)
			descriptors.push_back(file);
		const bool lasting = block < 0;
		descriptors.push_back(lasting ? decoder->pixels.Descriptor() : block);
		std::vector<char> answer;
		sRequestsMade++;
		outcome.end = decoder->child->Ask(
		    &request, sizeof request, descriptors, wallMilliseconds, answer, outcome.signal);
		if (outcome.end == vdp::ServedEnd::kAnswered) {
			const VD_AnswerEnvelope envelope = ReadDecodeAnswer(answer, outcome.answer);
			if (envelope != VD_AnswerEnvelope::kWhole)
				outcome.end = vdp::ServedEnd::kCrashed;
			outcome.unfit = envelope == VD_AnswerEnvelope::kReasonTooLong;
		}
		if (outcome.end == vdp::ServedEnd::kAnswered && lasting && take) {
			// Mapped again only when the process made it larger. The file cannot shrink, so the
			// size mapped stays backed.
			vdp::SharedBlock& pixels = decoder->pixels;
			struct stat status {};
			const bool sized = fstat(pixels.Descriptor(), &status) == 0;
			// Where that fails nothing is mapped, and the picture is refused.
			if (sized && uint64_t(status.st_size) != pixels.Size())
				(void)pixels.MapWhole();
			outcome.unfit = !take(outcome.answer, pixels);
			// A large block went with its picture (or was copied from and is let go).
			if (!sized || uint64_t(status.st_size) > kDecoderKeptPixelsMost)
				pixels = NewDecoderBlock(true);
		}
		if (outcome.end == vdp::ServedEnd::kAnswered && !lasting && check)
			outcome.unfit = !check(outcome.answer);
		if (outcome.unfit)
			outcome.end = vdp::ServedEnd::kCrashed;
		// One that answered what it did not hand back may have been taken over by its file.
		pool.Give(std::move(decoder), !outcome.unfit);
		if (outcome.end == vdp::ServedEnd::kNotStarted) {
			outcome.notStarted = kDecoderCouldNotTake;
			continue;
		}
		return outcome;
	}
	outcome.end = vdp::ServedEnd::kNotStarted;
	if (outcome.notStarted.empty())
		outcome.notStarted = "no process could be started to decode it";
	return outcome;
}

std::string DecodeRefusal(const char* decoder, const VD_DecodeOutcome& outcome,
    const VD_DecodeRequest& request, int64_t wallMilliseconds)
{
	switch (outcome.end) {
	case vdp::ServedEnd::kAnswered:
		return std::string();
	case vdp::ServedEnd::kOvertimeCpu:
		return std::string(decoder) + " spent " + std::to_string(request.cpuSeconds)
		    + " s of processor time on it without reading on";
	case vdp::ServedEnd::kOvertimeWall:
		return std::string(decoder) + " made no progress on it for "
		    + std::to_string(wallMilliseconds / 1000) + " s";
	case vdp::ServedEnd::kOutOfMemory:
		return std::string(decoder) + " needed more than "
		    + std::to_string(request.memoryBytes >> 20) + " MiB of memory for it";
	case vdp::ServedEnd::kCrashed:
		if (outcome.unfit)
			return UnfitAnswerRefusal(decoder);
		return std::string(decoder) + " crashed on it"
		    + (outcome.signal != 0 ? " (signal " + std::to_string(outcome.signal) + ")"
		                           : std::string());
	case vdp::ServedEnd::kNotStarted:
		break;
	}
	return outcome.notStarted;
}

bool DecodeEndPasses(const VD_DecodeOutcome& outcome)
{
	switch (outcome.end) {
	case vdp::ServedEnd::kNotStarted:
	case vdp::ServedEnd::kOvertimeWall:
		return true;
	case vdp::ServedEnd::kCrashed:
		// Ended from outside (a person, the system short of memory), not by a fault of its own.
		return !outcome.unfit
		    && (outcome.signal == SIGKILL || outcome.signal == SIGTERM || outcome.signal == SIGINT
		        || outcome.signal == SIGHUP || outcome.signal == SIGQUIT);
	case vdp::ServedEnd::kAnswered:
	case vdp::ServedEnd::kOvertimeCpu:
	case vdp::ServedEnd::kOutOfMemory:
		break;
	}
	return false;
}

VD_AnswerEnvelope ReadDecodeAnswer(const std::vector<char>& told, VD_DecodeAnswer& answer)
{
	if (told.size() != sizeof answer)
		return VD_AnswerEnvelope::kNotAnAnswer;
	std::memcpy(&answer, told.data(), sizeof answer);
	if (answer.mark != kDecodeAnswerMark)
		return VD_AnswerEnvelope::kNotAnAnswer;
	// A reason longer than its field is no reason.
	return answer.whyLength > sizeof answer.why ? VD_AnswerEnvelope::kReasonTooLong
	                                            : VD_AnswerEnvelope::kWhole;
}

std::string UnfitAnswerRefusal(const char* decoder)
{
	return std::string(decoder) + " did not hand back what it decoded";
}

vdp::SharedBlock NewDecoderBlock(bool kept)
{
	int descriptor = memfd_create("kovo-shared-block", MFD_CLOEXEC | MFD_ALLOW_SEALING);
	if (descriptor >= 0 && kept
	    && fcntl(descriptor, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL) != 0) {
		close(descriptor);
		descriptor = -1;
	}
	return vdp::SharedBlock(descriptor);
}

bool SealDecoderBlock(vdp::SharedBlock& block)
{
	constexpr int kWhole = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL;
	const int descriptor = block.Descriptor();
	if (descriptor < 0)
		return false;
	// Writing is sealed only where no writable mapping of the file is left, in any process.
	int seals = fcntl(descriptor, F_GET_SEALS);
	if (seals >= 0 && (seals & kWhole) != kWhole && (seals & F_SEAL_SEAL) == 0)
		(void)fcntl(descriptor, F_ADD_SEALS, kWhole & ~seals);
	seals = fcntl(descriptor, F_GET_SEALS);
	return seals >= 0 && (seals & kWhole) == kWhole && block.MapWhole(true);
}

void StartDecoders()
{
	std::string why;
	Pool& pool = ThePool();
	std::unique_ptr<Decoder> decoder = pool.Take(why);
	if (decoder)
		pool.Give(std::move(decoder));
}

uint64_t DecoderRequestsMade()
{
	return sRequestsMade.load();
}

std::vector<pid_t> DecoderProcesses()
{
	return ThePool().Running();
}
