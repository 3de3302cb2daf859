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
	// A movie or an animated GIF (format a VD_MovieKind) opened for frame requests: the decoding
	// process keeps it open until the next open, and answers its size, count and rate.
	kMovieOpen,
	// A picture of the movie held open (maxSize its frame number), as the movie shows it.
	kMovieFrame,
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
	// Movie frames: where the pixels start in the memory file (a still's start it).
	uint64_t offset = 0;
	// Sounds: the format read, the samples the memory file holds and how the decode ended
	// (DecodeEnd).
	VD_SoundFormat format;
	int64_t samples = 0;
	int32_t soundEnd = 0;
	// Movies opened: the frames and their rate.
	int32_t frameCount = 0;
	float frameRate = 0;
	// Why a picture was refused, or what is wrong with one still shown.
	uint32_t whyLength = 0;
	char why[1024] = {};

	void SetWhy(const std::string& text)
	{
		whyLength = uint32_t(std::min(text.size(), sizeof why));
		std::memcpy(why, text.data(), whyLength);
	}
	// The text as the program may print it: a decoder taken over by a file could send terminal
	// controls, so every control character and every byte that is not whole UTF-8 becomes "?".
	[[nodiscard]] std::string Why() const
	{
		const auto* text = reinterpret_cast<const unsigned char*>(why);
		const size_t length = std::min<size_t>(whyLength, sizeof why);
		std::string shown;
		shown.reserve(length);
		for (size_t i = 0; i < length;) {
			const unsigned char lead = text[i];
			const size_t count = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2
			    : lead >= 0xE0 && lead <= 0xEF                            ? 3
			    : lead >= 0xF0 && lead <= 0xF4                            ? 4
			                                                              : 0;
			bool whole = count > 0 && i + count <= length;
			for (size_t k = 1; whole && k < count; k++)
				whole = (text[i + k] & 0xC0) == 0x80;
			// C1 controls are U+0080 to U+009F, written C2 80 to C2 9F.
			const bool control = count == 1 ? (lead < 0x20 || lead == 0x7F)
			                                : whole && lead == 0xC2 && text[i + 1] < 0xA0;
			if (!whole || control) {
				shown.push_back('?');
				i++;
				continue;
			}
			shown.append(why + i, count);
			i += count;
		}
		return shown;
	}
};
