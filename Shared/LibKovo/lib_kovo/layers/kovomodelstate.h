#pragma once

#include <cstdint>

#include "lib_kovo/import/inserttextparams.h"
#include "lib_kovo/layers/kovoglobalvalue.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_media/sounds/vd_audiosettings.h"

class K_Shape;
class K_Style;
class KovoDoc;

// Application state the document model reads, filled by the application (preferences and the
// like). The model never includes from the application; the application writes these fields.
class KovoModelState {
public:
	// The process-wide instance.
	static KovoModelState& Instance();

	// The display-quality bits layers draw with on the calling thread: those of the drawing pass
	// open on it (DrawPass), else displayQualityFlags. A view's pass never changes what a
	// render on another thread draws with.
	uint32_t DrawQualityFlags() const;
	// The view mode layers and their scripts see on the calling thread: that of the drawing
	// pass open on it when the pass sets one, else brvxViewMode.
	int32_t DrawViewMode() const;
	// A shape that needs live drawing (an effect, point colours, a curved stroke end) was drawn
	// during the pass open on this thread; nothing without one.
	static void NoteLiveContentDrawn();

	// An editing view's drawing pass on the calling thread: its own quality bits and its own
	// live-content request, both gone with the pass. Passes nest; the inner one is in force.
	class DrawPass {
	public:
		explicit DrawPass(uint32_t qualityFlags);
		~DrawPass();
		DrawPass(const DrawPass&) = delete;
		DrawPass& operator=(const DrawPass&) = delete;

		uint32_t QualityFlags() const { return fQualityFlags; }
		void SetQualityFlags(uint32_t flags) { fQualityFlags = flags; }
		// Below 0 (the start): the pass leaves the view mode to brvxViewMode.
		int32_t ViewMode() const { return fViewMode; }
		void SetViewMode(int32_t mode) { fViewMode = mode; }
		bool LiveContentDrawn() const { return fLiveContentDrawn; }
		void ClearLiveContentDrawn() { fLiveContentDrawn = false; }

	private:
		friend class KovoModelState;
		uint32_t fQualityFlags;
		int32_t fViewMode = -1;
		bool fLiveContentDrawn = false;
		DrawPass* fOuter;
	};

	// When on, a layer's All Channels entry also counts the document marker and camera entries.
	bool useMasterAnimChannel = false;
	// The view's display-quality bits (LDQ_...), as chosen in the main window.
	uint32_t displayQualityFlags = 0xFFE;
	// The "BoneDisplayWidth" preference: 0, 1 or 2.
	int32_t boneDisplayWidth = 0;
	// The View menu's FBX preview mode: channels at frame 0, no scale control parents, no elbow
	// deformation, no IK stretching.
	bool fbxPreviewMode = false;
	// The "AutoLockKeys" preference: IK locks key the locked bone's angle where they start and
	// end.
	bool autoLockKeys = false;
	// Set by the timeline while keys are selected in it; point and bone selection clears it.
	bool timelineKeysSelected = false;
	// Raised while the interface thread builds a document copy; bone groups stay quiet then.
	int32_t documentCopyCount = 0;
	// The document kind new documents take their name's extension from: 1 ("kovo") unless the
	// developer file-format selection chose another.
	int32_t defaultDocumentKind = 1;
	// The style panel: the style it edits (null while it shows the defaults) and its two
	// application-wide shape records that carry style references. Not owned.
	K_Style* styleWndStyle = nullptr;
	K_Shape* styleWndShapes[2] = {nullptr, nullptr};
	// The style panel's new-shape properties: a shape outside any document whose styles hold the
	// defaults of new shapes. Null when there are none. Not owned.
	K_Shape* newShapeProperties = nullptr;
	// The "KovoColFill" and "KovoColLine" preferences: colours of new shapes.
	rgb_color fillCol = {255, 255, 255, 255};
	rgb_color lineCol = {0, 0, 0, 255};
	// The "KovoLineWidth" preference: the line width of new shapes in document units.
	float kovoLineWidth = 4.0f / 720.0f;
	// The "AutoCenterNewLayers" preference: imported layers are aligned with the camera.
	bool autoCenterNewLayers = false;
	// The "AutoScaleVectorImport" preference: imported SVG drawings are fitted into a box of side
	// 2 around the origin.
	bool autoScaleVectorImport = false;
	// The "GapFilling" preference: new vector layers close small gaps in their fills.
	bool gapFilling = false;
	// The "ConstructionCurves" preference: new vector layers show their construction curves.
	bool constructionCurves = true;
	// The view option that draws, in a switch layer, only the child its keys show.
	bool activeSwitchLayerOnly = false;
	// The document the main window shows, whose own view switches scripts reach; null without
	// a window or a document. The hook is registered by the application.
	KovoDoc* (*viewDocument)() = nullptr;
	KovoDoc* ViewDocument() const { return viewDocument != nullptr ? viewDocument() : nullptr; }
	// The source document the layers panel loaded while it updates references, so that layers
	// referencing the same file reuse it; the panel owns and deletes it. Null when none.
	KovoDoc* referenceSourceDocument = nullptr;
	// The interface colours of the editing overlay (red, green, blue, alpha): points of the
	// edited layer, selections, and curves, points and origin arrows outside the editing mode.
	uint8_t elementColor[4] = {35, 199, 187, 255};
	uint8_t selectionColor[4] = {255, 0, 0, 255};
	uint8_t inactiveColor[4] = {203, 152, 152, 255};
	// The "KovoColHandle" preference ("Handles"): the control handles of curved points.
	uint8_t handleColor[4] = {63, 77, 76, 255};
	// The "HighlightSelectedShapes" preference draws the selected shape highlighted; with
	// "SelectedShapeCheckerboard" the highlight is a checkerboard inside the shape and no
	// selection box is drawn.
	bool highlightSelectedShapes = true;
	bool selectedShapeCheckerboard = false;
	// The document view's onion-skin colour and opacity (0 to 1), and the colour unselected
	// layers are greyed towards.
	uint8_t onionSkinColor[4] = {64, 128, 255, 255};
	float onionSkinOpacity = 0.5f;
	uint8_t greyOutColor[4] = {192, 192, 192, 255};
	// The Bone menu's "HideControlledBones": past frame 0, bones moved by control parents or
	// dynamics are not drawn.
	bool hideControlledBones = false;
	// The "SaveOnionSkins" preference: documents store and read their onion-skin settings.
	bool saveOnionSkins = false;
	// The global view mode layers read while they draw (1 director, 2 camera, 3 panel); the
	// preview renders draw with 0.
	int32_t brvxViewMode = 0;
	// The "DocumentThumbnailSize" preference: the longer side of the preview stored in saved
	// documents; 0 stands for 512.
	int32_t documentThumbnailSize = 512;
	// The "AlwaysCreateXMPFile" preference: every save asks for the XMP sidecar.
	bool alwaysCreateXMPFile = false;
	// The editing view's background colour preference ("KovoColBack"); faded layers are mixed
	// toward it.
	rgb_color viewBackColor = {241, 242, 228, 255};
	// The "MaxRenderThreads" preference: the most workers a threaded render starts (bounded by
	// 1 and the processor count where it is used).
	int32_t maxRenderThreads = 4;
	// The current text-insertion settings: new text layers start from them (scripts see them
	// as KovoGlobals.InsertText).
	InsertTextParams insertText;
	// The "EditableFilesDir" preference: the user's custom content folder; empty when not set.
	VD_Path editableFilesDir;
	// The "EnableNoteLayerScaling" preference: note layers scale their font with the view.
	bool enableNoteLayerScaling = false;

	// ---- The rest of the program-wide settings scripts see as KovoGlobals ----
	// Initial values are those of a fresh start; ApplyPreferenceDefaults sets the whole set of
	// script-visible settings (those above included) to the defaults the application starts
	// with, before the application loads the saved preferences.
	// View colours.
	rgb_color gridColor = {132, 155, 174, 255};
	rgb_color cameraShadeColor = {107, 45, 45, 255};
	rgb_color cameraBoundsColor = {137, 31, 31, 255};
	rgb_color guideColor = {200, 200, 200, 255};
	rgb_color cameraTargetColor = {128, 255, 128, 255};
	// View settings of the current document: the main window keeps them per open document, they
	// are not preferences. A play range of -1 is unset. The safe zones and output-only switches
	// live in the document itself (see viewDocument).
	KovoGlobalValue<bool> gridOn {false};
	KovoGlobalValue<bool> gridSnapping {true};
	KovoGlobalValue<int32_t> gridSize {20};
	KovoGlobalValue<int32_t> playStart {-1};
	KovoGlobalValue<int32_t> playEnd {-1};
	// Preferences.
	KovoGlobalValue<int32_t> preferredFormat {0};
	KovoGlobalValue<bool> zoomBox {false};
	// Given to new vector layers, new meshes (CURVE_INTERP_...) and new image layers (SM_...).
	KovoGlobalValue<bool> scaleCompensation {true};
	KovoGlobalValue<int32_t> curveInterpretation {1};
	KovoGlobalValue<int32_t> imageSamplingMode {1};
	KovoGlobalValue<bool> useSMPTE {false};
	KovoGlobalValue<bool> useDegreesInTimeline {false};
	KovoGlobalValue<bool> inlineLayerNaming {true};
	KovoGlobalValue<bool> markZero {true};
	KovoGlobalValue<bool> disableDrawingToolsNonZero {true};
	KovoGlobalValue<bool> disableAudioFeedback {false};
	KovoGlobalValue<bool> showDocumentTabs {true};
	KovoGlobalValue<bool> showPlayControlsAndViewSettings {true};
	KovoGlobalValue<bool> frameSkipping {true};
	KovoGlobalValue<bool> enableBoneDynamics {true};
	KovoGlobalValue<float> brvxSplitWidth {32.0f};
	KovoGlobalValue<float> charWizLineWidth {1.0f};
	KovoGlobalValue<bool> topStatusBar {false};
	KovoGlobalValue<bool> beginnerMode {false};
	KovoGlobalValue<bool> editMultipleKeys {false};
	KovoGlobalValue<bool> autoFreezeKeys {false};
	KovoGlobalValue<bool> confirmRevertDocument {true};
	// Run-time switches, never saved. Mute Audio lives beside the audio mixer, which reads it.
	KovoLinkedValue<bool> muteSoundtrack {MuteSoundtrack};
	KovoGlobalValue<bool> rescaleSoundtrack {false};
	// The project settings new documents start with (ApplyProjectSettings). projEnable3D is kept
	// and saved but given to no document.
	KovoGlobalValue<int32_t> projWidth {1280};
	KovoGlobalValue<int32_t> projHeight {720};
	KovoGlobalValue<float> projFps {24.0f};
	KovoGlobalValue<int32_t> projStart {1};
	KovoGlobalValue<int32_t> projEnd {240};
	rgb_color projBackColor = {234, 234, 234, 255};
	KovoGlobalValue<bool> projDofEnabled {false};
	KovoGlobalValue<float> projDofDistance {2.0f};
	KovoGlobalValue<float> projDofRange {1.0f};
	KovoGlobalValue<float> projDofBlur {12.0f / 720.0f};
	KovoGlobalValue<bool> projEnable3D {true};
	KovoGlobalValue<bool> projDepthSort {false};
	KovoGlobalValue<bool> projDistanceSort {false};
	KovoGlobalValue<bool> projAntialiasing {true};
	KovoGlobalValue<int32_t> projNoise {0};
	KovoGlobalValue<int32_t> projPixelation {0};
	KovoGlobalValue<int32_t> projRenderStyleFill {0};
	KovoGlobalValue<int32_t> projRenderStyleLine {0};
	KovoGlobalValue<int32_t> projRenderStyleLayer {0};

	// Every script-visible setting, the text-insertion record included, to the defaults the
	// application starts with. The application's preference table loads and saves them.
	void ApplyPreferenceDefaults();
	// A new document's project settings from the proj... values; its size is at least 1 x 1.
	void ApplyProjectSettings(KovoDoc& doc) const;
	// Points newShapeProperties at a shape the program owns that takes the given shape's style
	// properties (the given shape may belong to a document that closes later); null clears it.
	void SetNewShapeProperties(const K_Shape* shape);
};

// While it lives on the interface thread, that thread counts as building a document copy
// (documentCopyCount), so the copy's bone groups send no change notification. Other threads
// leave the count alone: it is the interface thread's.
class DocumentCopyScope {
public:
	DocumentCopyScope();
	~DocumentCopyScope();
	DocumentCopyScope(const DocumentCopyScope&) = delete;
	DocumentCopyScope& operator=(const DocumentCopyScope&) = delete;

private:
	bool fRaised;
};
