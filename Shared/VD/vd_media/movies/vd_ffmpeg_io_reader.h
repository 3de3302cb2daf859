#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "vd_media/movies/vd_mediabaseio.h"

class FFmpegBoundedOpen;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;
struct AVStream;
struct AVRational;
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
	// Open, reading from an open descriptor of a regular file (read from its start whatever its
	// offset, which is left alone) rather than a path; name is for the messages and for the
	// kinds known by their extension, never opened. Nothing else is opened either: a playlist,
	// a concatenation list or a pattern naming other files does not open.
	[[nodiscard]] bool OpenDescriptor(
	    int descriptor, const char* name, bool wantVideo, bool wantSound);
	void Close();

	// Puts the picture on screen at frame n's time (n over the rate, from the first picture)
	// into the target, turned and mirrored as the video's display matrix says, as players show
	// it; the target must be at least as large as the picture shown, and one of another size is
	// left unchanged. Past the end, the last picture.
	void ReadFrame(int32_t frameNumber, VD_PixelBuffer& target);
	// Decodes one packet (null drains the decoder) for a caller's own packet loop: sound is
	// appended to the samples, pictures are dropped. Negative FFmpeg status on failure.
	int32_t DecodePacket(AVCodecContext* decoder, AVPacket* packet);
	// Decodes every packet of the file; false without an open input or sound stream.
	bool DecodeAll();

	// The picture's size as shown: turned by the video's display matrix.
	int32_t Width() const { return fTurn.quarter ? fHeight : fWidth; }
	int32_t Height() const { return fTurn.quarter ? fWidth : fHeight; }
	int32_t FrameCount() const { return fFrameCount; }
	// The video's rate, the one frame numbers count in: exact as a fraction, a float otherwise.
	float FrameRate() const { return fFrameRate; }
	int32_t FrameRateNumerator() const { return fRateNum; }
	int32_t FrameRateDenominator() const { return fRateDen; }
	// Why the last open failed, in a few words for a person ("no decoder for its video codec
	// ..."); empty after a successful one. The reader prints nothing: its callers tell it.
	const std::string& FailureReason() const { return fFailureReason; }
	// After a successful open, why only part of the movie can be shown ("its data breaks off
	// after ..."); empty for a whole one.
	const std::string& PartlyReadReason() const { return fPartlyRead; }

	uint32_t SampleCount() const { return fSampleCount; }
	const float* Samples() const { return fSamples.get(); }
	// Channels and sample rate of the sound decoder; 0 without one.
	int32_t AudioChannels() const;
	int32_t AudioSampleRate() const;
	// With a sound decoder: frames, sample rate, channels and format 6 (float); else untouched.
	void AudioFormat(VD_SoundFormat& out) const;
	// Hands the samples over; the reader keeps none.
	std::unique_ptr<float[]> TakeSamples();

	// Between frame numbers and time stamps in the video stream's time base (truncating), at the
	// reader's rate.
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
	// Open's work once the path is known to be a regular file of that many bytes, within the
	// open's budget.
	bool _OpenInput(const char* path, int64_t fileBytes, bool wantVideo, bool wantSound,
	    FFmpegBoundedOpen& bounds);
	// Closes what is open and forgets the last file's properties and reasons, before an open
	// of the file named name (a path, or the name a handed file's messages use).
	void _Begin(const char* name);
	// Open's steps once the file is known; reads from fFile.descriptor when that is set.
	bool _Open(const char* path, int64_t fileBytes, bool wantVideo, bool wantSound);
	// Reading and seeking in fFile for the libraries, as a file opened by path reads.
	static int _ReadFile(void* file, uint8_t* into, int size);
	static int64_t _SeekFile(void* file, int64_t offset, int whence);
	// The libraries' question whether to stop, asked of the open's budget: non-zero once the
	// open has used its processor time or probed too many packets.
	static int _OverBudget(void* budget);
	// A step of Open: finds and opens the decoder of the best stream of the type.
	int32_t OpenCodecContext(
	    int32_t& streamIndex, AVCodecContext*& decoder, AVFormatContext* input, int32_t mediaType);
	void _AppendSamples(const AVFrame* frame, int32_t channels);
	int32_t _ConvertPicture(const AVFrame* frame);
	// How the stream's display matrix turns its pictures; none for a matrix that turns by
	// other than quarter turns.
	void _ChooseTurn();
	// False, with the error record made, when a video stream declares more pixels than a still
	// image may have.
	bool _PicturesWithinLimit();
	// The largest picture block the video streams declare, or the largest any may have when one
	// declares no size.
	int64_t _LargestPictureBytes() const;
	// Failure of an open: the error record, the reason for a person, everything closed.
	bool _FailOpen(int32_t code, const char* message, const std::string& reason);

	// The video's rate and count, from the stream's header, then from its packets and pictures.
	void _ChooseRate();
	// Once a picture is decoded: the rate the codec's header gives, where the average is not
	// one a stream on the base rate's grid can have.
	void _TakeCodecRate();
	void _SetRate(AVRational rate);
	int32_t _HeaderFrameCount() const;
	// Whether every picture the container's index lists starts within a quarter of a frame of a
	// multiple of the rate's frame from the first; false without an index.
	bool _StampsOnGrid(AVRational rate) const;
	// The time the video's packets span, in the stream's time base from the first picture's time
	// stamp, and whether the file ends inside the last packet; false when no packet tells. With
	// decodeTail the pictures from the last key frame are decoded, and a last packet that gives
	// no whole picture is one the file ends inside.
	bool _MeasurePacketSpan(int64_t& end, bool& endsInPacket, bool decodeTail);
	// Bytes of the file from the offset, read apart from the libraries; false when it has fewer.
	bool _ReadHead(int64_t at, uint8_t* into, size_t bytes) const;
	// Whether a transport stream's file ends inside one of its fixed-size packets.
	bool _EndsInsideTransportPacket(int64_t fileBytes) const;
	// Whether a program stream's file ends inside a pack or one of its packets.
	bool _EndsInsideProgramPacket(int64_t fileBytes) const;
	// An ASF file's size and length in frames as its header declares them; false for another
	// kind, a broadcast, or a header that does not tell.
	bool _AsfDeclared(int64_t& fileBytes, int64_t& frames) const;
	// Decodes from the start until the first picture, whose time stamp becomes the movie's
	// origin; false when no picture can be decoded.
	bool _FindFirstPicture();

	// The frame search (times in microseconds from the origin).
	int64_t _FrameTime(int64_t frameNumber) const;
	int64_t _PictureTime(const AVFrame* frame) const;
	// Leaves the picture on screen at the time, or when none is, the first one after it.
	void _Search(int64_t time);
	// Decodes on until a picture after the time arrives or the stream ends.
	void _DecodeForward(int64_t time);
	void _ReceivePictures(int64_t time);
	// To the key frame at or before the time; false when the container cannot seek there.
	bool _SeekTo(int64_t time);
	// Back to the start of the stream, as decoding from the first packet would be.
	void _Rewind();
	bool _RewindInput();
	// Forgets every picture held and what the decoder had, after a seek.
	void _ForgetPictures();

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
	// The descriptor read from instead of a path, with where the libraries stand in it; the
	// budget is asked before each read, as it is when the libraries read a file themselves.
	struct DescriptorFile {
		int descriptor = -1;
		int64_t position = 0;
		int64_t size = 0;
		OpenBudget* budget = nullptr;
	};
	DescriptorFile fFile;
	AVIOContext* fFileIO = nullptr;
	// The file opened last, for the messages.
	std::string fPath;
	std::string fFailureReason;
	std::string fPartlyRead;
	// The pictures' size as coded.
	int32_t fWidth = 0;
	int32_t fHeight = 0;
	// How a picture is shown: a quarter turn either way, then mirrored left to right (its rows
	// reversed) or top to bottom.
	struct Turn {
		bool quarter = false;
		bool clockwise = false;
		bool mirrorRows = false;
		bool mirrorColumns = false;
		bool Turns() const { return quarter || mirrorRows || mirrorColumns; }
	};
	Turn fTurn;
	float fFrameRate = 0;
	int32_t fRateNum = 0;
	int32_t fRateDen = 1;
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
	// The converter's output, in rows it may write past the picture's width.
	AVFrame* fConverted = nullptr;
	VD_PixelBuffer* fTarget = nullptr;

	// The search: the first picture's time stamp (the movie's time 0), how far past a time a
	// picture's stamp may lie and still count as on screen then (its rounding in the stream's
	// time base or a camera clock's wandering, a quarter of a frame), the picture on screen at
	// the time asked last and the first picture after it, held by reference, with their times.
	int64_t fOrigin = 0;
	bool fOriginKnown = false;
	int64_t fTolerance = 0;
	int64_t fLastPictureTime = 0;
	AVFrame* fShown = nullptr;
	AVFrame* fAhead = nullptr;
	int64_t fShownTime = 0;
	int64_t fAheadTime = 0;
	bool fHasShown = false;
	bool fHasAhead = false;
	// Whether decoding can go on from where it stands (after the pictures held), whether the end
	// of the file was handed to the decoder and whether it has given its last picture since, and
	// whether it waits for a key picture after a seek into the stream.
	bool fGoesOn = false;
	bool fDrained = false;
	bool fEnded = false;
	bool fAwaitKey = false;
	// Whether decoding stands after a seek into the stream rather than after its start,
	// whether a picture was timed since, and whether one came that could not be: its time is
	// known only from the pictures before it.
	bool fSeeked = false;
	bool fHasLastPicture = false;
	bool fUnplaced = false;
};
