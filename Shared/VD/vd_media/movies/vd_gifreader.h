#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_media/movies/vd_mediabaseio.h"

struct VD_PixelBuffer;

// Plays an animated GIF, or reads a still one, with a decoder of its own (a scan of its blocks,
// then LZW): composes its frames one over the other on a canvas the size of the
// first frame (of the logical screen when the first frame does not lie inside it), honouring each
// frame's offset and its disposal to the background, and copies the canvas into the caller's
// buffer. Stepping to the next frame composes that frame only. A frame whose image data is
// damaged while its blocks are whole is drawn as far as it decodes, the frames after it over
// that; a frame reaching past the logical screen is clipped to it, as the common decoders clip
// it; where the blocks break off, the frames before are kept, followed by those of another GIF
// found further in the file, as ffmpeg finds one. A failed open leaves an error record (code
// kRefused) saying why.
//
// One thread at a time.
class GIFReader : public VD_MediaBaseIO {
public:
	// How a frame leaves the canvas for the next one.
	static constexpr uint8_t kDisposalLeave = 1;
	static constexpr uint8_t kDisposalBackground = 2;
	static constexpr uint8_t kDisposalPrevious = 3;
	// The code of the error record of a failed open.
	static constexpr int32_t kRefused = -5;
	// When the first frame gives no usable delay.
	static constexpr float kDefaultFrameRate = 24.0f;

	GIFReader();
	~GIFReader() override;

	// Opens a GIF by UTF-8 path; false when it is not one or has no first frame.
	[[nodiscard]] bool Open(const char* path);
	void Close();

	// Brings the canvas to the frame on screen at frame n's time (n over the rate, the frames
	// lasting their delays) and copies it into the target.
	void ReadFrame(int32_t frameNumber, VD_PixelBuffer& target);
	// Composes the GIF's frame n (its nth image, whatever its delay) onto the canvas and copies
	// the canvas into the target.
	void RenderFrame(int32_t frameNumber, VD_PixelBuffer& target);

	// The canvas size, -1 while it has no pixels.
	int32_t Width() const { return fCanvas.Width(); }
	int32_t Height() const { return fCanvas.Height(); }
	// The frames of the rate its delays span: its images' count when all have one delay.
	int32_t FrameCount() const { return fFrameCount; }
	float FrameRate() const { return fFrameRate; }
	// The GIF's frame (its image, as RenderFrame counts them) the canvas shows, -1 right after
	// Open.
	int32_t CurrentFrame() const { return fCurrentFrame; }
	// After an open of a GIF with damaged frames, which are shown only as far as they decode or
	// left out, and why; empty when every frame is read.
	const std::string& PartlyReadReason() const { return fPartlyRead; }

	// A frame as the scan of the file's blocks found it, which the reader draws with its own
	// decoder: where it lies, its graphic control, and whether its image data does not decode
	// whole (drawn as far as it does) or it does not lie inside the logical screen (clipped).
	struct ScannedFrame {
		// Counted from 0.
		int32_t frame = 0;
		// Where its image descriptor begins, after the separator.
		int64_t descriptor = 0;
		// The graphic control before it, when there is one.
		bool control = false;
		uint8_t controlFlags = 0;
		uint8_t transparent = 0;
		// Its image data does not decode whole.
		bool damagedData = true;
		// It does not lie inside the logical screen.
		bool outside = false;
		// Its size as its descriptor gives it.
		int32_t width = 0;
		int32_t height = 0;
		// Of the GIFs in the file, the one it belongs to (0 for the file's own), and whether it
		// is that GIF's first frame.
		int32_t segment = 0;
		bool startsSegment = false;
	};

	// A GIF found further in a file past damage to its blocks, as ffmpeg finds one: from its
	// header on, its frames follow those before, drawn by the reader.
	struct Segment {
		// Where its header begins.
		int64_t header = 0;
		int32_t screenWidth = 0;
		int32_t screenHeight = 0;
	};

private:
	void _CopyCanvas(VD_PixelBuffer& target);
	// Where each image starts by the delays (hundredths of a second, 0 for none), once the
	// images are counted; none are kept when every image lasts one frame of the rate.
	void _TimePages(const std::vector<int32_t>& delays, int32_t firstDelay);
	// The image on screen at frame n's time; past the delays' span, past the last image.
	int32_t _PageAt(int32_t frameNumber) const;
	// Opens the file the frames are read from.
	bool _OpenSource(const char* path);
	// Takes the global colour table of the segment; false when it cannot be read.
	bool _SegmentColors(int32_t segment);
	// The frame of the number as the scan found it; null past the last.
	const ScannedFrame* _Scanned(int32_t frameNumber) const;
	// Composes what decodes of a frame onto the canvas; the first frame
	// onto a canvas filled as the common decoders fill it.
	void _Compose(const ScannedFrame& scanned);
	// Clears the last frame's rectangle when it is disposed to the background.
	void _DisposeLast();

	float fFrameRate = kDefaultFrameRate;
	int32_t fCurrentFrame = -1;
	int32_t fPageCount = 0;
	// Frames of the rate: the rate's frame is fFrameUnit over fUnitDivisor hundredths, and each
	// image's start is kept in hundredths over fUnitDivisor; no starts when frame n is image n.
	int32_t fFrameCount = 0;
	int64_t fFrameUnit = 1;
	int64_t fUnitDivisor = 1;
	std::vector<int64_t> fPageStarts;
	uint8_t fLastDisposal = kDisposalLeave;
	// Inclusive, in canvas pixels.
	VD_Rect fLastRect;
	VD_BaseImage fCanvas;
	std::string fPartlyRead;
	std::vector<ScannedFrame> fFrames;
	// The file, while it is open.
	FILE* fSource = nullptr;
	// The file's GIF, then those found further in it.
	std::vector<Segment> fSegments;
	// The global colour table of one of them as 32-bit pixels, opaque black past its end, with
	// its header's flags and background colour index.
	int32_t fColorsSegment = -1;
	std::vector<uint32_t> fGlobalColors;
	uint8_t fGlobalFlags = 0;
	uint8_t fBackgroundIndex = 0;
	// The file's logical screen's size, and whether the canvas is the first frame (inside the
	// screen) rather than the screen.
	int32_t fScreenWidth = 0;
	int32_t fScreenHeight = 0;
	bool fCanvasIsFirstFrame = true;
};
