#include "vd_media/media/ffmpegreader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_encoding.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_media/media/ffmpegsetup_p.h"
#include "vd_media/media/vd_imagefiles.h"
#include "vd_media/media/vd_soundformat.h"
#include "vd_platform/thread/vdp_thread.h"

namespace {

constexpr int32_t kOpenFailed = 6503;
constexpr int32_t kStreamFailed = 6505;
constexpr int32_t kDecodeFailed = 6402;
constexpr int32_t kConversionFailed = 6606;
// How far ahead of the last picture a frame may lie for decoding to go on without a seek.
constexpr int64_t kResumeFrames = 30;
// The processor time opening a movie may take: a good one takes a small part of a second, even
// one of the largest pictures, whose probing decodes a few of them.
constexpr int64_t kOpenBudgetSeconds = 15;
// The bytes of packets read to learn the streams: FFmpeg's own default, fixed here.
constexpr int64_t kProbeBytes = 5000000;
// While the streams are probed the libraries ask whether to stop before each packet they read
// and each read of the file, and they hold every packet read. The bytes of those packets are
// bounded above, not their count: a 17 MB file of a million one-byte packets that never tell
// the picture's size held 585 MB. A good movie's streams are known after a few thousand.
constexpr int64_t kMaxProbeQuestions = 100000;

// The nearest integer, halves away from zero, of num / den in single precision.
float RoundedRate(AVRational rate)
{
	return std::round(float(rate.num) / float(rate.den));
}

// One sample of a frame as a float around 0; planar formats keep channel c in plane c.
float SampleValue(const AVFrame* frame, int32_t format, int32_t i, int32_t c, int32_t channels)
{
	const bool planar = av_sample_fmt_is_planar(AVSampleFormat(format)) != 0;
	const uint8_t* plane = planar ? frame->extended_data[c] : frame->extended_data[0];
	const int32_t at = planar ? i : i * channels + c;
	switch (av_get_packed_sample_fmt(AVSampleFormat(format))) {
	case AV_SAMPLE_FMT_U8:
		// Unsigned bytes centre on 128, so the range matches the signed formats'.
		return (float(plane[at]) - 128.0f) / 128.0f;
	case AV_SAMPLE_FMT_S16:
		return float(reinterpret_cast<const int16_t*>(plane)[at]) / 32767.0f;
	case AV_SAMPLE_FMT_S32:
		return float(double(reinterpret_cast<const int32_t*>(plane)[at]) * (1.0 / 2147483648.0));
	case AV_SAMPLE_FMT_FLT:
		return reinterpret_cast<const float*>(plane)[at];
	case AV_SAMPLE_FMT_DBL:
		return float(reinterpret_cast<const double*>(plane)[at]);
	default:
		return 0.0f;
	}
}

bool IsKnownSampleFormat(int32_t format)
{
	switch (av_get_packed_sample_fmt(AVSampleFormat(format))) {
	case AV_SAMPLE_FMT_U8:
	case AV_SAMPLE_FMT_S16:
	case AV_SAMPLE_FMT_S32:
	case AV_SAMPLE_FMT_FLT:
	case AV_SAMPLE_FMT_DBL:
		return true;
	default:
		return false;
	}
}

// The failure of an open or a probe, told by its cause where that says more than the default:
// the limit that stopped it, or memory it was refused.
const char* OpenFailureReason(int status, const char* stoppedBecause, const char* otherwise)
{
	if (stoppedBecause != nullptr)
		return stoppedBecause;
	if (status == AVERROR(ENOMEM))
		return "it claims more memory than a movie may take";
	return otherwise;
}

// "video", "audio"... for a message; never null.
const char* MediaTypeName(AVMediaType type)
{
	const char* name = av_get_media_type_string(type);
	return name != nullptr ? name : "unknown";
}

} // namespace

FFMPEGReader::FFMPEGReader()
{
	SetUpFFmpeg();
}

FFMPEGReader::~FFMPEGReader()
{
	Close();
}

bool FFMPEGReader::Open(const char* path, bool wantVideo, bool wantSound)
{
	Close();
	fWidth = 0;
	fHeight = 0;
	fFrameRate = 0;
	fFrameCount = 0;
	fPixelFormat = -1;
	fPath = path != nullptr ? path : "";
	// A regular file only: a FIFO or device would block or never end, and the demuxer would
	// take other texts for network addresses.
	errno = 0;
	FILE* regular = path != nullptr ? OpenRegularFileForReading(path) : nullptr;
	if (regular == nullptr) {
		const int cause = errno;
		SetError(kOpenFailed,
		    path != nullptr && cause != ENOENT ? FileOpenFailureReason(path, cause).Buffer()
		                                       : "could not open video file");
		return false;
	}
	std::fclose(regular);
	// Opening and probing stop once this thread has used its budget of processor time, a measure
	// that does not grow with the machine's load.
	fOpenBudget.processorEnd
	    = vdp::ThreadProcessorNanoseconds() + kOpenBudgetSeconds * 1000000000;
	fOpenBudget.probeQuestions = -1;
	fOpenBudget.stoppedBecause = nullptr;
	const bool opened = _OpenInput(path, wantVideo, wantSound);
	fOpenBudget.processorEnd = 0;
	return opened;
}

bool FFMPEGReader::_OpenInput(const char* path, bool wantVideo, bool wantSound)
{
	fInput = avformat_alloc_context();
	if (fInput == nullptr) {
		SetError(kOpenFailed, "could not open video file");
		return false;
	}
	fInput->interrupt_callback.callback = &FFMPEGReader::_OverBudget;
	fInput->interrupt_callback.opaque = &fOpenBudget;
	// The packets read while probing are held until the streams are known: no more than this
	// many bytes of them.
	fInput->probesize = kProbeBytes;
	// A context of ours that does not open is freed by the library.
	const int status = avformat_open_input(&fInput, path, nullptr, nullptr);
	if (status < 0) {
		SetError(kOpenFailed, OpenFailureReason(status, fOpenBudget.stoppedBecause, "could not open video file"));
		Close();
		return false;
	}
	// The picture size the container declares is checked before any decoder allocates a
	// picture, and the decoders probing the streams are held to the same limit: a few kilobytes
	// may claim 16000 x 16000.
	if (!_PicturesWithinLimit()) {
		Close();
		return false;
	}
	std::vector<AVDictionary*> probeOptions(fInput->nb_streams, nullptr);
	for (AVDictionary*& options : probeOptions)
		av_dict_set_int(&options, "max_pixels", kMaxImageFilePixels, 0);
	fOpenBudget.probeQuestions = 0;
	const int probed = avformat_find_stream_info(fInput, probeOptions.data());
	fOpenBudget.probeQuestions = -1;
	for (AVDictionary*& options : probeOptions)
		av_dict_free(&options);
	// Stopped by the budget, the probe may still answer with what it had found: the file is
	// refused all the same, as one that takes that much to open.
	if (probed < 0 || fOpenBudget.stoppedBecause != nullptr) {
		SetError(kStreamFailed,
		    OpenFailureReason(
		        probed, fOpenBudget.stoppedBecause, "could not find stream information"));
		Close();
		return false;
	}
	if (!_PicturesWithinLimit()) {
		Close();
		return false;
	}
	if (wantVideo
	    && OpenCodecContext(fVideoStreamIndex, fVideoDecoder, fInput, AVMEDIA_TYPE_VIDEO) >= 0) {
		fVideoStream = fInput->streams[fVideoStreamIndex];
		fWidth = fVideoDecoder->width;
		fHeight = fVideoDecoder->height;
		AVRational rate = fVideoStream->avg_frame_rate;
		// Without an average rate the stream's base rate is the best guess; without either,
		// the rate a reader with nothing open answers.
		if (rate.num <= 0 || rate.den <= 0)
			rate = fVideoStream->r_frame_rate;
		fFrameRate = rate.num > 0 && rate.den > 0 ? RoundedRate(rate) : 30.0f;
		if (fVideoStream->nb_frames >= 1) {
			fFrameCount = int32_t(fVideoStream->nb_frames);
		} else {
			const AVRational base = fVideoStream->r_frame_rate;
			const AVRational timeBase = fVideoStream->time_base;
			int64_t duration = fVideoStream->duration;
			int64_t count = 0;
			if (duration != AV_NOPTS_VALUE && duration > 0 && base.den != 0 && timeBase.den != 0) {
				count = duration * base.num * timeBase.num / (int64_t(base.den) * timeBase.den);
			} else if (fInput->duration != AV_NOPTS_VALUE && fInput->duration > 0
			    && base.den != 0) {
				// Containers that give no stream duration still know the whole file's.
				count = av_rescale(fInput->duration, base.num, int64_t(base.den) * AV_TIME_BASE);
			}
			fFrameCount = int32_t(count);
		}
		fPixelFormat = fVideoDecoder->pix_fmt;
	}
	if (wantSound
	    && OpenCodecContext(fAudioStreamIndex, fAudioDecoder, fInput, AVMEDIA_TYPE_AUDIO) >= 0)
		fAudioStream = fInput->streams[fAudioStreamIndex];
	if (fVideoStream == nullptr && fAudioStream == nullptr) {
		SetError(kStreamFailed, "Could not find audio or video stream in the input");
		// Asked for sound alone, a file without any (an animated GIF's sound track is looked
		// for) is an answer, not a failure to tell.
		if (wantVideo)
			_Complain("Could not open the movie", "it holds no stream this program can decode");
		Close();
		return false;
	}
	fFrame = av_frame_alloc();
	if (fFrame == nullptr) {
		SetError(kDecodeFailed, "Could not allocate frame");
		_Complain("Could not open the movie", "out of memory for a frame");
		Close();
		return false;
	}
	fPacket = av_packet_alloc();
	if (fPacket == nullptr) {
		SetError(kDecodeFailed, "Could not allocate packet");
		_Complain("Could not open the movie", "out of memory for a packet");
		Close();
		return false;
	}
	return true;
}

int FFMPEGReader::_OverBudget(void* budget)
{
	OpenBudget& open = *static_cast<OpenBudget*>(budget);
	if (open.processorEnd <= 0)
		return 0;
	if (open.stoppedBecause == nullptr && vdp::ThreadProcessorNanoseconds() > open.processorEnd) {
		static const std::string sTooLong = "opening it took more than "
		    + std::to_string(kOpenBudgetSeconds) + " seconds of processor time";
		open.stoppedBecause = sTooLong.c_str();
	}
	if (open.stoppedBecause == nullptr && open.probeQuestions >= 0
	    && ++open.probeQuestions > kMaxProbeQuestions) {
		static const std::string sTooMany = "its streams were still unknown after "
		    + std::to_string(kMaxProbeQuestions) + " packets";
		open.stoppedBecause = sTooMany.c_str();
	}
	return open.stoppedBecause != nullptr ? 1 : 0;
}

void FFMPEGReader::Close()
{
	avcodec_free_context(&fVideoDecoder);
	avcodec_free_context(&fAudioDecoder);
	avformat_close_input(&fInput);
	av_packet_free(&fPacket);
	av_frame_free(&fFrame);
	sws_freeContext(fScaler);
	fScaler = nullptr;
	fSamples.reset();
	fSampleCount = 0;
	fSampleCapacity = 0;
	fVideoStream = nullptr;
	fAudioStream = nullptr;
	fVideoStreamIndex = -1;
	fAudioStreamIndex = -1;
	fTarget = nullptr;
	fNextPicture = -1;
}

int32_t FFMPEGReader::OpenCodecContext(
    int32_t& streamIndex, AVCodecContext*& decoder, AVFormatContext* input, int32_t mediaType)
{
	const AVMediaType type = AVMediaType(mediaType);
	const int32_t found = av_find_best_stream(input, type, -1, -1, nullptr, 0);
	if (found < 0) {
		SetError(kStreamFailed, "Could not find stream in input file");
		return found;
	}
	AVStream* stream = input->streams[found];
	const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
	if (codec == nullptr) {
		SetError(kStreamFailed, "Failed to match codec");
		const std::string why = std::string("no decoder for its ")
		    + MediaTypeName(type) + " codec " + avcodec_get_name(stream->codecpar->codec_id);
		_Complain("Could not open the movie", why.c_str());
		return AVERROR(EINVAL);
	}
	decoder = avcodec_alloc_context3(codec);
	if (decoder == nullptr) {
		SetError(kDecodeFailed, "Failed to allocate the codec context");
		const std::string why = std::string("out of memory for the ") + MediaTypeName(type)
		    + " decoder";
		_Complain("Could not open the movie", why.c_str());
		return AVERROR(ENOMEM);
	}
	int32_t status = avcodec_parameters_to_context(decoder, stream->codecpar);
	if (status < 0) {
		SetError(kDecodeFailed, "Failed to copy codec parameters to decoder context");
		const std::string why = std::string("its ") + MediaTypeName(type)
		    + " stream's parameters were refused (" + StatusText(status) + ")";
		_Complain("Could not open the movie", why.c_str());
		// A context that never opened is no decoder: flushing it later would crash.
		avcodec_free_context(&decoder);
		return status;
	}
	decoder->pkt_timebase = stream->time_base;
	decoder->max_pixels = kMaxImageFilePixels;
	status = avcodec_open2(decoder, codec, nullptr);
	if (status < 0) {
		SetError(kStreamFailed, "Failed to open codec");
		const std::string why = std::string("its ") + MediaTypeName(type)
		    + " decoder did not open (" + StatusText(status) + ")";
		_Complain("Could not open the movie", why.c_str());
		avcodec_free_context(&decoder);
		return status;
	}
	streamIndex = found;
	return 0;
}

bool FFMPEGReader::_PicturesWithinLimit()
{
	for (unsigned i = 0; i < fInput->nb_streams; i++) {
		const AVCodecParameters* parameters = fInput->streams[i]->codecpar;
		if (parameters->codec_type != AVMEDIA_TYPE_VIDEO)
			continue;
		const int64_t width = std::max(parameters->width, 0);
		const int64_t height = std::max(parameters->height, 0);
		if (width * height > kMaxImageFilePixels) {
			const std::string why = "the movie's pictures are " + std::to_string(width) + " x "
			    + std::to_string(height) + " pixels, more than the limit of "
			    + std::to_string(kMaxImageFilePixels) + " pixels";
			SetError(kStreamFailed, why.c_str());
			return false;
		}
	}
	return true;
}

void FFMPEGReader::_Complain(const char* what, const char* reason) const
{
	fprintf(stderr, "%s %s: %s\n", what, fPath.c_str(), reason != nullptr ? reason : "");
}

int64_t FFMPEGReader::_StartTime() const
{
	if (fVideoStream == nullptr || fVideoStream->start_time == AV_NOPTS_VALUE)
		return 0;
	return fVideoStream->start_time;
}

int64_t FFMPEGReader::_PictureNumber(const AVFrame* frame) const
{
	int64_t pts = frame->best_effort_timestamp;
	if (pts == AV_NOPTS_VALUE)
		pts = frame->pts;
	const AVRational rate = fVideoStream->r_frame_rate;
	if (pts == AV_NOPTS_VALUE || rate.num <= 0 || rate.den <= 0)
		return fWantedFrame;
	return av_rescale_q_rnd(pts - _StartTime(), fVideoStream->time_base, av_inv_q(rate),
	    AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
}

void FFMPEGReader::ReadFrame(int32_t frameNumber, VD_PixelBuffer& target)
{
	if (fInput == nullptr || fVideoStream == nullptr || fVideoDecoder == nullptr)
		return;
	if (target.width < fWidth || target.height < fHeight)
		return;
	fTarget = &target;
	fWantedFrame = frameNumber;
	fConverted = false;
	fReached = false;
	// Playing forward, the decoder goes on from the picture after the last one delivered
	// instead of going back to a key frame.
	const bool resume = fNextPicture >= 0 && frameNumber >= fNextPicture
	    && frameNumber - fNextPicture < kResumeFrames;
	fNextPicture = -1;
	fLastPicture = -1;
	if (!resume) {
		const int64_t t = FrameToTimestamp(frameNumber) + _StartTime();
		if (av_seek_frame(fInput, fVideoStreamIndex, t, AVSEEK_FLAG_BACKWARD) < 0)
			av_seek_frame(fInput, fVideoStreamIndex, _StartTime(), AVSEEK_FLAG_BACKWARD);
		// The decoders forget what they held for the previous position, so that nothing from
		// before the seek is taken for a picture after it.
		avcodec_flush_buffers(fVideoDecoder);
		if (fAudioDecoder != nullptr)
			avcodec_flush_buffers(fAudioDecoder);
	}

	bool failed = false;
	while (!fReached && av_read_frame(fInput, fPacket) >= 0) {
		int32_t status = 0;
		if (fPacket->stream_index == fVideoStreamIndex)
			status = DecodePacket(fVideoDecoder, fPacket);
		else if (fPacket->stream_index == fAudioStreamIndex && fAudioDecoder != nullptr)
			status = DecodePacket(fAudioDecoder, fPacket);
		av_packet_unref(fPacket);
		if (status < 0) {
			failed = true;
			break;
		}
	}
	// At the end of the file, decoders that hold pictures back still have the last ones.
	if (!fReached && !failed)
		DecodePacket(fVideoDecoder, nullptr);
	else if (fReached && !failed)
		fNextPicture = fLastPicture + 1;
	fWantedFrame = -1;
	fTarget = nullptr;
}

int32_t FFMPEGReader::DecodePacket(AVCodecContext* decoder, AVPacket* packet)
{
	// Packets fed from outside a frame search move the decoder on unseen.
	if (fWantedFrame < 0)
		fNextPicture = -1;
	int32_t status = avcodec_send_packet(decoder, packet);
	if (status < 0 && !(packet == nullptr && status == AVERROR_EOF)) {
		SetError(kDecodeFailed, "Error submitting a packet for decoding");
		_Complain("Could not decode the movie", StatusText(status));
		return status;
	}
	for (;;) {
		status = avcodec_receive_frame(decoder, fFrame);
		if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
			return 0;
		if (status < 0) {
			SetError(kDecodeFailed, "Error during decoding");
			_Complain("Could not decode the movie", StatusText(status));
			return status;
		}
		if (decoder->codec_type == AVMEDIA_TYPE_VIDEO) {
			status = 0;
			if (fWantedFrame >= 0) {
				const int64_t number = _PictureNumber(fFrame);
				fLastPicture = number;
				// Pictures arrive in display order: each one up to the wanted frame replaces
				// the one before; a later one is taken only when nothing came before it.
				const bool fits = fTarget->width == fWidth && fTarget->height == fHeight;
				if (fits && (number <= fWantedFrame || !fConverted)) {
					status = _ConvertPicture(fFrame);
					fConverted = status >= 0;
				}
				if (number >= fWantedFrame)
					fReached = true;
			}
			av_frame_unref(fFrame);
			if (status < 0)
				return status;
		} else {
			_AppendSamples(fFrame, decoder->ch_layout.nb_channels);
			av_frame_unref(fFrame);
		}
	}
}

int32_t FFMPEGReader::_ConvertPicture(const AVFrame* frame)
{
	// The target is sized for the declared picture, and the converter is made for one input:
	// a stream that changes its picture's size or format mid-way has that frame refused. An
	// input the converter cannot take would abort inside it rather than fail.
	const AVPixelFormat format = AVPixelFormat(frame->format);
	if (frame->width != fWidth || frame->height != fHeight
	    || (fScaler != nullptr && frame->format != fPixelFormat)) {
		SetError(kConversionFailed, "the picture changed its size or format");
		return -1;
	}
	if (fScaler == nullptr) {
		if (format <= AV_PIX_FMT_NONE || sws_isSupportedInput(format) <= 0) {
			SetError(kConversionFailed, "the picture's pixel format cannot be converted");
			return -1;
		}
		fPixelFormat = frame->format;
		fScaler = sws_getContext(fWidth, fHeight, format, fWidth, fHeight,
		    AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
		if (fScaler == nullptr) {
			SetError(kConversionFailed, "could not initialize the conversion context");
			_Complain("Could not convert the movie's pictures",
			    "the converter refused the picture's size or format");
			return -1;
		}
	}
	fTarget->EnsureRowBytes();
	uint8_t* planes[4] = {fTarget->data, nullptr, nullptr, nullptr};
	int strides[4] = {fTarget->rowBytes, 0, 0, 0};
	return sws_scale(fScaler, frame->data, frame->linesize, 0, fHeight, planes, strides);
}

void FFMPEGReader::_AppendSamples(const AVFrame* frame, int32_t channels)
{
	if (channels <= 0 || frame->nb_samples <= 0)
		return;
	const uint64_t added = uint64_t(frame->nb_samples) * uint64_t(channels);
	const uint64_t needed = fSampleCount + added;
	if (needed > UINT32_MAX)
		return;
	if (needed >= fSampleCapacity) {
		uint64_t capacity = fSampleCapacity == 0 ? needed : fSampleCapacity;
		while (capacity < needed)
			capacity *= 2;
		capacity = std::min<uint64_t>(capacity, UINT32_MAX);
		std::unique_ptr<float[]> grown(new (std::nothrow) float[capacity]());
		if (grown == nullptr)
			return;
		if (fSampleCount > 0)
			std::memcpy(grown.get(), fSamples.get(), fSampleCount * sizeof(float));
		fSamples = std::move(grown);
		fSampleCapacity = uint32_t(capacity);
	}
	const int32_t format = frame->format;
	if (IsKnownSampleFormat(format)) {
		float* out = fSamples.get() + fSampleCount;
		for (int32_t i = 0; i < frame->nb_samples; i++) {
			for (int32_t c = 0; c < channels; c++)
				*out++ = SampleValue(frame, format, i, c, channels);
		}
	}
	fSampleCount = uint32_t(needed);
}

bool FFMPEGReader::DecodeAll()
{
	if (fInput == nullptr || fAudioStream == nullptr)
		return false;
	while (av_read_frame(fInput, fPacket) >= 0) {
		int32_t status = 0;
		if (fPacket->stream_index == fVideoStreamIndex && fVideoDecoder != nullptr)
			status = DecodePacket(fVideoDecoder, fPacket);
		else if (fPacket->stream_index == fAudioStreamIndex && fAudioDecoder != nullptr)
			status = DecodePacket(fAudioDecoder, fPacket);
		av_packet_unref(fPacket);
		if (status < 0)
			return true;
	}
	// Decoders with delay still hold the end of the sound.
	if (fAudioDecoder != nullptr)
		DecodePacket(fAudioDecoder, nullptr);
	return true;
}

int32_t FFMPEGReader::AudioChannels() const
{
	return fAudioDecoder != nullptr ? fAudioDecoder->ch_layout.nb_channels : 0;
}

int32_t FFMPEGReader::AudioSampleRate() const
{
	return fAudioDecoder != nullptr ? fAudioDecoder->sample_rate : 0;
}

void FFMPEGReader::AudioFormat(VD_SoundFormat& out) const
{
	if (fAudioDecoder == nullptr)
		return;
	const int32_t channels = fAudioDecoder->ch_layout.nb_channels;
	out.frames = channels > 0 ? int64_t(fSampleCount / uint32_t(channels)) : 0;
	out.samplerate = fAudioDecoder->sample_rate;
	out.channels = channels;
	out.format = VD_SoundFormat::kFloat;
}

std::unique_ptr<float[]> FFMPEGReader::TakeSamples()
{
	fSampleCount = 0;
	fSampleCapacity = 0;
	return std::move(fSamples);
}

int64_t FFMPEGReader::FrameToTimestamp(int32_t frameNumber) const
{
	if (fVideoStream == nullptr)
		return 0;
	const AVRational rate = fVideoStream->r_frame_rate;
	const AVRational timeBase = fVideoStream->time_base;
	const int64_t divisor = int64_t(rate.num) * timeBase.num;
	if (divisor == 0)
		return 0;
	return int64_t(frameNumber) * rate.den * timeBase.den / divisor;
}

int64_t FFMPEGReader::TimestampToFrame(int64_t timestamp) const
{
	if (fVideoStream == nullptr)
		return 0;
	const AVRational rate = fVideoStream->r_frame_rate;
	const AVRational timeBase = fVideoStream->time_base;
	const int64_t divisor = int64_t(rate.den) * timeBase.den;
	if (divisor == 0)
		return 0;
	return timestamp * timeBase.num * rate.num / divisor;
}
