#include "vd_media/media/vd_soundfile_p.h"

#include <sndfile.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "vd_base/foundation/vd_encoding.h"
#include "vd_media/media/vd_soundclip.h"
#include "vd_media/media/vd_soundformat.h"
#include "vd_platform/process/vdp_boundedchild.h"

static_assert(offsetof(VD_SoundFormat, frames) == offsetof(SF_INFO, frames));
static_assert(offsetof(VD_SoundFormat, samplerate) == offsetof(SF_INFO, samplerate));
static_assert(offsetof(VD_SoundFormat, channels) == offsetof(SF_INFO, channels));
static_assert(offsetof(VD_SoundFormat, format) == offsetof(SF_INFO, format));
static_assert(offsetof(VD_SoundFormat, sections) == offsetof(SF_INFO, sections));
static_assert(offsetof(VD_SoundFormat, seekable) == offsetof(SF_INFO, seekable));
static_assert(sizeof(VD_SoundFormat) == sizeof(SF_INFO));
static_assert(kSoundFileRead == SFM_READ && kSoundFileWrite == SFM_WRITE);
static_assert(VD_SoundFormat::kFloat == SF_FORMAT_FLOAT);
static_assert(VD_SoundFormat::kWav16 == (SF_FORMAT_WAV | SF_FORMAT_PCM_16));

namespace {

// Samples per block read: progress is told after each, and the trial read's scratch holds one.
constexpr int64_t kBlockSamples = 1 << 16;
// Samples the growing buffer first holds; it doubles from there.
constexpr int64_t kFirstSamples = 1 << 18;
// The trial read's bounds. Processor time is the main measure, so that a loaded machine does not
// refuse a good file; the wall bound is for a child stuck without spending any.
constexpr int32_t kTrialCpuSeconds = 5;
constexpr int64_t kTrialWallMilliseconds = 25000;
// Memory the library may take for one file beyond what the process held: a sound at the frame
// limit is read in blocks, so this is the library's own working memory.
constexpr uint64_t kTrialMemory = uint64_t(1) << 30;

std::atomic<int32_t> sTrialCpuSeconds {kTrialCpuSeconds};
std::atomic<int64_t> sTrialWallMilliseconds {kTrialWallMilliseconds};

sf_count_t ReadFrames(SNDFILE* file, float* into, sf_count_t frames)
{
	return sf_readf_float(file, into, frames);
}

sf_count_t ReadFrames(SNDFILE* file, int16_t* into, sf_count_t frames)
{
	return sf_readf_short(file, into, frames);
}

// The read loop every reader of a sound file runs: blocks of at most kBlockSamples samples,
// until the frame limit or a short read. room(held, wanted) gives where the next wanted frames
// go (null when memory is short); told(held) follows each block. The frames read, or -1 when
// room had none.
template <typename Sample, typename Room, typename Told>
int64_t ReadBlocks(SNDFILE* file, const VD_SoundFormat& format, Room room, Told told)
{
	const int64_t limit = SoundFramesToRead(format);
	if (limit <= 0)
		return 0;
	const int64_t blockFrames = std::max<int64_t>(1, kBlockSamples / format.channels);
	int64_t held = 0;
	while (held < limit) {
		const int64_t wanted = std::min(blockFrames, limit - held);
		Sample* into = room(held, wanted);
		if (into == nullptr)
			return -1;
		const sf_count_t got = ReadFrames(file, into, wanted);
		if (got <= 0)
			break;
		held += got;
		told(held);
		if (got < wanted)
			break;
	}
	return held;
}

// Reads into an array that grows geometrically as frames arrive (never past the frame limit),
// then is cut to the frames read.
template <typename Sample>
bool ReadGrowing(SNDFILE* file, const VD_SoundFormat& format, std::unique_ptr<Sample[]>& samples,
    int64_t& frames)
{
	samples.reset();
	frames = 0;
	const int64_t channels = format.channels;
	const int64_t limitSamples = SoundFramesToRead(format) * channels;
	int64_t capacity = 0;
	std::unique_ptr<Sample[]> buffer;
	const auto resize = [&](int64_t count, int64_t keep) {
		std::unique_ptr<Sample[]> larger(new (std::nothrow) Sample[size_t(count)]);
		if (larger == nullptr)
			return false;
		if (keep > 0)
			std::memcpy(larger.get(), buffer.get(), size_t(keep) * sizeof(Sample));
		buffer = std::move(larger);
		capacity = count;
		return true;
	};
	const auto room = [&](int64_t held, int64_t wanted) -> Sample* {
		const int64_t need = (held + wanted) * channels;
		if (need > capacity) {
			int64_t grown = std::max(need, std::min(limitSamples, std::max(kFirstSamples, capacity * 2)));
			if (!resize(grown, held * channels))
				return nullptr;
		}
		return buffer.get() + held * channels;
	};
	const int64_t read = ReadBlocks<Sample>(file, format, room, [](int64_t) {});
	if (read < 0)
		return false;
	if (read == 0)
		return true;
	if (read * channels < capacity && !resize(read * channels, read * channels))
		return false;
	samples = std::move(buffer);
	frames = read;
	return true;
}

// The trial read in the child: the same loop into one block of scratch, telling progress after
// the open and after each block.
template <typename Sample>
vdp::ChildVerdict TrialRead(int descriptor, SF_INFO info, vdp::ChildProgress& progress)
{
	SNDFILE* file = sf_open_fd(descriptor, SFM_READ, &info, SF_FALSE);
	if (file == nullptr)
		return vdp::ChildVerdict::kFailed;
	progress.Tell();
	VD_SoundFormat format;
	format.frames = info.frames;
	format.channels = info.channels;
	std::vector<Sample> scratch;
	const auto room = [&](int64_t, int64_t wanted) -> Sample* {
		const size_t need = size_t(wanted * format.channels);
		if (scratch.size() < need)
			scratch.resize(need);
		return scratch.data();
	};
	(void)ReadBlocks<Sample>(file, format, room, [&](int64_t) { progress.Tell(); });
	sf_close(file);
	return vdp::ChildVerdict::kDone;
}

struct Trial {
	// The library opened the file in the child and read it.
	bool opened = false;
	// Why the file is refused, "" when the child finished.
	std::string refusal;
};

// Opens the file through the library in a bounded child and reads it as a caller would. The
// descriptor's offset is the child's to move: the caller rewinds it.
Trial TryInChild(int descriptor, const SF_INFO& info, SoundSamples samples)
{
	vdp::ChildBounds bounds;
	bounds.cpuSecondsWithoutProgress = sTrialCpuSeconds.load();
	bounds.wallMillisecondsWithoutProgress = sTrialWallMilliseconds.load();
	bounds.extraAddressSpace = kTrialMemory;
	const vdp::ChildOutcome outcome = vdp::RunInBoundedChild(
	    [&](vdp::ChildProgress& progress) {
		    return samples == SoundSamples::kShort ? TrialRead<int16_t>(descriptor, info, progress)
		                                           : TrialRead<float>(descriptor, info, progress);
	    },
	    bounds);
	Trial trial;
	switch (outcome.end) {
	case vdp::ChildEnd::kDone:
		trial.opened = true;
		break;
	case vdp::ChildEnd::kFailed:
		break;
	case vdp::ChildEnd::kOvertime:
		if (outcome.signal == SIGXCPU)
			trial.refusal = "the sound library spent "
			    + std::to_string(bounds.cpuSecondsWithoutProgress)
			    + " s of processor time on it without reading on";
		else
			trial.refusal = "the sound library made no progress on it for "
			    + std::to_string(bounds.wallMillisecondsWithoutProgress / 1000) + " s";
		break;
	case vdp::ChildEnd::kOutOfMemory:
		trial.refusal = "the sound library needed more than " + std::to_string(kTrialMemory >> 20)
		    + " MiB of memory for it";
		break;
	case vdp::ChildEnd::kCrashed:
		trial.refusal = "the sound library crashed on it"
		    + (outcome.signal != 0 ? " (signal " + std::to_string(outcome.signal) + ")"
		                           : std::string());
		break;
	case vdp::ChildEnd::kNotStarted:
		trial.refusal = "no process could be started to try it";
		break;
	}
	return trial;
}

} // namespace

int64_t SoundFramesToRead(const VD_SoundFormat& format)
{
	if (format.channels <= 0 || format.frames <= 0)
		return 0;
	int64_t frames = std::min(format.frames, VD_SoundClip::kMaxFileFrames);
	// The sample count is a 32-bit figure: a file of very many channels is cut shorter still.
	frames = std::min<int64_t>(frames, std::numeric_limits<uint32_t>::max() / format.channels);
	return frames;
}

bool ReadSoundFrames(sf_private_tag* file, const VD_SoundFormat& format,
    std::unique_ptr<float[]>& samples, int64_t& frames)
{
	return ReadGrowing(file, format, samples, frames);
}

bool ReadSoundFrames(sf_private_tag* file, const VD_SoundFormat& format,
    std::unique_ptr<int16_t[]>& samples, int64_t& frames)
{
	return ReadGrowing(file, format, samples, frames);
}

void SetSoundFileTrialBounds(int32_t cpuSeconds, int64_t wallMilliseconds)
{
	sTrialCpuSeconds = cpuSeconds > 0 ? cpuSeconds : kTrialCpuSeconds;
	sTrialWallMilliseconds = wallMilliseconds > 0 ? wallMilliseconds : kTrialWallMilliseconds;
}

sf_private_tag* OpenSoundFile(const char* path, int32_t mode, VD_SoundFormat* format,
    std::string* refusal, SoundSamples samples)
{
	if (refusal != nullptr)
		refusal->clear();
	if (path == nullptr || format == nullptr)
		return nullptr;
	SF_INFO info = {};
	info.frames = format->frames;
	info.samplerate = format->samplerate;
	info.channels = format->channels;
	info.format = format->format;
	info.sections = format->sections;
	info.seekable = format->seekable;
	// A reader that finds a format already filled in would take it for headerless raw data.
	if (mode == kSoundFileRead && (info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_RAW)
		info.format = 0;
	SNDFILE* file = nullptr;
	if (mode == kSoundFileRead) {
		// Read from a regular file only, checked without blocking: a FIFO would wait for ever.
		// The trial and the open read the same open file.
		FILE* regular = OpenRegularFileForReading(path);
		if (regular == nullptr)
			return nullptr;
		const int descriptor = fcntl(fileno(regular), F_DUPFD_CLOEXEC, 0);
		std::fclose(regular);
		if (descriptor < 0)
			return nullptr;
		const Trial trial = TryInChild(descriptor, info, samples);
		// A file the library could not open in the child is not opened again. The library takes
		// the descriptor's offset for the file's start, and the child moved the offset it shares
		// with this process.
		if (!trial.opened || lseek(descriptor, 0, SEEK_SET) != 0) {
			close(descriptor);
			if (refusal != nullptr)
				*refusal = trial.refusal;
			return nullptr;
		}
		file = sf_open_fd(descriptor, mode, &info, SF_TRUE);
	} else {
		file = sf_open(path, mode, &info);
	}
	format->frames = info.frames;
	format->samplerate = info.samplerate;
	format->channels = info.channels;
	format->format = info.format;
	format->sections = info.sections;
	format->seekable = info.seekable;
	return file;
}
