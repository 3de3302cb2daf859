#include "vd_media/wall/vd_sounddecode.h"

#include <sndfile.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <type_traits>

#include "vd_media/media/vd_unloadablemedia.h"
#include "vd_media/movies/vd_ffmpeg_io_reader.h"
#include "vd_media/sounds/vd_soundclip.h"
#include "vd_media/wall/vd_decoderpool.h"
#include "vd_platform/memory/vdp_sharedblock.h"
#include "vd_platform/process/vdp_servedchild.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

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
// What an answer may claim of a sound: libsndfile's own most channels, and a rate above the
// highest any decoder hands on (DSD's 2,822,400 Hz).
constexpr int32_t kMostChannels = 1024;
constexpr int32_t kMostRate = 1 << 22;
// Packets of a movie's sound decoded between two tellings of progress.
constexpr int32_t kPacketsPerTell = 64;

// Whether an answer's sound holds together with what the samples block (sealed and mapped)
// holds: every field is the decoding process's word, and a process taken over by a file may say
// anything.
template <typename Sample>
bool SoundAnswerFits(const VD_DecodeAnswer& told, const vdp::SharedBlock& block)
{
	const int64_t samples = told.samples;
	const VD_SoundFormat& format = told.format;
	if (samples < 0 || samples > int64_t(std::numeric_limits<uint32_t>::max())
	    || block.Size() != uint64_t(samples) * sizeof(Sample)
	    || (samples > 0) != (block.Data() != nullptr))
		return false;
	if (samples == 0)
		return format.frames == 0;
	return format.channels >= 1 && format.channels <= kMostChannels && format.samplerate >= 1
	    && format.samplerate <= kMostRate && format.frames == samples / format.channels;
}

void CopyFormat(const SF_INFO& from, VD_SoundFormat& to)
{
	to.frames = from.frames;
	to.samplerate = from.samplerate;
	to.channels = from.channels;
	to.format = from.format;
	to.sections = from.sections;
	to.seekable = from.seekable;
}

// How a file's samples are stored, as far as reading them goes: integers of at most 16 bits
// (read as shorts), integers of 24 or 32 bits (read as ints), or anything else (the library's
// own float conversion: floats, companded, compressed and lossy codings).
enum class StoredAs {
	kShort,
	kInt,
	kOther,
};

StoredAs StorageOf(int32_t format)
{
	switch (format & SF_FORMAT_SUBMASK) {
	case SF_FORMAT_PCM_S8:
	case SF_FORMAT_PCM_U8:
	case SF_FORMAT_PCM_16:
		return StoredAs::kShort;
	case SF_FORMAT_PCM_24:
	case SF_FORMAT_PCM_32:
		return StoredAs::kInt;
	default:
		return StoredAs::kOther;
	}
}

// Integers as the library hands them (left-aligned in 16 or 32 bits) to floats in -1 ... 1, as
// its own float reading scales them: times a power of two, so each value is the library's to
// the bit. A plain loop, which the compiler vectorises.
template <typename Stored>
void ScaleToFloats(const Stored* __restrict from, float* __restrict to, size_t count)
{
	constexpr float kScale = 1.0f / float(uint64_t(1) << (8 * sizeof(Stored) - 1));
	for (size_t i = 0; i < count; i++)
		to[i] = float(from[i]) * kScale;
}

// Reads a file's frames a block at a time into a buffer of its own, small enough to stay in
// the processor's cache: integer samples as they are stored, scaled to floats here, which is
// several times quicker than the library's float reading of them.
template <typename Sample>
class FrameReader {
public:
	FrameReader(SNDFILE* file, int32_t format, int64_t channels, int64_t blockFrames)
	    : fFile(file)
	    , fStored(std::is_same_v<Sample, float> ? StorageOf(format) : StoredAs::kOther)
	    , fChannels(channels)
	{
		const size_t count = size_t(blockFrames * channels);
		fSamples.reset(new (std::nothrow) Sample[count]);
		if (fStored == StoredAs::kShort)
			fShorts.reset(new (std::nothrow) int16_t[count]);
		else if (fStored == StoredAs::kInt)
			fInts.reset(new (std::nothrow) int32_t[count]);
	}

	[[nodiscard]] bool IsValid() const
	{
		return fSamples != nullptr && (fStored != StoredAs::kShort || fShorts != nullptr)
		    && (fStored != StoredAs::kInt || fInts != nullptr);
	}

	// Reads at most the block's frames; the frames read, 0 or less at the end.
	sf_count_t Read(sf_count_t frames)
	{
		if constexpr (std::is_same_v<Sample, int16_t>) {
			return sf_readf_short(fFile, fSamples.get(), frames);
		} else {
			sf_count_t got = 0;
			switch (fStored) {
			case StoredAs::kShort:
				got = sf_readf_short(fFile, fShorts.get(), frames);
				if (got > 0)
					ScaleToFloats(fShorts.get(), fSamples.get(), size_t(got * fChannels));
				break;
			case StoredAs::kInt:
				got = sf_readf_int(fFile, fInts.get(), frames);
				if (got > 0)
					ScaleToFloats(fInts.get(), fSamples.get(), size_t(got * fChannels));
				break;
			case StoredAs::kOther:
				got = sf_readf_float(fFile, fSamples.get(), frames);
				break;
			}
			return got;
		}
	}

	[[nodiscard]] const Sample* Samples() const { return fSamples.get(); }

private:
	SNDFILE* fFile;
	StoredAs fStored;
	int64_t fChannels;
	std::unique_ptr<Sample[]> fSamples;
	std::unique_ptr<int16_t[]> fShorts;
	std::unique_ptr<int32_t[]> fInts;
};

// Writes bytes at offset into the descriptor's file, whole; false when the file cannot take them
// (no memory for its pages).
bool WriteAt(int descriptor, const void* data, size_t bytes, off_t offset)
{
	const char* from = static_cast<const char*>(data);
	while (bytes > 0) {
		const ssize_t wrote = pwrite(descriptor, from, bytes, offset);
		if (wrote < 0 && errno == EINTR)
			continue;
		if (wrote <= 0)
			return false;
		from += wrote;
		bytes -= size_t(wrote);
		offset += off_t(wrote);
	}
	return true;
}

// Reads an opened file into the block in blocks of at most kBlockSamples samples, until the
// frame limit or a short read. The block grows geometrically (never past the frame limit) and
// is cut to the frames read; its mapping moves rather than being copied. The samples go in
// through the block's file, not its mapping: the kernel then fills the pages without a fault
// and a page-table entry for each, which cost several times the read itself.
template <typename Sample>
DecodeEnd ReadIntoBlock(
    SNDFILE* file, vdp::SharedBlock& block, VD_SoundFormat& format, const DecodeProgress& progress)
{
	const int64_t limit = SoundFramesToRead(format);
	const int64_t channels = format.channels;
	const int64_t limitSamples = limit * channels;
	progress.allowMemory(uint64_t(limitSamples) * sizeof(Sample));
	const int64_t blockFrames
	    = std::max<int64_t>(1, kBlockSamples / std::max<int64_t>(channels, 1));
	int64_t held = 0;
	int64_t capacity = 0;
	std::unique_ptr<FrameReader<Sample>> reader;
	if (limit > 0) {
		reader = std::make_unique<FrameReader<Sample>>(
		    file, format.format, channels, std::min(blockFrames, limit));
		if (!reader->IsValid())
			return DecodeEnd::kOutOfMemory;
	}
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
		const sf_count_t got = reader->Read(wanted);
		if (got <= 0)
			break;
		if (!WriteAt(block.Descriptor(), reader->Samples(), size_t(got * channels) * sizeof(Sample),
		        off_t(held * channels) * off_t(sizeof(Sample))))
			return DecodeEnd::kOutOfMemory;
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

// The movie decoder's work on the open file (name only for its messages and the kinds known by
// their extension; nothing is opened): fills format and sizes and fills block with the decoded
// float samples.
DecodeEnd DecodeMovieSound(int file, const char* name, vdp::SharedBlock& block,
    VD_SoundFormat& format, const DecodeProgress& progress)
{
	FFMPEGReader reader;
	if (!reader.OpenDescriptor(file, name, false, true) || reader.AudioDecoder() == nullptr) {
		// A movie without sound opens, and is a sound of nothing.
		FFMPEGReader pictures;
		if (!pictures.OpenDescriptor(file, name, true, false))
			return DecodeEnd::kNotOpened;
		format = VD_SoundFormat();
		return block.Resize(0) ? DecodeEnd::kRead : DecodeEnd::kOutOfMemory;
	}
	progress.tell();
	// The reader's own loop, telling progress as packets go by.
	AVPacket* packet = av_packet_alloc();
	if (packet == nullptr)
		return DecodeEnd::kOutOfMemory;
	int32_t packets = 0;
	while (av_read_frame(reader.Input(), packet) >= 0) {
		int32_t status = 0;
		if (packet->stream_index == reader.AudioStreamIndex())
			status = reader.DecodePacket(reader.AudioDecoder(), packet);
		av_packet_unref(packet);
		if (status < 0)
			break;
		if (++packets % kPacketsPerTell == 0)
			progress.tell();
	}
	av_packet_free(&packet);
	// Decoders with delay still hold the end of the sound.
	(void)reader.DecodePacket(reader.AudioDecoder(), nullptr);
	reader.AudioFormat(format);
	const uint64_t bytes = uint64_t(reader.SampleCount()) * sizeof(float);
	progress.allowMemory(bytes);
	if (!block.Resize(bytes))
		return DecodeEnd::kOutOfMemory;
	if (bytes > 0)
		std::memcpy(block.Data(), reader.Samples(), bytes);
	return DecodeEnd::kRead;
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

VD_SoundDecodeBounds SoundDecodeBounds()
{
	VD_SoundDecodeBounds bounds;
	bounds.cpuSecondsWithoutProgress = kDecodeCpuSeconds;
	bounds.wallMillisecondsWithoutProgress = kDecodeWallMilliseconds;
	bounds.extraAddressSpace = kDecoderMemory;
	return bounds;
}

template <typename Sample>
DecodedSound<Sample> DecodeBounded(const VD_DecodeRequest& request, int file,
    const VD_SoundDecodeBounds& bounds, const char* decoder)
{
	DecodedSound<Sample> result;
	vdp::SharedBlock samples = NewDecoderBlock(false);
	if (!samples.IsValid()) {
		result.refusal = "no shared memory could be made to decode it";
		return result;
	}
	VD_DecodeRequest asked = request;
	asked.hasFile = file >= 0 ? 1 : 0;
	asked.cpuSeconds = bounds.cpuSecondsWithoutProgress;
	asked.memoryBytes = bounds.extraAddressSpace;
	// The samples are sealed before anything of the answer is believed: nothing can shrink or
	// change them under the clip after.
	const VD_DecodeOutcome outcome = RunInDecoder(asked, file, samples.Descriptor(),
	    bounds.wallMillisecondsWithoutProgress, {}, [&samples](const VD_DecodeAnswer& told) {
		    switch (DecodeEnd(told.soundEnd)) {
		    case DecodeEnd::kRead:
			    return SealDecoderBlock(samples) && SoundAnswerFits<Sample>(told, samples);
		    case DecodeEnd::kNotOpened:
		    case DecodeEnd::kOutOfMemory:
			    return true;
		    }
		    return false;
	    });
	if (outcome.end != vdp::ServedEnd::kAnswered) {
		result.refusal
		    = DecodeRefusal(decoder, outcome, asked, bounds.wallMillisecondsWithoutProgress);
		if (DecodeEndPasses(outcome))
			ReportPassingMediaFailure();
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
	result.opened = true;
	result.format = told.format;
	// Whole frames only: a movie decoder may leave a part of one.
	result.sampleCount = told.format.frames * std::max(told.format.channels, 0);
	if (result.sampleCount > 0)
		result.samples = VD_Samples<Sample>(static_cast<Sample*>(samples.TakeMapping()),
		    VD_SampleRelease<Sample>(uint64_t(told.samples) * sizeof(Sample)));
	else
		result.format.frames = 0;
	return result;
}

template DecodedSound<float> DecodeBounded<float>(
    const VD_DecodeRequest&, int, const VD_SoundDecodeBounds&, const char*);
template DecodedSound<int16_t> DecodeBounded<int16_t>(
    const VD_DecodeRequest&, int, const VD_SoundDecodeBounds&, const char*);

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
		if (file >= 0)
			end = DecodeMovieSound(file, request.path, samples, format, progress);
		break;
	default:
		break;
	}
	answer.format = format;
	answer.samples = int64_t(samples.Size() / sampleBytes);
	answer.soundEnd = int32_t(end);
}
