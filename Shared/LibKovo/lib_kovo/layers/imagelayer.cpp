#include "lib_kovo/layers/imagelayer.h"

#include <cstring>

#include "lib_kovo/document/kovodoc.h"
#include "vd_media/media/vd_cachedimage.h"
#include "vd_media/media/vd_imagecache.h"
#include "vd_media/media/vd_moviereader.h"

namespace {

// "file.psd*selector*": a Photoshop layer reference, which may carry "|" in its selector. Only
// these two spellings of the extension count.
bool IsPsdLayerReference(const VD_String& text)
{
	return text.Length() >= 4 && text.EndsWith("*")
	    && (text.Contains(".psd") || text.Contains(".PSD"));
}

} // namespace

ImageLayer::ImageLayer() = default;

ImageLayer::ImageLayer(const ImageLayer& other)
    : AudioLayer(other)
    , fSourceImage(other.fSourceImage)
    , fImageList(other.fImageList)
    , fPsdLayerID(other.fPsdLayerID)
    , fPsdLayerIdentifier(other.fPsdLayerIdentifier)
    , fSourceRefs{other.fSourceRefs[0], other.fSourceRefs[1]}
    , fAlternateImage(other.fAlternateImage)
    , fWidth(other.fWidth)
    , fHeight(other.fHeight)
{
}

ImageLayer::~ImageLayer()
{
	UnloadImage();
}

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

void ImageLayer::SetSourceImage(const char* text)
{
	const VD_String given(text != nullptr ? text : "");

	if (!IsPsdLayerReference(given) && given.Contains("|")) {
		std::unique_ptr<VD_StringList> entries(given.Split("|"));
		if (entries->Count() == 0)
			return;
		if (entries->Count() == 1) {
			SetSourceImage(entries->StringAt(0));
			return;
		}
		const VD_Path oldPath(fSourceImage);
		fSourceImage.Set(entries->StringAt(0));
		fImageList.Set(*entries);
		fPsdLayerID = -2;
		fAlternateImage.Set("");
		_Refresh(oldPath);
		return;
	}

	VD_Path path(given.Buffer());
	const VD_Path oldPath(fSourceImage);
	if (given.EndsWith("*")) {
		path.Set(given.BeforeFirst('*'));
		const VD_String rest = given.AfterFirst('*');
		const int32_t end = rest.FindChar('*');
		fPsdLayerIdentifier.Set(end >= 0 ? rest.Left(end) : rest);
	}
	fSourceRefs[0].reset();
	fSourceRefs[1].reset();
	fSourceImage.Set(path);
	// A layer that showed a list and is given one file shows that file alone.
	fImageList.RemoveAll();
	fAlternateImage.Set("");
	_Refresh(oldPath);
}

void ImageLayer::_Refresh(const VD_Path& oldPath)
{
	UnloadImage();
	if (fMovie != nullptr && fMovie->IsOpen())
		fMovie->Close();
	fWidth = -1.0f;
	fHeight = -1.0f;
	LoadImage(32, fDocument);
	if (fDocument != nullptr
	    && std::strcmp(fSourceImage.Buffer(), oldPath.Buffer()) != 0)
		KovoDoc::NotifyFilePathChanged(fDocument, oldPath.Buffer(), fSourceImage.Buffer());
}

void ImageLayer::LoadImage(int32_t imageKind, KovoDoc* document)
{
	(void)imageKind;
	(void)document;
	const std::lock_guard<std::mutex> hold(fLoadLock);
	if (fImage != nullptr)
		fImage->Free();
	fImage.reset();
	if (fSourceImage.IsEmpty())
		return;
	auto image = std::make_unique<VD_CachedImage>();
	VD_String selector(fPsdLayerIdentifier);
	const int32_t status = GetImageCache()->GetImage(fSourceImage.Buffer(), image.get(), 0,
	    fPsdLayerIdentifier.IsEmpty() ? nullptr : &selector, false);
	if (status != 0 || image->Width() <= 0)
		return;
	fWidth = static_cast<float>(image->Width());
	fHeight = static_cast<float>(image->Height());
	fImage = std::move(image);
}

void ImageLayer::UnloadImage()
{
	const std::lock_guard<std::mutex> hold(fLoadLock);
	if (fImage != nullptr)
		fImage->Free();
	fImage.reset();
}
