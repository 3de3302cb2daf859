#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "vd_media/movies/vd_movieio.h"

class VD_ImageSequenceReader;
class VD_MediaBaseIO;
class VD_MovieSession;
class VD_PathList;
struct VD_PixelBuffer;

// Reads the frames of a movie file, an animated GIF or a list of image files into a caller's
// pixel buffer, through the back end that suits what was opened. A movie and a GIF are decoded in
// a decoding process that holds them open (VD_MovieSession); a sequence's pictures through the
// picture loader. At most one back end is attached; every open closes the reader first.
class VD_MovieReader : public VD_MovieIO {
public:
	// Raised by ReadFrame when an image sequence cannot deliver a frame.
	class OutOfMemory : public std::runtime_error {
	public:
		OutOfMemory()
		    : std::runtime_error("ReadFrame failed to allocate memory")
		{
		}
	};

	VD_MovieReader();
	~VD_MovieReader() override;

	// A GIF by its MIME type, a movie file by the major type "video"; anything else is refused
	// with nothing attached.
	[[nodiscard]] bool Open(const char* path);
	// The files as the frames of a sequence, in list order. A sequence whose open failed stays
	// attached, so the queries and LastError answer from it.
	[[nodiscard]] bool OpenImageSequence(const VD_PathList& paths);
	void Close();
	bool IsOpen() const { return fOpen; }

	// Puts frame n into the target; keep matters to image sequences only. Raises OutOfMemory
	// when a sequence's frame cannot be loaded.
	void ReadFrame(int32_t frameNumber, VD_PixelBuffer& target, bool keep);
	// After ReadFrame of a movie or GIF: what went wrong with its frame in the decoding process
	// ("the movie decoder crashed on it (signal 9)"), whether or not a new process then read it;
	// "" when nothing did.
	[[nodiscard]] const std::string& FrameTrouble() const { return fFrameTrouble; }
	// Whether that ReadFrame left the target as it was.
	[[nodiscard]] bool FrameMissed() const { return fFrameMissed; }
	// The decoding process holding the movie or GIF open, 0 when none does: for tests.
	[[nodiscard]] int DecoderProcess() const;

	// From the attached back end; without one 32 x 32, one frame, 30 frames per second.
	int32_t Width() const;
	int32_t Height() const;
	int32_t FrameCount() const;
	float FrameRate() const;
	VD_Error* LastError() const override;

private:
	std::unique_ptr<VD_ImageSequenceReader> fSequence;
	std::unique_ptr<VD_MovieSession> fSession;
	// The error record of a movie or GIF, made by a frame the decoding process did not give.
	std::unique_ptr<VD_MediaBaseIO> fRecord;
	std::string fFrameTrouble;
	bool fFrameMissed = false;
	bool fOpen = false;
};
