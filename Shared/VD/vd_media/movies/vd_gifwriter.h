#pragma once

#include <cstdint>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_palette.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"

struct FIMULTIBITMAP;
struct VD_PixelBuffer;

// Writes an animated GIF through FreeImage, one 32-bit frame at a time with its display time.
// Every frame is reduced to one shared palette (the GIF's global palette, fixed by the first
// frame) and, with frame differencing, only the rectangle that changed is written.
//
// The file is written beside the destination under a temporary name and renamed into place by
// Close, so an existing destination stays whole until the new file is complete.
//
// Order: construct, set the settings, Open, AddFrame for every frame, Close (or destroy).
class VD_GifWriter {
public:
	// Status of Open.
	static constexpr int32_t kCannotWrite = -5;
	// Shortest frame, in seconds.
	static constexpr float kMinFrameSeconds = 0.02f;

	VD_GifWriter();
	// Closes, then frees the frames.
	~VD_GifWriter();
	VD_GifWriter(const VD_GifWriter&) = delete;
	VD_GifWriter& operator=(const VD_GifWriter&) = delete;

	// 0, or kCannotWrite when nothing can be written beside the destination.
	[[nodiscard]] int32_t Open(const char* path);
	// Appends a 32-bit frame shown for seconds (at least kMinFrameSeconds), to the nearest
	// hundredth that keeps the animation's length. A frame of another size than the first is
	// skipped.
	void AddFrame(VD_PixelBuffer& buffer, float seconds);
	// Finishes the file and puts it in place. False when nothing was open, no frame was added
	// or the file could not be written or put in place; the destination is then left as it was,
	// and CloseFailure says why.
	bool Close();
	// Why the last Close that had a file open could not finish it; empty when it did.
	const VD_String& CloseFailure() const { return fCloseFailure; }
	// Ends the file without putting it in place (a render that failed or was stopped): the
	// destination is left as it was, and the frames held are dropped without being encoded.
	void Discard();

	int32_t FrameCount() const { return fFrameCount; }
	const VD_Palette& Palette() const { return fPalette; }
	int32_t TransparentIndex() const { return fTransparentIndex; }

	// Settings, read by the first frame after Open.

	// Palette colours wanted, 2 to 256.
	int32_t fColorCount = 16;
	bool fDither = false;
	// Write only the rectangle that changed since the previous frame.
	bool fFrameDifferencing = true;
	// Reserve the last palette colour for pixels with alpha below 128.
	bool fTransparency = true;
	// Colours chosen by the user: "|"-separated red, green, blue and one more field per colour,
	// after one leading field. Empty to quantise the first frame.
	VD_String fPaletteText;

private:
	void _BuildPalette(VD_PixelBuffer& buffer);
	// The delay of the frame shown for seconds, in hundredths, the rounding of the frames
	// before it carried into it.
	int32_t _FrameHundredths(float seconds);

	VD_Path fDestinationPath;
	VD_Path fTempPath;
	VD_String fCloseFailure;
	FIMULTIBITMAP* fMultiBitmap = nullptr;
	int32_t fFrameCount = 0;
	int32_t fWidth = 0;
	int32_t fHeight = 0;
	int32_t fTransparentIndex = -1;
	// The animation's time so far, and the part of it the written delays hold.
	double fShownSeconds = 0.0;
	int64_t fWrittenHundredths = 0;
	VD_Palette fPalette;
	// Palette indices of the previous frame and of the frame being added.
	VD_BaseImage fPreviousFrame;
	VD_BaseImage fCurrentFrame;
};
