// An image layer's tracking and masking points, the conversions between image pixels and layer
// units, the script methods on the picture, the frame step (movie frame, tracking, warp grid)
// and following a referenced image layer.
#include "lib_kovo/image/imagelayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/referencesource.h"
#include "lib_kovo/image/trackingpoint.h"
#include "lib_kovo/layers/medialoadfailure.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_encoding.h"
#include "vd_base/foundation/vd_memstream.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_lua/lua/vd_console.h"
#include "vd_lua/lua/vd_scriptlock.h"
#include "vd_media/pictures/vd_cachedimage.h"
#include "vd_media/pictures/vd_imagecache.h"
#include "vd_media/movies/vd_moviereader.h"
#include "vd_media/media/vd_unloadablemedia.h"

namespace {

constexpr const char* kPhotoshopType = "image/x-photoshop";
// The view drawing's warp grid: cells per side at rest, and the coarsest that slow playback
// steps down to, two cells a frame.
constexpr int32_t kWarpGridCells = 20;
constexpr int32_t kCoarsestWarpGrid = 4;
constexpr int32_t kWarpGridStep = 2;

// As many bytes per row as the narrower image holds, as many rows as the lower one has.
void CopyImageRows(VD_BaseImage& from, VD_BaseImage& to)
{
	if (!from.HasPixels() || !to.HasPixels())
		return;
	const int32_t rows = std::min(from.Height(), to.Height());
	const size_t bytes = size_t(
	    std::min(from.Width() * from.BytesPerPixel(), to.Width() * to.BytesPerPixel()));
	for (int32_t y = 0; y < rows; y++)
		std::memcpy(to.RowAddress(y), from.RowAddress(y), bytes);
}

} // namespace

void ImageLayer::_PictureChanged()
{
	fFrameChanged = true;
	ReleaseCachedTexture();
}

void ImageLayer::_CopyPointsFrom(const ImageLayer& other)
{
	fMaskingPoints = other.fMaskingPoints;
	fTrackingPoints.reserve(other.fTrackingPoints.size());
	// Through the older text form, as a document would carry them.
	for (const std::unique_ptr<TrackingPoint>& point : other.fTrackingPoints) {
		VD_MemStream stream;
		(void)stream.OpenForWriting(0);
		point->WriteLegacy(stream);
		const int32_t size = stream.Tell();
		const std::string text(stream.Data(), size_t(std::max(size, 0)));
		VD_MemStream reader;
		if (reader.OpenForReading(text.data(), int32_t(text.size())) != 0)
			continue;
		auto copy = std::make_unique<TrackingPoint>(point->StartFrame());
		if (copy->ReadLegacy(reader))
			fTrackingPoints.push_back(std::move(copy));
	}
}

// Tracking points

TrackingPoint* ImageLayer::GetTrackingPoint(int32_t index) const
{
	if (index < 0 || index >= CountTrackingPoints()) {
		const VD_ScriptLock lock;
		ConsolePrintError("ImageLayer:GetTrackingPoint - out of range");
		return nullptr;
	}
	return fTrackingPoints[size_t(index)].get();
}

TrackingPoint* ImageLayer::AddTrackingPoint(const VD_Vector2& point, int32_t frame)
{
	if (LoadedImage() == nullptr)
		return nullptr;
	if (fTrackingPoints.size() == fTrackingPoints.capacity())
		fTrackingPoints.reserve(std::max<size_t>(2, fTrackingPoints.capacity() * 2));
	const int32_t start = DocToLayerFrame(frame);
	fTrackingPoints.push_back(std::make_unique<TrackingPoint>(start));
	TrackingPoint& added = *fTrackingPoints.back();
	if (fMovieSource)
		added.fLastFrame = _MovieFrameCount();

	added.fAnimPos.SetValue(start, point);
	added.fAnimPos.SetKeyInterp(start, INTERP_LINEAR, -1.0f, -1.0f);
	added.fAnimPos.SetValue(0, point);
	added.fAnimPos.SetCurFrame(start, false);

	VD_String name(Localize("/Layers/ImageLayer/TrackPoint=TrackPoint "));
	name.AppendInt(CountTrackingPoints());
	added.SetName(name.Buffer());
	added.BeginTracking(start);
	return &added;
}

void ImageLayer::StartTracking(TrackingPoint* point)
{
	if (point == nullptr || LoadedImage() == nullptr)
		return;
	point->BeginTracking(fCurFrame);
	point->fLastFrame = point->StartFrame() + TrackingPoint::kOpenEnd;
}

void ImageLayer::DeleteSelectedTrackingPoints()
{
	for (size_t i = fTrackingPoints.size(); i-- > 0;) {
		if (fTrackingPoints[i]->fSelected)
			fTrackingPoints.erase(fTrackingPoints.begin() + ptrdiff_t(i));
	}
}

void ImageLayer::ReserveTrackingPoints(int32_t capacity)
{
	if (capacity > 0)
		fTrackingPoints.reserve(size_t(capacity));
}

void ImageLayer::AdoptTrackingPoint(std::unique_ptr<TrackingPoint> point)
{
	if (point != nullptr)
		fTrackingPoints.push_back(std::move(point));
}

// Masking points

void ImageLayer::AddMaskingPoint(const VD_Vector2& seed, int32_t tolerance, bool reverse)
{
	fMaskingPoints.push_back(MaskingPoint {seed, tolerance, reverse});
	fCurrentMaskingPoint = CountMaskingPoints() - 1;
	{
		const std::lock_guard<std::recursive_mutex> hold(fLoadLock);
		if (fImage != nullptr && fImage->HasPixels() && fPlaceholder == nullptr) {
			if (fMaskingSource == nullptr)
				fMaskingSource = std::make_unique<VD_BaseImage>();
			if (fMaskingSource->Allocate(fImage->Width(), fImage->Height(), fImage->Depth()) == 0)
				CopyImageRows(*fImage, *fMaskingSource);
		}
	}
	// The picture may be the image cache's shared one: the next load reads a private copy.
	if (fMaskingPoints.size() == 1)
		UnloadImage();
	AdjustMaskingPointTolerance(tolerance);
}

void ImageLayer::AdjustMaskingPointTolerance(int32_t tolerance)
{
	if (fCurrentMaskingPoint < 0 || fCurrentMaskingPoint >= CountMaskingPoints())
		return;
	MaskingPoint& point = fMaskingPoints[size_t(fCurrentMaskingPoint)];
	point.tolerance = tolerance;
	{
		const std::lock_guard<std::recursive_mutex> hold(fLoadLock);
		if (fImage != nullptr && fImage->HasPixels() && fPlaceholder == nullptr
		    && fMaskingSource != nullptr && fMaskingSource->HasPixels()) {
			CopyImageRows(*fMaskingSource, *fImage);
			_MaskingFill(*fImage, point);
		}
	}
	_PictureChanged();
}

void ImageLayer::FinalizeMaskingPoint()
{
	fCurrentMaskingPoint = -1;
	if (fMaskingSource != nullptr && fMaskingSource->HasPixels())
		fMaskingSource->Free();
	else
		UnloadImage();
	_PictureChanged();
}

void ImageLayer::ClearMaskingPoints()
{
	fMaskingPoints.clear();
	fMaskingPoints.shrink_to_fit();
	fCurrentMaskingPoint = -1;
	UnloadImage();
}

// Conversions

VD_Vector2 ImageLayer::_LayerToPixels(const VD_BaseImage& picture, const VD_Vector2& point) const
{
	const float iw = float(picture.Width());
	const float ih = float(picture.Height());
	if (fWidth == 0.0f || fHeight == 0.0f)
		return VD_Vector2(-1.0f, -1.0f);
	return VD_Vector2(point.x / (fWidth / 2.0f) * iw / 2.0f + iw / 2.0f,
	    ih / 2.0f - point.y / (fHeight / 2.0f) * ih / 2.0f);
}

void ImageLayer::ImageToLayer(const VD_Vector2& point, VD_Vector2& out) const
{
	const VD_CachedImage* image = LoadedImage();
	if (image == nullptr || image->Width() <= 0 || image->Height() <= 0)
		return;
	const float iw = float(image->Width());
	const float ih = float(image->Height());
	out = VD_Vector2((point.x - iw / 2.0f) / (iw / 2.0f) * fWidth / 2.0f,
	    -(point.y - ih / 2.0f) / (ih / 2.0f) * fHeight / 2.0f);
}

void ImageLayer::LayerToImage(const VD_Vector2& point, VD_Vector2& out) const
{
	const VD_CachedImage* image = LoadedImage();
	// A layer without a size has no pixel for any point.
	if (image == nullptr || fWidth == 0.0f || fHeight == 0.0f)
		return;
	out = _LayerToPixels(*image, point);
}

// Script methods on the picture

void ImageLayer::ResetPSDBounds()
{
	fPsdLayerBounds = VD_Rect(0, 0, 0, 0);
	fPsdTranslation = VD_Vector2(kNeverPlaced, kNeverPlaced);
	UnloadImage();
}

bool ImageLayer::IsPSDImage() const
{
	return fSourceImage.MimeType().Equals(kPhotoshopType) || fSourceImage.EndsWith("*");
}

VD_BBox ImageLayer::CroppingBounds() const
{
	if (fCropped)
		return fCropBounds;
	VD_BBox unit;
	unit.fEmpty = false;
	unit.fMin = VD_Vector3(0.0f, 0.0f, 0.0f);
	unit.fMax = VD_Vector3(1.0f, 1.0f, 0.0f);
	return unit;
}

int32_t ImageLayer::PixelWidth() const
{
	const VD_CachedImage* image = LoadedImage();
	return image != nullptr ? image->Width() : -1;
}

int32_t ImageLayer::PixelHeight() const
{
	const VD_CachedImage* image = LoadedImage();
	return image != nullptr ? image->Height() : -1;
}

// Frame step

void ImageLayer::SetCurFrame(int32_t docFrame, bool recordOnly, bool renderMuted)
{
	if (KovoLayer* distortion = GetDistortionMeshLayer()) {
		if (distortion->LayerType() == LT_VECTOR)
			static_cast<MeshLayer*>(distortion)->AddDistortedLayer(this);
	}
	// The sound's level, the base channels and the layer script.
	AudioLayer::SetCurFrame(docFrame, recordOnly, renderMuted);
	_StepMovie(docFrame);
	_TellUnreadFrame();
	for (const std::unique_ptr<TrackingPoint>& point : fTrackingPoints)
		point->fAnimPos.SetCurFrame(fCurFrame, false, renderMuted);
	RunLayerScript(fDocument);
	if (fKeepWarpGrid)
		BuildWarpGrid(_NextWarpGridSize());
}

void ImageLayer::_StepMovie(int32_t docFrame)
{
	const std::lock_guard<std::recursive_mutex> hold(fLoadLock);
	// A missing first file is the missing-file search's (or, on the command line, told once).
	if (!fMovieOpen && fImageList.Count() > 1 && fPlaceholder != nullptr
	    && VD_Path(fImageList.StringAt(0)).IsFile()) {
		_TrySequencePicture(docFrame);
		return;
	}
	if (!fMovieSource || !fMovieOpen || fImage == nullptr || !fImage->HasPixels()
	    || fPlaceholder != nullptr || fImage->Depth() != 32)
		return;
	const int32_t frame = _MovieFrameAt(docFrame);
	const int32_t count = _MovieFrameCount();
	if (frame != fLastFrameRead) {
		if (!fTrackingPoints.empty()) {
			if (fPreviousFrame == nullptr)
				fPreviousFrame = std::make_unique<VD_BaseImage>();
			if (fPreviousFrame->Allocate(fImage->Width(), fImage->Height(), fImage->Depth()) == 0)
				CopyImageRows(*fImage, *fPreviousFrame);
		}
		fLastFrameRead = frame;
		// Frames past the movie's end are not drawn; the picture keeps what it had.
		if (frame < count && !_ReadMovieFrame(frame))
			return;
	}
	if (fPreviousFrame != nullptr && fPreviousFrame->HasPixels() && fLastFrameRead < count) {
		for (const std::unique_ptr<TrackingPoint>& point : fTrackingPoints)
			point->Track(fCurFrame, *fImage, *fPreviousFrame);
	}
}

bool ImageLayer::_ReadMovieFrame(int32_t frame)
{
	ClearLastUnloadableMediaReason();
	try {
		fMovie->ReadFrame(std::max(frame, 0), *fImage->Buffer(), false);
	} catch (const VD_MovieReader::OutOfMemory&) {
		// A file of a sequence that cannot be read: each such file is told, not only the first.
		if (fImageList.Count() > 0)
			_NoteUnreadFile(int32_t(uint32_t(std::max(frame, 0)) % uint32_t(fImageList.Count())));
		return false;
	}
	// A movie's frame its decoding process did not give (or gave only once a new process was
	// started) is told with the movie; a missed one leaves the picture as it was.
	if (!fMovie->FrameTrouble().empty()) {
		fUnreadFrameFile = fSourceImage.Buffer();
		fUnreadFrameReason = fMovie->FrameTrouble();
	}
	if (fMovie->FrameMissed())
		return false;
	if (fPremultipliedMovie)
		fImage->Buffer()->UnpremultiplyTranslucent();
	if (fToonEffect)
		(void)ApplyToonEffect(*fImage);
	fFrameChanged = true;
	return true;
}

void ImageLayer::_NoteUnreadFile(int32_t index)
{
	const VD_Path file(fImageList.StringAt(index));
	fUnreadFrameReason = LastUnloadableMediaReason();
	if (fUnreadFrameReason.empty())
		fUnreadFrameReason = file.IsFile() ? "it could not be decoded" : "there is no such file";
	fUnreadFrameFile = file.Buffer();
}

void ImageLayer::_TrySequencePicture(int32_t docFrame)
{
	const int32_t count = fImageList.Count();
	const int32_t index = int32_t(uint32_t(std::max(_MovieFrameAt(docFrame), 0)) % uint32_t(count));
	const char* path = fImageList.StringAt(index);
	if (path == nullptr || path[0] == '\0')
		return;
	// Through the process's image cache, as the sequence reads its pictures: a picture refused
	// for what it is comes back at once; one refused for a passing cause is tried again.
	ClearLastUnloadableMediaReason();
	VD_CachedImage picture;
	if (GetImageCache()->GetImage(path, &picture, 0, nullptr, true) != 0) {
		_NoteUnreadFile(index);
		return;
	}
	// The cause has passed when the first picture now decodes too (a refusal of its own comes
	// back from the cache at once): the sequence opens at the next load.
	VD_CachedImage first;
	if (index != 0
	    && GetImageCache()->GetImage(fImageList.StringAt(0), &first, 0, nullptr, true) != 0)
		return;
	fImage->Free();
	fPlaceholder = nullptr;
}

void ImageLayer::_TellUnreadFrame()
{
	std::string file;
	std::string reason;
	{
		const std::lock_guard<std::recursive_mutex> hold(fLoadLock);
		if (fUnreadFrameFile.empty())
			return;
		file.swap(fUnreadFrameFile);
		reason.swap(fUnreadFrameReason);
	}
	ReportMediaLoadFailure(VD_Path(file.c_str()), reason, MediaPart::kPicture);
}

int32_t ImageLayer::_NextWarpGridSize() const
{
	if (fDocument == nullptr || !fDocument->IsPlaying())
		return kWarpGridCells;
	int32_t cells = fWarpGridSize < kCoarsestWarpGrid ? kWarpGridCells : fWarpGridSize;
	const float rate = fDocument->fPlaybackRate;
	if (rate > 0.0f && rate < fDocument->Fps() / 2.0f)
		cells = std::max(cells - kWarpGridStep, kCoarsestWarpGrid);
	return cells;
}

// References

bool ImageLayer::UpdateReferencedLayer(const KovoLayerRefSyncOptions* options)
{
	bool answer = AudioLayer::UpdateReferencedLayer(options);
	if (!IsReferencedLayer())
		return answer;

	KovoLayer* source = nullptr;
	// A document read for this update only; it goes when the update ends.
	std::unique_ptr<KovoDoc> loaded;
	if (fLayerRef.fSameDoc) {
		if (fLayerRef.layer == nullptr
		    || (fDocument != nullptr && !fDocument->IsLayerValid(fLayerRef.layer))) {
			fLayerRef.layer = fDocument != nullptr
			    ? fDocument->LayerByUUID(fLayerRef.fLayerUUID.Buffer())
			    : nullptr;
			fLayerRef.modificationDate = 0;
		}
		source = fLayerRef.layer;
		if (source == nullptr || source == this)
			return answer;
		// Following one's own parent would copy the layer into itself.
		if (IsDescendantOf(source))
			return false;
	} else {
		if (options == nullptr || fLayerRef.fDocPath.IsEmpty())
			return answer;
		FILE* file = OpenRegularFileForReading(fLayerRef.fDocPath.Buffer());
		if (file == nullptr)
			return answer;
		std::fclose(file);
		KovoDoc* sourceDoc = ReferenceSourceDocument(fLayerRef.fDocPath.Buffer(), loaded);
		if (sourceDoc == nullptr)
			return false;
		source = sourceDoc->LayerByUUID(fLayerRef.fLayerUUID.Buffer());
		if (source == nullptr)
			return answer;
	}

	if (source->LayerType() != LT_IMAGE)
		return answer;
	const auto& image = static_cast<const ImageLayer&>(*source);
	if (!fSourceImage.Equals(image.fSourceImage)
	    || !fPsdLayerIdentifier.Equals(image.fPsdLayerIdentifier)) {
		fSourceImage.Set(image.fSourceImage);
		fImageList.Set(image.fImageList);
		fPsdLayerIdentifier.Set(image.fPsdLayerIdentifier);
		fWidth = image.fWidth;
		fHeight = image.fHeight;
		fPsdLayerBounds = image.fPsdLayerBounds;
		fPsdTranslation = image.fPsdTranslation;
		UnloadImage();
		// The reader of the old source would go on showing it.
		const std::lock_guard<std::recursive_mutex> hold(fLoadLock);
		if (fMovie->IsOpen())
			fMovie->Close();
		fMovieOpen = false;
		fMovieSource = false;
	}
	fCropped = image.fCropped;
	fCropBounds = image.fCropBounds;
	if (fDocument != nullptr)
		SetCurFrame(fDocument->CurFrame(), false, false);
	return answer;
}
