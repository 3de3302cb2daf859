#pragma once

#include <cstdint>
#include <functional>
#include <string>

class VD_BaseImage;

// How far a walled decode may go between two reports of progress, and how much memory it may
// take. A loaded machine gets several times what the slowest step of a valid picture takes; the
// memory is that of the largest picture allowed (8192 x 8192) as four floats a pixel beside its
// 8-bit result, and the image library's own tone mapping of the rarer deep kinds (doubles), which
// holds a copy of three floats a pixel and a luminance image besides.
struct VD_ImageDecodeBounds {
	int32_t cpuSeconds = 15;
	int64_t wallMilliseconds = 60000;
	uint64_t memoryBytes = uint64_t(3) << 30;
};

// The decoding of a picture file by outside libraries, walled off from the program. The image
// libraries abort, fault, spin or allocate without end on some small hostile files, even while
// they read only a header, and no check made beforehand can know every such shape. So the whole
// decode runs in a child forked from this process, bounded in memory and in processor and wall
// time between its reports of progress; the child decodes into shared memory that this process maps once it has ended, so
// nothing is decoded twice. A crash, a hang or an allocation past the bound costs that file only,
// which is refused with why. The libraries' own messages are kept, never printed: a decode reads
// the first one to say what went wrong.
class VD_ImageDecodeWall {
public:
	// What a decode tells its caller besides the pixels.
	struct Answer {
		// A loader status: 0, -1 when memory ran short, -5, -8 ...
		int32_t status = -5;
		// Why the file was refused; with status 0, what is wrong with a file still shown (a
		// picture cut short), "" when nothing is.
		std::string why;
		// A few bits of the decode's own, handed back as they are.
		uint32_t flags = 0;
	};
	// Run in the child: decodes into image through its Allocate (any depth; the pixels land in
	// the shared memory) and answers. Nothing else it changes reaches the caller.
	using Decode = std::function<void(VD_BaseImage& image, Answer& answer)>;

	// Installs the keepers of the image libraries' messages, so that none reaches the terminal;
	// once, before any decode.
	static void Init();

	// Runs decode behind the wall, then gives image (through its Allocate) the pixels the decode
	// left and answers as it did. A child that crashed, ran past one of bounds or could not be
	// started answers -5 (-1 for memory) with the wall's own why. When no child can be started the file
	// is refused rather than decoded here without a bound. The child holds none of the program's
	// descriptors (its instance lock, its sockets) but readFrom, the open file decode reads.
	[[nodiscard]] static Answer Run(const Decode& decode, VD_BaseImage& image, int readFrom = -1,
	    const VD_ImageDecodeBounds& bounds = {});
	// Runs decode in this process, straight into image, and answers as Run does: for the
	// program's own files only, which no one else writes. A child costs the forking of the whole
	// program, too much for the hundreds of interface images read as its windows open.
	[[nodiscard]] static Answer RunHere(const Decode& decode, VD_BaseImage& image);

	// In the child: the decode moved on (it read further into its file, or converted more
	// rows), which renews its allowance of processor and wall time. Nothing outside a decode.
	static void TellProgress();

	// In the child: the first message the image libraries gave during this decode that says
	// more than their noise, "" when none.
	[[nodiscard]] static std::string FirstLibraryMessage();
	// In the child: whether a library message told of memory it could not have.
	[[nodiscard]] static bool LibraryLackedMemory();

};
