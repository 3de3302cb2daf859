#include "vd_media/movies/vd_ffmpeg_io_reader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/version.h>
#include <libswscale/swscale.h>
}

#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_encoding.h"
#include "vd_base/foundation/vd_error.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_media/movies/vd_ffmpeg_io_setup_p.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_media/sounds/vd_soundformat.h"
#include "vd_platform/thread/vdp_thread.h"

namespace {

constexpr int32_t kOpenFailed = 6503;
constexpr int32_t kStreamFailed = 6505;
constexpr int32_t kDecodeFailed = 6402;
constexpr int32_t kConversionFailed = 6606;
// How far past the pictures held a time may lie for decoding to go on without a seek: a render's
// workers each ask for every few frames, and a seek decodes from a key frame.
constexpr int64_t kGoOnMicroseconds = 1000000;
// The first step back when a seek lands past the time asked for; each further one doubles.
constexpr int64_t kFirstStepBackMicroseconds = 1000000;
// How many times the measure of a movie's end seeks further back for a key packet.
constexpr int32_t kTailSeekTries = 6;
// The processor time opening a movie may take: a good one takes a small part of a second, even
// one of the largest pictures, whose probing decodes a few of them.
constexpr int64_t kOpenBudgetSeconds = 15;
// The bytes of packets read to learn the streams: FFmpeg's own default, fixed here.
constexpr int64_t kProbeBytes = 5000000;
// While the streams are probed the libraries ask whether to stop before each packet they read
// and each read of the file, and they hold every packet read. The bytes of those packets are
// bounded above, not their count: a file of a million one-byte packets that never tell the
// picture's size would hold many times its own size. A good movie's streams are known after a
// few thousand.
constexpr int64_t kMaxProbeQuestions = 100000;
// While a file is opened for reading, no block FFmpeg allocates may be larger than the file plus
// this: what the libraries keep whatever the file (probe and I/O buffers, tables) is far less.
// Once the streams are declared, a picture of the size declared may be decoded too.
constexpr size_t kOpenBlockSlack = size_t(16) << 20;
// Bytes per pixel of the widest picture format a decoder gives (16-bit RGBA).
constexpr int64_t kWidestPixelBytes = 8;
constexpr AVRational kMicroseconds = {1, 1000000};
// A base rate up to this many times the average is the rate a variable-rate movie was taken at
// when its pictures all lie on its grid; a finer one is a clock's, not a camera's.
constexpr double kMostBaseRateSteps = 4.0;
// A header's frame count may differ from the packets' span by its rounding and by this part of
// it (durations rounded up, a count of packets that hold no picture) without the file being cut.
constexpr int64_t kCountSlackParts = 50;
// An MPEG transport stream is made of packets of 188 bytes, 192 with a 4-byte time prefix
// (Blu-ray and cameras), or 204 with 16 bytes of error correction after; each begins with this
// byte. The first few packets tell which.
constexpr uint8_t kTransportSync = 0x47;
constexpr int32_t kTransportPacketSizes[] = {188, 192, 204};
constexpr int32_t kTransportPacketsSeen = 4;
// An ASF file begins with its header object, which holds the file properties object: both
// named by these GUIDs (as stored), each object's size following its GUID. The properties give
// the file's size, the play duration (100 ns units), the preroll (ms) included in it, and flags
// whose lowest bit says the sizes are unknown (a broadcast).
constexpr uint8_t kAsfHeaderGuid[16] = {
    0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr uint8_t kAsfFilePropertiesGuid[16] = {
    0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11, 0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr int64_t kAsfObjectHeaderBytes = 24;
constexpr int64_t kAsfHeaderObjectBytes = 30;
// From the properties object's start: file size, play duration, preroll and flags.
constexpr int64_t kAsfFileSizeAt = 40;
constexpr int64_t kAsfPlayDurationAt = 64;
constexpr int64_t kAsfPrerollAt = 80;
constexpr int64_t kAsfFlagsAt = 88;
constexpr int64_t kAsfPropertiesBytes = 104;
// The objects looked through for the properties: a header holds a few dozen.
constexpr int32_t kAsfMostObjects = 256;

// An MPEG program stream is a run of packs, each a pack header (code 0xBA) and packets that
// give their lengths (a system header 0xBB, stream packets 0xBC to 0xFF), and may end with the
// end code 0xB9. The last pack begins within the last PES packet's largest size and a pack
// header's from the end.
constexpr int64_t kProgramTailBytes = 6 + 65535 + 2 * 2048;

uint64_t LittleEndian64(const uint8_t* bytes)
{
	uint64_t value = 0;
	for (int32_t i = 7; i >= 0; i--)
		value = (value << 8) | bytes[i];
	return value;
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

bool HasStamp(const AVFrame* frame)
{
	return frame->best_effort_timestamp != AV_NOPTS_VALUE || frame->pts != AV_NOPTS_VALUE
	    || frame->pkt_dts != AV_NOPTS_VALUE;
}

bool IsKeyPicture(const AVFrame* frame)
{
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(58, 7, 100)
	return (frame->flags & AV_FRAME_FLAG_KEY) != 0;
#else
	return frame->key_frame != 0;
#endif
}

// The stream's display matrix (nine 32-bit values), or null when it has none.
const int32_t* DisplayMatrix(const AVStream* stream)
{
#if LIBAVFORMAT_VERSION_INT >= AV_VERSION_INT(60, 15, 100)
	const AVPacketSideData* side = av_packet_side_data_get(stream->codecpar->coded_side_data,
	    stream->codecpar->nb_coded_side_data, AV_PKT_DATA_DISPLAYMATRIX);
	if (side == nullptr || side->size < 9 * sizeof(int32_t))
		return nullptr;
	return reinterpret_cast<const int32_t*>(side->data);
#else
	size_t size = 0;
	const uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
	if (data == nullptr || size < 9 * sizeof(int32_t))
		return nullptr;
	return reinterpret_cast<const int32_t*>(data);
#endif
}

// The demuxers' opening of any file but the one handed to the reader.
int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
	return AVERROR(EPERM);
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

void FFMPEGReader::_Begin(const char* name)
{
	Close();
	fWidth = 0;
	fHeight = 0;
	fTurn = Turn();
	fFrameRate = 0;
	fRateNum = 0;
	fRateDen = 1;
	fFrameCount = 0;
	fPixelFormat = -1;
	fFailureReason.clear();
	fPartlyRead.clear();
	fPath = name != nullptr ? name : "";
}

bool FFMPEGReader::Open(const char* path, bool wantVideo, bool wantSound)
{
	_Begin(path);
	// A regular file only: a FIFO or device would block or never end, and the demuxer would
	// take other texts for network addresses.
	errno = 0;
	FILE* regular = path != nullptr ? OpenRegularFileForReading(path) : nullptr;
	if (regular == nullptr) {
		const int cause = errno;
		SetError(kOpenFailed,
		    path != nullptr && cause != ENOENT ? FileOpenFailureReason(path, cause).Buffer()
		                                       : "could not open video file");
		fFailureReason = LastError() != nullptr && LastError()->fMessage != nullptr
		    ? LastError()->fMessage->Buffer()
		    : "";
		return false;
	}
	struct stat info {};
	const int64_t fileBytes = fstat(fileno(regular), &info) == 0 ? int64_t(info.st_size) : 0;
	std::fclose(regular);
	return _Open(path, fileBytes, wantVideo, wantSound);
}

bool FFMPEGReader::OpenDescriptor(int descriptor, const char* name, bool wantVideo, bool wantSound)
{
	_Begin(name);
	// A regular file only, as Open takes: a FIFO or device would block or never end.
	struct stat info {};
	if (descriptor < 0 || fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
		SetError(kOpenFailed, "could not open video file");
		fFailureReason = "could not open video file";
		return false;
	}
	fFile.descriptor = descriptor;
	fFile.position = 0;
	fFile.size = int64_t(info.st_size);
	fFile.budget = &fOpenBudget;
	const bool opened = _Open(fPath.c_str(), fFile.size, wantVideo, wantSound);
	if (!opened)
		fFile = DescriptorFile();
	return opened;
}

bool FFMPEGReader::_Open(const char* path, int64_t fileBytes, bool wantVideo, bool wantSound)
{
	// Alone among the process's FFmpeg work, the open allocates no block larger than the file
	// can justify.
	FFmpegBoundedOpen bounds;
	// Opening and probing stop once this thread has used its budget of processor time, a measure
	// that does not grow with the machine's load.
	fOpenBudget.processorEnd
	    = vdp::ThreadProcessorNanoseconds() + kOpenBudgetSeconds * 1000000000;
	fOpenBudget.probeQuestions = -1;
	fOpenBudget.stoppedBecause = nullptr;
	const bool opened = _OpenInput(path, fileBytes, wantVideo, wantSound, bounds);
	fOpenBudget.processorEnd = 0;
	if (opened)
		fFailureReason.clear();
	return opened;
}

bool FFMPEGReader::_OpenInput(
    const char* path, int64_t fileBytes, bool wantVideo, bool wantSound, FFmpegBoundedOpen& bounds)
{
	const size_t fileBlock = size_t(std::max<int64_t>(fileBytes, 0)) + kOpenBlockSlack;
	bounds.Limit(fileBlock);
	fInput = avformat_alloc_context();
	if (fInput == nullptr)
		return _FailOpen(kOpenFailed, "could not open video file", "out of memory");
	fInput->interrupt_callback.callback = &FFMPEGReader::_OverBudget;
	fInput->interrupt_callback.opaque = &fOpenBudget;
	// The packets read while probing are held until the streams are known: no more than this
	// many bytes of them.
	fInput->probesize = kProbeBytes;
	AVDictionary* openOptions = nullptr;
	if (fFile.descriptor >= 0) {
		constexpr int kReadBytes = 1 << 16;
		auto* buffer = static_cast<unsigned char*>(av_malloc(kReadBytes));
		fFileIO = buffer != nullptr
		    ? avio_alloc_context(buffer, kReadBytes, 0, &fFile, &FFMPEGReader::_ReadFile, nullptr,
		          &FFMPEGReader::_SeekFile)
		    : nullptr;
		if (fFileIO == nullptr) {
			av_free(buffer);
			avformat_free_context(fInput);
			fInput = nullptr;
			return _FailOpen(kOpenFailed, "could not open video file", "out of memory");
		}
		fInput->pb = fFileIO;
		// The file is all a demuxer reads: one that names others (a playlist, a list of files to
		// join, a numbered pattern) finds every open refused, by this context and by those it
		// makes of its own, which take its list of protocols allowed.
		fInput->io_open = &RefuseNestedOpen;
		av_dict_set(&openOptions, "protocol_whitelist", "", 0);
	}
	// A context of ours that does not open is freed by the library.
	const int status = avformat_open_input(&fInput, path, nullptr, &openOptions);
	av_dict_free(&openOptions);
	if (status < 0) {
		const char* why
		    = OpenFailureReason(status, fOpenBudget.stoppedBecause, "could not open video file");
		return _FailOpen(kOpenFailed, why, why);
	}
	// The picture size the container declares is checked before any decoder allocates a
	// picture, and the decoders probing the streams are held to the same limit: a few kilobytes
	// may claim 16000 x 16000.
	if (!_PicturesWithinLimit()) {
		Close();
		return false;
	}
	// From here on the decoders may allocate a picture of the size the streams declare.
	bounds.Limit(std::max(fileBlock, size_t(_LargestPictureBytes()) + kOpenBlockSlack));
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
		const char* why = OpenFailureReason(
		    probed, fOpenBudget.stoppedBecause, "could not find stream information");
		return _FailOpen(kStreamFailed, why, why);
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
		fPixelFormat = fVideoDecoder->pix_fmt;
		_ChooseTurn();
		_ChooseRate();
	}
	if (wantSound
	    && OpenCodecContext(fAudioStreamIndex, fAudioDecoder, fInput, AVMEDIA_TYPE_AUDIO) >= 0)
		fAudioStream = fInput->streams[fAudioStreamIndex];
	if (fVideoStream == nullptr && fAudioStream == nullptr) {
		const char* noStream = "Could not find audio or video stream in the input";
		return _FailOpen(kStreamFailed, noStream, fFailureReason.empty() ? noStream : fFailureReason);
	}
	fFrame = av_frame_alloc();
	fShown = av_frame_alloc();
	fAhead = av_frame_alloc();
	if (fFrame == nullptr || fShown == nullptr || fAhead == nullptr)
		return _FailOpen(kDecodeFailed, "Could not allocate frame", "out of memory for a frame");
	fPacket = av_packet_alloc();
	if (fPacket == nullptr)
		return _FailOpen(kDecodeFailed, "Could not allocate packet", "out of memory for a packet");
	if (fVideoStream == nullptr)
		return true;

	// The length comes from what the file holds, not from what its header says (a count of
	// 0xffffffff, none at all, or one that a cut file no longer has): the span of the video's
	// packets, measured from the last key frame to the end.
	int64_t end = 0;
	// A transport stream's video packets give no length: one cut between transport packets
	// ends inside the last picture, which then does not decode whole.
	const bool transportCut = _EndsInsideTransportPacket(fileBytes);
	const bool transport = std::strcmp(fInput->iformat->name, "mpegts") == 0;
	bool endsInPacket = false;
	const bool spanned = _MeasurePacketSpan(end, endsInPacket, transport && !transportCut);
	if (!_FindFirstPicture()) {
		const char* why = fOpenBudget.stoppedBecause != nullptr
		    ? fOpenBudget.stoppedBecause
		    : "none of its pictures can be decoded";
		return _FailOpen(kDecodeFailed, "Error during decoding", why);
	}
	_TakeCodecRate();
	int64_t declared = _HeaderFrameCount();
	bool cutShort = endsInPacket || transportCut || _EndsInsideProgramPacket(fileBytes);
	// The ASF demuxer drops the header's length when the file is not the size the header gives:
	// the header's own words count.
	if (int64_t asfFrames = 0, asfBytes = 0; _AsfDeclared(asfBytes, asfFrames)) {
		declared = std::max(declared, asfFrames);
		cutShort = cutShort || asfBytes > fileBytes;
	}
	int64_t count = declared;
	if (spanned) {
		int64_t first = fOrigin;
		if (fVideoStream->start_time != AV_NOPTS_VALUE)
			first = std::min(first, fVideoStream->start_time);
		// Every frame time before the end has a picture; a stamp's rounding adds none.
		const int64_t span
		    = av_rescale_q(end - first, fVideoStream->time_base, kMicroseconds) - fTolerance;
		const int64_t measured
		    = av_rescale_rnd(span, fRateNum, int64_t(fRateDen) * 1000000, AV_ROUND_UP);
		if (measured >= 1)
			count = measured;
		// The header counts more frames than the packets hold (a file cut short, its index
		// or header written first): the pictures there are shown, the rest told.
		if (measured >= 1 && declared > measured + 1 + declared / kCountSlackParts)
			fPartlyRead = "its data breaks off after " + std::to_string(measured) + " of the "
			    + std::to_string(declared) + " frames it declares; the rest cannot be decoded";
	}
	// A picture was decoded: the movie is at least one frame long.
	fFrameCount = int32_t(std::clamp<int64_t>(count, 1, INT32_MAX));
	// A file that ends inside a packet, or short of the size its header gives, is cut whether
	// or not a count says how much is missing.
	if (cutShort && fPartlyRead.empty())
		fPartlyRead = "its data breaks off after " + std::to_string(fFrameCount)
		    + " frames; the rest cannot be decoded";
	// A caller's own packet loop over the sound starts from the first packet.
	if (fAudioDecoder != nullptr)
		_Rewind();
	return true;
}

bool FFMPEGReader::_FailOpen(int32_t code, const char* message, const std::string& reason)
{
	SetError(code, message);
	fFailureReason = reason;
	Close();
	return false;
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

int FFMPEGReader::_ReadFile(void* opaque, uint8_t* into, int size)
{
	DescriptorFile& file = *static_cast<DescriptorFile*>(opaque);
	if (file.budget != nullptr && _OverBudget(file.budget) != 0)
		return AVERROR_EXIT;
	for (;;) {
		const ssize_t got
		    = pread(file.descriptor, into, size_t(std::max(size, 0)), off_t(file.position));
		if (got < 0 && errno == EINTR)
			continue;
		if (got < 0)
			return AVERROR(errno);
		if (got == 0)
			return AVERROR_EOF;
		file.position += got;
		return int(got);
	}
}

int64_t FFMPEGReader::_SeekFile(void* opaque, int64_t offset, int whence)
{
	DescriptorFile& file = *static_cast<DescriptorFile*>(opaque);
	if ((whence & AVSEEK_SIZE) != 0)
		return file.size;
	int64_t to = offset;
	// The offsets come from the file: a sum past the range is refused, not wrapped.
	switch (whence & ~AVSEEK_FORCE) {
	case SEEK_SET:
		break;
	case SEEK_CUR:
		if (__builtin_add_overflow(int64_t(file.position), offset, &to))
			return AVERROR(EINVAL);
		break;
	case SEEK_END:
		if (__builtin_add_overflow(int64_t(file.size), offset, &to))
			return AVERROR(EINVAL);
		break;
	default:
		return AVERROR(EINVAL);
	}
	if (to < 0)
		return AVERROR(EINVAL);
	file.position = to;
	return to;
}

void FFMPEGReader::Close()
{
	avcodec_free_context(&fVideoDecoder);
	avcodec_free_context(&fAudioDecoder);
	avformat_close_input(&fInput);
	// A context read through our own reading is not closed by the library.
	if (fFileIO != nullptr) {
		av_freep(&fFileIO->buffer);
		avio_context_free(&fFileIO);
	}
	fFile = DescriptorFile();
	av_packet_free(&fPacket);
	av_frame_free(&fFrame);
	av_frame_free(&fShown);
	av_frame_free(&fAhead);
	sws_freeContext(fScaler);
	fScaler = nullptr;
	av_frame_free(&fConverted);
	fSamples.reset();
	fSampleCount = 0;
	fSampleCapacity = 0;
	fVideoStream = nullptr;
	fAudioStream = nullptr;
	fVideoStreamIndex = -1;
	fAudioStreamIndex = -1;
	fTarget = nullptr;
	fHasShown = false;
	fHasAhead = false;
	fGoesOn = false;
	fDrained = false;
	fEnded = false;
	fAwaitKey = false;
	fOriginKnown = false;
	fOrigin = 0;
	fLastPictureTime = 0;
	fHasLastPicture = false;
	fSeeked = false;
	fUnplaced = false;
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
		fFailureReason = std::string("no decoder for its ") + MediaTypeName(type) + " codec "
		    + avcodec_get_name(stream->codecpar->codec_id);
		return AVERROR(EINVAL);
	}
	decoder = avcodec_alloc_context3(codec);
	if (decoder == nullptr) {
		SetError(kDecodeFailed, "Failed to allocate the codec context");
		fFailureReason = std::string("out of memory for the ") + MediaTypeName(type) + " decoder";
		return AVERROR(ENOMEM);
	}
	int32_t status = avcodec_parameters_to_context(decoder, stream->codecpar);
	if (status < 0) {
		SetError(kDecodeFailed, "Failed to copy codec parameters to decoder context");
		fFailureReason = std::string("its ") + MediaTypeName(type)
		    + " stream's parameters were refused (" + StatusText(status) + ")";
		// A context that never opened is no decoder: flushing it later would crash.
		avcodec_free_context(&decoder);
		return status;
	}
	decoder->pkt_timebase = stream->time_base;
	decoder->max_pixels = kMaxImageFilePixels;
	status = avcodec_open2(decoder, codec, nullptr);
	if (status < 0) {
		SetError(kStreamFailed, "Failed to open codec");
		fFailureReason = std::string("its ") + MediaTypeName(type) + " decoder did not open ("
		    + StatusText(status) + ")";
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
			fFailureReason = why;
			return false;
		}
	}
	return true;
}

int64_t FFMPEGReader::_LargestPictureBytes() const
{
	int64_t largest = 0;
	for (unsigned i = 0; i < fInput->nb_streams; i++) {
		const AVCodecParameters* parameters = fInput->streams[i]->codecpar;
		if (parameters->codec_type != AVMEDIA_TYPE_VIDEO)
			continue;
		int64_t pixels = int64_t(std::max(parameters->width, 0)) * std::max(parameters->height, 0);
		if (pixels == 0)
			pixels = kMaxImageFilePixels;
		largest = std::max(largest, pixels * kWidestPixelBytes);
	}
	return largest;
}

void FFMPEGReader::_ChooseRate()
{
	// The average rate is the one a person reads in the file's description. Where the base rate
	// (the rate every stamp is a multiple of) agrees with it but for the rounding of a length,
	// the base rate is the exact one. A stream without an average has at least a base rate;
	// without either, the rate a reader with nothing open answers.
	const AVRational base = fVideoStream->r_frame_rate;
	const bool hasBase = base.num > 0 && base.den > 0;
	AVRational rate = fVideoStream->avg_frame_rate;
	if (rate.num <= 0 || rate.den <= 0)
		rate = base;
	else if (hasBase && std::fabs(av_q2d(base) / av_q2d(rate) - 1.0) < 0.001)
		rate = base;
	else if (hasBase && av_q2d(base) > av_q2d(rate)
	    && av_q2d(base) <= kMostBaseRateSteps * av_q2d(rate) && _StampsOnGrid(base))
		// A variable rate whose pictures all show at multiples of the base rate's frame (a
		// movie taken at that rate, some of its pictures held longer): frames counted at the
		// base rate are each a picture's time, where on the average rate's grid they are not.
		rate = base;
	if (rate.num <= 0 || rate.den <= 0)
		rate = AVRational {30, 1};
	_SetRate(rate);
}

void FFMPEGReader::_TakeCodecRate()
{
	// More pictures a second than the base rate has frames, where the codec's own header gives
	// the base rate (MPEG-2's sequence header, read with the first picture): the average was
	// estimated from a stream that breaks off or is damaged (a cut program stream's 25.4 for 25).
	const AVRational base = fVideoStream->r_frame_rate;
	const AVRational coded = fVideoDecoder->framerate;
	if (base.num > 0 && base.den > 0 && coded.num > 0 && coded.den > 0
	    && av_cmp_q(coded, base) == 0 && double(fRateNum) / fRateDen > av_q2d(base) * 1.001)
		_SetRate(base);
}

void FFMPEGReader::_SetRate(AVRational rate)
{
	fRateNum = rate.num;
	fRateDen = rate.den;
	fFrameRate = float(double(rate.num) / double(rate.den));
	// A picture's stamp may lie past the exact time of its frame: rounded into the stream's time
	// base, or wandering with the clock of the camera that took it (a phone's stamps are off by a
	// few milliseconds either way). Up to a quarter of a frame past it, the picture is on screen
	// for most of that frame and is the frame's; else each late one would be skipped.
	const int64_t period = av_rescale(1000000, rate.den, rate.num);
	fTolerance = std::max<int64_t>(1, period / 4);
}

bool FFMPEGReader::_StampsOnGrid(AVRational rate) const
{
	const AVRational base = fVideoStream->time_base;
	const int entries = avformat_index_get_entries_count(fVideoStream);
	if (base.num <= 0 || base.den <= 0 || entries < 2)
		return false;
	const AVIndexEntry* first = avformat_index_get_entry(fVideoStream, 0);
	if (first == nullptr)
		return false;
	// How far from a multiple of the frame a stamp may lie: its rounding in the time base, or a
	// camera clock's wandering, up to a quarter of a frame, as the frame search allows it.
	const double frame = 1.0 / av_q2d(rate);
	const double tick = std::max(av_q2d(base) * 1.0001, frame / 4);
	for (int i = 1; i < entries; i++) {
		const AVIndexEntry* entry = avformat_index_get_entry(fVideoStream, i);
		if (entry == nullptr || entry->timestamp == AV_NOPTS_VALUE)
			return false;
		const double at = double(entry->timestamp - first->timestamp) * av_q2d(base);
		const double steps = at / frame;
		if (std::fabs(steps - std::round(steps)) * frame > tick)
			return false;
	}
	return true;
}

int32_t FFMPEGReader::_HeaderFrameCount() const
{
	if (fVideoStream->nb_frames >= 1 && fVideoStream->nb_frames <= INT32_MAX)
		return int32_t(fVideoStream->nb_frames);
	const AVRational base = fVideoStream->time_base;
	int64_t count = 0;
	if (fVideoStream->duration != AV_NOPTS_VALUE && fVideoStream->duration > 0 && base.den > 0)
		count = av_rescale(av_rescale_q(fVideoStream->duration, base, kMicroseconds), fRateNum,
		    int64_t(fRateDen) * 1000000);
	else if (fInput->duration != AV_NOPTS_VALUE && fInput->duration > 0)
		// Containers that give no stream duration still know the whole file's.
		count = av_rescale(fInput->duration, fRateNum, int64_t(fRateDen) * AV_TIME_BASE);
	return int32_t(std::clamp<int64_t>(count, 0, INT32_MAX));
}

bool FFMPEGReader::_ReadHead(int64_t at, uint8_t* into, size_t bytes) const
{
	if (fFile.descriptor >= 0) {
		size_t got = 0;
		while (got < bytes) {
			const ssize_t read
			    = pread(fFile.descriptor, into + got, bytes - got, off_t(at) + off_t(got));
			if (read < 0 && errno == EINTR)
				continue;
			if (read <= 0)
				return false;
			got += size_t(read);
		}
		return true;
	}
	std::unique_ptr<FILE, int (*)(FILE*)> file(
	    OpenRegularFileForReading(fPath.c_str()), std::fclose);
	return file != nullptr && fseeko(file.get(), off_t(at), SEEK_SET) == 0
	    && std::fread(into, 1, bytes, file.get()) == bytes;
}

bool FFMPEGReader::_EndsInsideTransportPacket(int64_t fileBytes) const
{
	if (fInput->iformat == nullptr || std::strcmp(fInput->iformat->name, "mpegts") != 0)
		return false;
	uint8_t head[204 * (kTransportPacketsSeen + 1)];
	if (fileBytes < int64_t(sizeof(head)) || !_ReadHead(0, head, sizeof(head)))
		return false;
	for (const int32_t size : kTransportPacketSizes) {
		// The time prefix comes before the sync byte.
		const int32_t prefix = size == 192 ? 4 : 0;
		for (int32_t first = 0; first < size; first++) {
			bool synced = true;
			for (int32_t k = 0; k < kTransportPacketsSeen && synced; k++)
				synced = head[first + k * size] == kTransportSync;
			if (synced)
				return (fileBytes - first + prefix) % size != 0;
		}
	}
	return false;
}

bool FFMPEGReader::_EndsInsideProgramPacket(int64_t fileBytes) const
{
	if (fInput->iformat == nullptr || std::strcmp(fInput->iformat->name, "mpeg") != 0)
		return false;
	const int64_t from = std::max<int64_t>(fileBytes - kProgramTailBytes, 0);
	std::vector<uint8_t> tail(size_t(fileBytes - from));
	if (tail.empty() || !_ReadHead(from, tail.data(), tail.size()))
		return false;
	const auto code = [&tail](size_t at) {
		return at + 4 <= tail.size() && tail[at] == 0 && tail[at + 1] == 0 && tail[at + 2] == 1
		    ? int32_t(tail[at + 3])
		    : -1;
	};
	size_t after = tail.size();
	while (after > 0 && code(after - 1) != 0xBA)
		after--;
	if (after == 0)
		return false;
	size_t at = after - 1;
	// From the last pack on, each part's length is known: a part running past the end is cut.
	const size_t end = tail.size();
	while (at < end) {
		if (at + 4 > end)
			return true;
		const int32_t which = code(at);
		if (which == 0xB9)
			return false;
		if (which == 0xBA) {
			if (at + 14 > end)
				return true;
			// MPEG-2 packs give their stuffing; MPEG-1 packs are 12 bytes.
			if ((tail[at + 4] & 0xC0) == 0x40)
				at += 14 + (tail[at + 13] & 7);
			else if ((tail[at + 4] & 0xF0) == 0x20)
				at += 12;
			else
				return false;
		} else if (which >= 0xBB) {
			if (at + 6 > end)
				return true;
			at += 6 + ((size_t(tail[at + 4]) << 8) | tail[at + 5]);
		} else {
			// Not where a part begins: the walk lost its way, and tells nothing.
			return false;
		}
	}
	return at > end;
}

bool FFMPEGReader::_AsfDeclared(int64_t& fileBytes, int64_t& frames) const
{
	if (fInput->iformat == nullptr || std::strcmp(fInput->iformat->name, "asf") != 0)
		return false;
	uint8_t object[kAsfPropertiesBytes];
	if (!_ReadHead(0, object, kAsfHeaderObjectBytes)
	    || std::memcmp(object, kAsfHeaderGuid, sizeof(kAsfHeaderGuid)) != 0)
		return false;
	const uint64_t headerEnd = LittleEndian64(object + 16);
	uint64_t at = kAsfHeaderObjectBytes;
	for (int32_t i = 0; i < kAsfMostObjects && at + kAsfObjectHeaderBytes <= headerEnd; i++) {
		if (!_ReadHead(int64_t(at), object, kAsfObjectHeaderBytes))
			return false;
		const uint64_t size = LittleEndian64(object + 16);
		if (std::memcmp(object, kAsfFilePropertiesGuid, sizeof(kAsfFilePropertiesGuid)) == 0) {
			if (size < uint64_t(kAsfPropertiesBytes)
			    || !_ReadHead(int64_t(at), object, sizeof(object)))
				return false;
			if ((object[kAsfFlagsAt] & 1) != 0)
				return false;
			const uint64_t bytes = LittleEndian64(object + kAsfFileSizeAt);
			const uint64_t play = LittleEndian64(object + kAsfPlayDurationAt);
			const uint64_t preroll = LittleEndian64(object + kAsfPrerollAt);
			// Sizes and times from the file: one past the range says nothing.
			constexpr uint64_t kMost = uint64_t(1) << 53;
			if (bytes >= kMost || play >= kMost || preroll >= kMost)
				return false;
			fileBytes = int64_t(bytes);
			const int64_t microseconds
			    = std::max<int64_t>(int64_t(play / 10) - int64_t(preroll) * 1000, 0);
			frames = av_rescale(microseconds, fRateNum, int64_t(fRateDen) * 1000000);
			return true;
		}
		if (size < uint64_t(kAsfObjectHeaderBytes) || size > headerEnd - at)
			return false;
		at += size;
	}
	return false;
}

bool FFMPEGReader::_MeasurePacketSpan(int64_t& end, bool& endsInPacket, bool decodeTail)
{
	const AVRational base = fVideoStream->time_base;
	if (base.num <= 0 || base.den <= 0)
		return false;
	// A packet without a duration lasts one frame.
	const int64_t frame = std::max<int64_t>(
	    1, av_rescale_q(1, AVRational {fRateDen, fRateNum}, base));
	bool any = false;
	bool stampless = false;
	end = 0;
	// The first video packet of a read: whether it is a key one, and its decoding stamp.
	bool firstSeen = false;
	bool firstKey = false;
	int64_t firstStamp = AV_NOPTS_VALUE;
	const auto readToTheEnd = [&] {
		firstSeen = false;
		endsInPacket = false;
		while (av_read_frame(fInput, fPacket) >= 0) {
			// A packet the file ends inside is read in part.
			endsInPacket = (fPacket->flags & AV_PKT_FLAG_CORRUPT) != 0;
			if (fPacket->stream_index == fVideoStreamIndex) {
				if (!firstSeen) {
					firstSeen = true;
					firstKey = (fPacket->flags & AV_PKT_FLAG_KEY) != 0;
					firstStamp = fPacket->dts != AV_NOPTS_VALUE ? fPacket->dts : fPacket->pts;
				}
				stampless = stampless || fPacket->pts == AV_NOPTS_VALUE;
				const int64_t stamp = fPacket->pts != AV_NOPTS_VALUE ? fPacket->pts : fPacket->dts;
				if (stamp != AV_NOPTS_VALUE) {
					const int64_t last = stamp + (fPacket->duration > 0 ? fPacket->duration : frame);
					end = any ? std::max(end, last) : last;
					any = true;
				}
			}
			av_packet_unref(fPacket);
		}
	};
	const int64_t start
	    = fVideoStream->start_time != AV_NOPTS_VALUE ? fVideoStream->start_time : 0;
	// Far past any movie's end: the seek goes back to the last key frame. Containers that seek
	// to any packet (an MPEG transport stream) may land past pictures decoded before it that
	// show after it: the seek goes further back until it lands on a key packet.
	int64_t tail = start + (int64_t(1) << 40);
	int64_t stepBack = av_rescale_q(kFirstStepBackMicroseconds, kMicroseconds, base);
	for (int32_t tries = 0; tries < kTailSeekTries; tries++) {
		if (av_seek_frame(fInput, fVideoStreamIndex, tail, AVSEEK_FLAG_BACKWARD) < 0)
			break;
		readToTheEnd();
		if (!firstSeen || firstKey || firstStamp == AV_NOPTS_VALUE || firstStamp - stepBack >= tail)
			break;
		tail = firstStamp - stepBack;
		stepBack *= 2;
	}
	if (any && (stampless || decodeTail)
	    && av_seek_frame(fInput, fVideoStreamIndex, tail, AVSEEK_FLAG_BACKWARD) >= 0) {
		// Packets that leave their presentation time out (B-frames in program streams and AVI)
		// do not say where the last picture shows: the pictures decoded from the last key frame do.
		avcodec_flush_buffers(fVideoDecoder);
		int64_t previous = AV_NOPTS_VALUE;
		// Where the last video packet lies, whether the decoder took it, and whether a picture
		// of it came whole.
		int64_t lastPosition = -1;
		bool lastTaken = false;
		std::vector<int64_t> wholeAt;
		const auto takePictures = [&] {
			while (avcodec_receive_frame(fVideoDecoder, fFrame) >= 0) {
				if (fFrame->decode_error_flags == 0 && (fFrame->flags & AV_FRAME_FLAG_CORRUPT) == 0)
					wholeAt.push_back(fFrame->pkt_pos);
				int64_t stamp = fFrame->best_effort_timestamp;
				if (stamp == AV_NOPTS_VALUE && previous != AV_NOPTS_VALUE)
					stamp = previous + frame;
				if (stamp != AV_NOPTS_VALUE) {
					end = std::max(end, stamp + frame);
					previous = stamp;
				}
				av_frame_unref(fFrame);
			}
		};
		while (av_read_frame(fInput, fPacket) >= 0) {
			if (fPacket->stream_index == fVideoStreamIndex) {
				lastPosition = fPacket->pos;
				lastTaken = avcodec_send_packet(fVideoDecoder, fPacket) >= 0;
				if (lastTaken)
					takePictures();
			}
			av_packet_unref(fPacket);
		}
		if (avcodec_send_packet(fVideoDecoder, nullptr) >= 0)
			takePictures();
		if (decodeTail && lastPosition >= 0)
			endsInPacket = endsInPacket || !lastTaken
			    || std::find(wholeAt.begin(), wholeAt.end(), lastPosition) == wholeAt.end();
	}
	// A container that cannot seek there is read whole.
	if (!any && _RewindInput())
		readToTheEnd();
	return any;
}

bool FFMPEGReader::_FindFirstPicture()
{
	_Rewind();
	fOriginKnown = false;
	// Every picture lies after this time: the search ends with the first one held ahead.
	_DecodeForward(INT64_MIN / 4);
	if (!fHasAhead)
		return false;
	fOriginKnown = true;
	return true;
}

int64_t FFMPEGReader::_FrameTime(int64_t frameNumber) const
{
	return av_rescale(frameNumber, int64_t(fRateDen) * 1000000, fRateNum);
}

int64_t FFMPEGReader::_PictureTime(const AVFrame* frame) const
{
	int64_t stamp = frame->best_effort_timestamp;
	if (stamp == AV_NOPTS_VALUE)
		stamp = frame->pts;
	if (stamp == AV_NOPTS_VALUE)
		stamp = frame->pkt_dts;
	// A picture without any stamp follows the one before by a frame; the first one of the
	// movie is its time 0.
	if (stamp == AV_NOPTS_VALUE)
		return fHasLastPicture ? fLastPictureTime + _FrameTime(1) : 0;
	return av_rescale_q(stamp - fOrigin, fVideoStream->time_base, kMicroseconds);
}

void FFMPEGReader::ReadFrame(int32_t frameNumber, VD_PixelBuffer& target)
{
	if (fInput == nullptr || fVideoStream == nullptr || fVideoDecoder == nullptr)
		return;
	if (target.width < Width() || target.height < Height())
		return;
	const FFmpegWork work;
	_Search(_FrameTime(std::max(frameNumber, 0)));
	// Before the first picture, the first one.
	AVFrame* picture = fHasShown ? fShown : fHasAhead ? fAhead : nullptr;
	if (picture == nullptr) {
		SetError(kDecodeFailed, "Error during decoding");
		return;
	}
	if (target.width != Width() || target.height != Height())
		return;
	fTarget = &target;
	(void)_ConvertPicture(picture);
	fTarget = nullptr;
}

void FFMPEGReader::_Search(int64_t time)
{
	if (fGoesOn) {
		// The picture held is still the one on screen, or the last one there is.
		if (fHasShown && time + fTolerance >= fShownTime
		    && (fHasAhead ? time + fTolerance < fAheadTime : fEnded))
			return;
		// Not far ahead: decoding goes on from where it stands.
		if (fHasAhead && time + fTolerance >= fAheadTime && time - fAheadTime <= kGoOnMicroseconds) {
			av_frame_unref(fShown);
			av_frame_move_ref(fShown, fAhead);
			fShownTime = fAheadTime;
			fHasShown = true;
			fHasAhead = false;
			_DecodeForward(time);
			return;
		}
		if (!fHasAhead && !fEnded && fHasShown && time + fTolerance >= fShownTime
		    && time - fShownTime <= kGoOnMicroseconds) {
			_DecodeForward(time);
			return;
		}
	}
	// A seek to the key frame at or before the time. Containers seek by decoding stamps, or to
	// any packet: when the first key picture decoded lies past the time, the seek goes further
	// back, until decoding starts from the first packet.
	int64_t stepBack = 0;
	for (;;) {
		const int64_t seekTime = time - stepBack;
		const bool fromStart = seekTime <= 0 || !_SeekTo(seekTime);
		if (fromStart)
			_Rewind();
		_DecodeForward(time);
		if ((fHasShown && !fUnplaced) || fromStart)
			return;
		stepBack = stepBack == 0 ? kFirstStepBackMicroseconds : stepBack * 2;
	}
}

void FFMPEGReader::_DecodeForward(int64_t time)
{
	// What the decoder holds comes first, then packets until a picture past the time arrives.
	_ReceivePictures(time);
	while (!fHasAhead && !fEnded && !fUnplaced) {
		if (fDrained) {
			// The decoder gave an error after the end instead of its last pictures.
			fEnded = true;
			break;
		}
		if (av_read_frame(fInput, fPacket) < 0) {
			// At the end, decoders that hold pictures back give them up.
			(void)avcodec_send_packet(fVideoDecoder, nullptr);
			fDrained = true;
		} else {
			if (fPacket->stream_index == fVideoStreamIndex) {
				// A packet the decoder refuses is passed over, as the rest may still decode.
				if (avcodec_send_packet(fVideoDecoder, fPacket) < 0)
					SetError(kDecodeFailed, "Error submitting a packet for decoding");
			}
			av_packet_unref(fPacket);
		}
		_ReceivePictures(time);
	}
}

void FFMPEGReader::_ReceivePictures(int64_t time)
{
	while (!fHasAhead) {
		const int status = avcodec_receive_frame(fVideoDecoder, fFrame);
		if (status == AVERROR(EAGAIN))
			return;
		if (status == AVERROR_EOF) {
			fEnded = true;
			return;
		}
		if (status < 0) {
			SetError(kDecodeFailed, "Error during decoding");
			return;
		}
		// After a seek into the stream, pictures before the first key picture are made of
		// references the decoder never had.
		if (fAwaitKey && !IsKeyPicture(fFrame)) {
			av_frame_unref(fFrame);
			continue;
		}
		fAwaitKey = false;
		// After a seek, a picture without a stamp has nothing to follow: where it shows is
		// unknown (in AVI a key picture's stamp is guessed from its place in decoding order),
		// and the search seeks further back.
		if (fSeeked && !fHasLastPicture && !HasStamp(fFrame)) {
			av_frame_unref(fFrame);
			fUnplaced = true;
			return;
		}
		if (!fOriginKnown) {
			const int64_t stamp = fFrame->best_effort_timestamp != AV_NOPTS_VALUE
			    ? fFrame->best_effort_timestamp
			    : fFrame->pts;
			fOrigin = stamp != AV_NOPTS_VALUE ? stamp
			    : fVideoStream->start_time != AV_NOPTS_VALUE ? fVideoStream->start_time
			                                                  : 0;
			fOriginKnown = true;
		}
		const int64_t at = _PictureTime(fFrame);
		fLastPictureTime = at;
		fHasLastPicture = true;
		if (at > time + fTolerance) {
			av_frame_move_ref(fAhead, fFrame);
			fAheadTime = at;
			fHasAhead = true;
		} else if (!fHasShown || at >= fShownTime) {
			// Of the pictures up to the time, the latest is the one on screen then.
			av_frame_unref(fShown);
			av_frame_move_ref(fShown, fFrame);
			fShownTime = at;
			fHasShown = true;
		} else {
			av_frame_unref(fFrame);
		}
	}
}

bool FFMPEGReader::_SeekTo(int64_t time)
{
	const int64_t stamp = fOrigin + av_rescale_q(time, kMicroseconds, fVideoStream->time_base);
	if (av_seek_frame(fInput, fVideoStreamIndex, stamp, AVSEEK_FLAG_BACKWARD) < 0)
		return false;
	_ForgetPictures();
	fAwaitKey = true;
	fSeeked = true;
	return true;
}

void FFMPEGReader::_Rewind()
{
	(void)_RewindInput();
	_ForgetPictures();
	fAwaitKey = false;
	fSeeked = false;
}

bool FFMPEGReader::_RewindInput()
{
	// Before every stamp: to the first packet. A seek to the stream's start time would go by
	// decoding stamps in some containers (an MPEG transport stream's first key picture is
	// decoded before the time it shows), and land past it.
	if (avformat_seek_file(fInput, -1, INT64_MIN, INT64_MIN, INT64_MIN, 0) >= 0)
		return true;
	const int64_t start
	    = fVideoStream->start_time != AV_NOPTS_VALUE ? fVideoStream->start_time : 0;
	if (avformat_seek_file(fInput, fVideoStreamIndex, INT64_MIN, start, start, 0) >= 0)
		return true;
	if (av_seek_frame(fInput, fVideoStreamIndex, start, AVSEEK_FLAG_BACKWARD) >= 0)
		return true;
	return av_seek_frame(fInput, -1, 0, AVSEEK_FLAG_BYTE) >= 0;
}

void FFMPEGReader::_ForgetPictures()
{
	// The decoders forget what they held for the previous position, so that nothing from
	// before the seek is taken for a picture after it.
	avcodec_flush_buffers(fVideoDecoder);
	if (fAudioDecoder != nullptr)
		avcodec_flush_buffers(fAudioDecoder);
	av_frame_unref(fShown);
	av_frame_unref(fAhead);
	fHasShown = false;
	fHasAhead = false;
	fHasLastPicture = false;
	fUnplaced = false;
	fDrained = false;
	fEnded = false;
	fGoesOn = true;
}

int32_t FFMPEGReader::DecodePacket(AVCodecContext* decoder, AVPacket* packet)
{
	const FFmpegWork work;
	// Packets fed from outside a frame search move the picture decoder on unseen.
	if (decoder == fVideoDecoder)
		fGoesOn = false;
	int32_t status = avcodec_send_packet(decoder, packet);
	if (status < 0 && !(packet == nullptr && status == AVERROR_EOF)) {
		SetError(kDecodeFailed, "Error submitting a packet for decoding");
		return status;
	}
	for (;;) {
		status = avcodec_receive_frame(decoder, fFrame);
		if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
			return 0;
		if (status < 0) {
			SetError(kDecodeFailed, "Error during decoding");
			return status;
		}
		if (decoder->codec_type == AVMEDIA_TYPE_AUDIO)
			_AppendSamples(fFrame, decoder->ch_layout.nb_channels);
		av_frame_unref(fFrame);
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
			return -1;
		}
	}
	fTarget->EnsureRowBytes();
	// The converter's vector code writes whole blocks of pixels, past a row's end when the width
	// is no whole number of blocks (6 pixels, 24), and so past the last row of a target sized to
	// the picture. A width of whole blocks of the widest (32 pixels: 1920, 1280, 640) converts
	// straight into the target; any other into a frame of the library's own padded rows, copied
	// into the target a row's pixels at a time, which costs about a fifth more per picture.
	constexpr int32_t kWidestBlockPixels = 32;
	if (fWidth % kWidestBlockPixels == 0 && !fTurn.Turns()) {
		uint8_t* planes[4] = {fTarget->data, nullptr, nullptr, nullptr};
		int strides[4] = {fTarget->rowBytes, 0, 0, 0};
		return sws_scale(fScaler, frame->data, frame->linesize, 0, fHeight, planes, strides);
	}
	if (fConverted == nullptr) {
		fConverted = av_frame_alloc();
		if (fConverted == nullptr) {
			SetError(kConversionFailed, "out of memory for the converted picture");
			return -1;
		}
		fConverted->format = AV_PIX_FMT_BGRA;
		fConverted->width = fWidth;
		fConverted->height = fHeight;
		if (av_frame_get_buffer(fConverted, 0) < 0) {
			av_frame_free(&fConverted);
			SetError(kConversionFailed, "out of memory for the converted picture");
			return -1;
		}
	}
	const int converted = sws_scale(
	    fScaler, frame->data, frame->linesize, 0, fHeight, fConverted->data, fConverted->linesize);
	if (converted < 0)
		return converted;
	VD_PixelBuffer coded;
	coded.data = fConverted->data[0];
	coded.width = fWidth;
	coded.height = fHeight;
	coded.depth = 32;
	coded.bytesPerPixel = 4;
	coded.rowBytes = fConverted->linesize[0];
	if (fTurn.quarter && fTurn.clockwise)
		coded.RotateClockwise(*fTarget);
	else if (fTurn.quarter)
		coded.RotateCounterClockwise(*fTarget);
	else
		coded.Blit(*fTarget, 0, 0);
	if (fTurn.mirrorRows)
		fTarget->FlipHorizontal();
	if (fTurn.mirrorColumns)
		fTarget->FlipVertical();
	return converted;
}

void FFMPEGReader::_ChooseTurn()
{
	fTurn = Turn();
	const int32_t* matrix = DisplayMatrix(fVideoStream);
	if (matrix == nullptr)
		return;
	// A picture's pixel (x, y) shows at (a x + c y, b x + d y), moved into view. Only quarter
	// turns and mirrors are drawn: one of a and b, and one of c and d, is 0, an entry under a
	// hundredth of the largest counting as 0 (a turn computed in floating point). Any other
	// angle is drawn as coded.
	const double a = double(matrix[0]);
	const double b = double(matrix[1]);
	const double c = double(matrix[3]);
	const double d = double(matrix[4]);
	const double largest = std::max({std::fabs(a), std::fabs(b), std::fabs(c), std::fabs(d)});
	if (!(largest > 0))
		return;
	const auto zero = [largest](double v) { return std::fabs(v) < largest / 100; };
	if (zero(b) && zero(c) && !zero(a) && !zero(d)) {
		fTurn.mirrorRows = a < 0;
		fTurn.mirrorColumns = d < 0;
	} else if (zero(a) && zero(d) && !zero(b) && !zero(c)) {
		// A quarter turn counterclockwise shows (x, y) at (y, -x), clockwise at (-y, x); the
		// other two signs are those turns mirrored top to bottom.
		fTurn.quarter = true;
		fTurn.clockwise = c < 0;
		fTurn.mirrorColumns = c > 0 ? b > 0 : b < 0;
	}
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
	const FFmpegWork work;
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
	const AVRational timeBase = fVideoStream->time_base;
	const int64_t divisor = int64_t(fRateNum) * timeBase.num;
	if (divisor == 0)
		return 0;
	return int64_t(frameNumber) * fRateDen * timeBase.den / divisor;
}

int64_t FFMPEGReader::TimestampToFrame(int64_t timestamp) const
{
	if (fVideoStream == nullptr)
		return 0;
	const AVRational timeBase = fVideoStream->time_base;
	const int64_t divisor = int64_t(fRateDen) * timeBase.den;
	if (divisor == 0)
		return 0;
	return timestamp * timeBase.num * fRateNum / divisor;
}
