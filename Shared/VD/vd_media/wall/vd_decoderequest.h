#pragma once

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>

#include "vd_media/sounds/vd_soundformat.h"

// What the program asks of the decoding process and what it answers: plain data, since a closure
// cannot cross processes. The file goes along as a descriptor, the result comes back in a memory
// file the program made.

// Which reader decodes a request.
enum class VD_DecodeReader : uint32_t {
	// A picture file through the image libraries and the program's readers beside them.
	kPictureFile,
	// A PNG or JPEG held in memory, handed over as a memory file.
	kPictureInMemory,
	// A sound file through the sound library, as float samples.
	kSoundFile,
	// A sound file through the sound library, as 16-bit samples.
	kSoundFile16,
	// The sound of a movie through the movie decoder.
	kMovieSound,
	// A behaviour a test asks for (a crash, a spin...); served only by a decoding process
	// started with kDecoderTestHooksVariable set, never for a file.
	kTestHook,
};

// The environment variable that lets a decoding process serve kTestHook requests.
constexpr const char* kDecoderTestHooksVariable = "KOVO_DECODER_TEST_HOOKS";

// The behaviours a test may ask of the decoding process.
enum class VD_DecodeTestHook : int32_t {
	// A patterned square picture of maxSize pixels a side, after a first size given up; answers
	// "shown, but cut short" with flags 5.
	kPattern,
	kAbort,
	kFault,
	// Spins without telling of progress.
	kSpin,
	// Maps memory 64 MiB at a time, past any bound.
	kGrabMemory,
	// Allocates a picture of 16384 x 16384.
	kHugePixels,
	// Spends three processor seconds in all, telling of progress every half second, then makes
	// a picture of 2 x 2.
	kSlowWithProgress,
	// Spends three processor seconds without telling of progress.
	kSlowWithoutProgress,
	// Waits, spending nothing, without telling of progress (for a test to look at the process).
	kWait,
};

constexpr uint32_t kDecodeRequestMark = 0x4B445251;
constexpr uint32_t kDecodeAnswerMark = 0x4B445241;

struct VD_DecodeRequest {
	uint32_t mark = kDecodeRequestMark;
	VD_DecodeReader reader = VD_DecodeReader::kPictureFile;
	// The picture's kind (the image library's format number); a test hook's VD_DecodeTestHook.
	int32_t format = 0;
	// Pictures: the size to scale down to, 0 for none.
	int32_t maxSize = 0;
	// Whether a file descriptor comes first with the request (the memory file for the result
	// always comes, last).
	uint32_t hasFile = 0;
	// Processor seconds between two reports of progress, and memory beyond what the decoding
	// process maps when the request begins (the result is allowed on top).
	int32_t cpuSeconds = 15;
	uint64_t memoryBytes = 0;
	// The file's path, for the readers that open files by name and for their messages.
	char path[4096] = {};

	// A relative path is taken from this process's folder, which the decoding process's may
	// not be.
	void SetPath(const char* text);
};

struct VD_DecodeAnswer {
	uint32_t mark = kDecodeAnswerMark;
	// Pictures: the loader's status (VD_ImageStatus), and a few bits of the decode's own.
	int32_t status = 0;
	uint32_t flags = 0;
	// Pictures: the pixels, from the start of the memory file.
	int32_t width = 0;
	int32_t height = 0;
	int32_t depth = 0;
	int32_t rowBytes = 0;
	// Sounds: the format read, the samples the memory file holds and how the decode ended
	// (DecodeEnd).
	VD_SoundFormat format;
	int64_t samples = 0;
	int32_t soundEnd = 0;
	// Why a picture was refused, or what is wrong with one still shown.
	uint32_t whyLength = 0;
	char why[1024] = {};

	void SetWhy(const std::string& text)
	{
		whyLength = uint32_t(std::min(text.size(), sizeof why));
		std::memcpy(why, text.data(), whyLength);
	}
	[[nodiscard]] std::string Why() const
	{
		return std::string(why, std::min<size_t>(whyLength, sizeof why));
	}
};
