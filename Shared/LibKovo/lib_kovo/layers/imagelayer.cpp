#include "lib_kovo/layers/imagelayer.h"

#include <cstring>

#include "vd_media/media/vd_moviereader.h"

ImageLayer::ImageLayer() = default;

ImageLayer::ImageLayer(const ImageLayer& other)
    : AudioLayer(other)
    , fSourceImage(other.fSourceImage)
{
}

ImageLayer::~ImageLayer() = default;

const char* ImageLayer::ClassName() const
{
	return "ImageLayer";
}

bool ImageLayer::IsKindOf(const char* name) const
{
	if (name == nullptr)
		return false;
	if (strcmp(name, "ImageLayer") == 0)
		return true;
	return AudioLayer::IsKindOf(name);
}

std::unique_ptr<KovoLayer> ImageLayer::Clone() const
{
	return std::make_unique<ImageLayer>(*this);
}

int32_t ImageLayer::LayerType() const
{
	return LT_IMAGE;
}

bool ImageLayer::IsMovieLayer() const
{
	if (fSourceImage.IsEmpty())
		return false;
	return fSourceImage.MimeMajorType().Equals("video")
	    || fSourceImage.MimeType().Equals("image/gif");
}

bool ImageLayer::HasMovieSoundTrack() const
{
	return fMovie != nullptr && fMovie->IsOpen() && SoundClip() != nullptr;
}
