#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GroupLayer;
class KovoDoc;
class KovoLayer;
class KovoView;
class VD_DirIterator;
class AnimBool;
class AnimChannel;
class AnimColor;
class AnimString;
class AnimVal;
class AnimVec2;
class AnimVec3;
class AudioLayer;
class BoneLayer;
class GroupLayer;
class ImageLayer;
class K_Mesh;
class K_Mesh3D;
class K_Shape;
class K_Skeleton;
class K_Style;
class Mesh3DLayer;
class MeshLayer;
class NoteLayer;
class ParticleLayer;
class SwitchLayer;
class VD_Graphics;
class VD_TextList;
class VD_Vector2;
class VD_Vector3;
struct InsertTextParams;
struct rgb_color;

// The snapshot handed to every script call: where the user works (document, current layer and
// the layer drawing goes to, frames in document and layer time, view, grid). Built by the
// caller for one call and destroyed when the call returns; scripts that kept it find it
// invalid afterwards. An interface built off the interface thread refuses the members that
// reach windows, alerts and panels.
class ScriptInterface {
public:
	// The document must not be null; the view may be.
	ScriptInterface(KovoDoc* document, KovoView* view);
	~ScriptInterface();
	ScriptInterface(const ScriptInterface&) = delete;
	ScriptInterface& operator=(const ScriptInterface&) = delete;

	// Whether the layer exists and is locked. With warn, a locked layer shows the locked-object
	// alert the first time and beeps when the same layer is tried again; a layer that is not
	// locked makes the next warning show the alert again. Warnings need the interface thread.
	static bool CheckIfLocked(KovoLayer* layer, bool warn);
	// Forgets the layer CheckIfLocked last warned about.
	static void ForgetLockedWarning();

	// Folders for scripts. Each answer is a program-wide text of the member's own, replaced by
	// the member's next call. AppDir asks the application until it has a text to give: the
	// support folder's "Common" folder, or with second its "Vantor" folder; empty when absent.
	static const char* AppDir(bool second = false);
	static const char* UserAppDir();
	static const char* UserContentDir();
	static const char* ExporterPath();
	static const char* UserPrefsDir();
	static const char* UserPrefsFile();
	// Forgets AppDir's texts, so the next call asks the application again.
	static void ForgetAppDirs();
	// Lists the folder's entry names one at a time, replacing any listing still open; hidden
	// entries only with includeHidden.
	void BeginFileListing(const char* folder, bool includeHidden = true);
	// The next name; null when no listing is open and at the end, which closes the listing.
	const char* GetNextFile();

	// Whether the interface was built on the interface thread.
	bool OnInterfaceThread() const { return fOnInterfaceThread; }

	// Layer operations: they change the layer tree and keep the interface, the document's
	// selection and the panels in step. The caller checks the thread: they need the interface
	// thread, and a layer script never deletes layers.
	KovoLayer* CreateNewLayer(int32_t type, bool undo);
	KovoLayer* DuplicateLayer(KovoLayer* source, bool asReference);
	void DeleteLayer(KovoLayer* target);
	void DeleteMultipleLayers();
	void PlaceLayerInGroup(KovoLayer* target, GroupLayer* group, bool atEnd, bool undo);
	void PlaceLayerBehindAnother(KovoLayer* target, KovoLayer* other);
	void SetSelLayer(KovoLayer* target, bool extend, bool toggle);
	void SetCurFrame(int32_t newFrame, bool refresh);
	void UpdateUI();
	void ShowLayerInLayersPalette(KovoLayer* target);
	void AlignLayers(int32_t how);
	// The name DuplicateLayer gives a copy of a layer named `name`: a number after the last
	// blank counts up ("Take 7a" gives "Take 8"), any other name gets " 2".
	static std::string NextCopyName(const char* name);
	// Sets the drawing layer and frames for `layer`: a frame-by-frame switch draws into its
	// visible child at that child's frame 0.
	void PickDrawingLayer();
	// Set for the interface a layer script runs with.
	bool runsLayerScript = false;
	// Counters of the vector drawing layer's mesh and of the layer's skeleton, each cached until
	// a recount (recount drops the cache first).
	int32_t CountPoints();
	int32_t CountSelectedPoints(bool recount = false);
	int32_t CountCurves();
	int32_t CountSelectedCurves(bool recount = false);
	int32_t CountEdges();
	int32_t CountSelectedEdges(bool recount = false);
	int32_t CountShapes();
	int32_t CountSelectedShapes(bool recount = false);
	int32_t CountFilledShapes();
	int32_t CountSelectedFilledShapes();
	int32_t CountBones();
	int32_t CountSelectedBones(bool recount = false);
	// The layer or channel as its own kind, null when it is of another kind.
	static MeshLayer* LayerAsVector(KovoLayer* layer);
	static ImageLayer* LayerAsImage(KovoLayer* layer);
	static GroupLayer* LayerAsGroup(KovoLayer* layer);
	static BoneLayer* LayerAsBone(KovoLayer* layer);
	static SwitchLayer* LayerAsSwitch(KovoLayer* layer);
	static ParticleLayer* LayerAsParticle(KovoLayer* layer);
	static Mesh3DLayer* LayerAs3D(KovoLayer* layer);
	// Audio layers, and image layers whose movie has sound.
	static AudioLayer* LayerAsAudio(KovoLayer* layer);
	static NoteLayer* LayerAsNote(KovoLayer* layer);
	static AnimVal* ChannelAsAnimVal(AnimChannel* channel);
	static AnimVec2* ChannelAsAnimVec2(AnimChannel* channel);
	static AnimColor* ChannelAsAnimColor(AnimChannel* channel);
	static AnimBool* ChannelAsAnimBool(AnimChannel* channel);
	static AnimString* ChannelAsAnimString(AnimChannel* channel);
	static AnimVec3* ChannelAsAnimVec3(AnimChannel* channel);
	K_Mesh* Mesh() const;
	K_Mesh* DrawingMesh() const;
	K_Mesh3D* Mesh3D() const;
	K_Skeleton* Skeleton() const;
	K_Skeleton* ParentSkeleton() const;
	K_Shape* SelectedShape() const;
	int32_t CountAudioLayers();
	AudioLayer* GetAudioLayer(int32_t index) const;
	float DocToPixel(float value) const;
	float PixelToDoc(float pixels) const;
	// Onto the grid of spacing gridSize in the document's grid style; no snapping without a
	// usable spacing.
	void SnapToGrid(VD_Vector2& point) const;
	static VD_Vector3 NoiseVector(const VD_Vector3& point, float amplitude, float frequency);
	bool DisableDrawingTools() const;

	// The style new shapes get: the style panel's new-shape properties and edit style.
	static K_Shape* NewShapeProperties();
	K_Style* CurrentEditStyle() const;
	rgb_color NewShapeFillColor() const;
	rgb_color NewShapeLineColor() const;
	float NewShapeLineWidth() const;
	void SetNewShapeLineWidth(float width);
	void PushStyleProperties(K_Shape* shape);
	void PickStyleProperties(K_Shape* shape);

	// A shape from the selected edges of the drawing layer's mesh; its index or -1.
	int32_t CreateShape(bool filled, bool behindOutlines = false, int32_t frame = -1000000,
	    bool redraw = true, bool matchUnfilled = false, bool keepFill = false,
	    bool keepLine = false);
	// Fills the outline of the mesh's shape into the graphics.
	static void DrawShape(VD_Graphics* graphics, K_Mesh* mesh, int32_t shape);
	void DeselectShapes();
	// Text as shapes in the drawing layer's mesh, from the arguments or from a record.
	void InsertText(const char* text, const char* fontName, bool fill = false, bool stroke = false,
	    bool oneFill = false, bool justify = false, int32_t lineOffset = 0);
	void InsertText(const InsertTextParams* params, int32_t lineOffset);

	// Point keys and tracing. Keys the selected points' shown positions at the frame, taking
	// back the bones, smart-bone actions and distortion that move them; with propagate the
	// point's other selected keys move as the point moved since its edit began.
	void AddPointKeyframe(int32_t atFrame, KovoLayer* target = nullptr, bool propagate = false);
	// Selects exactly the points of the first selected bone of the controlling skeleton.
	void UpdateBonePointSelection();
	// Traces the white areas of the view's image into shapes of the drawing layer: the index of
	// the first new shape; -1 without a vector drawing layer or when nothing was traced; 0 when
	// the view has no image. The view's image is left changed.
	int32_t TraceWhitePixels(int32_t atFrame, int32_t grow = 0);

	// Requests to the application: each is handed to the main window (documents, files,
	// rendering, keys) or its main layer (editing) and handled before the member returns;
	// nothing happens without the receiver. Quit is posted and handled later.
	void FileNew();
	// Only project documents are opened.
	void FileOpen(const char* path);
	void FileClose();
	void FileSave();
	void FileSaveAs(const char* path);
	void FileRender(const char* path);
	// The request by the file's kind: documents take the mode; files of no known kind send
	// nothing.
	void FileImport(const char* path, int32_t mode = 0);
	// The request code FileImport sends for the file; 0 for none.
	static int32_t ImportRequestCode(const char* path);
	void ImportEPS(const char* path);
	// A document read for the script alone, not shown nor listed; null when it cannot be read.
	// The script frees it with DestroyDocument, which frees only documents made here.
	static KovoDoc* LoadDocument(const char* path);
	static void DestroyDocument(KovoDoc* loaded);
	// Frees the documents scripts loaded and left (the engine closes).
	static void DestroyLoadedDocuments();
	void CreateTextObject();
	void Copy(K_Mesh* mesh = nullptr, bool alternate = false);
	void Paste(bool alternate = false);
	bool IsCopyable() const;
	bool IsPasteable() const;
	void CopyText(const char* text);
	void CopyColor(const rgb_color& color);
	// The clipboard's text; null when there is none or no main window.
	const char* ClipboardText();
	// A timeline keyframe command for the current layer, with automatic freezing.
	void NewKeyframe(int32_t command);
	void UpdateSelectedChannels();
	bool IsPlaying() const;
	const char* CurrentTool() const;
	// The interface click, waited for; nothing with audio feedback off or without a mixer.
	void Click();
	// Asks the main window to end the program; the document keeps its modified flag, so the
	// usual question about unsaved changes is asked.
	void Quit();
	static const char* AppVersion();
	static void FillInFontList(VD_TextList* list);

	int32_t frame = 0;
	int32_t drawingFrame = 0;
	int32_t layerFrame = 0;
	int32_t drawingLayerFrame = 0;
	KovoDoc* document = nullptr;
	KovoLayer* layer = nullptr;
	KovoLayer* drawingLayer = nullptr;
	KovoView* view = nullptr;
	bool gridOn = false;
	float gridSize = 0.0f;
	// Caches of the counting functions; -1 = not counted yet.
	int32_t cachedPointCount = -1;
	int32_t cachedSelectedPointCount = -1;
	int32_t cachedCurveCount = -1;
	int32_t cachedSelectedCurveCount = -1;
	int32_t cachedEdgeCount = -1;
	int32_t cachedSelectedEdgeCount = -1;
	int32_t cachedShapeCount = -1;
	int32_t cachedSelectedShapeCount = -1;
	int32_t cachedBoneCount = -1;
	int32_t cachedSelectedBoneCount = -1;
	// The document's sound layers, filled on first use; not owned.
	std::vector<KovoLayer*> audioLayers;
	// The folder listing a script began; null when none is open.
	std::unique_ptr<VD_DirIterator> fileListing;

private:
	bool fOnInterfaceThread = false;
};
