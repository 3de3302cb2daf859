// Loading an image layer's picture: still pictures, Photoshop layers and their placement on the
// canvas, image sequences, GIFs and movies, placeholders, and the movie frame for a time.
#include "lib_kovo/image/imagelayer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/medialoadfailure.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/vd_texturecacheentry.h"
#include "vd_base/foundation/vd_pathlist.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_lua/lua/vd_console.h"
#include "vd_media/pictures/vd_cachedimage.h"
#include "vd_media/pictures/vd_imagecache.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_media/movies/vd_moviereader.h"
#include "vd_media/pictures/vd_psdlayerinfo.h"
#include "vd_media/pictures/vd_psdreader.h"
#include "vd_media/sounds/vd_soundclip.h"
#include "vd_media/media/vd_unloadablemedia.h"
#include "vd_widgets/dialogs/vd_alert.h"

namespace {

constexpr const char* kPhotoshopType = "image/x-photoshop";
constexpr const char* kMissingImage = "lib_kovo/missing_img";
constexpr const char* kUnreadableImage = "lib_kovo/unreadable_img";
// The frame rate of a sequence shown without a document.
constexpr float kDefaultFps = 24.0f;
// The Photoshop loader's codes that are no error worth an alert: no such layer, no file.
constexpr int32_t kNoSuchPsdLayer = -26;
constexpr int32_t kNoPsdFile = -2;
// A stored Photoshop translation at or beyond this was never placed.
constexpr float kPlacedLimit = 100000.0f;

std::atomic<bool> sShowPsdErrors {true};
std::atomic<ImageLayer::PsdAlertFunction> sPsdAlertFunction {nullptr};
// Set while a Photoshop alert is up: errors met meanwhile (views redrawing under the modal
// alert) are not stacked on top of it.
std::atomic<bool> sPsdAlertShowing {false};
// The resource images are fetched and copied one layer at a time: their cache has no lock of
// its own, and pictures load on render workers too.
std::mutex sResourceLock;

struct PsdErrorText {
	int32_t code;
	const char* title;
	const char* message;
};

const PsdErrorText kPsdErrors[] = {
    {-20, "/Dialogs/Loading/InvalidPSDCMYKFile=Invalid Photoshop File",
        "/Dialogs/Loading/InvalidPSDCMYKFileMsg=CMYK Photoshop file is unsupported. Try RGB. "
        "File: "},
    {-21, "/Dialogs/Loading/InvalidPSDBitmapFile=Invalid Photoshop File",
        "/Dialogs/Loading/InvalidPSDBitmapFileMsg=Bitmapped Photoshop file is unsupported. File: "},
    {-22, "/Dialogs/Loading/InvalidPSDGreyscaleFile=Invalid Photoshop File",
        "/Dialogs/Loading/InvalidPSDGrayscaleFileMsg=Greyscale Photoshop file is unsupported. "
        "File: "},
    {-23, "/Dialogs/Loading/InvalidPSDMultiChanFile=Invalid Photoshop File",
        "/Dialogs/Loading/InvalidPSDMultiChanFileMsg=MultiChannel Photoshop file is unsupported. "
        "File: "},
    {-24, "/Dialogs/Loading/InvalidPSDDuoToneFile=Invalid Photoshop File",
        "/Dialogs/Loading/InvalidPSDDuoToneFileMsg=DuoTone Photoshop file is unsupported. File: "},
    {-25, "/Dialogs/Loading/InvalidPSDLabFile=Invalid Photoshop File",
        "/Dialogs/Loading/InvalidPSDLabFileMsg=Lab Photoshop file is unsupported. File: "},
};
const PsdErrorText kOtherPsdError = {0, "/Dialogs/Loading/InvalidPSDFile=Invalid Photoshop File",
    "/Dialogs/Loading/InvalidPSDFileMsg=Could not read Photoshop file. Unknown error. File: "};

bool IsPsdSpecificError(int32_t code)
{
	for (const PsdErrorText& entry : kPsdErrors) {
		if (entry.code == code)
			return true;
	}
	return false;
}

// A run with the main window, as against the command line's renders.
bool HasMainWindow()
{
	VD_App* app = VD_App::Instance();
	return app != nullptr && app->MainWindow() != nullptr;
}

int32_t RoundHalfAway(double value)
{
	return static_cast<int32_t>(std::lround(value));
}

bool HardwareAccelerationPreference()
{
	bool enabled = true;
	if (VD_App* app = VD_App::Instance())
		(void)app->GetPrefs().FindBool("MediaHardwareAccelerationEnabled", enabled);
	return enabled;
}

// Alerts belong to the interface thread of a run with windows; renders on workers and the
// command line report on the console instead.
bool CanShowPsdAlert()
{
	if (!IsMainThread())
		return false;
	return sPsdAlertFunction.load() != nullptr || HasMainWindow();
}

bool ShowWidgetAlert(const char* title, const char* message, const char* checkBox)
{
	VD_AlertInfo info;
	info.fKind = VD_ALERT_WARNING;
	info.fMessage = title;
	info.fInformativeText = message;
	info.fButton1 = Localize("/Strings/OK=OK");
	info.fCheckBoxText = checkBox;
	(void)VD_DoAlert(nullptr, info);
	return info.fCheckBoxState;
}

// Whether the metadata asks for a photo effect that changes the pixels in place.
bool AsksForPhotoEffect(const VD_Message& metadata)
{
	for (const char* key : {"ImgEffect_EQ", "ImgEffect_BW", "ImgEffect_Sepia"}) {
		bool on = false;
		if (metadata.FindBool(key, on) && on)
			return true;
	}
	float shadows = 0.0f;
	return metadata.FindFloat("ImgEffect_ShadowCorrection", shadows) && shadows > 1.0f;
}

// Fills dest (already allocated at the source's size) from a 32-bit source at dest's depth.
void ConvertPicture(VD_PixelBuffer& source, VD_PixelBuffer& dest, int32_t depth)
{
	switch (depth) {
	case 8:
		source.ConvertToIndexed(dest, true, nullptr, -1);
		break;
	case 15:
		source.DitherTo15Bit(dest);
		break;
	case 16:
		source.DitherTo16Bit(dest);
		break;
	default:
		source.Blit(dest, 0, 0);
		break;
	}
}

bool SameRect(const VD_Rect& a, const VD_Rect& b)
{
	return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

bool ImageLayer::ShowPsdErrors()
{
	return sShowPsdErrors.load();
}

void ImageLayer::SetShowPsdErrors(bool on)
{
	sShowPsdErrors.store(on);
}

void ImageLayer::SetPsdAlertFunction(PsdAlertFunction function)
{
	sPsdAlertFunction.store(function);
}

const VD_CachedImage* ImageLayer::LoadedImage() const
{
	const std::lock_guard<std::recursive_mutex> hold(fLoadLock);
	return fImage != nullptr && fImage->HasPixels() ? fImage.get() : nullptr;
}

void ImageLayer::UnloadImage()
{
	const std::lock_guard<std::recursive_mutex> hold(fLoadLock);
	if (fImage != nullptr)
		fImage->Free();
	fPlaceholder = nullptr;
	fLastFrameRead = kNoFrameRead;
	// The views make a new texture on their next drawing; this thread may have no context.
	if (fImageTexture != nullptr)
		fImageTexture->stale = true;
}

int32_t ImageLayer::LoadImage(int32_t depth, KovoDoc* document)
{
	int32_t psdError = 0;
	int32_t result = 0;
	std::string failure;
	{
		const std::lock_guard<std::recursive_mutex> hold(fLoadLock);
		if (fImage == nullptr)
			fImage = std::make_unique<VD_CachedImage>();
		if (fImage->HasPixels() && fImage->Depth() == depth)
			return 0;
		fImage->Free();
		fPlaceholder = nullptr;
		// The references stay held while the files are read.
		[[maybe_unused]] const std::shared_ptr<VD_FileRef> held[2]
		    = {fSourceRefs[0], fSourceRefs[1]};
		fMovie->fHardwareAcceleration = HardwareAccelerationPreference();

		ClearLastUnloadableMediaReason();
		ClearLastPartlyReadMediaReason();
		// What is wrong with a picture shown all the same (a JPEG cut short, a movie that breaks
		// off), as the reader of a still, of an image sequence's first file or of a movie left it.
		std::string partly;
		if (_OpenMovie(document)) {
			partly = LastPartlyReadMediaReason();
			result = _AllocateMovieFrame(depth);
		} else {
			// A movie or GIF refused says why better than the still reader trying it after.
			failure = LastUnloadableMediaReason();
			ClearLastPartlyReadMediaReason();
			result = _LoadStill(depth, document, psdError);
			partly = LastPartlyReadMediaReason();
		}
		if (!fImage->HasPixels()) {
			if (failure.empty())
				failure = LastUnloadableMediaReason();
			// A missing file is the missing-file search's to tell in a run with windows; the
			// command line has no search, so it names the file here.
			if (failure.empty() && !fSourceImage.IsEmpty() && !fSourceImage.Exists(nullptr)
			    && !HasMainWindow())
				failure = "there is no such file";
			_ShowPlaceholder(depth);
		} else {
			// A picture decoded in part shows what was read, and says so once: the render's
			// copies of the document open a movie again, each with its own reader.
			if (partly.empty())
				NoteMediaLoaded(fSourceImage, MediaPart::kPicture);
			failure = partly;
		}
		if ((fWidth < 0.0f || fHeight < 0.0f) && fImage->HasPixels() && fPlaceholder == nullptr)
			_SizeFromPicture(*fImage, document);
		if (result == 0)
			fModificationDate = fSourceImage.ModificationTime();
	}
	// Shown with the lock released: the views may draw this layer while the alert is up. A
	// Photoshop failure of its own kind has its alert; any other says the file and why.
	if (!failure.empty() && !IsPsdSpecificError(psdError))
		ReportMediaLoadFailure(fSourceImage, failure, MediaPart::kPicture);
	else
		_ReportPsdError(psdError);
	return result;
}

int32_t ImageLayer::LoadPicture(VD_CachedImage& target, KovoDoc* document)
{
	int32_t psdError = 0;
	int32_t result = 0;
	{
		const std::lock_guard<std::recursive_mutex> hold(fLoadLock);
		result = _ReadPicture(target, document, psdError);
	}
	_ReportPsdError(psdError);
	return result;
}

bool ImageLayer::_OpenMovie(KovoDoc* document)
{
	if (!fMovieOpen && fImageList.Count() > 0) {
		VD_PathList files;
		files.Set(fImageList);
		fMovieOpen = fMovie->OpenImageSequence(files);
		if (fMovieOpen) {
			fMovieSource = true;
			fMovieFps
			    = document != nullptr && document->Fps() > 0.0f ? document->Fps() : kDefaultFps;
			if (fInterpretedFps < 0.0f)
				fInterpretedFps = fMovieFps;
			fLastFrameRead = kNoFrameRead;
			return true;
		}
	}
	if (fMovieOpen && fImageList.Count() > 0)
		return true;
	if (!fMovieOpen) {
		if (fSourceImage.IsEmpty() || !fMovie->Open(fSourceImage.Buffer()))
			return false;
		fMovieOpen = true;
	}
	if (!fToonPreview)
		_LoadMovieSound(fSourceImage.Buffer(), fReverseMovie, false, fSourceRefs[0]);
	fMovieSource = true;
	fMovieFps = fMovie->FrameRate() > 0.0f ? fMovie->FrameRate() : 30.0f;
	if (fInterpretedFps < 0.0f)
		fInterpretedFps = fMovieFps;
	fLastFrameRead = kNoFrameRead;
	return true;
}

void ImageLayer::_LoadMovieSound(
    const char* path, bool reversed, bool quiet, const std::shared_ptr<VD_FileRef>& fileRef)
{
	// The sound decoders would try a GIF as a movie, and a GIF the movie decoder cannot open
	// (one without a colour table) would be told unreadable while its pictures show.
	if (VD_Path(path != nullptr ? path : "").MimeType().Equals("image/gif"))
		return;
	(void)SetAudioFile(path, reversed, quiet, fileRef);
}

int32_t ImageLayer::_AllocateMovieFrame(int32_t depth)
{
	// A movie without a picture stream has no size and so gets the placeholder.
	return fImage->Allocate(fMovie->Width(), fMovie->Height(), depth);
}

int32_t ImageLayer::_LoadStill(int32_t depth, KovoDoc* document, int32_t& psdError)
{
	fMovieSource = false;
	fMovieFps = 0.0f;
	fInterpretedFps = -1.0f;
	if (depth == 32)
		return _ReadPicture(*fImage, document, psdError);
	VD_CachedImage full;
	const int32_t result = _ReadPicture(full, document, psdError);
	if (result != 0 || !full.HasPixels())
		return result;
	const int32_t allocated = fImage->Allocate(full.Width(), full.Height(), depth);
	if (allocated != 0)
		return allocated;
	ConvertPicture(*full.Buffer(), *fImage->Buffer(), depth);
	full.Free();
	return 0;
}

int32_t ImageLayer::_ReadPicture(VD_CachedImage& target, KovoDoc* document, int32_t& psdError)
{
	fPsdLayerMissing = false;
	[[maybe_unused]] const std::shared_ptr<VD_FileRef> held[2] = {fSourceRefs[0], fSourceRefs[1]};
	const bool photoshop = fSourceImage.MimeType().Equals(kPhotoshopType);
	const bool psdLayer = photoshop && !fPsdLayerIdentifier.IsEmpty();
	// The loader may refresh its copy of the reference; the placement below keeps ours.
	VD_String reference(fPsdLayerIdentifier);
	VD_String* layerRef = psdLayer ? &reference : nullptr;

	// Effects that change the pixels in place need a private copy, not the shared one.
	const bool privateCopy
	    = fToonEffect || !fMaskingPoints.empty() || AsksForPhotoEffect(fMetadata);
	const int32_t result = privateCopy
	    ? LoadImageFile(fSourceImage.Buffer(), &target, 0, false, layerRef, fTrimTransparent)
	    : GetImageCache()->GetImage(fSourceImage.Buffer(), &target, 0, layerRef, fTrimTransparent);

	if (result == 0 && (fWidth < 0.0f || fHeight < 0.0f))
		_SizeFromPicture(target, document);
	if (result != 0 && (photoshop || !fPsdLayerIdentifier.IsEmpty()) && fSourceImage.IsFile())
		psdError = result;
	if (result == kNoSuchPsdLayer)
		fPsdLayerMissing = true;
	if (psdLayer)
		_PlacePsdLayer(document);
	if (result == 0) {
		_ApplyEffects(target, document);
		fModificationDate = fSourceImage.ModificationTime();
	}
	return result;
}

void ImageLayer::_ShowPlaceholder(int32_t depth)
{
	const bool unreadable = !fSourceImage.IsEmpty() && fSourceImage.IsFile();
	const char* name = unreadable ? kUnreadableImage : kMissingImage;
	const std::lock_guard<std::mutex> hold(sResourceLock);
	VD_PixelBuffer* resource = GetResourceImage(name, false);
	if (resource == nullptr || resource->data == nullptr)
		return;
	if (fImage->Allocate(resource->width, resource->height, depth) != 0)
		return;
	if (resource->depth == 32)
		ConvertPicture(*resource, *fImage->Buffer(), depth);
	fPlaceholder = name;
}

void ImageLayer::_SizeFromPicture(const VD_BaseImage& picture, KovoDoc* document)
{
	if (document == nullptr || document->Height() <= 0 || picture.Height() <= 0)
		return;
	if (fHeight < 0.0f)
		fHeight
		    = 2.0f * static_cast<float>(picture.Height()) / static_cast<float>(document->Height());
	fWidth = static_cast<float>(picture.Width()) * fHeight / static_cast<float>(picture.Height());
}

void ImageLayer::_ReportPsdError(int32_t code)
{
	if (code == 0 || code == kNoSuchPsdLayer || code == kNoPsdFile || !sShowPsdErrors.load())
		return;
	const PsdErrorText* text = &kOtherPsdError;
	for (const PsdErrorText& entry : kPsdErrors) {
		if (entry.code == code)
			text = &entry;
	}
	VD_String message(Localize(text->message));
	// The whole path: a base name alone may stand for any of several files.
	message.Append(fSourceImage.Buffer());
	if (!CanShowPsdAlert() || sPsdAlertShowing.exchange(true)) {
		ConsolePrintError("%s", message.Buffer());
		return;
	}
	const char* checkBox = Localize(
	    "/Dialogs/Loading/NoPSDErrors=Do not display additional Photoshop format errors.");
	const PsdAlertFunction function = sPsdAlertFunction.load();
	const bool ticked = function != nullptr
	    ? function(Localize(text->title), message.Buffer(), checkBox)
	    : ShowWidgetAlert(Localize(text->title), message.Buffer(), checkBox);
	sPsdAlertShowing.store(false);
	if (ticked)
		sShowPsdErrors.store(false);
}

void ImageLayer::_PlacePsdLayer(KovoDoc* document)
{
	VD_PsdReader reader;
	if (reader.Open(fSourceImage.Buffer()) != 0)
		return;
	VD_PsdLayerInfo info;
	info.Decode(fPsdLayerIdentifier.Buffer());
	const int32_t index = reader.FindLayer(info);
	VD_Rect bounds(0, 0, 0, 0);
	if (index >= 0) {
		fPsdLayerIdentifier = info.Encode();
		fPsdLayerIndex = index;
		bounds = reader.LayerBounds(index, fTrimTransparent);
	} else {
		fPsdLayerMissing = true;
	}
	if (SameRect(bounds, fPsdLayerBounds))
		return;

	const bool firstPlacement = fPsdLayerBounds.left == fPsdLayerBounds.right
	    && fPsdLayerBounds.top == fPsdLayerBounds.bottom;
	fPsdLayerBounds = bounds;
	const VD_Rect canvas = reader.DocumentRect();
	const float canvasWidth = static_cast<float>(canvas.right - canvas.left);
	const float canvasHeight = static_cast<float>(canvas.bottom - canvas.top);
	const float layerWidthPx = static_cast<float>(bounds.right - bounds.left);
	const float layerHeightPx = static_cast<float>(bounds.bottom - bounds.top);
	// Without a document the canvas stands for the frame.
	const float frameHeight = document != nullptr && document->Height() > 0
	    ? static_cast<float>(document->Height())
	    : canvasHeight;
	if (canvasWidth <= 0.0f || canvasHeight <= 0.0f || frameHeight <= 0.0f)
		return;

	const float canvasH = 2.0f * canvasHeight / frameHeight;
	const float canvasW = canvasWidth * canvasH / canvasHeight;
	const float height = 2.0f * layerHeightPx / frameHeight;
	const float width = layerHeightPx > 0.0f ? layerWidthPx * height / layerHeightPx : 0.0f;
	if (layerHeightPx > 0.0f) {
		fHeight = height;
		fWidth = width;
	}
	const float x = (width / 2.0f - canvasW / 2.0f) + bounds.left * canvasW / canvasWidth;
	const float y = (canvasH / 2.0f - height / 2.0f) - bounds.top * canvasH / canvasHeight;

	const bool placedBefore = fPsdTranslation.x < kPlacedLimit;
	const VD_Vector3 change(placedBefore ? x - fPsdTranslation.x : 0.0f,
	    placedBefore ? y - fPsdTranslation.y : 0.0f, 0.0f);
	fPsdTranslation = VD_Vector2(x, y);

	bool changed = false;
	if (placedBefore) {
		// The layer keeps its place relative to the canvas when it moved inside the file.
		for (int32_t i = 0; i < fTranslation.CountKeys(); i++) {
			const VD_Vector3 value = fTranslation.GetValueByID(i);
			fTranslation.SetValueByID(
			    i, VD_Vector3(value.x + change.x, value.y + change.y, value.z + change.z));
		}
		changed = fTranslation.CountKeys() > 0;
	} else if (firstPlacement || fPlaceFromPsd) {
		const int32_t frame = fTranslation.CountKeys() > 0 ? fTranslation.GetKeyWhen(0) : 0;
		fTranslation.SetValue(frame, VD_Vector3(x, y, 0.0f));
		changed = true;
	}
	if (changed)
		fTranslation.SetLayerChannelFlag(true);
	fPsdLayerID = fPsdLayerIndex >= 0 && fPsdLayerIndex < reader.LayerCount()
	    ? reader.LayerId(fPsdLayerIndex)
	    : -2;
}

int32_t ImageLayer::_MovieFrameCount() const
{
	return fMovieOpen ? std::max(fMovie->FrameCount(), 1) : 1;
}

int32_t ImageLayer::MovieFrameNow() const
{
	if (fDocument == nullptr)
		return fCurFrame - 1;
	return _MovieFrameAt(fDocument->CurFrame());
}

bool ImageLayer::_FrameSource(int32_t& count, float& rate) const
{
	if (fMovieSource) {
		count = _MovieFrameCount();
		rate = fInterpretedFps > 0.0f ? fInterpretedFps : fMovieFps;
		return true;
	}
	if (fImageList.Count() < 2)
		return false;
	// A sequence not opened yet: the reader will count its files at the document's rate.
	count = fImageList.Count();
	rate = fInterpretedFps > 0.0f                         ? fInterpretedFps
	    : fDocument != nullptr && fDocument->Fps() > 0.0f ? fDocument->Fps()
	                                                      : kDefaultFps;
	return true;
}

int32_t ImageLayer::SequenceFrameIndex() const
{
	return MovieFrameNow();
}

int32_t ImageLayer::_MovieFrameAt(int32_t docFrame) const
{
	int32_t count = 0;
	float rate = 0.0f;
	if (fDocument == nullptr || !_FrameSource(count, rate))
		return fCurFrame - 1;
	const int32_t offset = TotalTimingOffset();
	const int32_t frame = docFrame + offset;
	double t = frame - 1;
	if (fJumpToFrame.CountKeys() > 0) {
		// A jump key restarts the picture at the movie's first frame whatever its value.
		const int32_t keyFrame = fJumpToFrame.GetKeyWhen(fJumpToFrame.FindKeyIndex(frame));
		if (keyFrame != 0)
			t = frame - keyFrame;
	}
	// The document's frame 0 shows the movie's first frame (its last, reversed).
	if (docFrame == 0 && offset == 0)
		t = 0;
	if (t > 0) {
		const float fps = fDocument->Fps() > 0.0f ? fDocument->Fps() : kDefaultFps;
		t = t / fps * rate;
	}
	int32_t n = RoundHalfAway(t);
	if (fReverseMovie) {
		n = count - n - 1;
		if (fMovieLooping) {
			while (n < 0)
				n += count;
		}
	} else if (fMovieLooping && n > 0) {
		n %= count;
	}
	if (n < 0 && fPersistFirst)
		return 0;
	if (n >= count && fPersistLast)
		return count - 1;
	return n;
}

int32_t ImageLayer::MovieDuration() const
{
	int32_t count = 0;
	float rate = 0.0f;
	if (!_FrameSource(count, rate))
		return 0;
	int32_t duration = count;
	if (fDocument != nullptr && rate > 0.0f)
		duration = RoundHalfAway(count * (fDocument->Fps() / rate));
	if (fSoundClip != nullptr) {
		const double fps
		    = fDocument != nullptr && fDocument->Fps() > 0.0f ? fDocument->Fps() : kDefaultFps;
		const int32_t sound = static_cast<int32_t>(std::floor(fps * fSoundClip->Duration())) + 1;
		duration = std::max(duration, sound);
	}
	return duration;
}
