#pragma once

#include <memory>

#include "vd_base/foundation/vd_string.h"

class VD_BaseImage;
struct VD_PixelBuffer;

// The encoder of a preview movie: the movie writer in the program, a recording one in tests.
class PreviewWriter {
public:
	virtual ~PreviewWriter() = default;
	// The sound muxed into the movie; set before Open.
	virtual void SetSoundFile(const char* path) = 0;
	// format is an export format text ("Preset|MP4 (MPEG4-AAC)"); the frames are firstImage's
	// size.
	[[nodiscard]] virtual bool Open(
	    const char* path, float framesPerSecond, VD_BaseImage& firstImage, const char* format)
	    = 0;
	[[nodiscard]] virtual bool WriteFrame(VD_PixelBuffer& frame) = 0;
	// Finishes the movie; false when it could not be completed.
	[[nodiscard]] virtual bool Close() = 0;
	// What went wrong last, for the user; empty when nothing is known.
	virtual VD_String ErrorText() const = 0;
};

// The writer over the program's movie writer (FFmpeg).
std::unique_ptr<PreviewWriter> MakeMoviePreviewWriter(bool hardwareAcceleration);
