#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "vd_media/wall/vd_decoderequest.h"
#include "vd_media/sounds/vd_samplerelease.h"
#include "vd_media/sounds/vd_soundformat.h"

struct sf_private_tag;
namespace vdp {
class SharedBlock;
}

// libsndfile's open modes.
constexpr int32_t kSoundFileRead = 0x10;
constexpr int32_t kSoundFileWrite = 0x20;

// Opens a sound file by UTF-8 path through libsndfile, filling format when reading (a regular
// file only) and taking it when writing; null when it cannot be opened. The caller closes the
// handle with sf_close. No bound: the program reads sound files through DecodeSoundFile.
[[nodiscard]] sf_private_tag* OpenSoundFile(const char* path, int32_t mode, VD_SoundFormat* format);

// How far a sound's decode may go between two blocks read (processor and wall time), and the
// decoder's own working memory (the decoded samples come on top).
struct VD_SoundDecodeBounds {
	int32_t cpuSecondsWithoutProgress = 5;
	int64_t wallMillisecondsWithoutProgress = 25000;
	uint64_t extraAddressSpace = uint64_t(1) << 30;
};

// The bounds the program decodes sounds within.
[[nodiscard]] VD_SoundDecodeBounds SoundDecodeBounds();

// A decode's result.
template <typename Sample>
struct DecodedSound {
	// As the decoder filled it, frames being those read.
	VD_SoundFormat format;
	// Interleaved, sampleCount of them, format.frames * format.channels (checked against what the
	// decoding process handed back); null when none was read.
	VD_Samples<Sample> samples;
	int64_t sampleCount = 0;
	// The decoder opened the file (it may still have read nothing).
	bool opened = false;
	// Why the file is refused: the decoder spun, ran out of its memory or crashed on it, or
	// answered what it did not hand back; "" when it read the file or simply could not open it.
	std::string refusal;
};

// Decodes the file whole through libsndfile in the decoding process, bounded by bounds
// (SoundDecodeBounds for the program), which hands the samples back in shared memory: the file is
// decoded once, and the library never runs in this process. At most SoundFramesToRead frames;
// the samples take memory for the frames the file delivers, not for what its header claims.
// When no decoding process can be started (a process limit), the file is refused with why, as a
// picture is: a sound is never decoded here unbounded.
template <typename Sample>
[[nodiscard]] DecodedSound<Sample> DecodeSoundFile(
    const char* path, const VD_SoundDecodeBounds& bounds = SoundDecodeBounds());

// What a decoder's work answers.
enum class DecodeEnd : int32_t {
	kRead,
	kNotOpened,
	kOutOfMemory,
};

// Handed to a decoder's work: tell after each block read (a new allowance of time), allow before
// memory the result needs.
struct DecodeProgress {
	std::function<void()> tell;
	std::function<void(uint64_t bytes)> allowMemory;
};

// A decoder's work: fills format and sizes and fills samples (SharedBlock::Resize) with the
// decoded samples.
using DecodeWork = std::function<DecodeEnd(
    vdp::SharedBlock& samples, VD_SoundFormat& format, const DecodeProgress& progress)>;

// Has the decoding process run request (a sound reader: kSoundFile, kSoundFile16, kMovieSound)
// on file, an open descriptor of it (the request's path only names it), bounded by bounds, and
// takes the samples it handed back; decoder names the decoder in a refusal ("the sound library").
template <typename Sample>
[[nodiscard]] DecodedSound<Sample> DecodeBounded(const VD_DecodeRequest& request, int file,
    const VD_SoundDecodeBounds& bounds, const char* decoder);

// In the decoding process: decodes a sound request from file into the memory file block and
// fills answer's format, samples and end.
void ServeSound(const VD_DecodeRequest& request, int file, int block, VD_DecodeAnswer& answer);

// The movie decoder's work on the open file (name only for its messages and the kinds known by
// their extension; nothing is opened): fills format and sizes and fills block with the decoded
// float samples. Defined beside the sound clip.
[[nodiscard]] DecodeEnd DecodeMovieSound(int file, const char* name, vdp::SharedBlock& block,
    VD_SoundFormat& format, const DecodeProgress& progress);

// Frames read from a file of this format: its claimed length, at most
// VD_SoundClip::kMaxFileFrames, and at most what a 32-bit count of samples holds; 0 for a
// format without channels.
[[nodiscard]] int64_t SoundFramesToRead(const VD_SoundFormat& format);
