#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lib_kovo/channels/animstring.h"
#include "lib_kovo/channels/animval.h"
#include "lib_kovo/channels/animvec2.h"
#include "lib_kovo/channels/animvec3.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"

class AbsoluteIDCache;
class ExportSettingsEntry;
class GroupLayer;
class K_Style;
class KovoLayer;
class LayerComp;
class RootedPathSet;
class VD_ArrayList;
class VD_FileRef;
class VD_Matrix;
class VD_StringList;
class VD_View;
struct KovoRenderStyle;

// Notifications the document broadcasts; the parameter "KovoDoc" carries its address.
enum : int32_t {
	kDocFrameChangedNotification = -100996,
	kDocStylesChangedNotification = -100991,
	kDocStyleRelinkedNotification = -100982,
	kDocLayerCompAddedNotification = -100958
};

// The document: the layer tree under an owned root group, styles, layer compositions, the
// animated camera, project and render settings and the state the windows keep with it. Used on
// the interface thread only; renderers and background saves work on copies.
class KovoDoc {
public:
	// Onion-frame slots; a value below kEmptyOnionLimit marks an empty slot.
	static constexpr int32_t kOnionFrameCount = 8;
	static constexpr int32_t kEmptyOnionFrame = -100000;
	static constexpr int32_t kEmptyOnionLimit = -99999;
	static constexpr int32_t kViewportCount = 4;
	// 2 + sqrt(3): a 30-degree half field of view then spans world y -1 to 1 at z = 0.
	static constexpr float kDefaultCameraZ = 3.7320508f;
	static constexpr int32_t kTextFormatVersion = 56;
	static constexpr int32_t kFormatVersion = 1040;
	static constexpr int32_t kAbsoluteIDOfRoot = -100;

	KovoDoc();
	// An empty document, then a copy of the source's settings, and of its layers on request.
	KovoDoc(const KovoDoc* source, bool copyLayers);
	KovoDoc(const KovoDoc&) = delete;
	KovoDoc& operator=(const KovoDoc&) = delete;
	virtual ~KovoDoc();
	static std::unique_ptr<KovoDoc> Create();

	// Copies the settings (and the layers with copyLayers) of a freshly constructed document's
	// source; the bookkeeping state stays that of a new document.
	void CopyFrom(const KovoDoc* source, bool copyLayers);

	// Project and render settings
	int32_t Width() const { return fWidth; }
	int32_t Height() const { return fHeight; }
	void GetShape(int32_t& width, int32_t& height) const;
	void SetShape(int32_t width, int32_t height);
	void SetDimensions(int32_t width, int32_t height) { SetShape(width, height); }
	float AspectRatio() const;
	int32_t StartFrame() const { return fStartFrame; }
	void SetStartFrame(int32_t frame) { fStartFrame = frame; }
	// The effective end frame; RawEndFrame is the stored one (0 or less: the animation's own
	// length).
	int32_t EndFrame() { return EffectiveEndFrame(); }
	int32_t RawEndFrame() const { return fEndFrame; }
	void SetEndFrame(int32_t frame) { fEndFrame = frame; }
	float Fps() const { return fFps; }
	void SetFps(float fps) { fFps = fps; }
	// The slowest and fastest frame rates a read document keeps: slower ones would ask a
	// physics frame for hours of simulated time, faster ones make no picture.
	static constexpr float kMinReadFps = 0.001f;
	static constexpr float kMaxReadFps = 10000.0f;
	// A frame rate just read that is not a number from kMinReadFps to kMaxReadFps becomes the
	// new-document rate, with a message on the console.
	void AcceptReadFps();
	const rgb_color& BackCol() const { return fBackCol; }
	void SetBackCol(const rgb_color& color) { fBackCol = color; }
	int32_t NoiseGrain() const { return fNoiseGrain; }
	void SetNoiseGrain(int32_t amount) { fNoiseGrain = amount; }
	int32_t Pixelation() const { return fPixelation; }
	// Clamped to 0..1024.
	void SetPixelation(int32_t amount);
	bool Antialiasing() const { return fAntialiasing; }
	void SetAntialiasing(bool on) { fAntialiasing = on; }
	// 3D is always allowed.
	bool Allow3D() const { return true; }
	void SetAllow3D(bool on);
	bool IsDepthSortOn() const { return fDepthSort; }
	// Rebuilds and re-sorts the drawing order.
	void SetDepthSortOn(bool on);
	bool IsDistanceSortOn() const { return fDistanceSort; }
	void SetDistanceSortOn(bool on) { fDistanceSort = on; }
	bool GetDepthOfField(float& distance, float& range, float& blur) const;
	void SetDepthOfField(bool enabled, float distance, float range, float blur);
	int32_t StereoMode() const { return fStereoMode; }
	void SetStereoMode(int32_t mode) { fStereoMode = mode; }
	float StereoSeparation() const { return fEyeSeparation; }
	void SetStereoSeparation(float separation) { fEyeSeparation = separation; }
	bool ExtraSWFFrame() const { return fExtraSWFFrame; }
	void SetExtraSWFFrame(bool on) { fExtraSWFFrame = on; }
	KovoRenderStyle* GlobalRenderStyle() const { return fRenderStyle.get(); }
	const char* ColorPalette() const { return fColorPalette.c_str(); }
	void SetColorPalette(const char* text) { fColorPalette = text != nullptr ? text : ""; }
	const VD_Path& SoundtrackPath() const { return fSoundtrackPath; }
	void SetSoundtrackPath(const char* path) { fSoundtrackPath.Set(path != nullptr ? path : ""); }
	VD_Message& Metadata() { return fMetadata; }
	const VD_Message& Metadata() const { return fMetadata; }
	const char* DocUUID() const { return fDocUUID.c_str(); }
	const char* CreatedDate() const { return fCreatedDate.c_str(); }
	void SetCreatedDate(const char* text) { fCreatedDate = text != nullptr ? text : ""; }
	const char* ModifiedDate() const { return fModifiedDate.c_str(); }
	void SetModifiedDate(const char* text) { fModifiedDate = text != nullptr ? text : ""; }
	int32_t Version() const { return fVersion; }
	int32_t MajorVersion() const { return fMajorVersion; }
	int32_t RevVersion() const { return fRevVersion; }
	int32_t TextVersion() const { return fTextVersion; }

	// Identity, file and state
	const char* Name() const { return fName.c_str(); }
	void SetName(const char* name) { fName = name != nullptr ? name : ""; }
	const char* FilePath() const { return fFilePath.c_str(); }
	const char* Path() const { return fFilePath.c_str(); }
	bool HasFilePath() const { return !fFilePath.empty(); }
	// The reference to the document's own file; null while the path is empty.
	VD_FileRef* FileRef() const { return fFileRef.get(); }
	// Also names the document after the last component of the path, and gives it a new file
	// reference (none for an empty path).
	void SetFilePath(const char* path);
	// Sets the modified flag and records the time of the change (whole seconds since the
	// system started).
	void MarkModified();
	void SetDirty() { MarkModified(); }
	bool IsDirty() const { return fModified; }
	bool IsModified() const { return fModified; }
	// Clears the modified flag only.
	void ClearDirty() { fModified = false; }
	double LastChangeTime() const { return static_cast<double>(fModifiedTime); }
	int64_t ModifiedTime() const { return fModifiedTime; }
	// Also stored in the metadata as "save_time".
	void SetSaveTime(int32_t seconds);
	bool LastSaveWasSlow() const { return fLastSaveSeconds > 2; }
	void SetPlayback(bool playing, float seconds);
	float PlayTime() const { return fPlayTime; }
	int32_t StereoEye() const { return fStereoEye; }
	void SetStereoEye(int32_t eye) { fStereoEye = eye; }
	bool IsLoading() const { return fLoading; }
	void SetLoading(bool on) { fLoading = on; }
	bool LoadFailed() const { return fLoadFailed; }
	// Set by the window that opened a document from an older format under a new name: its
	// first save asks where, and the paths its open updated are no news. Not copied.
	bool IsConvertedOnOpen() const { return fConvertedOnOpen; }
	void SetConvertedOnOpen(bool converted) { fConvertedOnOpen = converted; }
	bool IsSaving() const { return fSaving; }
	void SetSaving(bool on) { fSaving = on; }
	bool RestoringSnapshot() const { return fRestoringSnapshot; }
	// The current layer's own frame; 0 without a current layer.
	int32_t CurrentLayerFrame() const;
	// The name of the action being edited document-wide; empty for the main timeline.
	const char* CurrentDocAction() const { return fEditingAction.c_str(); }
	void SetCurrentDocAction(const char* name) { SetEditingAction(name); }
	// Whether muted channels play when layers and the camera are brought to a frame. Off in the
	// editor, whatever the last export's "renderMutedChannels" said: a render lends its own
	// setting for each step it renders. Neither copied nor saved.
	bool RenderMutedChannels() const { return fRenderMutedChannels; }
	void SetRenderMutedChannels(bool on) { fRenderMutedChannels = on; }
	const ExportSettingsEntry& ExportEntry() const { return *fExportEntry; }
	void SetExportEntry(const ExportSettingsEntry& entry);
	const RootedPathSet& SearchRoots() const { return *fSearchRoots; }
	void SetSearchRoots(const RootedPathSet& roots);

	// Layer tree
	GroupLayer* Root() const { return fRoot.get(); }
	int32_t CountLayers() const;
	// Null, with "KovoDoc:Layer - out of range" on the script console, outside 0 to
	// CountLayers() - 1.
	KovoLayer* Layer(int32_t index) const;
	// -1 when the layer is not a top-level layer.
	int32_t LayerID(const KovoLayer* layer) const;
	// The drawing order; null, with a report, outside it.
	KovoLayer* LayerByDepth(int32_t index) const;
	int32_t CountLayersByDepth() const { return static_cast<int32_t>(fSortedLayers.size()); }
	// The first top-level layer with exactly that name.
	KovoLayer* LayerByName(const char* name) const;
	// The root itself, a top-level layer or a layer inside a group-like one.
	KovoLayer* LayerByUUID(const char* uuid) const;
	KovoLayer* LayerByUUIDDeep(const char* uuid) const { return LayerByUUID(uuid); }
	// The layer's number in whole-tree pre-order from 0; -100 for the root, -1 when it is not
	// in the tree.
	int32_t LayerAbsoluteID(const KovoLayer* layer) const;
	KovoLayer* LayerByAbsoluteID(int32_t id) const;
	// Whether the pointer, or a layer with the uuid, is anywhere in the layer tree.
	bool IsLayerValid(const KovoLayer* layer) const;
	bool IsLayerValid(const char* uuid) const;
	bool IsLayerValid(std::nullptr_t) const { return false; }
	// The current layer's outermost ancestor below the root. Requires a current layer.
	KovoLayer* TopLevelAncestor() const;
	// Appends every layer of the tree, parents before children.
	void FlattenLayers(VD_ArrayList& list) const;

	// Takes ownership of a top-level layer and gives it (and its nested layers) the document;
	// always true.
	bool AddLayer(std::unique_ptr<KovoLayer> layer, bool rebuild = true);
	// Puts the layer at the reference layer's index, one above it with above set.
	void InsertLayer(
	    std::unique_ptr<KovoLayer> layer, KovoLayer* reference, bool above, bool rebuild = true);
	// Hands the layer back; null when it is not a top-level layer.
	std::unique_ptr<KovoLayer> RemoveLayer(KovoLayer* layer, bool rebuild = true);
	// A copy with a new uuid and a numbered name, put directly above the layer and selected.
	KovoLayer* DuplicateLayer(KovoLayer* layer);
	void RebuildLayerOrder();
	// Later top-level layers keep their uuids; earlier repeats get new ones.
	void MakeLayerUUIDsUnique();
	bool AreLayerUUIDsUnique() const;
	// The subtree's uuids, children before the layer itself.
	void AppendLayerUUIDs(const KovoLayer* layer, VD_StringList& list) const;
	void ResolveAllLinks();

	// Walks of the whole tree, parents before children; each empties the list first.
	void CollectImageLayers(VD_ArrayList& list) const;
	// 3D layers and vector layers with a 3D mode.
	void Collect3DLayers(VD_ArrayList& list) const;
	// Image layers that show a movie or an animated GIF.
	void CollectMovieLayers(VD_ArrayList& list) const;
	// Audio layers and image layers whose movie has a sound track.
	void CollectSoundLayers(VD_ArrayList& list) const;
	// The vector layers whose filled shapes are all quads or triangles (the layers a smart warp
	// can use), depth first through group-like layers in child order. Without a group the list
	// is emptied and the whole tree walked; with one, its subtree is appended.
	void CollectSmartWarpMeshes(VD_ArrayList& list, const GroupLayer* group = nullptr) const;
	int32_t CountMovieLayers() const;
	// Visits the 3D layers before a render; always false.
	bool Scan3DLayers() const;
	// New lists the caller owns: font names of text layers, brushes of vector layers and the
	// data files of switch layers.
	[[nodiscard]] std::unique_ptr<VD_StringList> ListFontNames() const;
	[[nodiscard]] std::unique_ptr<VD_StringList> ListBrushNames() const;
	[[nodiscard]] std::unique_ptr<VD_StringList> ListSwitchDataFiles() const;
	// Whether some group-like layer runs live (not baked) physics at the frame.
	bool HasLivePhysics(int32_t frame) const;
	// Whether some group-like layer runs live physics at a frame from first to last; walks the
	// layers once however long the range.
	bool HasLivePhysicsWithin(int32_t first, int32_t last) const;

	// Current layer and selection
	KovoLayer* CurrentLayer() const { return fCurrentLayer; }
	void SetCurrentLayer(KovoLayer* layer) { fCurrentLayer = layer; }
	// The layer the drawing tools work on: the current layer, or for a frame-by-frame switch
	// layer the child it shows at the current frame (the switch itself when it shows none).
	KovoLayer* GetDrawingLayer() const;
	void SetSelLayer(KovoLayer* layer, bool extend, bool toggle);
	int32_t CountSelectedLayers(const GroupLayer* group = nullptr);
	KovoLayer* GetSelectedLayer(int32_t index) const;
	void ClearSecondarySelection(const GroupLayer* group = nullptr);
	bool IsLayerSelectedDeep(const KovoLayer* layer) const;
	int32_t CollectTimelineLayers(const GroupLayer* group = nullptr);
	// Counted from the end of the last collection.
	KovoLayer* TimelineLayer(int32_t index) const;
	bool IsShownInTimeline(const KovoLayer* layer) const;

	// Time
	int32_t CurFrame() const { return fCurFrame; }
	int32_t CurrentFrame() const { return fCurFrame; }
	void SetCurFrame(int32_t frame) { fCurFrame = frame; }
	// Brings the camera, the styles and the shown layers to the frame and depth-sorts; tells
	// the notification centre (-100996) when the frame changed and notify is set. Muted
	// channels play only while RenderMutedChannels is on; force skips the camera's and the
	// styles' value caches.
	void Refresh(int32_t frame, bool notify, bool force);
	void RefreshCurrent() { Refresh(fCurFrame, true, false); }
	// Every group-like layer of the tree drops its physics world and starts it afresh from
	// frame 0 (GroupLayer::ResetPhysics); baked groups build none.
	void ResetLayerState();
	bool IsPlaying() const { return fPlaying; }
	void SetPlaying(bool playing) { fPlaying = playing; }
	int32_t AnimDuration() const;
	int32_t EffectiveEndFrame() const;
	// "hh:mm:ss:ff" at the document's frame rate.
	VD_String FrameToTimecode(int32_t frame) const;
	// -1 for text that does not parse; a negative frames field is answered as it is.
	int32_t TimecodeToFrame(const char* text) const;
	void ClearAnimation(int32_t frame, bool before);
	void DeleteKeysAtFrame(int32_t frame);
	void UnmuteAllChannels();

	// Camera and views
	void GetCameraMatrix(int32_t frame, VD_Matrix& matrix) const;
	VD_Vector3 GetCameraDirection() const;
	void GetOutsideViewMatrix(VD_Matrix& matrix) const;
	bool IsOutsideViewEnabled() const;
	// Switching on places the orbit around the scene.
	void SetOutsideViewEnabled(bool on);
	bool GetOutsideView(
	    float& pitch, float& yaw, float& radius, VD_Vector3& target, const VD_View* view) const;
	void SetOutsideView(float pitch, float yaw, float radius, const VD_Vector3* target);
	void SetCurrentView(VD_View* view);
	VD_View* CurrentView() const { return fCurView; }
	int32_t CurrentViewport() const { return fActiveViewSlot; }
	// Orders the drawing order by depth from the eye when depth sorting is on.
	void DepthSort();
	void RebuildSortedLayers();
	// The top-level drawing order made again from the root group, then depth-sorted.
	void RebuildDepthOrder() { RebuildSortedLayers(); }

	// Styles
	int32_t CountStyles() const { return static_cast<int32_t>(fStyles.size()); }
	K_Style* StyleByID(int32_t index) const;
	// By uuid first, then by name.
	K_Style* Style(const char* key) const;
	int32_t StyleIndex(const K_Style* style) const;
	bool HasStyle(const K_Style* style) const { return StyleIndex(style) >= 0; }
	// Takes ownership; no uniqueness check. Tells the notification centre (-100991).
	void AddStyle(std::unique_ptr<K_Style> style);
	// Clears every reference to the style in the layer's subtree, or with no layer in the whole
	// tree; then the style leaves the list and is handed back (null when it was not there).
	std::unique_ptr<K_Style> RemoveStyle(K_Style* style, KovoLayer* layer = nullptr);
	// Reference texts equal to the old name take the new one.
	void RenameStyle(const char* oldName, const char* newName, KovoLayer* layer = nullptr);
	// Binds the shapes' style references to the document's styles, turning names into uuids.
	// With oldWidths, point widths of files from before text format 38 become relative to the
	// line width of their shape.
	void RelinkStyles(KovoLayer* layer, bool oldWidths, bool notify);
	// Whether a shape refers to the style (to any style without one).
	bool IsStyleUsed(const K_Style* style, const KovoLayer* layer = nullptr) const;
	// The style the style panel was editing, looked up again by RelinkStyles.
	const char* EditedStyleName() const { return fEditedStyleName.c_str(); }
	void SetEditedStyleName(const char* name) { fEditedStyleName = name != nullptr ? name : ""; }

	// Layer compositions, kept sorted by name
	int32_t CountLayerComps() const { return static_cast<int32_t>(fLayerComps.size()); }
	LayerComp* GetLayerComp(int32_t index) const;
	int32_t LayerCompIndex(const LayerComp* comp) const;
	LayerComp* LayerCompByUUID(const char* uuid) const;
	void AddLayerComp(std::unique_ptr<LayerComp> comp);
	LayerComp* AddLayerCompWithName(const char* name);
	void DeleteLayerComp(int32_t index);
	void SortLayerComps();
	// Drops the uuids of layers that are no longer in the tree from every composition.
	void CleanLayerComps();
	// Every composition takes in children of the group-like layer (of every top-level one
	// without a layer) as its auto-add flags say; whether any composition changed.
	bool LayerCompsAdoptLayer(const KovoLayer* layer);
	// Modes: 0 show members, 1 hide members, 2 show exactly the members, 3 members on the
	// timeline, 4 members off the timeline, 5 exactly the members on the timeline.
	void ApplyLayerComp(const LayerComp* comp, int32_t mode);
	void ApplyLayerComp(const LayerComp* comp, int32_t mode, KovoLayer* layer);

	// User comments and tags
	const char* UserComments() const { return fUserComments.c_str(); }
	const char* UserTags() const { return fUserTags.c_str(); }
	void SetUserComments(const char* text);
	void SetUserTags(const char* text);
	void StripUserComments();
	void StripUserTags();
	void CollectUserTags(VD_StringList& list) const;

	// Compatibility names used by the layers.
	const char* EditingAction() const { return fEditingAction.c_str(); }
	void SetEditingAction(const char* name) { fEditingAction = name != nullptr ? name : ""; }
	// The name of the current tool ("VD_ManipulateBones"); empty when none.
	const char* CurrentTool() const { return fCurrentTool.c_str(); }
	void SetCurrentTool(const char* name) { fCurrentTool = name != nullptr ? name : ""; }
	// The file name a collected copy of the source takes in the folder: the one given to that
	// source before, else its own file name (CollectedFileName), numbered with "_" until no
	// other source was given it in that folder and, with makeUnique, no file there has it. The
	// pair is remembered.
	VD_String MapExportedFile(const char* sourcePath, const char* folder, bool makeUnique);
	// The last component of a path as a file name that stays inside the folder it is put in:
	// separators become "_", and an empty name, "." or ".." becomes "_" + the name.
	static VD_String CollectedFileName(const char* sourcePath);
	// Tells the application that a file of the document moved: -100963 with "KovoDoc" (the
	// document's address), "OriginalPath" and "NewPath".
	static void NotifyFilePathChanged(KovoDoc* document, const char* oldPath, const char* newPath);
	static constexpr int32_t kFilePathChangedNotification = -100963;
	bool IsRestoringSnapshot() const { return fRestoringSnapshot; }
	void SetRestoringSnapshot(bool on) { fRestoringSnapshot = on; }

	// Media services: the files the layers and style effects use, gathered, listed, reloaded
	// and released document-wide.
	// The search for moved files of the read in progress; null outside a read. Borrowed.
	class MissingFileSearch* FileSearch() const { return fFileSearch; }
	void SetFileSearch(class MissingFileSearch* search) { fFileSearch = search; }
	// Copies every media file into destination (images under "Images", movies under "Movies",
	// scripts under "Scripts"; files under one of searchFolders, when given, stay) and points the
	// layers and effects at the copies; every source is copied once, and with uniqueNames a name
	// taken already is numbered.
	// Answers how many files could not be gathered (each also told on the console).
	int32_t CollectMediaFiles(const char* destination, const VD_StringList* searchFolders,
	    bool uniqueNames);
	// A layer tells the gathering in progress of a file it could not copy.
	void NoteCollectFailure() { fCollectFailures++; }
	// A new list of every file the layers use, then every action document not listed yet.
	[[nodiscard]] std::unique_ptr<VD_StringList> ListFiles() const;
	// Whether a layer uses one of the paths; false for an empty list.
	bool AnyLayerUsesFiles(const VD_StringList& paths) const;
	// The layers reload media whose files changed (all with force, which also takes every
	// action reference over again); whether any layer reloaded.
	bool ReloadChangedMedia(bool force);
	// Every layer, nested ones included, opens its media now rather than at its first drawing.
	void OpenAllMedia();
	// The file changed on disk: the layers hear of it and the action references of exactly
	// that path are taken over again.
	void OnFileChanged(const char* path);
	// Reads an SVG file onto a new vector layer above the current one, made current. A file
	// that cannot be read or holds no shape leaves the document as it was.
	void ImportSVG(const char* path);
	// Every layer frees its cached images and every style lets its brush texture go; needs the
	// view's OpenGL context current.
	void FreeCachedImages();
	// Every style of the document, or of the layer's subtree, lets its brush go and looks it up
	// again by name when next drawn: after the brush list was loaded afresh.
	void ForgetBrushes(KovoLayer* layer = nullptr);

	// The document's own channels: its timeline markers and the camera. Key times are document
	// frames.
	AnimString fTimelineMarkers;
	AnimVec3 fCameraTrack;
	AnimVal fCameraZoom;
	AnimVal fCameraRoll;
	AnimVec2 fCameraPanTilt;
	// While set, bone layers run their dynamics when brought to a frame.
	bool fRunDynamics = true;
	// The frames per second the playback actually reaches; -1 while not measured.
	float fPlaybackRate = -1.0f;
	// The stereo eye being drawn (1 left, 2 right, anything else none) and the eye separation.
	int32_t fStereoEye = 0;
	float fEyeSeparation = -1.0f;
	// The live outside (orbit) view of each viewport slot: pitch a, yaw b, radius d.
	struct ViewSlot {
		bool orbit = false;
		float a = 0.0f;
		float b = 0.0f;
		float d = 0.0f;
		VD_Vector3 target;
	};
	ViewSlot fViewSlots[kViewportCount];
	int32_t fActiveViewSlot = 0;

	rgb_color fBackCol {255, 255, 255, 255};
	bool fDepthOfField = false;
	float fFocusDistance = 2.0f;
	float fFocusRange = 1.0f;
	float fFocusBlur = 0.024691358f;

	// Saved view state ("documentviewstate"), copied as one block.
	bool fHasViewState = false;
	int32_t fViewportSetting = 0;
	bool fGridOn = false;
	int32_t fGridStyle = 0;
	int32_t fGridSize = 0;
	bool fGridSnappingOn = false;
	bool fShowOutputOnly = false;
	bool fShowVideoSafeZones = false;
	bool fShowRuleOfThirds = false;
	float fViewPortLeftWidthPct = 0.0f;
	float fViewPortTopWidthPct = 0.0f;
	std::array<float, kViewportCount> fViewZoom {};
	std::array<VD_Vector2, kViewportCount> fViewOffset {};
	std::array<float, kViewportCount> fViewRotation {};
	std::array<bool, kViewportCount> fViewStereo {};
	std::array<bool, kViewportCount> fViewOutsideView {};
	std::array<float, kViewportCount> fViewOutsidePitch {};
	std::array<float, kViewportCount> fViewOutsideYaw {};
	std::array<float, kViewportCount> fViewOutsideRadius {};
	std::array<VD_Vector3, kViewportCount> fViewOutsideTarget {};
	int32_t fPlayStart = 0;
	int32_t fPlayEnd = 0;

	// Onion skins.
	bool fOnionsEnabled = false;
	bool fOnionsFilled = true;
	bool fOnionsColored = true;
	bool fOnionsRelative = true;
	bool fOnionsSelLayer = true;
	bool fOnionsBehind = true;
	std::array<int32_t, kOnionFrameCount> fOnionFrames;

	// Set while a view draws the onion-skin frames.
	bool fDrawingOnionSkins = false;

	// Document files: JSON and older text formats
	// The document object; a version of 1 to 1039 is written as asked, any other as the
	// current one. The document comes back to the frame it was on. Always 0.
	int32_t WriteJson(class KovoDocWriter& writer, const char* comment, bool withThumbnail,
	    const class VD_BaseImage* thumbnail, int32_t version);
	// Fills a document fresh from the empty constructor. Raises the reader's header, version
	// and invalid-document exceptions and lets its missing-member and type errors pass.
	void ReadJson(class KovoDocReader& reader, bool acceptNewer);
	// Copies of the document made in memory for render workers: the layer tree by Clone, every
	// uuid kept, so that references, masks, followed layers and styles resolve to each copy's
	// own objects; everything else through the document's JSON at exact numbers and the given
	// version, written and parsed once for all of them. Each writes the JSON this document
	// writes. They are made side by side, each on a thread of its own (which keeps the calling
	// thread's random sequence as it was). Only for a document nothing else uses meanwhile (it
	// goes to frame 0 and back); empty when its JSON cannot be read back.
	[[nodiscard]] std::vector<std::unique_ptr<KovoDoc>> CopiesInMemory(int32_t count, int32_t version);
	// The document part of temporary and undo snapshots.
	void WriteSnapshotSections(class KovoDocWriter& writer);
	void ReadSnapshotSections(class KovoDocReader& reader, bool keepStyles);
	// A new document read whole from JSON text; paths resolve against projectPath (none for
	// a memory copy). Null on any failure, with a new error of the domain "KovoDocError" (or
	// "KovoDocReaderError" for text that does not parse) in error when given.
	[[nodiscard]] static std::unique_ptr<KovoDoc> ReadJsonText(const char* text, size_t length,
	    bool acceptNewer, const char* projectPath, class VD_Error** error);
	// A document read from the older text form (the stored thumbnail dropped); LoadFailed
	// tells the outcome and the stream's error text why.
	explicit KovoDoc(class VD_IoStream& stream);
	// Reads the older text form into a freshly initialised document; the outcome is left in
	// LoadFailed and, on failure, the stream's error text.
	virtual void ReadText(class VD_IoStream& stream, bool dropThumbnail);
	// Writes the older text form at a version of 1 to 55, or the current one for any other
	// request; a failed write shows in the stream's error flag. Always 0.
	int32_t WriteText(class VD_IoStream& stream, const char* credit, bool writeThumbnail,
	    const class VD_BaseImage* thumbnail, int32_t version);
	// Focus blur between the document's unit and that of text files before version 38.
	static float BlurToLegacyUnit(float value);
	static float BlurFromLegacyUnit(float value);

	// Document files, packages and thumbnails
	// The texts of fPackageNames: a package's members are "Project.kovoproj" (or, in the
	// former product's packages, "Project.zeltoproj") and "preview.jpg".
	enum PackageNameIndex : int32_t {
		kPackageUnused = 0,
		kPackageProjectName,
		kPackageProjectExtension,
		kPackageFormerProjectExtension,
		kPackagePreviewName,
		kPackagePreviewExtension,
		kPackageNameCount
	};
	const char* PackageName(int32_t index) const;
	// Opens a plain project file, a package or an older text file into a document fresh from
	// the empty constructor. On failure LoadFailed is set and, when error is given, a new
	// record the caller owns is stored there; domain "KovoDocError" with -19 for a file newer
	// than this program reads, which acceptNewer opens anyway.
	[[nodiscard]] bool LoadFromFile(
	    const char* path, bool dropThumbnail, bool acceptNewer, class VD_Error** error);
	// A new document with LoadFromFile(path, true, false) run on it; LoadFailed tells the
	// outcome.
	[[nodiscard]] static std::unique_ptr<KovoDoc> CreateFromFile(const char* path);
	// Writes the form the kind (or, for the older text form, the path's extension) names into
	// a fresh file beside the target and renames it over the target only once every byte is
	// stored. 0, or the code of the failure; a failed save leaves the target as it was and no
	// file of its own behind.
	[[nodiscard]] int32_t SaveToFile(const char* path, int32_t kind, const char* comment,
	    bool withThumbnail, const class VD_BaseImage* thumbnail, int32_t version, bool pretty);
	// Rewrites the document's own file in the chosen kind (indented JSON, or the older text
	// form when the file has that extension and the kind is no package), replacing it as
	// SaveToFile does. 0, -7 when the older text file cannot be made, else the writer's
	// failure code.
	[[nodiscard]] int32_t SaveAsFormat(const char* comment, bool withThumbnail,
	    const class VD_BaseImage* thumbnail, int32_t kind, bool createXmpFile);
	// A compact save with the comment "Autosave" and no thumbnail that leaves the modified
	// flag as it was. With an order (TakeAutosaveOrder, when the copy being saved was taken),
	// copies autosaved to one path are put in place in the order they were taken: one older than
	// the copy in place there is not put there (0: the save succeeded, the newer copy stays).
	[[nodiscard]] int32_t Autosave(const char* path, int32_t kind, uint64_t order = 0);
	// The order of a copy of a document taken now to be autosaved; above every one before.
	[[nodiscard]] static uint64_t TakeAutosaveOrder();
	// A copy written as SaveToFile writes it (temporary file, then rename) for an export: the
	// document keeps its modified flag and the versions it was read with.
	[[nodiscard]] int32_t WriteExportCopy(
	    const char* path, int32_t kind, const char* comment, int32_t version);
	// Runs the writer on a fresh temporary file beside the target (the writer's 0 for success),
	// then renames it over the target; on any failure the temporary file goes and the target
	// stays as it was. The writer's result, or the save's failure code for the rename.
	[[nodiscard]] static int32_t WriteFileBeside(
	    const char* target, int32_t (*write)(const char* temporary, void* context), void* context);
	// Whether a file name is one those temporary files bear ("saving_", a UUID, ".temp") or one
	// the format's writer gives the file it builds on its way to that name (the name, a random
	// part, ".temp"): a process that ended before the renames leaves one behind.
	[[nodiscard]] static bool IsSaveTemporaryName(const char* name);
	// No sidecar is written: always 0.
	int32_t WriteXmpSidecar(const char* path, bool always);
	// Reads an Illustrator or EPS file into the drawing layer when it is a vector layer, else
	// (or with newLayer) into a new vector layer named after the file, placed above the current
	// layer and made current; a new layer that receives nothing is dropped. With fillColor the
	// new shapes take that fill; autoScale fits every point of the layer into a box of side 2
	// around the origin. importOption lifts the importer's point limit; importFlag is kept for
	// callers and changes nothing. progress (may be null) hears of the import and its end.
	void ImportEPS(const char* path, bool newLayer, const struct rgb_color* fillColor,
	    bool importFlag, bool autoScale, void (*progress)(bool done, float fraction),
	    bool importOption);
	// The image scaled with smoothing to the document's aspect ratio, its longer side between
	// minSize and maxSize, saved in the format the path's extension names; the save result.
	int32_t WriteThumbnailImage(
	    const char* path, const class VD_BaseImage* image, int32_t minSize, int32_t maxSize);

	// Action documents and action references
	// References in creation order; names need not be unique and lookups take the first. A
	// modified time of exactly 0 stands for now. The records are shared with copies of the
	// document.
	void AddActionRef(const char* path, const char* name, const char* layerID, double modified);
	// The path of the first reference of exactly that name; empty when none.
	VD_Path FindActionRefPath(const char* name) const;
	// The same, and that reference leaves the list.
	VD_Path TakeActionRef(const char* name);
	VD_Path ActionRefPath(const char* name) const { return FindActionRefPath(name); }
	VD_Path RemoveActionRef(const char* name) { return TakeActionRef(name); }
	int32_t CountActionRefs() const { return static_cast<int32_t>(fActionRefs.size()); }
	// Null outside 0 to CountActionRefs() - 1.
	class ActionRef* GetActionRef(int32_t index) const;
	// Takes over again every action whose file was written after its reference's time.
	void UpdateActionRefs();
	// Deletes the layer's action of the reference's name and takes it over again from the
	// action file; nothing when the layer or the file is missing. Marks the document modified.
	void ReloadActionRef(const class ActionRef& ref);

	// Render outputs and preview renders
	// Scene export kinds.
	static constexpr int32_t kExportOBJ = 1;
	static constexpr int32_t kExportPOVRay = 2;
	static constexpr int32_t kExportFBX = 6;
	static constexpr int32_t kExportSVG = 7;
	// Writes the document's part of a scene export of the kind and lets every top-level layer
	// that writes the kind, is visible and is not edit-only add its own. An SVG frame shows the
	// current frame. Options go to the layers; an empty message stands in for none. A failed
	// write shows in the stream's error state. The FBX kind ignores the stream: it builds the
	// scene with the document camera and the animation stacks and writes the file the option
	// "path" names, reporting failures on the standard output; a file it could not write leaves
	// the reason in the option kExportWriteErrorKey.
	static constexpr const char* kExportWriteErrorKey = "FBX_WriteError";
	void ExportScene(class VD_IoStream& stream, int32_t kind, VD_Message* options);
	// The document rendered at the frame into an image of the size WriteThumbnailImage would
	// give, saved in the format the path's extension names; the first failure or the save
	// result.
	int32_t RenderThumbnail(const char* path, int32_t frame, int32_t minSize, int32_t maxSize);
	// The Base64 text of a JPEG preview of the document's proportions made from the image (or,
	// when that fails, from a render of the current frame); empty when none can be made, the
	// image has no pixels or the document has no layers.
	VD_String ThumbnailText(const class VD_BaseImage* image);

	// Soundtrack mixdown, baking and the bill of materials
	static constexpr int32_t kSoundtrackSampleRate = 44100;
	// Mixes every audible sound layer over the frames into one stereo file (format 0: WAV with
	// 16-bit PCM, else a libsndfile format code), one frame longer than the range. The file is
	// written beside the path and renamed over it once complete. False, with any file at the
	// path left as it was, without sound layers, for an empty range or when it cannot be written.
	[[nodiscard]] bool MixdownSoundtrack(const char* path, int32_t firstFrame, int32_t lastFrame,
	    int32_t format, int32_t sampleRate);
	// The mixdown of the frames as WAV at 44,100 Hz in a new file with an unguessable name in the
	// run's private temporary folder; the caller removes it. Empty when there is no sound.
	[[nodiscard]] VD_Path SoundtrackTempWav(int32_t firstFrame, int32_t lastFrame);
	// One bake step for the layer and its sub-layers at the current frame: recording keeps what
	// the channels show where it differs from their keys; finishing turns that into step keys.
	void BakeLayer(KovoLayer* layer, bool recording);
	// Bakes every layer over the main timeline and over each action of the topmost layer
	// (smart-bone actions aside); ends on the main timeline.
	void BakeAllActions();
	// The plain-text report (CR LF line ends) of the brushes, fonts, layer scripts, switch data
	// files, other files by kind and referenced documents the document uses.
	VD_String WriteBillOfMaterials() const;
	// The layer tree and the styles flattened into "LStart", "Leaf", "LEnd", "SStart" and
	// "SEnd" node records.
	[[nodiscard]] std::vector<std::unique_ptr<VD_Message>> ListFileNodes() const;
	// An FBX export (options as ExportScene takes them, "path" naming the file) of a private
	// copy of the document baked first; this document is left as it is.
	void ExportBakedFBX(VD_Message& options) const;

	// Undo history and temporary snapshots
	static constexpr int32_t kUndoStepCount = 32;
	static constexpr int32_t kTempSnapshotCount = 32;
	// A labelled edit joins the step below the position while that step is younger than this.
	static constexpr int32_t kUndoMergeSeconds = 250;
	static constexpr int32_t kBeforeUndoNotification = -100968;
	static constexpr int32_t kAfterRedoNotification = -101000;
	static constexpr int32_t kTempStateRestoredNotification = -100956;
	// Whole seconds since the system started; the undo steps are stamped with it.
	using UndoClock = double (*)();
	// Null returns to the system's steady clock.
	void SetUndoClock(UndoClock clock) { fUndoClock = clock; }
	// Records one step for the layer (the root group for none, that is the whole tree) before
	// it is changed. A label names the edit: repeating it within kUndoMergeSeconds of the
	// step it started records nothing more. withoutSubLayers captures group-like layers without
	// their children, which an undo then leaves as they are.
	void PrepUndo(const char* label, KovoLayer* layer, bool withoutSubLayers);
	void PrepUndo(KovoLayer* layer, bool withoutSubLayers = false)
	{
		PrepUndo(nullptr, layer, withoutSubLayers);
	}
	// One step for the selected layers.
	void PrepMultiUndo(bool withoutSubLayers = false);
	// One step for exactly these layers (the first 256 of them).
	void PrepUndoForLayers(const std::vector<KovoLayer*>& layers, bool withoutSubLayers);
	void Undo();
	void Redo();
	bool IsUndoable() const { return fUndoPos > 0; }
	bool IsRedoable() const;
	// Steps below the position can be undone.
	int32_t UndoPosition() const { return fUndoPos; }
	// Live previews: a snapshot of the layer (the root group for none) and the document
	// settings, nested up to kTempSnapshotCount deep; a deeper push is ignored.
	void PushTempState(KovoLayer* layer);
	// The newest snapshot becomes an undo step.
	void CommitTempState();
	// Puts the document back to the newest snapshot and drops it; with keepStyles the styles
	// stay as they are now.
	void RestoreTempState(bool keepStyles);
	void DiscardTempState();
	// The number of temporary snapshots stacked.
	int32_t TempStateDepth() const { return fTempDepth + 1; }

private:
	void _InitDefaults();
	void _CopyViewState(const KovoDoc& source);
	// Appends the selected layers (or the timeline's) of the group's subtree, children first.
	void _CollectSelected(const GroupLayer& group);
	void _CollectTimeline(const GroupLayer& group);
	void _ClearSelection(const GroupLayer& group);
	// A message of the code whose "KovoDoc" names this document.
	std::unique_ptr<VD_Message> _NewNotification(int32_t code) const;
	void _Notify(int32_t code) const;
	void _StylesChanged(const char* oldName = nullptr, const char* newName = nullptr) const;
	// The JSON sections a whole document and an undo snapshot both hold; styles' files are
	// relative to fileBase.
	// WriteJson and ReadJson; without layers the layer array is written empty, and a reader
	// given a group clones that group's layers instead of reading its own.
	int32_t _WriteJson(class KovoDocWriter& writer, const char* comment, bool withThumbnail,
	    const class VD_BaseImage* thumbnail, int32_t version, bool withLayers);
	void _ReadJson(class KovoDocReader& reader, bool acceptNewer, const GroupLayer* cloneLayersOf);
	void _WriteJSONProjectSettings(class KovoDocWriter& writer) const;
	void _ReadJSONProjectSettings(class KovoDocReader& reader);
	void _WriteJSONAnimatedValues(class KovoDocWriter& writer) const;
	void _ReadJSONAnimatedValues(class KovoDocReader& reader);
	void _WriteJSONLayerComps(class KovoDocWriter& writer) const;
	void _ReadJSONLayerComps(class KovoDocReader& reader);
	void _WriteJSONStyles(class KovoDocWriter& writer, const char* fileBase);
	void _ReadJSONStyles(class KovoDocReader& reader, const char* fileBase);

	std::unique_ptr<GroupLayer> fRoot;
	std::unique_ptr<AbsoluteIDCache> fAbsoluteIDs;
	KovoLayer* fCurrentLayer = nullptr;
	std::vector<std::unique_ptr<K_Style>> fStyles;
	std::vector<std::unique_ptr<LayerComp>> fLayerComps;
	bool fLayerCompsSorted = true;
	// Borrowed from the tree.
	std::vector<KovoLayer*> fSortedLayers;
	std::vector<KovoLayer*> fSelLayers;
	std::vector<KovoLayer*> fTimelineLayers;

	int32_t fCurFrame = 0;
	bool fPlaying = false;
	float fPlayTime = -1.0f;
	std::string fEditingAction;
	std::string fCurrentTool;
	// Source path and the path its collected copy took, in the order they were given.
	std::vector<std::pair<std::string, std::string>> fExportedFiles;
	// Files the gathering in progress could not copy.
	int32_t fCollectFailures = 0;

	std::string fDocUUID;
	int32_t fWidth = 872;
	int32_t fHeight = 486;
	int32_t fStartFrame = 1;
	int32_t fEndFrame = 240;
	float fFps = 24.0f;
	std::string fCreatedDate;
	std::string fModifiedDate;
	int32_t fNoiseGrain = 0;
	int32_t fPixelation = 0;
	bool fAntialiasing = true;
	bool fDepthSort = false;
	bool fDistanceSort = false;
	int32_t fStereoMode = 0;
	bool fExtraSWFFrame = false;
	std::unique_ptr<KovoRenderStyle> fRenderStyle;
	std::string fColorPalette;
	VD_Path fSoundtrackPath;
	VD_Message fMetadata;
	std::string fUserComments;
	std::string fUserTags;

	bool fLoading = false;
	bool fLoadFailed = false;
	bool fConvertedOnOpen = false;
	bool fSaving = false;
	int32_t fTextVersion = kTextFormatVersion;
	int32_t fVersion = kFormatVersion;
	int32_t fMajorVersion = 1;
	int32_t fRevVersion = 0;
	bool fRestoringSnapshot = false;
	bool fRenderMutedChannels = false;
	bool fModified = false;
	int64_t fModifiedTime = 0;
	std::string fFilePath;
	std::unique_ptr<VD_FileRef> fFileRef;
	int32_t fLastSaveSeconds = 0;
	std::string fName;
	std::string fEditedStyleName;
	VD_View* fCurView = nullptr;
	std::array<VD_View*, kViewportCount> fViews {};
	std::unique_ptr<ExportSettingsEntry> fExportEntry;
	std::unique_ptr<RootedPathSet> fSearchRoots;

	// Document files, packages and thumbnails: private members
	std::array<const char*, kPackageNameCount> fPackageNames {
	    "", "Project", ".kovoproj", ".zeltoproj", "preview", ".jpg"};
	// The older text form into the file at path; 0 or the failure code.
	// SaveToFile, its copy put in place in autosave order (0 for none).
	int32_t _SaveToFile(const char* path, int32_t kind, const char* comment, bool withThumbnail,
	    const class VD_BaseImage* thumbnail, int32_t version, bool pretty, uint64_t order);
	int32_t _SaveTextFile(const char* path, const char* comment, bool withThumbnail,
	    const class VD_BaseImage* thumbnail, int32_t version);
	// The JSON form, plain or packed as the kind says, into the file at path; 0 or the code
	// of the wrapper's failure.
	int32_t _SaveJsonFile(const char* path, int32_t kind, const char* projectName,
	    const char* comment, bool withThumbnail, const class VD_BaseImage* thumbnail,
	    int32_t version, bool pretty);

	// Action documents and action references: private members
	void _WriteJSONActionRefs(class KovoDocWriter& writer);
	// Keeps the references whose layer is in the tree, then takes changed actions over again.
	void _ReadJSONActionRefs(class KovoDocReader& reader);
	std::vector<std::shared_ptr<class ActionRef>> fActionRefs;

	// Undo history and temporary snapshots: private members
	// The records are made on first use and freed where their classes are known.
	struct UndoRecordDeleter {
		void operator()(class UndoStep* steps) const;
		void operator()(class UndoSnapshot* snapshot) const;
		void operator()(class TempSnapshot* snapshots) const;
	};
	double _UndoNow() const;
	class UndoStep& _UndoStep(int32_t index);
	class TempSnapshot& _TempSnapshot(int32_t index);
	class UndoSnapshot& _SpareSnapshot();
	// The slot a new step goes into, emptied: at a full history the oldest step is dropped,
	// otherwise the redo steps are.
	class UndoStep& _NewUndoSlot();
	// Members keyed by uuid for the layers found, then the document settings.
	void _CaptureState(class KovoDocWriter& writer, const std::vector<std::string>& uuids,
	    bool withoutSubLayers, bool touch);
	// Reads the layers back from the snapshot and the document settings after them; false when
	// the snapshot held nothing readable.
	bool _RestoreState(class UndoSnapshot& snapshot, const std::vector<std::string>& uuids,
	    bool withoutSubLayers, bool keepStyles);
	// Moves the style the style panel edits into fEditedStyleName and clears the panel's.
	void _RememberEditedStyle();
	// After a restore: parent links, current layer, drawing order and styles.
	void _SettleAfterRestore(const std::string& currentLayerUUID);
	// Undo and redo alike: the present state goes into the step and the step's state comes
	// back, read with or without sub-layers.
	void _SwapWithStep(class UndoStep& step, bool readWithoutSubLayers);

	int32_t fUndoPos = 0;
	std::unique_ptr<class UndoStep[], UndoRecordDeleter> fUndoSteps;
	std::unique_ptr<class UndoSnapshot, UndoRecordDeleter> fSpareSnapshot;
	bool fSpareWithoutSubLayers = false;
	int32_t fTempDepth = -1;
	std::unique_ptr<class TempSnapshot[], UndoRecordDeleter> fTempSnapshots;
	UndoClock fUndoClock = nullptr;

	// Scene export: private members
	// The top-level layers' parts of a scene export.
	void _ExportLayers(class VD_IoStream& stream, int32_t kind, VD_Message& options);
	void _ExportPOVRay(class VD_IoStream& stream, VD_Message& options);
	void _ExportFBX(class VD_IoStream& stream, VD_Message& options);

	// Media services: private members
	class MissingFileSearch* fFileSearch = nullptr;
};
