#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/foundation/vd_path.h"
#include "vd_media/movies/vd_movieio.h"

class FFMPEGWriter;
class VD_BaseImage;
struct VD_PixelBuffer;

// Writes one movie through FFMPEGWriter: construct, SetPath (when there is sound), Open,
// WriteFrame once per frame, UpdateBackEndPath, Close.
class VD_MovieWriter : public VD_MovieIO {
public:
	VD_MovieWriter();
	~VD_MovieWriter() override;

	// The sound file muxed into the movie; null gives none.
	void SetPath(const char* path);
	const VD_Path& Path() const { return fSoundtrackPath; }
	// Copies a non-empty soundtrack path into the back end.
	void UpdateBackEndPath();

	// formatKey is a format's display name, optionally after "Preset|" or "Preset!"; any other
	// key reaches the encoder unchanged. On failure the back end stays attached for LastError
	// until Close. window is accepted for the callers' sake.
	[[nodiscard]] bool Open(const char* outputPath, float framesPerSecond, uint32_t frameCount,
	    VD_BaseImage& firstImage, const char* formatKey, void* window);
	// False without a back end or when the frame could not be encoded and written.
	[[nodiscard]] bool WriteFrame(VD_PixelBuffer& frame);
	// Finishes the movie, puts it in place of the output path and drops the back end. False
	// when the movie could not be completed: nothing is then left at the output path's place
	// but what was there before, and CloseFailure says why. True when nothing was open.
	[[nodiscard]] bool Close();
	// Why the last Close that had a movie open could not finish it; empty when it did. Kept
	// past the back end, whose error record goes with it.
	const VD_String& CloseFailure() const { return fCloseFailure; }
	// Drops the movie without putting it in place (a render that failed).
	void Discard();

	VD_Error* LastError() const override;
	// For render managers that hand frames to the back end directly; null before Open.
	FFMPEGWriter* BackEnd() const { return fBackEnd.get(); }

	// Legacy QuickTime settings, carried for the callers; the FFmpeg back end reads none.
	VD_String fQuickTimeCodec;
	VD_String fSecondSetting;
	int32_t fQualityLevel = 3;
	int32_t fPixelDepth = 32;
	VD_String fThirdSetting;

private:
	VD_Path fSoundtrackPath;
	std::unique_ptr<FFMPEGWriter> fBackEnd;
	VD_String fCloseFailure;
};
