#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lib_kovo/audio/audiolayer.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_base/foundation/vd_vector2.h"

class MeshLayer;
class TrackingPoint;
class VD_BaseImage;
class VD_CachedImage;
class VD_MovieReader;
class VD_Raster;
struct VD_RasterVertex;

// Sampling modes of the picture.
enum : int32_t { SM_NEAREST = 0, SM_BILINEAR = 1 };

// A reduced copy of a web export's picture: its file name and pixel size.
struct ScaledImageEntry {
	VD_String name;
	int32_t width = 0;
	int32_t height = 0;
};
// Saves the "_half.", "_quarter." and "_eighth." copies of a web picture saved at path (width
// and height its saved size), stopping at the first below 128 pixels a side; an existing file is
// replaced. The copies saved, in order; one that cannot be saved is reported on the console and
// counted in the message's "exportFailures" when a message is given.
std::vector<ScaledImageEntry> SaveReducedWebCopies(const VD_Path& path, VD_BaseImage& image,
    int32_t width, int32_t height, VD_Message* options = nullptr);

// A layer showing a picture: a still image, one layer of a Photoshop file, an image sequence,
// an animated GIF or a movie, as a rectangle centred on the layer's origin. A movie's sound plays
// through the audio part. The picture is loaded lazily (LoadImage) under the layer's own lock, so
// that a render thread and the interface thread sharing the layer never see half a picture.
// Splits a source text ending in "*" into the file's path and its Photoshop layer selector:
// "path*digits*" by its trailing number, "file.psd*selector*" at the first ".psd*" or ".PSD*",
// any other text by its last "*" alone. Paths may hold "*" themselves. False, both untouched, for
// a text that does not end in "*".
bool SplitPsdLayerPath(const VD_String& text, VD_String& path, VD_String& selector);

class ImageLayer : public AudioLayer {
public:
	// The last frame read while none is held: the next drawing reads one.
	static constexpr int32_t kNoFrameRead = -1000000;
	// The Photoshop translation while the layer was never placed.
	static constexpr float kNeverPlaced = 1000000.0f;

	ImageLayer();
	// The settings and the source are copied; the picture, the movie reader and the caches are
	// not: the copy loads its own picture when first drawn.
	ImageLayer(const ImageLayer& other);
	ImageLayer& operator=(const ImageLayer&) = delete;
	~ImageLayer() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	[[nodiscard]] std::unique_ptr<KovoLayer> Clone() const override;
	int32_t LayerType() const override;
	// The Photoshop layer's name stands in for an empty layer name.
	const char* Name() const override;
	// A name equal to the Photoshop layer's is not stored, so the layer keeps following it.
	void SetName(const char* name) override;

	// True when the source is a movie (MIME major type "video") or a GIF.
	bool IsMovieLayer() const;
	// True when the sequence holds more than one file.
	bool IsImageSequenceLayer() const { return fImageList.Count() > 1; }
	// True when the movie source is open and its sound track is loaded.
	bool HasMovieSoundTrack() const;

	// Takes one path, a path with a Photoshop layer selector ("file.psd*selector*") or a
	// "|"-separated list of paths, reloads, and tells the document when the path moved. Null
	// counts as the empty text. A single path also empties the image list, so that a list
	// layer given one file stops showing the old list.
	void SetSourceImage(const char* text);
	const VD_Path& SourceImage() const { return fSourceImage; }
	const VD_StringList& ImageList() const { return fImageList; }
	int32_t PsdLayerID() const { return fPsdLayerID; }
	void SetPsdLayerID(int32_t id) { fPsdLayerID = id; }
	const VD_String& PsdLayerIdentifier() const { return fPsdLayerIdentifier; }
	void SetPsdLayerIdentifier(const char* identifier) { fPsdLayerIdentifier.Set(identifier); }
	const VD_Path& AlternateImage() const { return fAlternateImage; }
	void SetAlternateImage(const char* path) { fAlternateImage.Set(path); }
	// The two access references kept for the source file; none when empty.
	const std::shared_ptr<VD_FileRef>& SourceFileRef(int32_t index) const
	{
		return fSourceRefs[index & 1];
	}
	void SetSourceFileRef(int32_t index, std::shared_ptr<VD_FileRef> ref)
	{
		fSourceRefs[index & 1] = std::move(ref);
	}
	// The picture's size in layer units; negative until a load with a document determined it.
	float ImageWidth() const { return fWidth; }
	float ImageHeight() const { return fHeight; }
	void SetImageSize(float width, float height)
	{
		fWidth = width;
		fHeight = height;
	}

	// Photoshop layer placement, as the files store it.
	bool TrimsTransparentEdges() const { return fTrimTransparent; }
	void SetTrimTransparentEdges(bool on) { fTrimTransparent = on; }
	const VD_Rect& PsdLayerBounds() const { return fPsdLayerBounds; }
	void SetPsdLayerBounds(const VD_Rect& bounds) { fPsdLayerBounds = bounds; }
	const VD_Vector2& PsdLayerTranslation() const { return fPsdTranslation; }
	void SetPsdLayerTranslation(const VD_Vector2& translation) { fPsdTranslation = translation; }
	// Set by a load that did not find the Photoshop layer; cleared by every load.
	bool IsPsdLayerMissing() const { return fPsdLayerMissing; }
	// Asks the next placement to key the translation from the file (layers made from a
	// Photoshop file).
	void SetPlaceFromPsd(bool on) { fPlaceFromPsd = on; }

	// Movie settings
	// 0 unless the picture comes from the movie reader; else the interpreted rate when set,
	// else the movie's own.
	float MovieFps() const;
	// Only while the picture comes from the movie reader.
	void SetMovieFps(float fps);
	// The movie's or sequence's (and its sound's) length in document frames; 0 for a still.
	int32_t MovieDuration() const;
	bool MovieLooping() const { return fMovieLooping; }
	void SetMovieLooping(bool on) { fMovieLooping = on; }
	bool MovieReversed() const { return fReverseMovie; }
	// Also loads the sound again, reversed as asked, unless the toon preview runs.
	void SetReverseMovie(bool on);
	bool PremultipliedMovie() const { return fPremultipliedMovie; }
	// The frame is read again.
	void SetPremultipliedMovie(bool on);
	bool MovieHasAlpha() const { return fMovieAlpha; }
	void SetMovieHasAlpha(bool on) { fMovieAlpha = on; }
	void PersistFrames(bool& first, bool& last) const;
	void SetPersistFrames(bool first, bool last);
	// The interpreted movie rate over the movie's own; 1 otherwise.
	float AudioPlaybackRate() const override;
	// The movie frame for the document's current frame.
	int32_t MovieFrameNow() const;
	// The index into the image list that a sequence shows at the document's current frame,
	// before any clamping: negative before its first image, the count or more after its last.
	// A sequence the reader has not opened yet counts as well.
	int32_t SequenceFrameIndex() const;
	// The movie frame the picture holds, kNoFrameRead for none.
	int32_t LastFrameRead() const { return fLastFrameRead; }
	// A new movie frame was read since the views last uploaded the picture.
	bool FrameChanged() const { return fFrameChanged; }
	void ClearFrameChanged() { fFrameChanged = false; }

	// Drawing settings
	int32_t SamplingMode() const { return fSamplingMode; }
	void SetSamplingMode(int32_t mode) { fSamplingMode = mode; }
	int32_t QualityLevel() const { return fQualityLevel; }
	void SetQualityLevel(int32_t level) { fQualityLevel = level; }
	bool IsUnwrapped() const { return fUnwrapped; }
	void SetUnwrap(bool on) { fUnwrapped = on; }
	bool IsCropped() const { return fCropped; }
	const VD_BBox& CropBounds() const { return fCropBounds; }
	void SetCropping(bool on, const VD_BBox& bounds);
	void SetSize(float width, float height) { SetImageSize(width, height); }

	// Toon effect: the flag and the seven settings (minimum and maximum edge, grey, black,
	// saturation, lightness, quantize).
	struct ToonSettings {
		int32_t minEdge = 216;
		int32_t maxEdge = 220;
		int32_t grey = 96;
		int32_t black = 32;
		int32_t saturation = 60;
		int32_t lightness = 0;
		int32_t quantize = 6;
		bool operator==(const ToonSettings& other) const = default;
	};
	bool HasToonEffect(ToonSettings* settings = nullptr) const;
	// Switching the effect drops the picture; changed settings make the next drawing filter
	// again.
	void SetToonEffect(bool on, const ToonSettings& settings);
	bool IsToonPreview() const { return fToonPreview; }
	void BeginToonPreview();
	void EndToonPreview();

	// Loading
	// Fills the picture at the depth (32, 8, 15 or 16) unless it holds one at that depth: a
	// still picture, a Photoshop layer, or for a movie, GIF or sequence a picture of the
	// movie's size that the drawings read frames into. Whatever cannot be read shows a
	// placeholder; the answer is the loader's code all the same (0 on success). A document
	// gives the layer its size when it has none.
	int32_t LoadImage(int32_t depth, KovoDoc* document);
	// Reads a still picture or Photoshop layer into target; the loader's code.
	int32_t LoadPicture(VD_CachedImage& target, KovoDoc* document);
	// Waits for a load in progress and drops the picture.
	void UnloadImage();
	// The loaded picture (a placeholder counts), null when none.
	const VD_CachedImage* LoadedImage() const;
	// The resource image the picture shows in place of the source, null for none.
	const char* PlaceholderName() const { return fPlaceholder; }

	// Whether the Photoshop error alert is shown; off for the rest of the run once its check
	// box was ticked.
	static bool ShowPsdErrors();
	static void SetShowPsdErrors(bool on);
	// Shows the Photoshop error alert and answers whether its check box was ticked. Installed
	// by whoever wants the alert shown otherwise (tests); null shows it through the widgets.
	// The alert is only ever shown on the interface thread of a windowed run; elsewhere the
	// error is one console line.
	using PsdAlertFunction = bool (*)(const char* title, const char* message, const char* checkBox);
	static void SetPsdAlertFunction(PsdAlertFunction function);

	// Kind operations
	bool ReloadChangedFiles(bool force) override;
	// Loads the picture at 32 bits.
	void ReloadMedia(KovoDoc* document) override;
	// Brings the sound to the frame, reads the movie frame that belongs to it, tracks the
	// tracking points when it moved on by one and keeps the warp grid.
	void SetCurFrame(int32_t docFrame, bool recordOnly, bool renderMuted) override;
	int32_t CountDrawPasses() const override;
	// The picture's rectangle centred on the origin, cut to the cropping when on.
	void Bounds(VD_BBox& bounds) const override;
	// The movie's or sequence's length; -1 for stills and looping movies.
	int32_t LayerDuration() const override;
	// The audio layer's icon is not an image layer's: the views draw the picture themselves.
	void DrawOverlay(KovoDoc* document, class VD_Graphics& graphics, struct VD_PixelBuffer& buffer,
	    int32_t& mode, KovoLayer* currentLayer, int32_t& viewState,
	    const class ExportSettings* settings) override;
	// Both document formats (imagelayer_io.cpp): the image members, the point records and the
	// sound of a movie (optional members, no audio text). The readers repair moved paths.
	void WriteJSON(class KovoDocWriter& writer) override;
	bool ReadJSON(class KovoDocReader& reader) override;
	void WriteLegacy(class VD_IoStream& stream) override;
	[[nodiscard]] bool ReadLegacy(class VD_IoStream& stream) override;
	// Web animation and FBX unless the layer shows a movie; SVG always.
	bool SupportsExportPass(int32_t kind) const override;

	// Scene exports (imagelayer_export.cpp): the web block with its picture files (kind 3), a
	// textured mesh node, bone-skinned when the bones warp the picture (kind 6), and an SVG
	// image element with the picture embedded as PNG (kind 7). Nothing while hidden or
	// edit-only.
	void ExportPass(class VD_IoStream& stream, int32_t kind, VD_Message& options) override;
	// Writes (or finds, through the export's lists or the last export) the layer's texture for
	// the FBX export and answers its full path in path; path is left alone when the layer has
	// no pixels. The texture goes into the message's "FBX_TextureFolder", else into the run's
	// private temporary folder.
	void ExportFBXTexture(VD_Message& options, VD_Path& path);
	// The remembered path of the picture last written by a web or FBX export.
	const VD_Path& ExportPath() const { return fExportPath; }

	// Effects, tracking and masking points, frame step (imagelayer_effects.cpp,
	// imagelayer_track.cpp)

	// A flood-fill seed that makes a similar-coloured region transparent (reverse: opaque).
	struct MaskingPoint {
		VD_Vector2 seed;
		int32_t tolerance = 0;
		bool reverse = false;
	};

	// The toon filter in place on a 32-bit target; 0, or the allocation's error (target
	// untouched) when the work image cannot be had.
	int32_t ApplyToonEffect(VD_BaseImage& target);
	// The toon filter's edge ramp for the minimum and maximum edge thresholds.
	static void BuildToonRamp(int32_t low, int32_t high, uint8_t ramp[256]);
	// Turns the picture by a quarter and sizes the layer from it; without a document the size
	// stays negative until a load with one sets it.
	void RotateQuarterTurn(bool clockwise);

	// Tracking points, owned by the layer, in the order added.
	int32_t CountTrackingPoints() const { return static_cast<int32_t>(fTrackingPoints.size()); }
	// Null, with the console's range report, outside 0 .. count - 1.
	TrackingPoint* GetTrackingPoint(int32_t index) const;
	// A new point at an image pixel for a document frame, already tracking; null while the
	// picture is not loaded.
	TrackingPoint* AddTrackingPoint(const VD_Vector2& point, int32_t frame);
	// Tracking starts again at the layer's frame, with no end, when the picture is loaded.
	void StartTracking(TrackingPoint* point);
	void DeleteSelectedTrackingPoints();
	// Room for that many points (document readers make it first).
	void ReserveTrackingPoints(int32_t capacity);
	// Appends a point read from a document.
	void AdoptTrackingPoint(std::unique_ptr<TrackingPoint> point);
	// The copy of the movie frame shown before the current one; exists only once a layer with
	// tracking points changed frames.
	const VD_BaseImage* PreviousFrameImage() const { return fPreviousFrame.get(); }

	// Masking points, applied at every load in list order.
	int32_t CountMaskingPoints() const { return static_cast<int32_t>(fMaskingPoints.size()); }
	const MaskingPoint& MaskingPointAt(int32_t index) const { return fMaskingPoints[index]; }
	// The point whose tolerance is being adjusted, -1 for none.
	int32_t CurrentMaskingPoint() const { return fCurrentMaskingPoint; }
	// Appends a point, makes it current and fills from its seed.
	void AddMaskingPoint(const VD_Vector2& seed, int32_t tolerance, bool reverse);
	// Fills the current point again from the picture as it was before that point.
	void AdjustMaskingPointTolerance(int32_t tolerance);
	void FinalizeMaskingPoint();
	void ClearMaskingPoints();

	// Image pixels and layer units; out is left alone while no picture is loaded.
	void ImageToLayer(const VD_Vector2& point, VD_Vector2& out) const;
	void LayerToImage(const VD_Vector2& point, VD_Vector2& out) const;

	// Script methods on the picture and its Photoshop placement.
	void ResetPSDBounds();
	bool IsPSDImage() const;
	// The crop box while cropping is on, else the unit box.
	VD_BBox CroppingBounds() const;
	void SetCroppingBounds(const VD_BBox& bounds) { SetCropping(true, bounds); }
	void ClearCroppingBounds() { fCropped = false; }
	// The loaded picture's size, -1 when none.
	int32_t PixelWidth() const;
	int32_t PixelHeight() const;

	// Follows a referenced image layer's source, size, Photoshop data and crop.
	bool UpdateReferencedLayer(const struct KovoLayerRefSyncOptions* options) override;

	// Also false while the bones warp the whole picture.
	bool IsFlatToView() const override;

	// Channels, layer tree and media files (imagelayer_files.cpp)
	// The tracking rows (all points, selected points) come before the audio rows, and those
	// before the base rows: 36 in all.
	int32_t CountChannels() const override;
	void GetChannelInfo(int32_t index, struct KovoLayerChannel& record, bool selectedOnly) override;
	AnimChannel* Channel(
	    int32_t index, int32_t subIndex, KovoDoc* document, bool selectedOnly) override;
	// Copies the picture into "Images", a sequence into "Image Sequences/<name>_<uuid>" and a
	// movie into "Movies" of destination, and points the layer at the copies relative to it.
	// A file that cannot be copied keeps its old path, is reported on the console and counted
	// with the document's gathering (KovoDoc::CollectMediaFiles).
	void CollectFiles(
	    const char* destination, const VD_StringList* keepPrefixes, bool makeUnique) override;
	void AddToLayerTree(std::vector<std::unique_ptr<VD_Message>>& tree) override;
	// The picture (or its Photoshop layer), the HSV image and the layer script; not the
	// sequence files or the sound.
	bool HasMissingFiles() override;
	void ListMissingFiles(VD_StringList& list) override;
	bool UsesAnyOfFiles(const VD_StringList& extensions) override;
	void ListFiles(VD_StringList& list) override;
	// Drops the picture when its file changed.
	void FileChanged(const char* path) override;
	// The image path as it stood before a read's missing-file search moved it; empty when the
	// search left it alone.
	const VD_Path& PreviousImage() const { return fPreviousImage; }

	// The most masking or tracking points a document may give one layer: far more than any
	// footage is tracked with, and few enough that a hostile count cannot exhaust memory.
	static constexpr int32_t kMaxStoredPoints = 100000;

private:
	// Document formats (imagelayer_io.cpp)
	// The reset both readers begin with.
	void _ResetImageForRead();
	// The picture and the movie reader of a source the read replaced are dropped.
	void _ForgetSourceAfterRead(const VD_Path& oldPath);
	// Takes the image path a sibling image layer relocated from the same path.
	void _TakeSiblingRelocation();
	// The document's missing-file search on the image path (sequence files follow it) and on
	// the sound, then the sound is loaded (again when soundLoaded, only if reversed or moved).
	void _RepairPathsAfterRead(const char* basePath, bool soundLoaded);
	// The Photoshop index and id from the reference text, before either format writes them.
	void _RefreshPsdNumbers();

	// Scene exports (imagelayer_export.cpp)
	// The picture the web and FBX exports save: the source pixels, or the layer rendered with
	// its effects when a still blur, shadow, shading or outline must be baked in (baked set).
	VD_BaseImage* _ExportPicture(bool& baked);
	void _WriteWebBlock(class VD_IoStream& stream, VD_Message& options);
	void _ExportFBXMesh(VD_Message& options);
	void _WriteSVGImage(class VD_IoStream& stream);

	VD_Path fPreviousImage;

private:
	void _Refresh(const VD_Path& oldPath);
	// The still picture, converted for depths below 32. A Photoshop error to report once the
	// lock is released goes into psdError.
	int32_t _LoadStill(int32_t depth, KovoDoc* document, int32_t& psdError);
	// LoadPicture under the lock already held.
	int32_t _ReadPicture(VD_CachedImage& target, KovoDoc* document, int32_t& psdError);
	// Opens the sequence or movie when needed; false when neither opens.
	bool _OpenMovie(KovoDoc* document);
	// SetAudioFile for the movie's sound, but for a GIF, which holds none.
	void _LoadMovieSound(const char* path, bool reversed, bool quiet,
	    const std::shared_ptr<VD_FileRef>& fileRef = nullptr);
	// Allocates the picture at the movie's size; the allocation's code.
	int32_t _AllocateMovieFrame(int32_t depth);
	void _ShowPlaceholder(int32_t depth);
	// Sets the size from the picture's pixels when it has none yet.
	void _SizeFromPicture(const VD_BaseImage& picture, KovoDoc* document);
	// The alert (interface thread of a windowed run) or a console line; nothing for 0.
	void _ReportPsdError(int32_t code);
	// Moves the layer to where its Photoshop layer lies on the canvas.
	void _PlacePsdLayer(KovoDoc* document);
	int32_t _MovieFrameAt(int32_t docFrame) const;
	// The frame count and source rate of the movie or sequence; false for a still.
	bool _FrameSource(int32_t& count, float& rate) const;
	// The frame count of the open back end, 1 when none is open.
	int32_t _MovieFrameCount() const;

	// Source
	VD_Path fSourceImage;
	VD_StringList fImageList;
	VD_Path fAlternateImage;
	std::shared_ptr<VD_FileRef> fSourceRefs[2];
	uint32_t fModificationDate = 0;
	VD_Path fExportPath;

	// Movie
	std::unique_ptr<VD_MovieReader> fMovie;
	bool fMovieOpen = false;
	bool fMovieSource = false;
	float fMovieFps = 0.0f;
	float fInterpretedFps = -1.0f;
	int32_t fLastFrameRead = kNoFrameRead;
	// A file of the sequence that could not be read, and why, until it is told.
	std::string fUnreadFrameFile;
	std::string fUnreadFrameReason;
	bool fMovieLooping = false;
	bool fReverseMovie = false;
	bool fPersistFirst = false;
	bool fPersistLast = false;
	bool fMovieAlpha = false;
	bool fPremultipliedMovie = false;
	bool fFrameChanged = false;

	// Photoshop layer
	VD_String fPsdLayerIdentifier;
	int32_t fPsdLayerIndex = -1;
	int32_t fPsdLayerID = -2;
	bool fPsdLayerMissing = false;
	bool fTrimTransparent = true;
	bool fPlaceFromPsd = false;
	VD_Rect fPsdLayerBounds;
	VD_Vector2 fPsdTranslation;
	mutable VD_String fNameCache;

	// Geometry and drawing
	std::unique_ptr<VD_CachedImage> fImage;
	const char* fPlaceholder = nullptr;
	float fWidth = -1.0f;
	float fHeight = -1.0f;
	bool fCropped = false;
	VD_BBox fCropBounds;
	int32_t fQualityLevel = 1;
	int32_t fSamplingMode = SM_NEAREST;
	bool fUnwrapped = false;

	// Toon effect
	bool fToonEffect = false;
	ToonSettings fToon;
	bool fToonPreview = false;

	// Held while the picture is loaded or dropped; LoadPicture takes it inside LoadImage.
	mutable std::recursive_mutex fLoadLock;
	// Drawing: renders, view drawing and distortion meshes (imagelayer_draw.cpp,
	// imagelayer_warp.cpp)
public:
	// A tracking point as the overlay draws it: centre and radii in picture pixels.
	struct TrackingMarker {
		VD_Vector2 centre;
		float searchRadius = 0.0f;
		float compareRadius = 0.0f;
		bool selected = false;
		int32_t firstFrame = 0;
		int32_t lastFrame = 0;
	};
	// One vertex of the views' warp grid: layer-space position and picture coordinates.
	struct WarpVertex {
		float x = 0.0f;
		float y = 0.0f;
		float u = 0.0f;
		float v = 0.0f;
	};

	// Draws the picture into the target: cropped, movie frame chosen, bent by the bones or a
	// distortion mesh, mirrored when unwrapped, supersampled and sharpened as the settings ask.
	void DrawPass(KovoDoc* document, class VD_Graphics& graphics, struct VD_PixelBuffer& target,
	    VD_BaseImage& scratch, int32_t pass, class ExportSettings& settings) override;
	// Keeps the warp-using-bones binding (-3).
	void ClearBoneBinding() override;
	// The base's answer, else the sound path, then the picture path.
	bool RefersToFile(const char* text) override;
	// Also lets go of the picture's view texture.
	void ReleaseCachedTexture() override;
	// (Re)builds the views' warp grid with n cells a side, bent by the bones as the frame and
	// the current tool allow.
	void BuildWarpGrid(int32_t n);
	int32_t WarpGridSize() const { return fWarpGridSize; }
	const std::vector<WarpVertex>& WarpGrid() const { return fWarpGrid; }
	// Set once a view drew through the warp grid; frame updates keep the grid current then.
	bool KeepsWarpGrid() const { return fKeepWarpGrid; }
	void SetKeepWarpGrid(bool on) { fKeepWarpGrid = on; }
	// Cropping counts only while no vector distortion layer carries the picture; the stored
	// flag and bounds stay as they are.
	bool IsCropInEffect() const;
	// Picture pixels to layer space; the point unchanged while no picture is loaded.
	VD_Vector2 PixelToLayer(const VD_Vector2& pixel) const;

protected:
	// The tracking points the overlay marks, in picture pixels.
	virtual void ListTrackingMarkers(std::vector<TrackingMarker>& markers) const;
	// The rasteriser a render fills its polygons with.
	[[nodiscard]] virtual std::unique_ptr<VD_Raster> MakeRenderRaster() const;

private:
	struct _CropRect {
		float uMin = 0.0f;
		float vMin = 0.0f;
		float uMax = 1.0f;
		float vMax = 1.0f;
	};
	struct _RenderTarget;
	_CropRect _Crop() const;
	// The vector layer whose mesh carries the picture, null when none.
	MeshLayer* _VectorDistortionLayer();
	// Whether the movie frame for the document's frame is shown; reads it when it changed and
	// answers in readNew whether it did.
	bool _PrepareMovieFrame(KovoDoc* document, bool& readNew);
	// The picture through the bone-warp grid of the render, every copy.
	bool _RenderGrid(KovoDoc* document, class VD_Graphics& graphics, _RenderTarget& into);
	// The picture through the distortion mesh; false when the mesh is not used (frame 0
	// without a bone tool), so that the caller draws the grid.
	bool _RenderMesh(KovoDoc* document, MeshLayer& mesh, class VD_Graphics& graphics,
	    _RenderTarget& into);
	// The view's picture through the distortion mesh; false when the mesh is not used.
	bool _DrawMesh(KovoDoc* document, MeshLayer& mesh, class VD_Graphics& graphics, uint8_t kind,
	    float alpha);
	void _DrawOutline(KovoDoc* document, class VD_Graphics& graphics, int32_t mode,
	    KovoLayer* currentLayer);
	void _DrawPicture(KovoDoc* document, class VD_Graphics& graphics, int32_t mode,
	    int32_t viewState);
	void _ReleaseImageTexture();

	// Views' warp grid: (n + 1)^2 vertices, rows from the top.
	std::vector<WarpVertex> fWarpGrid;
	int32_t fWarpGridSize = 0;
	bool fKeepWarpGrid = false;
	// One use of the texture cache's entry for the picture, and whether it was made faded.
	class VD_TextureCacheEntry* fImageTexture = nullptr;
	bool fImageTextureFaded = false;

	// Effects, tracking and masking points, frame step
	// The effect chain of a still picture just read into target.
	void _ApplyEffects(VD_BaseImage& target, KovoDoc* document);
	void _ApplyMaskingPoints(VD_BaseImage& target);
	void _TurnQuarter(VD_BaseImage& picture, bool clockwise, KovoDoc* document);
	// The layer's size from a turned picture's pixels; negative without a document.
	void _SizeFromTurnedPicture(VD_BaseImage& picture, KovoDoc* document);
	// A layer point in the pixels of a picture of the layer.
	VD_Vector2 _LayerToPixels(const VD_BaseImage& picture, const VD_Vector2& point) const;
	// Fills from one masking point into the picture.
	void _MaskingFill(VD_BaseImage& target, const MaskingPoint& point);
	// The picture changed in memory: the views upload it again.
	void _PictureChanged();
	// Copies the tracking and masking points of another layer (copy constructor).
	void _CopyPointsFrom(const ImageLayer& other);
	// Reads the movie frame for the document frame; tracks when it moved on by one.
	void _StepMovie(int32_t docFrame);
	// Reads a movie frame into the picture, unpremultiplied and toon-filtered as set; false
	// when the reader ran out of memory (the picture keeps what it had).
	bool _ReadMovieFrame(int32_t frame);
	// A sequence that could not open (its first picture was not decoded) tries the picture of
	// the frame on its own, so that each picture it cannot show is told; one decoded now has the
	// layer load again.
	void _TrySequencePicture(int32_t docFrame);
	// Keeps the sequence's file of index as the one to tell, with this thread's latest reason.
	void _NoteUnreadFile(int32_t index);
	// Tells the file of a sequence that _ReadMovieFrame could not read, once it is called with
	// the load lock released: the views may draw this layer while the warning is up.
	void _TellUnreadFrame();
	// The grid size of the next frame change from the playback state.
	int32_t _NextWarpGridSize() const;

	std::vector<std::unique_ptr<TrackingPoint>> fTrackingPoints;
	std::unique_ptr<VD_BaseImage> fPreviousFrame;
	std::vector<MaskingPoint> fMaskingPoints;
	int32_t fCurrentMaskingPoint = -1;
	std::unique_ptr<VD_BaseImage> fMaskingSource;
	// The toon filter's work image and, while the preview runs, its cached edge and filtered
	// images.
	std::unique_ptr<VD_BaseImage> fToonWork;
	std::unique_ptr<VD_BaseImage> fToonEdges;
	std::unique_ptr<VD_BaseImage> fToonFiltered;
};

// Whether a movie with tracking points stands beside the layer (among its group's layers, or the
// top-level ones): what Track Layer To Video follows.
bool HasTrackingSourceBeside(KovoDoc& document, const KovoLayer* layer);
