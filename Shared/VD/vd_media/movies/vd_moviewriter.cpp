#include "vd_media/movies/vd_moviewriter.h"

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_error.h"
#include "vd_media/movies/vd_ffmpeg_io_writer.h"

VD_MovieWriter::VD_MovieWriter() = default;

VD_MovieWriter::~VD_MovieWriter()
{
	(void)Close();
}

void VD_MovieWriter::SetPath(const char* path)
{
	fSoundtrackPath = path != nullptr ? path : "";
}

void VD_MovieWriter::UpdateBackEndPath()
{
	if (!fSoundtrackPath.IsEmpty() && fBackEnd != nullptr)
		fBackEnd->SetPath(fSoundtrackPath.Buffer());
}

bool VD_MovieWriter::Open(const char* outputPath, float framesPerSecond, uint32_t frameCount,
    VD_BaseImage& firstImage, const char* formatKey, void* window)
{
	VD_String format(formatKey);
	if (format.StartsWith("Preset|"))
		format = format.AfterFirst('|');
	else if (format.StartsWith("Preset!"))
		format = format.AfterFirst('!');

	fBackEnd = std::make_unique<FFMPEGWriter>();
	fBackEnd->SetPath(fSoundtrackPath.Buffer());
	return fBackEnd->Open(outputPath, framesPerSecond, frameCount, *firstImage.Buffer(),
	    formatKey != nullptr ? format.Buffer() : nullptr, window);
}

bool VD_MovieWriter::WriteFrame(VD_PixelBuffer& frame)
{
	if (fBackEnd == nullptr)
		return false;
	return fBackEnd->WriteVideoFrame(frame) >= 0;
}

bool VD_MovieWriter::Close()
{
	if (fBackEnd == nullptr)
		return true;
	const bool complete = fBackEnd->Close();
	const VD_Error* error = fBackEnd->LastError();
	if (complete)
		fCloseFailure = "";
	else if (error != nullptr && error->fMessage != nullptr)
		fCloseFailure = *error->fMessage;
	else
		fCloseFailure = "the movie could not be written completely";
	fBackEnd.reset();
	return complete;
}

void VD_MovieWriter::Discard()
{
	if (fBackEnd != nullptr)
		fBackEnd->Discard();
	fBackEnd.reset();
}

VD_Error* VD_MovieWriter::LastError() const
{
	return fBackEnd != nullptr ? fBackEnd->LastError() : nullptr;
}
