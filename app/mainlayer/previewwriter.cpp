#include "mainlayer/previewwriter.h"

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_error.h"
#include "vd_media/movies/vd_moviewriter.h"

namespace {

class MoviePreviewWriter : public PreviewWriter {
public:
	explicit MoviePreviewWriter(bool hardwareAcceleration)
	{
		fWriter.fHardwareAcceleration = hardwareAcceleration;
	}
	~MoviePreviewWriter() override
	{
		if (fOpen)
			fWriter.Discard();
	}
	void SetSoundFile(const char* path) override { fWriter.SetPath(path); }
	bool Open(const char* path, float framesPerSecond, VD_BaseImage& firstImage,
	    const char* format) override
	{
		fOpen = fWriter.Open(path, framesPerSecond, 0, firstImage, format, nullptr);
		return fOpen;
	}
	bool WriteFrame(VD_PixelBuffer& frame) override { return fWriter.WriteFrame(frame); }
	bool Close() override
	{
		fOpen = false;
		return fWriter.Close();
	}
	VD_String ErrorText() const override
	{
		const VD_Error* error = fWriter.LastError();
		return error != nullptr && error->fMessage != nullptr ? *error->fMessage : VD_String();
	}

private:
	VD_MovieWriter fWriter;
	bool fOpen = false;
};

} // namespace

std::unique_ptr<PreviewWriter> MakeMoviePreviewWriter(bool hardwareAcceleration)
{
	return std::make_unique<MoviePreviewWriter>(hardwareAcceleration);
}
