#include "lib_kovo/image/imagelayer.h"

#include <algorithm>
#include <cstring>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/image/trackingpoint.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_fileref.h"
#include "vd_media/pictures/vd_cachedimage.h"
#include "vd_media/movies/vd_moviereader.h"
#include "vd_media/pictures/vd_psdlayerinfo.h"

namespace {

// "file.psd*selector*": a Photoshop layer reference, which may carry "|" in its selector. Only
// these two spellings of the extension count.
bool IsPsdLayerReference(const VD_String& text)
{
	return text.Length() >= 4 && text.EndsWith("*")
	    && (text.Contains(".psd") || text.Contains(".PSD"));
}

// The name of the Photoshop layer a reference describes; empty when none.
VD_String PsdLayerName(const VD_String& reference)
{
	if (reference.IsEmpty())
		return VD_String();
	VD_PsdLayerInfo info;
	info.Decode(reference.Buffer());
	return info.name;
}

} // namespace

ImageLayer::ImageLayer()
    : fMovie(std::make_unique<VD_MovieReader>())
    , fPsdTranslation(kNeverPlaced, kNeverPlaced)
    , fSamplingMode(KovoModelState::Instance().imageSamplingMode)
{
	fParentBone = -3;
	fSpatialPositioning = false;
}

ImageLayer::ImageLayer(const ImageLayer& other)
    : AudioLayer(other)
    , fSourceImage(other.fSourceImage)
    , fImageList(other.fImageList)
    , fAlternateImage(other.fAlternateImage)
    , fSourceRefs {CopyFileRef(other.fSourceRefs[0].get()), nullptr}
    , fModificationDate(other.fModificationDate)
    , fMovie(std::make_unique<VD_MovieReader>())
    , fInterpretedFps(other.fInterpretedFps)
    , fMovieLooping(other.fMovieLooping)
    , fReverseMovie(other.fReverseMovie)
    , fPersistFirst(other.fPersistFirst)
    , fPersistLast(other.fPersistLast)
    , fMovieAlpha(other.fMovieAlpha)
    , fPremultipliedMovie(other.fPremultipliedMovie)
    , fPsdLayerIdentifier(other.fPsdLayerIdentifier)
    , fPsdLayerIndex(other.fPsdLayerIndex)
    , fPsdLayerID(other.fPsdLayerID)
    , fTrimTransparent(other.fTrimTransparent)
    , fPsdLayerBounds(other.fPsdLayerBounds)
    , fPsdTranslation(other.fPsdTranslation)
    , fWidth(other.fWidth)
    , fHeight(other.fHeight)
    , fCropped(other.fCropped)
    , fCropBounds(other.fCropBounds)
    , fQualityLevel(other.fQualityLevel)
    , fSamplingMode(other.fSamplingMode)
    , fUnwrapped(other.fUnwrapped)
    , fToonEffect(other.fToonEffect)
    , fToon(other.fToon)
{
	if (fCropped)
		fCropBounds.Normalize();
	_CopyPointsFrom(other);
	// The base copy decoded the sound forwards; a reversed movie's sound plays backwards.
	if (fReverseMovie)
		_LoadMovieSound(fAudioPath.Buffer(), true, true);
}

ImageLayer::~ImageLayer()
{
	UnloadImage();
	_ReleaseImageTexture();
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

const char* ImageLayer::Name() const
{
	if (!fName.IsEmpty())
		return AudioLayer::Name();
	const VD_String psdName = PsdLayerName(fPsdLayerIdentifier);
	if (psdName.IsEmpty())
		return AudioLayer::Name();
	fNameCache = psdName;
	return fNameCache.Buffer();
}

void ImageLayer::SetName(const char* name)
{
	AudioLayer::SetName(name);
	if (!fName.IsEmpty() && fName.Equals(PsdLayerName(fPsdLayerIdentifier)))
		fName.Set("");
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
	VD_String filePath;
	VD_String selector;
	if (SplitPsdLayerPath(given, filePath, selector)) {
		path.Set(filePath);
		fPsdLayerIdentifier.Set(selector);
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
	const bool moved = std::strcmp(fSourceImage.Buffer(), oldPath.Buffer()) != 0;
	fExportPath.Set("");
	UnloadImage();
	{
		const std::lock_guard<std::recursive_mutex> hold(fLoadLock);
		if (fMovie->IsOpen())
			fMovie->Close();
		fMovieOpen = false;
		fMovieSource = false;
		fMovieFps = 0.0f;
		// Another movie plays at its own rate until told otherwise.
		if (moved)
			fInterpretedFps = -1.0f;
	}
	fWidth = -1.0f;
	fHeight = -1.0f;
	(void)LoadImage(32, fDocument);
	if (fDocument != nullptr && moved)
		KovoDoc::NotifyFilePathChanged(fDocument, oldPath.Buffer(), fSourceImage.Buffer());
}

float ImageLayer::MovieFps() const
{
	if (!fMovieSource)
		return 0.0f;
	return fInterpretedFps > 0.0f ? fInterpretedFps : fMovieFps;
}

void ImageLayer::SetMovieFps(float fps)
{
	if (fMovieSource)
		fInterpretedFps = fps;
}

void ImageLayer::SetReverseMovie(bool on)
{
	fReverseMovie = on;
	if (!fToonPreview)
		_LoadMovieSound(fAudioPath.Buffer(), on, false);
}

void ImageLayer::SetPremultipliedMovie(bool on)
{
	fPremultipliedMovie = on;
	fLastFrameRead = kNoFrameRead;
}

void ImageLayer::PersistFrames(bool& first, bool& last) const
{
	first = fPersistFirst;
	last = fPersistLast;
}

void ImageLayer::SetPersistFrames(bool first, bool last)
{
	fPersistFirst = first;
	fPersistLast = last;
}

float ImageLayer::AudioPlaybackRate() const
{
	if (fMovieSource && fInterpretedFps > 0.0f && fMovieFps > 0.0f)
		return fInterpretedFps / fMovieFps;
	return 1.0f;
}

void ImageLayer::SetCropping(bool on, const VD_BBox& bounds)
{
	fCropped = on;
	fCropBounds = bounds;
	if (fCropped)
		fCropBounds.Normalize();
}

bool ImageLayer::HasToonEffect(ToonSettings* settings) const
{
	if (settings != nullptr)
		*settings = fToon;
	return fToonEffect;
}

void ImageLayer::SetToonEffect(bool on, const ToonSettings& settings)
{
	if (on != fToonEffect)
		UnloadImage();
	else if (settings == fToon)
		return;
	fToonEffect = on;
	fToon = settings;
	if (fToonPreview && fToonEffect && fToonFiltered != nullptr && fToonFiltered->HasPixels()) {
		// The preview filters the loaded picture again from its cached intermediate images.
		if (LoadedImage() == nullptr)
			(void)LoadImage(32, fDocument);
		const std::lock_guard<std::recursive_mutex> hold(fLoadLock);
		if (fImage != nullptr && fImage->HasPixels())
			(void)ApplyToonEffect(*fImage);
	} else if (IsMovieLayer()) {
		// The filter itself runs on the next load or frame read.
		fLastFrameRead = kNoFrameRead;
	} else {
		UnloadImage();
	}
	_PictureChanged();
}

void ImageLayer::BeginToonPreview()
{
	fToonPreview = true;
	// The next filter run fills the caches afresh.
	if (fToonEdges != nullptr)
		fToonEdges->Free();
	if (fToonFiltered != nullptr)
		fToonFiltered->Free();
}

void ImageLayer::EndToonPreview()
{
	if (!fToonPreview)
		return;
	fToonPreview = false;
	if (fToonEdges != nullptr)
		fToonEdges->Free();
	if (fToonFiltered != nullptr)
		fToonFiltered->Free();
	UnloadImage();
}

bool ImageLayer::ReloadChangedFiles(bool force)
{
	// Nothing loaded is nothing to reload; asked first, as the wait below may take seconds.
	if (LoadedImage() == nullptr)
		return false;
	const uint32_t modified = force ? fSourceImage.WaitUntilUnchanged()
	                                : fSourceImage.WaitUntilUnchangedSince(fModificationDate);
	if (!force && modified == fModificationDate)
		return false;
	UnloadImage();
	return true;
}

void ImageLayer::ReloadMedia(KovoDoc* document)
{
	(void)LoadImage(32, document);
}

int32_t ImageLayer::CountDrawPasses() const
{
	return 1;
}

void ImageLayer::Bounds(VD_BBox& bounds) const
{
	float xMin = std::min(-fWidth / 2.0f, fWidth / 2.0f);
	float xMax = std::max(-fWidth / 2.0f, fWidth / 2.0f);
	float yMin = std::min(-fHeight / 2.0f, fHeight / 2.0f);
	float yMax = std::max(-fHeight / 2.0f, fHeight / 2.0f);
	if (IsCropInEffect()) {
		// Picture coordinates run downwards; layer coordinates upwards.
		const float w = xMax - xMin;
		const float h = yMax - yMin;
		const float left = xMin + w * fCropBounds.fMin.x;
		const float bottom = yMin + h * (1.0f - fCropBounds.fMax.y);
		const float right = xMax - w * (1.0f - fCropBounds.fMax.x);
		const float top = yMax - h * fCropBounds.fMin.y;
		xMin = left;
		yMin = bottom;
		xMax = right;
		yMax = top;
	}
	bounds.fEmpty = false;
	bounds.fMin = VD_Vector3(xMin, yMin, 0.0f);
	bounds.fMax = VD_Vector3(xMax, yMax, 0.0f);
}

int32_t ImageLayer::LayerDuration() const
{
	if ((!IsMovieLayer() && fImageList.Count() < 2) || fMovieLooping)
		return -1;
	return MovieDuration();
}

bool ImageLayer::SupportsExportPass(int32_t kind) const
{
	if (kind == KovoDoc::kExportSVG)
		return true;
	if (kind == kExportWebAnimation || kind == kExportFBX)
		return !IsMovieLayer();
	return false;
}

bool SplitPsdLayerPath(const VD_String& text, VD_String& path, VD_String& selector)
{
	const int32_t length = text.Length();
	if (length == 0 || !text.EndsWith("*"))
		return false;
	const VD_String body = text.Left(length - 1);
	const int32_t star = body.FindLastChar('*');
	if (star >= 0 && star + 1 < body.Length()) {
		bool digits = true;
		for (int32_t i = star + 1; i < body.Length() && digits; i++)
			digits = body.Buffer()[i] >= '0' && body.Buffer()[i] <= '9';
		if (digits) {
			path = body.Left(star);
			selector = body.Substring(star + 1, body.Length());
			return true;
		}
	}
	for (const char* extension : {".psd*", ".PSD*"}) {
		const int32_t at = body.Find(extension);
		if (at >= 0) {
			path = body.Left(at + 4);
			selector = body.Substring(at + 5, body.Length());
			return true;
		}
	}
	path = body;
	selector = "";
	return true;
}

bool HasTrackingSourceBeside(KovoDoc& document, const KovoLayer* layer)
{
	if (layer == nullptr)
		return false;
	KovoLayer* parent = layer->Parent();
	auto* group = parent != nullptr && parent->IsGroupType() ? static_cast<GroupLayer*>(parent)
	                                                         : document.Root();
	for (int32_t i = 0; i < group->CountLayers(); i++) {
		KovoLayer* sibling = group->Layer(i);
		if (sibling == layer || sibling->LayerType() != LT_IMAGE)
			continue;
		auto* image = static_cast<ImageLayer*>(sibling);
		if (image->IsMovieLayer() && image->CountTrackingPoints() > 0)
			return true;
	}
	return false;
}
