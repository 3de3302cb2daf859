#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

#include "vd_media/wall/vd_decoderequest.h"
#include "vd_platform/memory/vdp_sharedblock.h"

namespace vdp {
class ServedChild;
}
struct VD_PixelBuffer;

// Which reader of the decoding process a movie session opens its file with.
enum class VD_MovieKind : int32_t {
	// A movie file through the movie libraries.
	kMovie,
	// An animated GIF through the program's own GIF reader.
	kGif,
};

// A movie or an animated GIF opened in a decoding process of its own, which keeps it open for
// the frames asked of it (a seek, or the next one), as a player keeps its movie open: its
// decoder state stays there, not in the program. Each picture comes back in a memory file both
// sides map once, sealed against shrinking, and is checked against the mapping and the sizes
// the open answered before it is copied out; the process decodes the next frame meanwhile. A process that crashes, spins or runs past its
// bound costs that request: the next one starts another process and opens the movie again.
//
// One thread at a time.
class VD_MovieSession {
public:
	VD_MovieSession();
	~VD_MovieSession();
	VD_MovieSession(const VD_MovieSession&) = delete;
	VD_MovieSession& operator=(const VD_MovieSession&) = delete;

	// Opens file (a regular file, read from its start; the session keeps a copy of the
	// descriptor) in a decoding process; path names it in the requests and messages. False with
	// Why() saying why; true with Why() telling what part of the movie cannot be shown, "" when
	// it is whole.
	[[nodiscard]] bool Open(int file, const char* path, VD_MovieKind kind);
	void Close();
	[[nodiscard]] bool IsOpen() const { return fFile >= 0; }

	// Puts frame n (as the reader of its kind counts them) into target, which must be of the
	// movie's size; false, the target as it was and Why() saying why, when the decoding process
	// gave no picture. A process that ended for a passing cause (ended from outside, stalled on
	// a loaded machine) is replaced and asked once again; Why() then tells that too, though the
	// frame was read.
	[[nodiscard]] bool ReadFrame(int32_t frameNumber, VD_PixelBuffer& target);

	[[nodiscard]] int32_t Width() const { return fWidth; }
	[[nodiscard]] int32_t Height() const { return fHeight; }
	[[nodiscard]] int32_t FrameCount() const { return fFrameCount; }
	[[nodiscard]] float FrameRate() const { return fFrameRate; }
	[[nodiscard]] const std::string& Why() const { return fWhy; }
	// Whether the last failure may pass (the next request may succeed).
	[[nodiscard]] bool FailurePasses() const { return fPasses; }
	// The decoding process holding the movie now, 0 when none does: for tests that end it.
	[[nodiscard]] pid_t DecoderProcess() const;

	// In the decoding process: serves a kMovieOpen or kMovieFrame request, file the movie's
	// descriptor (an open's) and block the memory file its pictures go to (the session's own,
	// kept from one request to the next); closes both.
	static void Serve(const VD_DecodeRequest& request, int file, int block, VD_DecodeAnswer& answer);
	// In the decoding process, once a frame is answered: decodes the one after it into the other
	// half of the memory file while the program copies this one out, within the bounds given,
	// unless another request is already waiting.
	static void DecodeAhead(int32_t cpuSeconds, uint64_t memoryBytes);

private:
	// Hands request to the process, starting one (and opening the movie in it) when none runs.
	// False with fWhy said when it was not answered, or answered what does not hold together.
	bool _Ask(const VD_DecodeRequest& request, VD_DecodeAnswer& answer);
	// Starts a process and opens the movie in it: the answer checked, its facts kept.
	bool _Start();
	// Copies the picture answered into target: false when the answer does not fit the block or
	// the movie.
	bool _TakePicture(const VD_DecodeAnswer& answer, VD_PixelBuffer& target);
	// The process let go (ended and reaped) after an answer that cannot be trusted, or its end.
	void _Drop();

	std::unique_ptr<vdp::ServedChild> fChild;
	// Made sealed against shrinking at the first open (a default block is not).
	vdp::SharedBlock fPixels {-1};
	int fFile = -1;
	std::string fPath;
	VD_MovieKind fKind = VD_MovieKind::kMovie;
	int32_t fWidth = 0;
	int32_t fHeight = 0;
	int32_t fFrameCount = 0;
	float fFrameRate = 0;
	std::string fWhy;
	bool fPasses = false;
	// Whether the movie was opened once: a process started later must answer the same facts.
	bool fKnown = false;
};
