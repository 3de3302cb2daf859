#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/foundation/vd_path.h"
#include "vd_media/movies/vd_ffmpeg_io_outputstream.h"
#include "vd_media/movies/vd_mediabaseio.h"

struct AVCodec;
struct AVCodecContext;
struct AVDictionary;
struct AVFormatContext;
struct AVFrame;
struct AVOutputFormat;
struct AVChannelLayout;
struct VD_PixelBuffer;
class VD_BaseImage;
class VD_SoundClip16;

// Writes a movie with an optional soundtrack through FFmpeg. The container comes from the output
// file's extension, the codecs from the container or from the named row of the export-format
// table. Frames arrive as 32-bit pixel buffers whose last row is the picture's top row; after
// each frame the soundtrack is encoded up to the same time, and the movie's sound ends with its
// last frame. Failures are kept in the error record; a failure while writing frames does not
// stop the writer.
class FFMPEGWriter : public VD_MediaBaseIO {
public:
	FFMPEGWriter();
	~FFMPEGWriter() override;

	// The sound file muxed into the next movie; null or empty for none.
	void SetPath(const char* path);
	const VD_Path& Path() const { return fSoundtrackPath; }

	// Starts a movie the size of the first frame (each side rounded down to even); the frame
	// itself is not written. frameCount and window are accepted and not used.
	[[nodiscard]] bool Open(const char* outputPath, float frameRate, uint32_t frameCount,
	    VD_PixelBuffer& firstFrame, const char* formatName, void* window);
	// Encodes the next frame and the sound up to its end; a negative FFmpeg status on failure.
	int32_t WriteVideoFrame(VD_PixelBuffer& frame);
	// Drains the encoders, writes the trailer, closes the file, puts it in place and resets the
	// writer. False when any of that failed: the file at the output path is then left as it was,
	// and the error record says why in words for the user.
	[[nodiscard]] bool Close();
	// Ends the movie without putting it in place and resets the writer.
	void Discard() { (void)_Release(false); }

	// What Open chose, for callers that report it.
	int32_t VideoCodecOverride() const { return fVideoCodecOverride; }
	int32_t AudioCodecOverride() const { return fAudioCodecOverride; }
	int32_t BitRateFactor() const { return fBitRateFactor; }
	int32_t PixelFormat() const { return fPixelFormat; }
	bool HasVideo() const { return fHasVideo; }
	bool HasAudio() const { return fHasAudio; }

private:
	[[nodiscard]] bool AddStream(FFMPEGOutputStream& stream, AVFormatContext* output,
	    const AVCodec*& encoder, int32_t codecId);
	[[nodiscard]] bool OpenVideo(
	    const AVCodec* encoder, FFMPEGOutputStream& stream, AVDictionary* options);
	[[nodiscard]] bool OpenAudio(
	    const AVCodec* encoder, FFMPEGOutputStream& stream, AVDictionary* options);
	AVFrame* AllocPicture(int32_t pixelFormat, int32_t width, int32_t height);
	AVFrame* AllocAudioFrame(int32_t sampleFormat, const AVChannelLayout* layout,
	    int32_t sampleRate, int32_t sampleCount);
	int32_t EncodeAndWrite(AVFormatContext* output, AVCodecContext* encoder,
	    FFMPEGOutputStream& stream, AVFrame* frame);
	// Fills the source frame with the soundtrack's next count samples (silence past its end).
	AVFrame* FillAudioFrame(FFMPEGOutputStream& stream, int32_t count);
	// Encodes the soundtrack's next count samples, at most a frame's worth.
	int32_t WriteAudioFrame(AVFormatContext* output, FFMPEGOutputStream& stream, int32_t count);
	// Encodes the sound up to the end of the frames written so far: whole encoder frames, the
	// rest too when last (the movie is ending).
	int32_t WriteSoundUpToVideo(bool last);
	void CloseStream(FFMPEGOutputStream& stream);
	// Frees the output context, its streams and the file, then the soundtrack; writes the
	// trailer first when finish is set and a video frame exists.
	// False when finishing was asked for and the file could not be completed and put in place.
	bool _Release(bool finish);
	// The movie is written to a new file beside the output path (O_EXCL, so nothing is written
	// through a link or into a file someone else made) and renamed over it only when whole.
	[[nodiscard]] bool _OpenTempFile(const char* outputPath);
	// Flushes and closes the file; with keep, syncs it and renames it into place, otherwise
	// removes it. False when it could not be kept, with why when asked.
	bool _CloseTempFile(bool keep, VD_String* why = nullptr);
	void _ChoosePixelFormat(const AVCodec* encoder);

	float fFrameRate = 0;
	std::unique_ptr<VD_BaseImage> fConversionImage;
	VD_Path fSoundtrackPath;
	std::unique_ptr<VD_SoundClip16> fSoundtrack;
	uint32_t fSoundtrackPosition = 0;
	int32_t fVideoCodecOverride = 0;
	int32_t fAudioCodecOverride = 0;
	int32_t fBitRateFactor = 1;
	FFMPEGOutputStream fVideoStream;
	FFMPEGOutputStream fAudioStream;
	// The container libavformat guessed, and the codecs chosen for it.
	const AVOutputFormat* fOutputFormat = nullptr;
	int32_t fVideoCodec = 0;
	int32_t fAudioCodec = 0;
	AVFormatContext* fOutput = nullptr;
	int32_t fPixelFormat = 0;
	bool fHasVideo = false;
	bool fHasAudio = false;
	bool fHeaderWritten = false;
	// The file being written and the path it replaces when complete.
	int fFile = -1;
	VD_Path fTempPath;
	VD_Path fTargetPath;
};
