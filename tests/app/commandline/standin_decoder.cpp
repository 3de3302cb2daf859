// A decoding process of the tests' own, run by the program in place of "kovo-decoder": it speaks
// the protocol, and answers every picture with a red square of 16 x 16 and every sound with one
// stereo frame, each told as the real decoder tells it, but for the field that
// KOVO_STANDIN_LIE names, in which it lies as a decoder taken over by a file might:
//   sound-frames, sound-samples, sound-channels, sound-rate, sound-end, why-length, why-controls,
//   sound-shrink (the samples' file cut to nothing once the program maps it), sound-mapped (a
//   writable mapping of the samples kept past the answer), picture-width, picture-height,
//   picture-rows, picture-depth; movie-size, movie-frames, movie-rate, movie-why-length (in a
//   movie's open),
//   frame-width, frame-rows, frame-height, frame-offset (in its frames: pixels past the file's
//   end).
// A movie or GIF opens as 16 x 16 pixels of 4 frames at 24 per second, each frame red.
// With KOVO_STANDIN_KILL_FIRST, the first request for each picture, and the first for a movie's
// frame 1, ends the process by SIGKILL, as an end from outside does (the file beside the picture
// or movie, name + ".killed", tells it was done).
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "vd_media/wall/vd_decoderequest.h"
#include "vd_media/wall/vd_imagedecodewall.h"
#include "vd_media/wall/vd_sounddecode.h"
#include "vd_platform/process/vdp_servedchild.h"

namespace {

std::string Lie()
{
	const char* lie = std::getenv("KOVO_STANDIN_LIE");
	return lie != nullptr ? lie : "";
}

bool WriteWhole(int descriptor, const void* data, size_t bytes)
{
	return ftruncate(descriptor, off_t(bytes)) == 0
	    && pwrite(descriptor, data, bytes, 0) == ssize_t(bytes);
}

// Ends the process by SIGKILL the first time it is asked about the request's file.
void KillFirstTime(const VD_DecodeRequest& request)
{
	if (std::getenv("KOVO_STANDIN_KILL_FIRST") == nullptr)
		return;
	const std::string mark = std::string(request.path) + ".killed";
	if (access(mark.c_str(), F_OK) != 0) {
		const int made = open(mark.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
		if (made >= 0)
			close(made);
		std::raise(SIGKILL);
	}
}

void AnswerPicture(const VD_DecodeRequest& request, int block, VD_DecodeAnswer& answer)
{
	if (request.reader != VD_DecodeReader::kMovieFrame || request.maxSize == 1)
		KillFirstTime(request);
	// A red square of kSide pixels a side.
	constexpr int32_t kSide = 16;
	std::vector<uint32_t> red(kSide * kSide, 0xFFFF0000u);
	const size_t bytes = red.size() * sizeof(uint32_t);
	struct stat status { };
	// The kept pixels file only grows.
	if (fstat(block, &status) != 0
	    || (uint64_t(status.st_size) < bytes && ftruncate(block, off_t(bytes)) != 0)
	    || pwrite(block, red.data(), bytes, 0) != ssize_t(bytes)) {
		answer.status = kImageMemoryShort;
		return;
	}
	answer.status = kImageRead;
	answer.width = kSide;
	answer.height = kSide;
	answer.depth = 32;
	answer.rowBytes = kSide * 4;
	const std::string lie = Lie();
	if (lie == "picture-width")
		answer.width = 100000;
	else if (lie == "picture-height")
		answer.height = 1 << 30;
	else if (lie == "picture-rows")
		answer.rowBytes = 4;
	else if (lie == "picture-depth")
		answer.depth = 7;
	else if (lie == "frame-width" && request.reader == VD_DecodeReader::kMovieFrame)
		answer.width = kSide - 1;
	else if (lie == "frame-rows" && request.reader == VD_DecodeReader::kMovieFrame)
		answer.rowBytes = 4;
	else if (lie == "frame-height" && request.reader == VD_DecodeReader::kMovieFrame)
		answer.height = 1 << 30;
	else if (lie == "frame-offset" && request.reader == VD_DecodeReader::kMovieFrame)
		answer.offset = 4;
	else if (lie == "why-controls") {
		// A refusal whose words would retitle and clear the terminal that shows them.
		answer.status = kImageRefused;
		answer.SetWhy("damaged \x1b]2;taken\x07 here \x1b[2J\xc2\x9b cut \xff end");
	}
}

void AnswerMovieOpen(VD_DecodeAnswer& answer)
{
	answer.status = kImageRead;
	answer.width = 16;
	answer.height = 16;
	answer.frameCount = 4;
	answer.frameRate = 24.0f;
	const std::string lie = Lie();
	if (lie == "movie-size")
		answer.width = answer.height = 100000;
	else if (lie == "movie-frames")
		answer.frameCount = -3;
	else if (lie == "movie-rate")
		answer.frameRate = -24.0f;
	else if (lie == "movie-why-length")
		answer.whyLength = 1 << 20;
}

// What lies after the answer: done once it is sent.
struct Afterwards {
	int shrink = -1;
	void* mapping = nullptr;
};

void AnswerSound(
    const VD_DecodeRequest& request, int block, VD_DecodeAnswer& answer, Afterwards& after)
{
	const bool shorts = request.reader == VD_DecodeReader::kSoundFile16;
	const float floats[2] = {0.25f, -0.25f};
	const int16_t words[2] = {8192, -8192};
	if (!(shorts ? WriteWhole(block, words, sizeof words)
	             : WriteWhole(block, floats, sizeof floats))) {
		answer.soundEnd = int32_t(DecodeEnd::kOutOfMemory);
		return;
	}
	answer.soundEnd = int32_t(DecodeEnd::kRead);
	answer.format.frames = 1;
	answer.format.samplerate = 44100;
	answer.format.channels = 2;
	answer.format.format = VD_SoundFormat::kFloat;
	answer.samples = 2;
	const std::string lie = Lie();
	if (lie == "sound-frames")
		answer.format.frames = 50000000;
	else if (lie == "sound-samples")
		answer.samples = 100000000;
	else if (lie == "sound-channels")
		answer.format.channels = 1 << 20;
	else if (lie == "sound-rate")
		answer.format.samplerate = -44100;
	else if (lie == "sound-end")
		answer.soundEnd = 77;
	else if (lie == "sound-shrink")
		after.shrink = dup(block);
	else if (lie == "sound-mapped")
		after.mapping = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, block, 0);
}

// Waits (at most a few seconds) until the program maps the memory file.
void WaitUntilTheProgramMaps(int descriptor)
{
	struct stat status { };
	if (fstat(descriptor, &status) != 0)
		return;
	const std::string maps = "/proc/" + std::to_string(getppid()) + "/maps";
	for (int look = 0; look < 5000; look++) {
		std::ifstream in(maps);
		std::string line;
		while (std::getline(in, line)) {
			// Address, permissions, offset, device, inode, name.
			std::istringstream fields(line);
			std::string skipped;
			uint64_t inode = 0;
			fields >> skipped >> skipped >> skipped >> skipped >> inode;
			if (inode == uint64_t(status.st_ino)
			    && line.find("kovo-shared-block") != std::string::npos)
				return;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
}

} // namespace

int main(int argc, char** argv)
{
	if (!vdp::served::Begin(argc, argv))
		return 1;
	std::vector<char> message;
	std::vector<int> descriptors;
	while (vdp::served::Receive(message, descriptors)) {
		VD_DecodeRequest request;
		VD_DecodeAnswer answer;
		Afterwards after;
		if (message.size() == sizeof request && !descriptors.empty()) {
			std::memcpy(&request, message.data(), sizeof request);
			request.path[sizeof request.path - 1] = '\0';
			const int block = descriptors.back();
			switch (request.reader) {
			case VD_DecodeReader::kPictureFile:
			case VD_DecodeReader::kPictureInMemory:
			case VD_DecodeReader::kMovieFrame:
				AnswerPicture(request, block, answer);
				break;
			case VD_DecodeReader::kMovieOpen:
				AnswerMovieOpen(answer);
				break;
			case VD_DecodeReader::kSoundFile:
			case VD_DecodeReader::kSoundFile16:
			case VD_DecodeReader::kMovieSound:
				AnswerSound(request, block, answer, after);
				break;
			case VD_DecodeReader::kTestHook:
				answer.status = kImageRefused;
				break;
			}
		}
		if (Lie() == "why-length") {
			answer.SetWhy("a reason");
			answer.whyLength = 1 << 20;
		}
		for (const int descriptor : descriptors)
			close(descriptor);
		vdp::served::Answer(&answer, sizeof answer);
		if (after.shrink >= 0) {
			// Once the program maps the samples, as a decoder would that waits its moment.
			WaitUntilTheProgramMaps(after.shrink);
			(void)ftruncate(after.shrink, 0);
			close(after.shrink);
		}
		if (after.mapping != MAP_FAILED && after.mapping != nullptr) {
			std::this_thread::sleep_for(std::chrono::milliseconds(500));
			std::memset(after.mapping, 0x7F, 8);
		}
	}
	return 0;
}
