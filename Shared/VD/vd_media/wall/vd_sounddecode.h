#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "vd_media/sounds/vd_samplerelease.h"
#include "vd_media/sounds/vd_soundformat.h"
#include "vd_media/wall/vd_decoderequest.h"

namespace vdp {
class SharedBlock;
}

// The sound half of the wall: other people's sound files are decoded in the decoding process
// (vd_decoderpool.h), bounded per request, and their samples come back in shared memory.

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

// Frames read from a file of this format: its claimed length, at most
// VD_SoundClip::kMaxFileFrames, and at most what a 32-bit count of samples holds; 0 for a
// format without channels.
[[nodiscard]] int64_t SoundFramesToRead(const VD_SoundFormat& format);
