#include "vd_media/media/vd_soundfile_p.h"

#include <sndfile.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <thread>
#include <utility>

#include "vd_base/foundation/vd_encoding.h"
#include "vd_media/media/vd_soundclip.h"
#include "vd_media/decoder/vd_decoderpool.h"
#include "vd_platform/memory/vdp_sharedblock.h"
#include "vd_platform/process/vdp_servedchild.h"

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

// Samples per block read: progress is told after each.
constexpr int64_t kBlockSamples = 1 << 16;
// Samples the growing block first holds; it doubles from there.
constexpr int64_t kFirstSamples = 1 << 18;
// The decode's bounds. Processor time is the main measure, so that a loaded machine does not
// refuse a good file; the wall bound is for a child stuck without spending any.
constexpr int32_t kDecodeCpuSeconds = 5;
constexpr int64_t kDecodeWallMilliseconds = 25000;
// Memory the library may take for one file beyond what the process held, besides the samples:
// its own working memory.
constexpr uint64_t kDecoderMemory = uint64_t(1) << 30;
void CopyFormat(const SF_INFO& from, VD_SoundFormat& to)
{
	to.frames = from.frames;
	to.samplerate = from.samplerate;
	to.channels = from.channels;
	to.format = from.format;
	to.sections = from.sections;
	to.seekable = from.seekable;
}

sf_count_t ReadFrames(SNDFILE* file, float* into, sf_count_t frames)
{
	return sf_readf_float(file, into, frames);
}

sf_count_t ReadFrames(SNDFILE* file, int16_t* into, sf_count_t frames)
{
	return sf_readf_short(file, into, frames);
}

// Maps the pages under bytes at start in one call rather than one fault each as the library
// writes them (only those of the next block: a read that ends short leaves the rest unmapped);
// where the kernel cannot, the faults do it.
void PopulateForWriting(void* start, size_t bytes)
{
	static const uintptr_t kPage = uintptr_t(sysconf(_SC_PAGESIZE));
	const uintptr_t from = reinterpret_cast<uintptr_t>(start) & ~(kPage - 1);
	const uintptr_t to = reinterpret_cast<uintptr_t>(start) + bytes;
	(void)madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
}

// Reads an opened file into the block in blocks of at most kBlockSamples samples, until the
// frame limit or a short read. The block grows geometrically (never past the frame limit) and
// is cut to the frames read; its mapping moves rather than being copied.
template <typename Sample>
DecodeEnd ReadIntoBlock(
    SNDFILE* file, vdp::SharedBlock& block, VD_SoundFormat& format, const DecodeProgress& progress)
{
	const int64_t limit = SoundFramesToRead(format);
	const int64_t channels = format.channels;
	const int64_t limitSamples = limit * channels;
	progress.allowMemory(uint64_t(limitSamples) * sizeof(Sample));
	const int64_t blockFrames = std::max<int64_t>(1, kBlockSamples / std::max<int64_t>(channels, 1));
	int64_t held = 0;
	int64_t capacity = 0;
	while (held < limit) {
		const int64_t wanted = std::min(blockFrames, limit - held);
		const int64_t need = (held + wanted) * channels;
		if (need > capacity) {
			const int64_t grown
			    = std::max(need, std::min(limitSamples, std::max(kFirstSamples, capacity * 2)));
			if (!block.Resize(uint64_t(grown) * sizeof(Sample)))
				return DecodeEnd::kOutOfMemory;
			capacity = grown;
		}
		Sample* into = static_cast<Sample*>(block.Data()) + held * channels;
		PopulateForWriting(into, size_t(wanted * channels) * sizeof(Sample));
		const sf_count_t got = ReadFrames(file, into, wanted);
		if (got <= 0)
			break;
		held += got;
		progress.tell();
		if (got < wanted)
			break;
	}
	if (!block.Resize(uint64_t(held * channels) * sizeof(Sample)))
		return DecodeEnd::kOutOfMemory;
	format.frames = held;
	return DecodeEnd::kRead;
}

// libsndfile's work on an open descriptor of the file.
template <typename Sample>
DecodeWork SoundFileWork(int descriptor)
{
	return [descriptor](vdp::SharedBlock& block, VD_SoundFormat& format,
	           const DecodeProgress& progress) {
		SF_INFO info = {};
		errno = 0;
		SNDFILE* file = sf_open_fd(descriptor, SFM_READ, &info, SF_FALSE);
		if (file == nullptr) {
			// The library allocates with malloc: one that failed under the memory bound (errno
			// ENOMEM, or the library's own malloc error) makes the open fail, which is no reason
			// to try another decoder.
			const int error = errno;
			const char* why = sf_strerror(nullptr);
			const bool memory
			    = error == ENOMEM || (why != nullptr && std::strstr(why, "malloc") != nullptr);
			return memory ? DecodeEnd::kOutOfMemory : DecodeEnd::kNotOpened;
		}
		progress.tell();
		CopyFormat(info, format);
		const DecodeEnd end = ReadIntoBlock<Sample>(file, block, format, progress);
		sf_close(file);
		return end;
	};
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

vdp::ChildBounds SoundDecodeBounds()
{
	vdp::ChildBounds bounds;
	bounds.cpuSecondsWithoutProgress = kDecodeCpuSeconds;
	bounds.wallMillisecondsWithoutProgress = kDecodeWallMilliseconds;
	bounds.extraAddressSpace = kDecoderMemory;
	return bounds;
}

template <typename Sample>
DecodedSound<Sample> DecodeBounded(const VD_DecodeRequest& request, int file,
    const vdp::ChildBounds& bounds, const char* decoder)
{
	DecodedSound<Sample> result;
	vdp::SharedBlock samples;
	if (!samples.IsValid()) {
		result.refusal = "no shared memory could be made to decode it";
		return result;
	}
	VD_DecodeRequest asked = request;
	asked.hasFile = file >= 0 ? 1 : 0;
	asked.cpuSeconds = bounds.cpuSecondsWithoutProgress;
	asked.memoryBytes = bounds.extraAddressSpace;
	const VD_DecodeOutcome outcome = RunInDecoder(
	    asked, file, samples.Descriptor(), bounds.wallMillisecondsWithoutProgress);
	if (outcome.end != vdp::ServedEnd::kAnswered) {
		result.refusal
		    = DecodeRefusal(decoder, outcome, asked, bounds.wallMillisecondsWithoutProgress);
		return result;
	}
	const VD_DecodeAnswer& told = outcome.answer;
	switch (DecodeEnd(told.soundEnd)) {
	case DecodeEnd::kRead:
		break;
	case DecodeEnd::kOutOfMemory:
		result.refusal = std::string(decoder) + " needed more than "
		    + std::to_string(bounds.extraAddressSpace >> 20) + " MiB of memory for it";
		return result;
	case DecodeEnd::kNotOpened:
		return result;
	}
	const uint64_t bytes = uint64_t(told.samples) * sizeof(Sample);
	if (told.samples < 0 || !samples.MapWhole() || samples.Size() != bytes) {
		result.refusal = std::string(decoder) + " did not hand back what it decoded";
		return result;
	}
	result.opened = true;
	result.format = told.format;
	result.sampleCount = told.samples;
	if (bytes > 0)
		result.samples = VD_Samples<Sample>(
		    static_cast<Sample*>(samples.TakeMapping()), VD_SampleRelease<Sample>(bytes));
	return result;
}

template DecodedSound<float> DecodeBounded<float>(
    const VD_DecodeRequest&, int, const vdp::ChildBounds&, const char*);
template DecodedSound<int16_t> DecodeBounded<int16_t>(
    const VD_DecodeRequest&, int, const vdp::ChildBounds&, const char*);

void ServeSound(const VD_DecodeRequest& request, int file, int block, VD_DecodeAnswer& answer)
{
	vdp::SharedBlock samples(block);
	VD_SoundFormat format;
	const DecodeProgress progress {[] { vdp::served::TellProgress(); },
	    [](uint64_t bytes) { vdp::served::AllowMoreMemory(bytes); }};
	DecodeEnd end = DecodeEnd::kNotOpened;
	size_t sampleBytes = sizeof(float);
	switch (request.reader) {
	case VD_DecodeReader::kSoundFile:
		if (file >= 0)
			end = SoundFileWork<float>(file)(samples, format, progress);
		break;
	case VD_DecodeReader::kSoundFile16:
		sampleBytes = sizeof(int16_t);
		if (file >= 0)
			end = SoundFileWork<int16_t>(file)(samples, format, progress);
		break;
	case VD_DecodeReader::kMovieSound:
		end = DecodeMovieSound(request.path, samples, format, progress);
		break;
	default:
		break;
	}
	answer.format = format;
	answer.samples = int64_t(samples.Size() / sampleBytes);
	answer.soundEnd = int32_t(end);
}

template <typename Sample>
DecodedSound<Sample> DecodeSoundFile(const char* path, const vdp::ChildBounds& bounds)
{
	if (path == nullptr)
		return {};
	// A regular file only, checked without blocking: a FIFO would wait for ever.
	FILE* regular = OpenRegularFileForReading(path);
	if (regular == nullptr)
		return {};
	const int descriptor = fcntl(fileno(regular), F_DUPFD_CLOEXEC, 0);
	std::fclose(regular);
	if (descriptor < 0)
		return {};
	VD_DecodeRequest request;
	request.reader = sizeof(Sample) == sizeof(int16_t) ? VD_DecodeReader::kSoundFile16
	                                                   : VD_DecodeReader::kSoundFile;
	request.SetPath(path);
	DecodedSound<Sample> result = DecodeBounded<Sample>(request, descriptor, bounds, "the sound library");
	close(descriptor);
	return result;
}

template DecodedSound<float> DecodeSoundFile<float>(const char*, const vdp::ChildBounds&);
template DecodedSound<int16_t> DecodeSoundFile<int16_t>(const char*, const vdp::ChildBounds&);

sf_private_tag* OpenSoundFile(const char* path, int32_t mode, VD_SoundFormat* format)
{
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
		FILE* regular = OpenRegularFileForReading(path);
		if (regular == nullptr)
			return nullptr;
		const int descriptor = fcntl(fileno(regular), F_DUPFD_CLOEXEC, 0);
		std::fclose(regular);
		if (descriptor < 0)
			return nullptr;
		file = sf_open_fd(descriptor, mode, &info, SF_TRUE);
	} else {
		file = sf_open(path, mode, &info);
	}
	CopyFormat(info, *format);
	return file;
}
