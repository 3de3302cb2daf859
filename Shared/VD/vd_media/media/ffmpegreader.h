#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "vd_media/media/vd_mediabaseio.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;
struct VD_PixelBuffer;
struct VD_SoundFormat;

// Reads movie and sound files through FFmpeg: opens a decoder for the best video stream, the best
// sound stream or both; pictures decode into 32-bit pixel buffers by frame number, sound into one
// growing array of interleaved float samples. Failures are kept in the error record.
class FFMPEGReader : public VD_MediaBaseIO {
public:
	FFMPEGReader();
	~FFMPEGReader() override;

	// Closes first; false (with everything closed again) when the file does not open or no wanted
	// stream can be decoded.
	[[nodiscard]] bool Open(const char* path, bool wantVideo, bool wantSound);
	void Close();

	// Puts the picture of frame n into the target, which must be at least as large as the video;
	// a target of another size than the video's is left unchanged.
	void ReadFrame(int32_t frameNumber, VD_PixelBuffer& target);
	// Decodes one packet (null drains the decoder): pictures go into the target of the current
	// ReadFrame, sound is appended to the samples. Negative FFmpeg status on failure.
	int32_t DecodePacket(AVCodecContext* decoder, AVPacket* packet);
	// Decodes every packet of the file; false without an open input or sound stream.
	bool DecodeAll();

	int32_t Width() const { return fWidth; }
	int32_t Height() const { return fHeight; }
	int32_t FrameCount() const { return fFrameCount; }
	float FrameRate() const { return fFrameRate; }

	uint32_t SampleCount() const { return fSampleCount; }
	const float* Samples() const { return fSamples.get(); }
	// Channels and sample rate of the sound decoder; 0 without one.
	int32_t AudioChannels() const;
	int32_t AudioSampleRate() const;
	// With a sound decoder: frames, sample rate, channels and format 6 (float); else untouched.
	void AudioFormat(VD_SoundFormat& out) const;
	// Hands the samples over; the reader keeps none.
	std::unique_ptr<float[]> TakeSamples();

	// Between frame numbers and time stamps in the video stream's time base (truncating).
	int64_t FrameToTimestamp(int32_t frameNumber) const;
	int64_t TimestampToFrame(int64_t timestamp) const;

	static const char* ErrorText(int32_t status) { return StatusText(status); }

	// For callers that run a packet loop of their own.
	AVFormatContext* Input() const { return fInput; }
	AVCodecContext* VideoDecoder() const { return fVideoDecoder; }
	AVCodecContext* AudioDecoder() const { return fAudioDecoder; }
	int32_t VideoStreamIndex() const { return fVideoStreamIndex; }
	int32_t AudioStreamIndex() const { return fAudioStreamIndex; }

private:
	// Open's work once the path is known to be a regular file, within the open's budget.
	bool _OpenInput(const char* path, bool wantVideo, bool wantSound);
	// The libraries' question whether to stop, asked of the open's budget: non-zero once the
	// open has used its processor time or probed too many packets.
	static int _OverBudget(void* budget);
	// A step of Open: finds and opens the decoder of the best stream of the type.
	int32_t OpenCodecContext(
	    int32_t& streamIndex, AVCodecContext*& decoder, AVFormatContext* input, int32_t mediaType);
	void _AppendSamples(const AVFrame* frame, int32_t channels);
	int32_t _ConvertPicture(const AVFrame* frame);
	// The frame number a decoded picture's time stamp stands for, rounded to the nearest.
	int64_t _PictureNumber(const AVFrame* frame) const;
	// False, with the error record made, when a video stream declares more pixels than a still
	// image may have.
	bool _PicturesWithinLimit();
	int64_t _StartTime() const;
	// One line on the error output naming the file, what failed and why.
	void _Complain(const char* what, const char* reason) const;

	// What an open may still take.
	struct OpenBudget {
		// The opening thread's processor time (ns) at which it gives up; 0 outside Open.
		int64_t processorEnd = 0;
		// While the streams are probed, the libraries' questions so far; -1 otherwise.
		int64_t probeQuestions = -1;
		// Why the open was stopped; null while it goes on.
		const char* stoppedBecause = nullptr;
	};
	OpenBudget fOpenBudget;
	// The file opened last, for the messages.
	std::string fPath;
	int32_t fWidth = 0;
	int32_t fHeight = 0;
	float fFrameRate = 0;
	int32_t fFrameCount = 0;
	uint32_t fSampleCount = 0;
	uint32_t fSampleCapacity = 0;
	std::unique_ptr<float[]> fSamples;
	int32_t fVideoStreamIndex = -1;
	int32_t fAudioStreamIndex = -1;
	AVFormatContext* fInput = nullptr;
	AVCodecContext* fVideoDecoder = nullptr;
	AVCodecContext* fAudioDecoder = nullptr;
	AVStream* fVideoStream = nullptr;
	AVStream* fAudioStream = nullptr;
	int32_t fPixelFormat = -1;
	AVFrame* fFrame = nullptr;
	AVPacket* fPacket = nullptr;
	SwsContext* fScaler = nullptr;
	VD_PixelBuffer* fTarget = nullptr;

	// While ReadFrame searches: the wanted frame, whether a picture was put into the target, and
	// whether a picture at or past the wanted frame arrived.
	int64_t fWantedFrame = -1;
	bool fConverted = false;
	bool fReached = false;
	// The number of the last picture the decoder delivered, and of the one it delivers next
	// when nothing has moved it since (-1 when unknown).
	int64_t fLastPicture = -1;
	int64_t fNextPicture = -1;
};
