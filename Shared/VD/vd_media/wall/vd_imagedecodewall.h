#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "vd_media/pictures/vd_imagestatus.h"
#include "vd_media/wall/vd_decoderequest.h"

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
// they read only a header, and no check made beforehand can know every such shape. So the decode
// runs in a decoding process (vd_decoderpool.h), started once and bounded per request in
// memory and in processor and wall time between its reports of progress; it is handed the open
// file and decodes into shared memory this process maps, so nothing is decoded twice. A crash, a
// hang or an allocation past the bound costs that file only, which is refused with why, and the
// next picture goes to a new process. The libraries' own messages are kept, never printed: a
// decode reads the first one to say what went wrong.
class VD_ImageDecodeWall {
public:
	// What a decode tells its caller besides the pixels.
	struct Answer {
		// A loader status (VD_ImageStatus).
		int32_t status = kImageRefused;
		// Why the file was refused; with kImageRead, what is wrong with a file still shown (a
		// picture cut short), "" when nothing is.
		std::string why;
		// A few bits of the decode's own, handed back as they are.
		uint32_t flags = 0;
	};
	// A decode in the decoding process: decodes into image through its Allocate (any depth; the
	// pixels land in the shared memory) and answers.
	using Decode = std::function<void(VD_BaseImage& image, Answer& answer)>;

	// Installs the keepers of the image libraries' messages, so that none reaches the terminal,
	// and starts a decoding process while the program is small; once, before any decode.
	static void Init();
	// The keepers alone, for the decoding process itself.
	static void KeepLibraryMessages();

	// Has the decoding process decode request (a picture file or test behaviour), handing it
	// readFrom, the open file, and gives image (through its Allocate) the pixels it left, and
	// answers as it did. A picture past kDecoderKeptPixelsMost is handed over in the shared
	// memory it was decoded in (VD_MappedPixelsOffer), not copied, where image takes it. One that
	// crashed or ran past one of bounds answers kImageRefused (kImageMemoryShort for memory) with
	// the wall's own why; so does one that could not be started, rather than decode here without
	// a bound.
	[[nodiscard]] static Answer Run(const VD_DecodeRequest& request, VD_BaseImage& image,
	    int readFrom = -1, const VD_ImageDecodeBounds& bounds = {});
	// Run, for a picture held in memory (kPictureInMemory): the bytes go over as a memory file.
	[[nodiscard]] static Answer RunOnBytes(
	    const VD_DecodeRequest& request, const void* bytes, int64_t length, VD_BaseImage& image);
	// Decodes request in this process, straight into image, and answers as Run does: for the
	// program's own files only, which no one else writes and which it reads by the hundred as
	// its windows open.
	[[nodiscard]] static Answer RunHere(const VD_DecodeRequest& request, VD_BaseImage& image, FILE* file);

	// In the decoding process: runs decode into the memory file block and fills answer.
	static void Serve(const Decode& decode, int block, VD_DecodeAnswer& answer);

	// In the decoding process: the decode moved on (it read further into its file, or converted
	// more rows), which renews its allowance of processor and wall time. Nothing elsewhere.
	static void TellProgress();

	// In a decode: the first message the image libraries gave during it that says more than their
	// noise, "" when none.
	[[nodiscard]] static std::string FirstLibraryMessage();
	// In a decode: whether a library message told of memory it could not have.
	[[nodiscard]] static bool LibraryLackedMemory();
};

// The picture readers' work for a request, defined beside them: a file's (read from file, the
// request's path naming it) or bytes' in memory (kPictureInMemory).
[[nodiscard]] VD_ImageDecodeWall::Answer DecodePicture(const VD_DecodeRequest& request, FILE* file,
    const void* bytes, int64_t length, VD_BaseImage& image);
