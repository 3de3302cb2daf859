#include "vd_media/movies/vd_moviereader.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "vd_base/foundation/vd_encoding.h"
#include "vd_base/foundation/vd_error.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_pathlist.h"
#include "vd_media/movies/vd_ffmpeg_io_reader.h"
#include "vd_media/movies/vd_gifreader.h"
#include "vd_media/movies/vd_imagesequencereader.h"
#include "vd_media/media/vd_unloadablemedia.h"

namespace {

// What a reader with nothing attached answers.
constexpr int32_t kEmptySize = 32;
constexpr float kEmptyFrameRate = 30.0f;

// The back end's account of a failed open.
const char* ReasonOf(const VD_MediaBaseIO& reader)
{
	const VD_Error* error = reader.LastError();
	return error != nullptr && error->fMessage != nullptr ? error->fMessage->Buffer()
	                                                      : "the file could not be decoded";
}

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
	if (FILE* regular = OpenRegularFileForReading(path); regular != nullptr) {
		std::fclose(regular);
	} else {
		const int cause = errno;
		// Only a file that is there but is no regular file is worth a report.
		if ((gif || video) && cause != ENOENT)
			ReportUnloadableMedia(path, FileOpenFailureReason(path, cause).Buffer());
		return false;
	}
	if (gif) {
		fGif = std::make_unique<GIFReader>();
		if (!fGif->Open(path)) {
			ReportUnloadableMedia(path, ReasonOf(*fGif));
			fGif.reset();
			return false;
		}
		if (!fGif->PartlyReadReason().empty())
			ReportPartlyReadMedia(fGif->PartlyReadReason().c_str());
		fOpen = true;
		return true;
	}
	if (video) {
		fDecoder = std::make_unique<FFMPEGReader>();
		if (!fDecoder->Open(path, true, false)) {
			// The decoder's own words say more than its error record's.
			const std::string& reason = fDecoder->FailureReason();
			ReportUnloadableMedia(path, reason.empty() ? ReasonOf(*fDecoder) : reason.c_str());
			fDecoder.reset();
			return false;
		}
		// Shown as far as it decodes: the layer that shows it tells the rest.
		if (!fDecoder->PartlyReadReason().empty())
			ReportPartlyReadMedia(fDecoder->PartlyReadReason().c_str());
		fOpen = true;
		return true;
	}
	return false;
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
	if (fGif != nullptr) {
		fGif->Close();
		fGif.reset();
	}
	if (fDecoder != nullptr) {
		fDecoder->Close();
		fDecoder.reset();
	}
	fOpen = false;
}

void VD_MovieReader::ReadFrame(int32_t frameNumber, VD_PixelBuffer& target, bool keep)
{
	bool ok = true;
	if (fSequence != nullptr)
		ok = fSequence->ReadFrame(frameNumber, target, keep);
	if (fGif != nullptr)
		fGif->ReadFrame(frameNumber, target);
	if (fDecoder != nullptr)
		fDecoder->ReadFrame(frameNumber, target);
	if (!ok)
		throw OutOfMemory();
}

int32_t VD_MovieReader::Width() const
{
	if (fSequence != nullptr)
		return fSequence->Width();
	if (fGif != nullptr)
		return fGif->Width();
	if (fDecoder != nullptr)
		return fDecoder->Width();
	return kEmptySize;
}

int32_t VD_MovieReader::Height() const
{
	if (fSequence != nullptr)
		return fSequence->Height();
	if (fGif != nullptr)
		return fGif->Height();
	if (fDecoder != nullptr)
		return fDecoder->Height();
	return kEmptySize;
}

int32_t VD_MovieReader::FrameCount() const
{
	if (fSequence != nullptr)
		return fSequence->FrameCount();
	if (fGif != nullptr)
		return fGif->FrameCount();
	if (fDecoder != nullptr)
		return fDecoder->FrameCount();
	return 1;
}

float VD_MovieReader::FrameRate() const
{
	if (fSequence != nullptr)
		return fSequence->FrameRate();
	if (fGif != nullptr)
		return fGif->FrameRate();
	if (fDecoder != nullptr)
		return fDecoder->FrameRate();
	return kEmptyFrameRate;
}

VD_Error* VD_MovieReader::LastError() const
{
	if (fSequence != nullptr)
		return fSequence->LastError();
	if (fGif != nullptr)
		return fGif->LastError();
	if (fDecoder != nullptr)
		return fDecoder->LastError();
	return nullptr;
}
