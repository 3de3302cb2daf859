#include "vd_media/movies/vd_moviereader.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "vd_base/foundation/vd_encoding.h"
#include "vd_base/foundation/vd_error.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_pathlist.h"
#include "vd_media/movies/vd_imagesequencereader.h"
#include "vd_media/movies/vd_mediabaseio.h"
#include "vd_media/media/vd_unloadablemedia.h"
#include "vd_media/wall/vd_moviesession.h"

namespace {

// What a reader with nothing attached answers.
constexpr int32_t kEmptySize = 32;
constexpr float kEmptyFrameRate = 30.0f;
// The error record's code for a frame the decoding process did not give.
constexpr int32_t kFrameFailed = 6402;

} // namespace

VD_MovieReader::VD_MovieReader() = default;

VD_MovieReader::~VD_MovieReader()
{
	Close();
}

bool VD_MovieReader::Open(const char* path)
{
	Close();
	if (path == nullptr)
		return false;
	// Only a regular file is a movie: a FIFO or device would block or never end, and the
	// decoder would take other texts for network addresses.
	const VD_Path file(path);
	const bool gif = file.MimeType().Equals("image/gif");
	const bool video = file.MimeMajorType().Equals("video");
	// A still picture is no movie: its file is left to the picture reader, not opened here too.
	if (!gif && !video)
		return false;
	errno = 0;
	FILE* regular = OpenRegularFileForReading(path);
	if (regular == nullptr) {
		const int cause = errno;
		// Only a file that is there but is no regular file is worth a report.
		if (cause != ENOENT)
			ReportUnloadableMedia(path, FileOpenFailureReason(path, cause).Buffer());
		return false;
	}
	auto session = std::make_unique<VD_MovieSession>();
	const bool opened
	    = session->Open(fileno(regular), path, gif ? VD_MovieKind::kGif : VD_MovieKind::kMovie);
	std::fclose(regular);
	if (!opened) {
		if (session->FailurePasses())
			ReportPassingMediaFailure();
		ReportUnloadableMedia(path, session->Why().c_str());
		return false;
	}
	// Shown as far as it decodes: the layer that shows it tells the rest.
	if (!session->Why().empty())
		ReportPartlyReadMedia(session->Why().c_str());
	fSession = std::move(session);
	fRecord = std::make_unique<VD_MediaBaseIO>();
	fOpen = true;
	return true;
}

bool VD_MovieReader::OpenImageSequence(const VD_PathList& paths)
{
	Close();
	fSequence = std::make_unique<VD_ImageSequenceReader>();
	fOpen = fSequence->Open(paths);
	return fOpen;
}

void VD_MovieReader::Close()
{
	if (fSequence != nullptr) {
		fSequence->Close();
		fSequence.reset();
	}
	fSession.reset();
	fRecord.reset();
	fFrameTrouble.clear();
	fFrameMissed = false;
	fOpen = false;
}

void VD_MovieReader::ReadFrame(int32_t frameNumber, VD_PixelBuffer& target, bool keep)
{
	bool ok = true;
	if (fSequence != nullptr)
		ok = fSequence->ReadFrame(frameNumber, target, keep);
	fFrameTrouble.clear();
	fFrameMissed = false;
	if (fSession != nullptr) {
		fFrameMissed = !fSession->ReadFrame(frameNumber, target);
		if (fFrameMissed || !fSession->Why().empty())
			fFrameTrouble = fSession->Why();
		if (fFrameMissed && fSession->FailurePasses())
			ReportPassingMediaFailure();
		if (fFrameMissed)
			fRecord->SetError(kFrameFailed, fFrameTrouble.c_str());
	}
	if (!ok)
		throw OutOfMemory();
}

int32_t VD_MovieReader::Width() const
{
	if (fSequence != nullptr)
		return fSequence->Width();
	if (fSession != nullptr)
		return fSession->Width();
	return kEmptySize;
}

int32_t VD_MovieReader::Height() const
{
	if (fSequence != nullptr)
		return fSequence->Height();
	if (fSession != nullptr)
		return fSession->Height();
	return kEmptySize;
}

int32_t VD_MovieReader::FrameCount() const
{
	if (fSequence != nullptr)
		return fSequence->FrameCount();
	if (fSession != nullptr)
		return fSession->FrameCount();
	return 1;
}

float VD_MovieReader::FrameRate() const
{
	if (fSequence != nullptr)
		return fSequence->FrameRate();
	if (fSession != nullptr)
		return fSession->FrameRate();
	return kEmptyFrameRate;
}

VD_Error* VD_MovieReader::LastError() const
{
	if (fSequence != nullptr)
		return fSequence->LastError();
	if (fRecord != nullptr)
		return fRecord->LastError();
	return nullptr;
}

int VD_MovieReader::DecoderProcess() const
{
	return fSession != nullptr ? int(fSession->DecoderProcess()) : 0;
}
