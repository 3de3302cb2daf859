#include "vd_media/wall/vd_moviesession.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "vd_base/drawing/vd_baseimage.h"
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

// The decoding process's side: the movie it holds open, and its descriptor.
struct HeldMovie {
	int file = -1;
	VD_MovieKind kind = VD_MovieKind::kMovie;
	std::unique_ptr<FFMPEGReader> movie;
	std::unique_ptr<GIFReader> gif;

	void Close()
	{
		movie.reset();
		gif.reset();
		if (file >= 0)
			close(file);
		file = -1;
	}
	const VD_MediaBaseIO* Reader() const
	{
		return movie != nullptr ? static_cast<const VD_MediaBaseIO*>(movie.get()) : gif.get();
	}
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
		answer.width = sHeld.gif->Width();
		answer.height = sHeld.gif->Height();
		answer.frameCount = sHeld.gif->FrameCount();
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
		answer.width = sHeld.movie->Width();
		answer.height = sHeld.movie->Height();
		answer.frameCount = sHeld.movie->FrameCount();
		answer.frameRate = sHeld.movie->FrameRate();
		answer.SetWhy(sHeld.movie->PartlyReadReason());
	} else {
		answer.SetWhy("the decoding process was asked something it does not know");
		sHeld.Close();
		return;
	}
	answer.status = kImageRead;
}

void ServeFrame(const VD_DecodeRequest& request, int block, VD_DecodeAnswer& answer)
{
	if (sHeld.Reader() == nullptr) {
		close(block);
		answer.status = kImageRefused;
		answer.SetWhy("the decoding process holds no movie open");
		return;
	}
	VD_ImageDecodeWall::Serve(
	    [&](VD_BaseImage& pixels, VD_ImageDecodeWall::Answer& told) {
		    const int32_t width = sHeld.movie != nullptr ? sHeld.movie->Width() : sHeld.gif->Width();
		    const int32_t height
		        = sHeld.movie != nullptr ? sHeld.movie->Height() : sHeld.gif->Height();
		    told.status = pixels.Allocate(width, height, 32);
		    if (told.status != 0)
			    return;
		    // A failure replaces the reader's error record: a record made meanwhile says it.
		    const VD_Error* before = sHeld.Reader()->LastError();
		    if (sHeld.movie != nullptr)
			    sHeld.movie->ReadFrame(request.maxSize, *pixels.Buffer());
		    else
			    sHeld.gif->ReadFrame(request.maxSize, *pixels.Buffer());
		    const VD_Error* after = sHeld.Reader()->LastError();
		    if (after != nullptr && after != before) {
			    told.status = kImageRefused;
			    told.why = ErrorText(after, "the frame could not be decoded");
			    told.flags = uint32_t(after->fCode);
			    return;
		    }
		    told.status = kImageRead;
	    },
	    block, answer);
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
}

bool VD_MovieSession::_Ask(const VD_DecodeRequest& request, VD_DecodeAnswer& answer)
{
	if (fChild == nullptr || !fChild->IsRunning()) {
		fChild.reset();
		std::string why;
		fChild = vdp::ServedChild::Start(DecoderExecutable(), {"kovo-decoder"}, why);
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
		if (told.size() == sizeof answer)
			std::memcpy(&answer, told.data(), sizeof answer);
		// A reason longer than its field is no reason.
		outcome.unfit = told.size() != sizeof answer || answer.mark != kDecodeAnswerMark
		    || answer.whyLength > sizeof answer.why;
		if (outcome.unfit)
			outcome.end = vdp::ServedEnd::kCrashed;
	}
	if (outcome.end == vdp::ServedEnd::kAnswered)
		return true;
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
	if (answer.width != fWidth || answer.height != fHeight || answer.depth != 32
	    || rowBytes < uint64_t(fWidth) * 4 || total > fPixels.Size() || fPixels.Data() == nullptr)
		return false;
	const auto* from = static_cast<const uint8_t*>(fPixels.Data());
	target.EnsureRowBytes();
	const size_t rowPixels = size_t(fWidth) * 4;
	if (target.rowBytes == answer.rowBytes) {
		std::memcpy(target.data, from, size_t(total));
		return true;
	}
	for (int32_t y = 0; y < fHeight; y++)
		std::memcpy(target.data + int64_t(y) * target.rowBytes, from + uint64_t(y) * rowBytes, rowPixels);
	return true;
}

bool VD_MovieSession::ReadFrame(int32_t frameNumber, VD_PixelBuffer& target)
{
	if (fFile < 0 || target.data == nullptr || target.width != fWidth || target.height != fHeight
	    || target.depth != 32)
		return false;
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
