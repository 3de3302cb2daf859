#include "vd_media/movies/vd_ffmpeg_io_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_media/movies/vd_ffmpeg_io_setup_p.h"
#include "vd_media/movies/vd_finishfailure.h"
#include "vd_media/movies/vd_movieformats.h"
#include "vd_media/sounds/vd_soundclip16.h"

namespace {

constexpr int32_t kFileFailed = 6601;
constexpr int32_t kEncodeFailed = 6606;
constexpr int32_t kAudioCodecFailed = 6607;
constexpr int32_t kSoundtrackFailed = 6608;
constexpr int32_t kFrameDataFailed = 6402;

// Encoders that take any number of samples per frame get this many at a time.
constexpr int32_t kVariableFrameSamples = 10000;
constexpr const char* kHevcMessage = "Can't encode H.265 video. Your GPU may not be supported. An "
                                     "NVIDIA GPU is recommended for H.265 encoding.";

struct VideoCodecWord {
	const char* word;
	AVCodecID codec;
	int32_t bitRateFactor;
};

constexpr VideoCodecWord kVideoCodecWords[] = {
    {"h264", AV_CODEC_ID_H264, 1},
    {"h265", AV_CODEC_ID_HEVC, 1},
    {"png", AV_CODEC_ID_PNG, 1},
    {"prores", AV_CODEC_ID_PRORES, 1},
    {"mjpeg", AV_CODEC_ID_MJPEG, 4},
    {"raw", AV_CODEC_ID_RAWVIDEO, 1},
    {"mp4", AV_CODEC_ID_MPEG4, 3},
    {"wmv", AV_CODEC_ID_WMV2, 3},
    {"exr", AV_CODEC_ID_EXR, 1},
};

struct AudioCodecWord {
	const char* word;
	AVCodecID codec;
};

constexpr AudioCodecWord kAudioCodecWords[] = {
    {"pcm", AV_CODEC_ID_PCM_S16LE},
    {"aac", AV_CODEC_ID_AAC},
    {"alac", AV_CODEC_ID_ALAC},
    {"wma", AV_CODEC_ID_WMAV2},
    {"mp3", AV_CODEC_ID_MP3},
};

// The frame rate as an exact fraction, so that time stamps never drift from the rate asked
// for: the NTSC rates (29.97, 23.976, 59.94) become k * 1000 / 1001, every other rate its
// closest fraction with terms below 65536 (12.5 stays 25 / 2).
AVRational ExactFrameRate(float rate)
{
	if (!(rate > 0.0f) || !std::isfinite(rate))
		return AVRational {0, 1};
	const double ntsc = std::round(double(rate) * 1.001);
	if (ntsc >= 1.0 && std::fabs(double(rate) * 1001.0 - ntsc * 1000.0) < 1.0
	    && std::fabs(double(rate) - ntsc) > 1e-3)
		return AVRational {int(ntsc) * 1000, 1001};
	return av_d2q(double(rate), 65535);
}

bool IsAlphaFormat(AVPixelFormat format)
{
	switch (format) {
	case AV_PIX_FMT_ARGB:
	case AV_PIX_FMT_RGBA:
	case AV_PIX_FMT_ABGR:
	case AV_PIX_FMT_BGRA:
	case AV_PIX_FMT_YUVA420P:
	case AV_PIX_FMT_YUVA444P10LE:
		return true;
	default:
		return false;
	}
}

// The output context's byte sink: the writer's own file, so that every write is checked and
// the file can be put in place only when complete.
constexpr int kIoBufferSize = 64 * 1024;

int WriteToFile(void* opaque, uint8_t* data, int size)
{
	const int file = *static_cast<int*>(opaque);
	int done = 0;
	while (done < size) {
		const ssize_t n = write(file, data + done, size_t(size - done));
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			return AVERROR(n < 0 ? errno : ENOSPC);
		done += int(n);
	}
	return done;
}

// Why an FFmpeg status stopped the movie from being finished: a failed write's errno, or
// FFmpeg's own text.
VD_String FinishFailureWords(int32_t status)
{
	// FFmpeg's own codes are four-character tags, far from any errno.
	constexpr int32_t kLargestErrno = 4095;
	if (status < 0 && -status <= kLargestErrno)
		return WriteFailureWords(-status);
	return VD_String("the encoder could not finish it: %s", VD_MediaBaseIO::StatusText(status));
}

int64_t SeekInFile(void* opaque, int64_t offset, int whence)
{
	const int file = *static_cast<int*>(opaque);
	if (whence == AVSEEK_SIZE) {
		struct stat info;
		return fstat(file, &info) == 0 ? int64_t(info.st_size) : AVERROR(errno);
	}
	const off_t position = lseek(file, off_t(offset), whence & ~AVSEEK_FORCE);
	return position < 0 ? AVERROR(errno) : int64_t(position);
}

} // namespace

FFMPEGWriter::FFMPEGWriter()
    : fConversionImage(std::make_unique<VD_BaseImage>())
{
	SetUpFFmpeg();
}

FFMPEGWriter::~FFMPEGWriter()
{
	(void)Close();
}

void FFMPEGWriter::SetPath(const char* path)
{
	fSoundtrackPath = path != nullptr ? path : "";
}

void FFMPEGWriter::_ChoosePixelFormat(const AVCodec* encoder)
{
	fPixelFormat = AV_PIX_FMT_YUV420P;
	if (encoder == nullptr || encoder->pix_fmts == nullptr)
		return;
	fPixelFormat = encoder->pix_fmts[0];
	for (const AVPixelFormat* format = encoder->pix_fmts; *format != AV_PIX_FMT_NONE; format++) {
		if (*format == AV_PIX_FMT_RGB24 || *format == AV_PIX_FMT_BGR24) {
			fPixelFormat = *format;
		} else if (IsAlphaFormat(*format)) {
			fPixelFormat = *format;
			return;
		}
	}
}

bool FFMPEGWriter::Open(const char* outputPath, float frameRate, uint32_t /*frameCount*/,
    VD_PixelBuffer& firstFrame, const char* formatName, void* /*window*/)
{
	(void)_Release(false);

	fBitRateFactor = 1;
	fVideoCodecOverride = 0;
	fAudioCodecOverride = 0;
	const int32_t row = formatName != nullptr ? MovieFormatIndex(formatName) : -1;
	if (row >= 0) {
		MovieFormatDescription format;
		MovieFormatInfo(row, format);
		for (const VideoCodecWord& word : kVideoCodecWords) {
			if (format.videoCodec.Equals(word.word)) {
				fVideoCodecOverride = word.codec;
				fBitRateFactor = word.bitRateFactor;
			}
		}
		for (const AudioCodecWord& word : kAudioCodecWords) {
			if (format.audioCodec.Equals(word.word))
				fAudioCodecOverride = word.codec;
		}
	}

	if (!fSoundtrackPath.IsEmpty()) {
		fSoundtrack = std::make_unique<VD_SoundClip16>(fSoundtrackPath.Buffer());
		fSoundtrackPosition = 0;
		if (!fSoundtrack->Load()) {
			fSoundtrack.reset();
			SetError(kSoundtrackFailed, "soundtrack is unreadable");
			return false;
		}
	}

	// The encoders' blocks need the full limit, which no reader's open lowers while this runs.
	const FFmpegWork work;
	fPixelFormat = 0;
	fHasVideo = false;
	fHasAudio = false;
	int32_t width = firstFrame.width;
	int32_t height = firstFrame.height;
	while (width % 2 != 0)
		width--;
	while (height % 2 != 0)
		height--;
	// A frame too small to encode leaves the image without pixels; the encoder then refuses it.
	(void)fConversionImage->Allocate(width, height, 32);
	fFrameRate = frameRate;

	fOutputFormat = outputPath != nullptr ? av_guess_format(nullptr, outputPath, nullptr) : nullptr;
	if (fOutputFormat == nullptr) {
		SetError(kFileFailed, "could not deduce format from extension");
		_Release(false);
		return false;
	}
	fVideoCodec = fVideoCodecOverride != 0 ? fVideoCodecOverride : fOutputFormat->video_codec;
	fAudioCodec = fAudioCodecOverride != 0 ? fAudioCodecOverride : fOutputFormat->audio_codec;
	if (avformat_alloc_output_context2(&fOutput, fOutputFormat, nullptr, outputPath) < 0
	    || fOutput == nullptr) {
		SetError(kFileFailed, "could not deduce format from extension");
		_Release(false);
		return false;
	}

	_ChoosePixelFormat(avcodec_find_encoder(AVCodecID(fVideoCodec)));

	const AVCodec* videoEncoder = nullptr;
	const AVCodec* audioEncoder = nullptr;
	if (fVideoCodec != AV_CODEC_ID_NONE) {
		fHasVideo = true;
		if (!AddStream(fVideoStream, fOutput, videoEncoder, fVideoCodec)) {
			_Release(false);
			return false;
		}
	}
	if (fAudioCodec != AV_CODEC_ID_NONE && fSoundtrack != nullptr) {
		fHasAudio = true;
		if (!AddStream(fAudioStream, fOutput, audioEncoder, fAudioCodec)) {
			_Release(false);
			return false;
		}
	}
	// x265 logs through its own printer rather than FFmpeg's, straight to standard error: it
	// is told to keep quiet as FFmpeg is.
	AVDictionary* videoOptions = nullptr;
	if (videoEncoder != nullptr && std::strcmp(videoEncoder->name, "libx265") == 0)
		av_dict_set(&videoOptions, "x265-params", "log-level=none", 0);
	const bool videoOpen = !fHasVideo || OpenVideo(videoEncoder, fVideoStream, videoOptions);
	av_dict_free(&videoOptions);
	if (!videoOpen)
		return false;
	if (fHasAudio && !OpenAudio(audioEncoder, fAudioStream, nullptr))
		return false;

	if ((fOutputFormat->flags & AVFMT_NOFILE) == 0 && !_OpenTempFile(outputPath)) {
		SetError(kFileFailed, "could not open video file");
		_Release(false);
		return false;
	}
	AVDictionary* options = nullptr;
	const int32_t status = avformat_write_header(fOutput, &options);
	av_dict_free(&options);
	if (status < 0) {
		SetError(kFileFailed, "error writing header");
		fprintf(stderr, "Error occurred when opening output file: %s\n", StatusText(status));
		// Everything made so far goes with the context, the open file included.
		_Release(false);
		return false;
	}
	fHeaderWritten = true;
	return true;
}

bool FFMPEGWriter::AddStream(
    FFMPEGOutputStream& stream, AVFormatContext* output, const AVCodec*& encoder, int32_t codecId)
{
	encoder = avcodec_find_encoder(AVCodecID(codecId));
	if (encoder == nullptr) {
		SetError(kEncodeFailed, "could not find encoder");
		fprintf(stderr, "Could not find encoder for '%s'\n", avcodec_get_name(AVCodecID(codecId)));
		return false;
	}
	stream.stream = avformat_new_stream(output, nullptr);
	if (stream.stream == nullptr) {
		SetError(kEncodeFailed, "could not allocate stream");
		fprintf(stderr, "Could not allocate stream\n");
		return false;
	}
	stream.stream->id = int(output->nb_streams) - 1;
	stream.encoder = avcodec_alloc_context3(encoder);
	if (stream.encoder == nullptr) {
		SetError(kEncodeFailed, "could not alloc an encoding context");
		fprintf(stderr, "Could not alloc an encoding context\n");
		return false;
	}
	AVCodecContext* context = stream.encoder;
	if (encoder->type == AVMEDIA_TYPE_AUDIO) {
		context->sample_fmt
		    = encoder->sample_fmts != nullptr ? encoder->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
		context->bit_rate = 128000;
		const int32_t soundtrackRate = fSoundtrack != nullptr ? fSoundtrack->SampleRate() : 0;
		context->sample_rate = soundtrackRate;
		if (encoder->supported_samplerates != nullptr) {
			bool listed = false;
			for (const int* rate = encoder->supported_samplerates; *rate != 0; rate++)
				listed = listed || *rate == soundtrackRate;
			if (!listed)
				context->sample_rate = encoder->supported_samplerates[0];
		}
		const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
		const AVChannelLayout* layout = &stereo;
		if (encoder->ch_layouts != nullptr && encoder->ch_layouts[0].nb_channels != 0) {
			bool listed = false;
			for (const AVChannelLayout* l = encoder->ch_layouts; l->nb_channels != 0; l++)
				listed = listed || av_channel_layout_compare(l, &stereo) == 0;
			if (!listed)
				layout = &encoder->ch_layouts[0];
		}
		av_channel_layout_copy(&context->ch_layout, layout);
		stream.stream->time_base = AVRational {1, context->sample_rate};
		context->time_base = stream.stream->time_base;
	} else if (encoder->type == AVMEDIA_TYPE_VIDEO) {
		context->codec_id = AVCodecID(codecId);
		context->width = fConversionImage->Width();
		context->height = fConversionImage->Height();
		const int32_t area = context->width * context->height;
		const float bits = float(area) * fFrameRate / 22118400.0f * 5000000.0f;
		context->bit_rate = int64_t(std::round(bits)) * fBitRateFactor;
		const AVRational rate = ExactFrameRate(fFrameRate);
		stream.stream->time_base = av_inv_q(rate);
		stream.stream->avg_frame_rate = rate;
		context->time_base = stream.stream->time_base;
		context->framerate = rate;
		context->gop_size = 12;
		context->pix_fmt = AVPixelFormat(fPixelFormat);
		// As many encoding threads as the encoder finds useful, as the ffmpeg command does.
		context->thread_count = 0;
		if (context->codec_id == AV_CODEC_ID_MPEG2VIDEO)
			context->max_b_frames = 2;
		if (context->codec_id == AV_CODEC_ID_MPEG1VIDEO)
			context->mb_decision = 2;
	}
	if ((output->oformat->flags & AVFMT_GLOBALHEADER) != 0)
		context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
	return true;
}

bool FFMPEGWriter::OpenVideo(
    const AVCodec* encoder, FFMPEGOutputStream& stream, AVDictionary* options)
{
	AVDictionary* copy = nullptr;
	av_dict_copy(&copy, options, 0);
	int32_t status = avcodec_open2(stream.encoder, encoder, &copy);
	av_dict_free(&copy);
	if (status < 0) {
		SetError(kEncodeFailed,
		    fVideoCodecOverride == AV_CODEC_ID_HEVC ? kHevcMessage : "could not open video codec");
		fprintf(stderr, "Could not open video codec: %s\n", StatusText(status));
		return false;
	}
	stream.frame
	    = AllocPicture(stream.encoder->pix_fmt, stream.encoder->width, stream.encoder->height);
	if (stream.frame == nullptr) {
		SetError(kEncodeFailed, "could not allocate video frame");
		fprintf(stderr, "Could not allocate video frame\n");
		return false;
	}
	if (avcodec_parameters_from_context(stream.stream->codecpar, stream.encoder) < 0) {
		SetError(kEncodeFailed, "could not copy the stream parameters");
		fprintf(stderr, "Could not copy the stream parameters\n");
		return false;
	}
	return true;
}

AVFrame* FFMPEGWriter::AllocPicture(int32_t pixelFormat, int32_t width, int32_t height)
{
	AVFrame* picture = av_frame_alloc();
	if (picture == nullptr)
		return nullptr;
	picture->format = pixelFormat;
	picture->width = width;
	picture->height = height;
	if (av_frame_get_buffer(picture, 0) < 0) {
		SetError(kFrameDataFailed, "could not allocate frame data");
		fprintf(stderr, "Could not allocate frame data.\n");
		av_frame_free(&picture);
	}
	return picture;
}

bool FFMPEGWriter::OpenAudio(
    const AVCodec* encoder, FFMPEGOutputStream& stream, AVDictionary* options)
{
	AVCodecContext* context = stream.encoder;
	AVDictionary* copy = nullptr;
	av_dict_copy(&copy, options, 0);
	int32_t status = avcodec_open2(context, encoder, &copy);
	av_dict_free(&copy);
	if (status < 0) {
		SetError(kAudioCodecFailed, "could not open audio codec");
		fprintf(stderr, "Could not open audio codec: %s\n", StatusText(status));
		return false;
	}
	stream.samplesPerFrame = (encoder->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) != 0
	    ? kVariableFrameSamples
	    : context->frame_size;
	// A WMA decoder gives nothing for the first frame's samples (its transform's overlap), and
	// an ASF file has no field to make up for it: the sound would start a frame early. One
	// frame of silence ahead keeps it at its time.
	const bool wma
	    = context->codec_id == AV_CODEC_ID_WMAV1 || context->codec_id == AV_CODEC_ID_WMAV2;
	stream.leadSamples = wma ? context->frame_size : 0;
	// The soundtrack keeps its own channel count; the resampler maps it onto the encoder's.
	AVChannelLayout sourceLayout;
	av_channel_layout_default(&sourceLayout, fSoundtrack->Channels());
	stream.frame = AllocAudioFrame(
	    context->sample_fmt, &context->ch_layout, context->sample_rate, stream.samplesPerFrame);
	stream.sourceFrame = AllocAudioFrame(
	    AV_SAMPLE_FMT_S16, &sourceLayout, context->sample_rate, stream.samplesPerFrame);
	// Writing sound needs both frames.
	if (stream.frame == nullptr || stream.sourceFrame == nullptr) {
		av_channel_layout_uninit(&sourceLayout);
		return false;
	}
	if (avcodec_parameters_from_context(stream.stream->codecpar, context) < 0) {
		av_channel_layout_uninit(&sourceLayout);
		SetError(kEncodeFailed, "could not copy the stream parameters");
		fprintf(stderr, "Could not copy the stream parameters\n");
		return false;
	}
	stream.resampler = swr_alloc();
	if (stream.resampler == nullptr) {
		av_channel_layout_uninit(&sourceLayout);
		SetError(kEncodeFailed, "could not allocate resampler context");
		fprintf(stderr, "Could not allocate resampler context\n");
		return false;
	}
	av_opt_set_chlayout(stream.resampler, "in_chlayout", &sourceLayout, 0);
	av_opt_set_chlayout(stream.resampler, "out_chlayout", &context->ch_layout, 0);
	av_opt_set_int(stream.resampler, "in_sample_rate", context->sample_rate, 0);
	av_opt_set_int(stream.resampler, "out_sample_rate", context->sample_rate, 0);
	av_opt_set_sample_fmt(stream.resampler, "in_sample_fmt", AV_SAMPLE_FMT_S16, 0);
	av_opt_set_sample_fmt(stream.resampler, "out_sample_fmt", context->sample_fmt, 0);
	av_channel_layout_uninit(&sourceLayout);
	if (swr_init(stream.resampler) < 0) {
		SetError(kEncodeFailed, "failed to initialize the resampling context");
		fprintf(stderr, "Failed to initialize the resampling context\n");
		return false;
	}
	return true;
}

AVFrame* FFMPEGWriter::AllocAudioFrame(
    int32_t sampleFormat, const AVChannelLayout* layout, int32_t sampleRate, int32_t sampleCount)
{
	AVFrame* frame = av_frame_alloc();
	if (frame == nullptr) {
		SetError(kEncodeFailed, "Error allocating an audio frame");
		fprintf(stderr, "Error allocating an audio frame\n");
		return nullptr;
	}
	frame->format = sampleFormat;
	av_channel_layout_copy(&frame->ch_layout, layout);
	frame->sample_rate = sampleRate;
	frame->nb_samples = sampleCount;
	if (sampleCount != 0 && av_frame_get_buffer(frame, 0) < 0) {
		SetError(kEncodeFailed, "Error allocating an audio buffer");
		fprintf(stderr, "Error allocating an audio buffer\n");
		av_frame_free(&frame);
	}
	return frame;
}

int32_t FFMPEGWriter::WriteVideoFrame(VD_PixelBuffer& frame)
{
	const FFmpegWork work;
	FFMPEGOutputStream& video = fVideoStream;
	if (video.frame == nullptr || fOutput == nullptr || !fHeaderWritten)
		return 0;
	int32_t status = av_frame_make_writable(video.frame);
	if (status < 0)
		return status;
	frame.EnsureRowBytes();

	// Frames the size of the movie are read where they lie; others are copied into the
	// conversion image first.
	VD_PixelBuffer* source = fConversionImage->Buffer();
	const int32_t width = fConversionImage->Width();
	const int32_t height = fConversionImage->Height();
	if (frame.data != nullptr && frame.width == width && frame.height == height
	    && frame.bytesPerPixel == 4) {
		source = &frame;
	} else if (fConversionImage->HasPixels() && frame.data != nullptr && frame.width > 0
	    && frame.height > 0) {
		const int32_t rows = std::min(height, frame.height);
		const int32_t bpp = frame.bytesPerPixel;
		const int32_t rowBytes
		    = (bpp == 1 || bpp == 2 || bpp == 4) ? std::min(width, frame.width) * bpp : 0;
		for (int32_t y = 0; y < rows && rowBytes > 0; y++)
			std::memcpy(fConversionImage->RowAddress(y), frame.data + int64_t(y) * frame.rowBytes,
			    size_t(rowBytes));
	}
	if (source->data == nullptr)
		return 0;

	if (video.scaler == nullptr) {
		video.scaler = sws_getContext(width, height, AV_PIX_FMT_BGRA, video.encoder->width,
		    video.encoder->height, video.encoder->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr);
		if (video.scaler == nullptr) {
			SetError(kEncodeFailed, "could not initialize the conversion context");
			fprintf(stderr, "Could not initialize the conversion context\n");
			return -1;
		}
	}
	// The handed frame's last row is the picture's top row: reading it bottom up flips it.
	const uint8_t* planes[4]
	    = {source->data + int64_t(height - 1) * source->rowBytes, nullptr, nullptr, nullptr};
	const int strides[4] = {-source->rowBytes, 0, 0, 0};
	sws_scale(video.scaler, planes, strides, 0, height, video.frame->data, video.frame->linesize);

	video.frame->pts = video.nextTimestamp++;
	status = EncodeAndWrite(fOutput, video.encoder, video, video.frame);

	(void)WriteSoundUpToVideo(false);
	return status;
}

int32_t FFMPEGWriter::EncodeAndWrite(
    AVFormatContext* output, AVCodecContext* encoder, FFMPEGOutputStream& stream, AVFrame* frame)
{
	int32_t status = avcodec_send_frame(encoder, frame);
	if (status < 0) {
		SetError(kEncodeFailed, "Error sending a frame to the encoder");
		fprintf(stderr, "Error sending a frame to the encoder: %s\n", StatusText(status));
		return status;
	}
	AVPacket* packet = av_packet_alloc();
	if (packet == nullptr)
		return AVERROR(ENOMEM);
	for (;;) {
		status = avcodec_receive_packet(encoder, packet);
		if (status == AVERROR(EAGAIN)) {
			status = 0;
			break;
		}
		if (status == AVERROR_EOF) {
			status = 1;
			break;
		}
		if (status < 0) {
			SetError(kEncodeFailed, "Error encoding a frame");
			fprintf(stderr, "Error encoding a frame: %s\n", StatusText(status));
			break;
		}
		av_packet_rescale_ts(packet, encoder->time_base, stream.stream->time_base);
		packet->stream_index = stream.stream->index;
		status = av_interleaved_write_frame(output, packet);
		av_packet_unref(packet);
		if (status < 0) {
			SetError(kEncodeFailed, "Error while writing output packet");
			fprintf(stderr, "Error while writing output packet: %s\n", StatusText(status));
			break;
		}
	}
	av_packet_free(&packet);
	return status;
}

int32_t FFMPEGWriter::WriteSoundUpToVideo(bool last)
{
	FFMPEGOutputStream& audio = fAudioStream;
	const FFMPEGOutputStream& video = fVideoStream;
	if (fSoundtrack == nullptr || !fHasAudio || audio.frame == nullptr || audio.resampler == nullptr
	    || video.encoder == nullptr)
		return 0;
	// The sound ends where the last frame written ends: its sample count from the movie's start,
	// so that rounding never accumulates.
	const int64_t end = av_rescale_q(video.nextTimestamp, video.encoder->time_base,
	                        AVRational {1, audio.encoder->sample_rate})
	    + audio.leadSamples;
	// An encoder of fixed frames takes whole ones until the movie ends, then what remains as a
	// short last frame (which libavcodec pads when the encoder needs it).
	const bool variable
	    = (audio.encoder->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) != 0;
	int32_t status = 0;
	if (audio.samplesPerFrame <= 0)
		return status;
	while (audio.samplesWritten < end && status >= 0) {
		const int64_t remaining = end - audio.samplesWritten;
		if (!variable && !last && remaining < audio.samplesPerFrame)
			break;
		const auto count = int32_t(std::min<int64_t>(remaining, audio.samplesPerFrame));
		status = WriteAudioFrame(fOutput, audio, count);
		if (!variable && count < audio.samplesPerFrame)
			break;
	}
	return status;
}

AVFrame* FFMPEGWriter::FillAudioFrame(FFMPEGOutputStream& stream, int32_t count)
{
	AVFrame* source = stream.sourceFrame;
	const int32_t channels = fSoundtrack->Channels();
	const uint32_t total = fSoundtrack->TotalSamples();
	// The silence ahead of the soundtrack first.
	const auto lead
	    = uint32_t(std::clamp<int64_t>(stream.leadSamples - stream.nextTimestamp, 0, count));
	const uint32_t silent = lead * uint32_t(channels);
	const uint32_t wanted = uint32_t(count) * uint32_t(channels);
	const uint32_t available = fSoundtrackPosition < total ? total - fSoundtrackPosition : 0;
	const uint32_t taken = std::min(wanted - silent, available);
	int16_t* out = reinterpret_cast<int16_t*>(source->data[0]);
	std::memset(out, 0, silent * sizeof(int16_t));
	if (taken > 0)
		std::memcpy(
		    out + silent, fSoundtrack->Samples() + fSoundtrackPosition, taken * sizeof(int16_t));
	// Past the end of the soundtrack the frame is silent.
	if (silent + taken < wanted)
		std::memset(out + silent + taken, 0, (wanted - silent - taken) * sizeof(int16_t));
	fSoundtrackPosition += taken;
	// The buffer holds a whole frame; only the first count samples are this one's.
	source->nb_samples = count;
	source->pts = stream.nextTimestamp;
	stream.nextTimestamp += count;
	return source;
}

int32_t FFMPEGWriter::WriteAudioFrame(
    AVFormatContext* output, FFMPEGOutputStream& stream, int32_t count)
{
	AVFrame* source = FillAudioFrame(stream, count);
	AVCodecContext* encoder = stream.encoder;
	const int64_t converted
	    = av_rescale_rnd(swr_get_delay(stream.resampler, encoder->sample_rate) + count,
	        encoder->sample_rate, encoder->sample_rate, AV_ROUND_UP);
	// Input and output rates are equal, so nothing is ever held back.
	assert(converted == count);
	// A copy made to write into must hold a whole frame, as the buffer first made does.
	stream.frame->nb_samples = stream.samplesPerFrame;
	int32_t status = av_frame_make_writable(stream.frame);
	if (status < 0) {
		SetError(kEncodeFailed, "could not alloc an encoding context");
		return status;
	}
	stream.frame->nb_samples = int(converted);
	status = swr_convert(stream.resampler, stream.frame->data, int(converted),
	    const_cast<const uint8_t**>(source->data), count);
	if (status < 0) {
		SetError(kEncodeFailed, "Error while converting");
		fprintf(stderr, "Error while converting\n");
		return status;
	}
	stream.frame->pts = av_rescale_q(
	    stream.samplesWritten, AVRational {1, encoder->sample_rate}, encoder->time_base);
	stream.samplesWritten += converted;
	return EncodeAndWrite(output, encoder, stream, stream.frame);
}

void FFMPEGWriter::CloseStream(FFMPEGOutputStream& stream)
{
	avcodec_free_context(&stream.encoder);
	av_frame_free(&stream.frame);
	av_frame_free(&stream.sourceFrame);
	sws_freeContext(stream.scaler);
	swr_free(&stream.resampler);
	stream = FFMPEGOutputStream();
}

bool FFMPEGWriter::Close()
{
	return _Release(true);
}

bool FFMPEGWriter::_Release(bool finish)
{
	const FFmpegWork work;
	bool complete = true;
	if (fOutput != nullptr) {
		complete = finish && fHeaderWritten;
		// The first failure is the cause: what fails after it follows from it.
		int32_t failure = 0;
		const auto note = [&failure](int32_t status) {
			if (status < 0 && failure == 0)
				failure = status;
		};
		if (complete) {
			note(WriteSoundUpToVideo(true));
			// Encoders that hold frames back (B-frames, look-ahead) hand them over only when
			// told that no more come.
			for (FFMPEGOutputStream* stream : {&fVideoStream, &fAudioStream}) {
				if (stream->encoder != nullptr && stream->frame != nullptr
				    && avcodec_is_open(stream->encoder))
					note(EncodeAndWrite(fOutput, stream->encoder, *stream, nullptr));
			}
			if (fVideoStream.frame != nullptr)
				note(av_write_trailer(fOutput));
		}
		CloseStream(fVideoStream);
		CloseStream(fAudioStream);
		if (fOutput->pb != nullptr) {
			avio_flush(fOutput->pb);
			note(fOutput->pb->error);
			av_freep(&fOutput->pb->buffer);
			avio_context_free(&fOutput->pb);
		}
		if (failure < 0)
			complete = false;
		VD_String why(failure < 0 ? FinishFailureWords(failure)
		                          : VD_String("the movie could not be written completely"));
		if (!_CloseTempFile(complete, &why))
			complete = false;
		if (finish && !complete)
			SetError(kFileFailed, why.Buffer());
		avformat_free_context(fOutput);
		fOutput = nullptr;
	} else {
		(void)_CloseTempFile(false);
	}
	CloseStream(fVideoStream);
	CloseStream(fAudioStream);
	fHeaderWritten = false;
	fSoundtrack.reset();
	fVideoCodecOverride = 0;
	fAudioCodecOverride = 0;
	return complete;
}

bool FFMPEGWriter::_OpenTempFile(const char* outputPath)
{
	// The temporary name keeps the extension, and the folder of the output path.
	const std::string target(outputPath);
	const size_t slash = target.find_last_of('/');
	const size_t dot = target.find_last_of('.');
	const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
	const std::string extension = hasExtension ? target.substr(dot) : std::string();
	std::string name = (hasExtension ? target.substr(0, dot) : target) + ".partial-XXXXXX" + extension;
	const int file = mkostemps(name.data(), int(extension.size()), O_CLOEXEC);
	if (file < 0)
		return false;
	// Made like any other new file: the process's file-creation mask decides, not mkstemp's 0600.
	const mode_t mask = umask(0);
	umask(mask);
	(void)fchmod(file, 0666 & ~mask);

	auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
	AVIOContext* io = buffer != nullptr
	    ? avio_alloc_context(buffer, kIoBufferSize, 1, &fFile, nullptr, WriteToFile, SeekInFile)
	    : nullptr;
	if (io == nullptr) {
		av_free(buffer);
		close(file);
		unlink(name.c_str());
		return false;
	}
	fFile = file;
	fTempPath.Set(name.c_str());
	fTargetPath.Set(outputPath);
	fOutput->pb = io;
	fOutput->flags |= AVFMT_FLAG_CUSTOM_IO;
	return true;
}

bool FFMPEGWriter::_CloseTempFile(bool keep, VD_String* why)
{
	if (fFile < 0)
		return true;
	int cause = 0;
	if (keep && fsync(fFile) != 0)
		cause = errno;
	if (close(fFile) != 0 && cause == 0)
		cause = errno;
	fFile = -1;
	bool kept = keep && cause == 0;
	if (keep && cause != 0 && why != nullptr)
		*why = WriteFailureWords(cause);
	// rename replaces a link at the target rather than writing through it.
	if (kept && std::rename(fTempPath.Buffer(), fTargetPath.Buffer()) != 0) {
		kept = false;
		if (why != nullptr)
			*why = PlacingFailureWords(errno);
	}
	if (!kept)
		unlink(fTempPath.Buffer());
	fTempPath.Set("");
	fTargetPath.Set("");
	return kept;
}
