#include "vd_media/wall/vd_moviesession.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_error.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_media/movies/vd_ffmpeg_io_reader.h"
#include "vd_media/movies/vd_gifreader.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_media/wall/vd_decoderpool.h"
#include "vd_media/wall/vd_imagedecodewall.h"
#include "vd_platform/process/vdp_servedchild.h"

namespace {

// What decodes a session's movie, for its refusals.
const char* DecoderName(VD_MovieKind kind)
{
	return kind == VD_MovieKind::kGif ? "the GIF reader" : "the movie decoder";
}

// The pictures' bounds are the stills': a frame is a picture of the movie's size, and its
// decode is bounded as a still's is.
const VD_ImageDecodeBounds kBounds;
// A decoding process that cannot be started is tried again after a pause, twice.
constexpr int kStartTries = 3;
constexpr int kStartPauseMilliseconds = 50;

// The decoding process's side: the movie it holds open and its descriptor, and the memory file
// its frames go to, mapped here once. The file holds two frames: the one answered last, which the
// program copies out, and the next, decoded ahead while it does (a render asks for the frames in
// order); each half remembers its frame.
struct HeldMovie {
	int file = -1;
	VD_MovieKind kind = VD_MovieKind::kMovie;
	std::unique_ptr<FFMPEGReader> movie;
	std::unique_ptr<GIFReader> gif;
	vdp::SharedBlock block {-1};
	ino_t blockFile = 0;
	int32_t halfFrame[2] = {-1, -1};
	// The half answered last, and the frame to decode ahead once answered (-1 for none).
	int32_t answered = 0;
	int32_t ahead = -1;

	void Close()
	{
		movie.reset();
		gif.reset();
		if (file >= 0)
			close(file);
		file = -1;
		Forget();
	}
	void Forget()
	{
		halfFrame[0] = halfFrame[1] = -1;
		ahead = -1;
	}
	const VD_MediaBaseIO* Reader() const
	{
		return movie != nullptr ? static_cast<const VD_MediaBaseIO*>(movie.get()) : gif.get();
	}
	int32_t Width() const { return movie != nullptr ? movie->Width() : gif->Width(); }
	int32_t Height() const { return movie != nullptr ? movie->Height() : gif->Height(); }
	int32_t FrameCount() const { return movie != nullptr ? movie->FrameCount() : gif->FrameCount(); }
	uint64_t HalfBytes() const { return uint64_t(Width()) * 4 * uint64_t(Height()); }
};

HeldMovie sHeld;

std::string ErrorText(const VD_Error* error, const char* otherwise)
{
	return error != nullptr && error->fMessage != nullptr ? error->fMessage->Buffer() : otherwise;
}

void ServeOpen(const VD_DecodeRequest& request, int file, VD_DecodeAnswer& answer)
{
	sHeld.Close();
	answer.status = kImageRefused;
	if (file < 0) {
		answer.SetWhy("the decoding process could not read it");
		return;
	}
	sHeld.file = file;
	sHeld.kind = VD_MovieKind(request.format);
	if (sHeld.kind == VD_MovieKind::kGif) {
		// The reader opens by name: the descriptor's own name in this process is the file handed
		// over, whatever the program calls it.
		const std::string self = "/proc/self/fd/" + std::to_string(file);
		sHeld.gif = std::make_unique<GIFReader>();
		if (!sHeld.gif->Open(self.c_str())) {
			answer.SetWhy(ErrorText(sHeld.gif->LastError(), "the file could not be decoded"));
			sHeld.Close();
			return;
		}
		answer.frameRate = sHeld.gif->FrameRate();
		answer.SetWhy(sHeld.gif->PartlyReadReason());
	} else if (sHeld.kind == VD_MovieKind::kMovie) {
		sHeld.movie = std::make_unique<FFMPEGReader>();
		if (!sHeld.movie->OpenDescriptor(file, request.path, true, false)) {
			// The decoder's own words say more than its error record's.
			const std::string& reason = sHeld.movie->FailureReason();
			answer.SetWhy(reason.empty()
			        ? ErrorText(sHeld.movie->LastError(), "the file could not be decoded")
			        : reason);
			sHeld.Close();
			return;
		}
		answer.frameRate = sHeld.movie->FrameRate();
		answer.SetWhy(sHeld.movie->PartlyReadReason());
	} else {
		answer.SetWhy("the decoding process was asked something it does not know");
		sHeld.Close();
		return;
	}
	answer.width = sHeld.Width();
	answer.height = sHeld.Height();
	answer.frameCount = sHeld.FrameCount();
	answer.status = kImageRead;
}

// Maps the memory file of the request (the session's, the same from one request to the next)
// at two frames at least; false when it cannot be.
bool MapFrames(int block)
{
	struct stat status {};
	if (fstat(block, &status) != 0) {
		close(block);
		return false;
	}
	if (status.st_ino != sHeld.blockFile || !sHeld.block.IsValid()) {
		sHeld.block = vdp::SharedBlock(block);
		sHeld.blockFile = status.st_ino;
		sHeld.Forget();
	} else {
		close(block);
	}
	const uint64_t wanted = 2 * sHeld.HalfBytes();
	if (uint64_t(status.st_size) >= wanted)
		return uint64_t(status.st_size) == sHeld.block.Size() || sHeld.block.MapWhole();
	sHeld.Forget();
	if (!sHeld.block.Resize(wanted))
		return false;
	// Every pixel is written: the new pages are made in one call rather than one fault each.
	(void)madvise(sHeld.block.Data(), wanted, MADV_POPULATE_WRITE);
	return true;
}

// Decodes frame n into the half; false, with why and the reader's error code, when the reader
// gave no picture.
bool DecodeInto(int32_t half, int32_t frameNumber, std::string& why, uint32_t& code)
{
	VD_PixelBuffer pixels;
	pixels.data = static_cast<uint8_t*>(sHeld.block.Data()) + uint64_t(half) * sHeld.HalfBytes();
	pixels.width = sHeld.Width();
	pixels.height = sHeld.Height();
	pixels.depth = 32;
	pixels.bytesPerPixel = 4;
	pixels.rowBytes = pixels.width * 4;
	sHeld.halfFrame[half] = -1;
	// A failure replaces the reader's error record: a record made meanwhile says it.
	const VD_Error* before = sHeld.Reader()->LastError();
	if (sHeld.movie != nullptr)
		sHeld.movie->ReadFrame(frameNumber, pixels);
	else
		sHeld.gif->ReadFrame(frameNumber, pixels);
	const VD_Error* after = sHeld.Reader()->LastError();
	if (after != nullptr && after != before) {
		why = ErrorText(after, "the frame could not be decoded");
		code = uint32_t(after->fCode);
		return false;
	}
	sHeld.halfFrame[half] = frameNumber;
	return true;
}

void ServeFrame(const VD_DecodeRequest& request, int block, VD_DecodeAnswer& answer)
{
	answer.status = kImageRefused;
	sHeld.ahead = -1;
	if (sHeld.Reader() == nullptr) {
		close(block);
		answer.SetWhy("the decoding process holds no movie open");
		return;
	}
	if (!MapFrames(block)) {
		answer.status = kImageMemoryShort;
		answer.SetWhy("memory was short for its pixels");
		return;
	}
	const int32_t frameNumber = std::max(request.maxSize, 0);
	int32_t half = sHeld.halfFrame[0] == frameNumber ? 0 : sHeld.halfFrame[1] == frameNumber ? 1 : -1;
	if (half < 0) {
		// Into the half that does not hold the frame decoded ahead.
		half = sHeld.halfFrame[0] == frameNumber + 1 ? 1 : 0;
		std::string why;
		uint32_t code = 0;
		if (!DecodeInto(half, frameNumber, why, code)) {
			answer.SetWhy(why);
			answer.flags = code;
			return;
		}
	}
	answer.status = kImageRead;
	answer.width = sHeld.Width();
	answer.height = sHeld.Height();
	answer.depth = 32;
	answer.rowBytes = sHeld.Width() * 4;
	answer.offset = uint64_t(half) * sHeld.HalfBytes();
	sHeld.answered = half;
	if (frameNumber + 1 < sHeld.FrameCount() && sHeld.halfFrame[1 - half] != frameNumber + 1)
		sHeld.ahead = frameNumber + 1;
}

} // namespace

VD_MovieSession::VD_MovieSession() = default;

VD_MovieSession::~VD_MovieSession()
{
	Close();
}

bool VD_MovieSession::Open(int file, const char* path, VD_MovieKind kind)
{
	Close();
	fFile = file >= 0 ? fcntl(file, F_DUPFD_CLOEXEC, 0) : -1;
	if (fFile < 0) {
		fWhy = "it could not be read";
		return false;
	}
	fPath = path != nullptr ? path : "";
	fKind = kind;
	if (!_Start()) {
		Close();
		return false;
	}
	return true;
}

void VD_MovieSession::Close()
{
	fChild.reset();
	if (fFile >= 0)
		close(fFile);
	fFile = -1;
	fKnown = false;
	fWidth = 0;
	fHeight = 0;
	fFrameCount = 0;
	fFrameRate = 0;
}

pid_t VD_MovieSession::DecoderProcess() const
{
	return fChild != nullptr && fChild->IsRunning() ? fChild->Pid() : 0;
}

void VD_MovieSession::_Drop()
{
	fChild.reset();
	// The process may have grown the memory file past any picture before it went: the next one
	// gets a new file.
	fPixels = NewDecoderBlock(true);
}

bool VD_MovieSession::_Ask(const VD_DecodeRequest& request, VD_DecodeAnswer& answer)
{
	if (fChild == nullptr || !fChild->IsRunning()) {
		fChild.reset();
		std::string why;
		// A process limit is often reached only for a moment, while other processes run.
		for (int tries = 0; fChild == nullptr && tries < kStartTries; tries++) {
			if (tries > 0)
				std::this_thread::sleep_for(std::chrono::milliseconds(kStartPauseMilliseconds << tries));
			fChild = vdp::ServedChild::Start(DecoderExecutable(), {"kovo-decoder"}, why);
		}
		if (fChild == nullptr) {
			fWhy = why.empty() ? "no process could be started to decode it" : why;
			fPasses = true;
			return false;
		}
		if (request.reader != VD_DecodeReader::kMovieOpen && !_Start())
			return false;
	}
	std::vector<int> descriptors;
	if (request.hasFile != 0)
		descriptors.push_back(fFile);
	descriptors.push_back(fPixels.Descriptor());
	VD_DecodeOutcome outcome;
	std::vector<char> told;
	outcome.end = fChild->Ask(
	    &request, sizeof request, descriptors, kBounds.wallMilliseconds, told, outcome.signal);
	if (outcome.end == vdp::ServedEnd::kAnswered) {
		outcome.unfit = ReadDecodeAnswer(told, answer) != VD_AnswerEnvelope::kWhole;
		if (outcome.unfit)
			outcome.end = vdp::ServedEnd::kCrashed;
	}
	if (outcome.end == vdp::ServedEnd::kAnswered)
		return true;
	// Ended between two frames: the end is told as one seen while it answered would be.
	if (outcome.end == vdp::ServedEnd::kNotStarted && outcome.signal != 0)
		outcome.end = vdp::ServedEnd::kCrashed;
	else if (outcome.end == vdp::ServedEnd::kNotStarted)
		outcome.notStarted = kDecoderCouldNotTake;
	_Drop();
	fWhy = DecodeRefusal(DecoderName(fKind), outcome, request, kBounds.wallMilliseconds);
	fPasses = DecodeEndPasses(outcome);
	return false;
}

bool VD_MovieSession::_Start()
{
	VD_DecodeRequest request;
	request.reader = VD_DecodeReader::kMovieOpen;
	request.format = int32_t(fKind);
	request.hasFile = 1;
	request.cpuSeconds = kBounds.cpuSeconds;
	request.memoryBytes = kBounds.memoryBytes;
	request.SetPath(fPath.c_str());
	if (!fPixels.IsValid())
		fPixels = NewDecoderBlock(true);
	VD_DecodeAnswer answer;
	fPasses = false;
	if (!_Ask(request, answer))
		return false;
	if (answer.status != kImageRead) {
		fWhy = answer.Why();
		if (fWhy.empty())
			fWhy = "the file could not be decoded";
		_Drop();
		return false;
	}
	// The sizes a frame's pixels are held against: a movie as large as a still may be, of
	// frames at a rate a clock could tell.
	const bool fits = answer.width > 0 && answer.height > 0
	    && int64_t(answer.width) * answer.height <= kMaxImageFilePixels && answer.frameCount >= 0
	    && std::isfinite(answer.frameRate) && answer.frameRate > 0.0f;
	// Opened again in a new process, the movie is the one opened first.
	const bool same = !fKnown
	    || (answer.width == fWidth && answer.height == fHeight && answer.frameCount == fFrameCount
	        && answer.frameRate == fFrameRate);
	if (!fits || !same) {
		_Drop();
		fWhy = UnfitAnswerRefusal(DecoderName(fKind));
		return false;
	}
	fWidth = answer.width;
	fHeight = answer.height;
	fFrameCount = answer.frameCount;
	fFrameRate = answer.frameRate;
	fWhy = answer.Why();
	fKnown = true;
	return true;
}

bool VD_MovieSession::_TakePicture(const VD_DecodeAnswer& answer, VD_PixelBuffer& target)
{
	// Mapped again only when the process made the file larger; it cannot shrink, so the size
	// mapped stays backed.
	struct stat status {};
	if (fstat(fPixels.Descriptor(), &status) != 0)
		return false;
	if (uint64_t(status.st_size) != fPixels.Size() && !fPixels.MapWhole())
		return false;
	const uint64_t rowBytes = uint32_t(answer.rowBytes);
	const uint64_t total = rowBytes * uint64_t(uint32_t(answer.height));
	const uint64_t mapped = fPixels.Size();
	if (answer.width != fWidth || answer.height != fHeight || answer.depth != 32
	    || rowBytes < uint64_t(fWidth) * 4 || rowBytes % 4 != 0 || answer.offset % 4 != 0
	    || total > mapped || answer.offset > mapped - total || fPixels.Data() == nullptr)
		return false;
	const auto* from = static_cast<const uint8_t*>(fPixels.Data()) + answer.offset;
	target.EnsureRowBytes();
	if (uint64_t(target.rowBytes) == rowBytes) {
		std::memcpy(target.data, from, size_t(total));
		return true;
	}
	const size_t rowPixels = size_t(fWidth) * 4;
	for (int32_t y = 0; y < fHeight; y++)
		std::memcpy(target.data + int64_t(y) * target.rowBytes, from + uint64_t(y) * rowBytes, rowPixels);
	return true;
}

bool VD_MovieSession::ReadFrame(int32_t frameNumber, VD_PixelBuffer& target)
{
	// A target of another size is the caller's slip, nothing to tell of the movie.
	if (fFile < 0 || target.data == nullptr || target.width != fWidth || target.height != fHeight
	    || target.depth != 32) {
		fWhy.clear();
		return false;
	}
	VD_DecodeRequest request;
	request.reader = VD_DecodeReader::kMovieFrame;
	request.format = int32_t(fKind);
	request.maxSize = frameNumber;
	request.cpuSeconds = kBounds.cpuSeconds;
	request.memoryBytes = kBounds.memoryBytes;
	request.SetPath(fPath.c_str());
	std::string earlier;
	for (int tries = 0; tries < 2; tries++) {
		VD_DecodeAnswer answer;
		fPasses = false;
		if (!_Ask(request, answer)) {
			// Ended from outside or stalled on a loaded machine: a new process may read it.
			if (fPasses && tries == 0) {
				earlier = fWhy;
				continue;
			}
			if (!earlier.empty() && earlier != fWhy)
				fWhy = earlier + "; then " + fWhy;
			return false;
		}
		if (answer.status != kImageRead) {
			fWhy = answer.Why();
			if (fWhy.empty())
				fWhy = "the frame could not be decoded";
			return false;
		}
		if (!_TakePicture(answer, target)) {
			_Drop();
			fWhy = UnfitAnswerRefusal(DecoderName(fKind));
			return false;
		}
		fWhy = earlier;
		return true;
	}
	return false;
}

void VD_MovieSession::Serve(
    const VD_DecodeRequest& request, int file, int block, VD_DecodeAnswer& answer)
{
	if (request.reader == VD_DecodeReader::kMovieOpen) {
		close(block);
		ServeOpen(request, file, answer);
		return;
	}
	if (file >= 0)
		close(file);
	ServeFrame(request, block, answer);
}

void VD_MovieSession::DecodeAhead(int32_t cpuSeconds, uint64_t memoryBytes)
{
	if (sHeld.ahead < 0 || sHeld.Reader() == nullptr)
		return;
	const int32_t frameNumber = sHeld.ahead;
	sHeld.ahead = -1;
	// A request already waiting (a seek elsewhere) comes first.
	pollfd waiting = {vdp::served::kSocket, POLLIN, 0};
	if (poll(&waiting, 1, 0) != 0)
		return;
	// Bounded as a request is: the next one finds the process ended when this passes a bound.
	vdp::served::BeginRequest(cpuSeconds, memoryBytes);
	std::string why;
	uint32_t code = 0;
	(void)DecodeInto(1 - sHeld.answered, frameNumber, why, code);
}
