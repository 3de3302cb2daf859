#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vd_base/foundation/vd_stopwatch.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/views/vd_layer.h"

class CtrlView;
class KovoDoc;
class KovoView;
class ScriptManager;
class StatusBar;
class ToolScript;
class ToolWnd;
class KovoLayer;
class SwitchLayer;
class VD_AudioMixer;
class VD_Button;
class VD_DockingView;
class VD_String;
class VD_StringList;
class VD_LayoutView;
class VD_TabView;
class VD_TextControl;
class VD_ToolBar;
class VD_Menu;
class VD_MenuBar;
class DisplayPopup;
class VD_Dialog;
class JSONClipboard;
class MainPanel;
class K_Mesh;
class VD_BBox;
class KovoLayer;
class ScriptInterface;
class VD_CheckBox;
class VD_PopupDialog;
class VD_Wnd;
class VD_BaseImage;
class PreviewWriter;
struct InsertTextParams;
struct MainLayerLayout;
struct MainLayerLayoutInput;
struct MenuTable;

// The main window's content: the tool-options bar, the document viewports in one of four
// layouts, the bottom bar, the status bar and the three docking tab groups. It owns the
// viewports and points them at the current document and tool, which it does not own.
class MainLayer : public VD_Layer {
public:
	// Commands of the viewport-layout buttons: single, side by side, over-under, four-way.
	static constexpr int32_t kSingleViewCommand = 3003;
	static constexpr int32_t kFourWayViewCommand = 3006;
	static constexpr int32_t kLibraryCommand = 3870;
	// Interface refresh messages of the main window.
	static constexpr int32_t kUpdatePanelsAndFocus = 1000;
	static constexpr int32_t kRedrawAll = 1001;
	static constexpr int32_t kCurrentFrameChanged = 1004;
	static constexpr int32_t kCurrentLayerChanged = 1005;
	static constexpr int32_t kPanelsUpdate = 1006;
	static constexpr int32_t kStopPlayback = 1103;
	// Broadcast when another document becomes current ("KovoDoc", "0" for none).
	static constexpr int32_t kCurDocChangedNotification = -100999;
	static constexpr int32_t kCurLayerChangedNotification = -100998;

	// Appends the text's chosen word balloon to the mesh, keeping the drawing already there;
	// the balloon's text region, empty when no balloon was added.
	static VD_BBox AppendTextBalloon(
	    const InsertTextParams& settings, K_Mesh& mesh, KovoDoc& document);

	// Inclusive edges: the layer's size is right - left + 1 by bottom - top + 1.
	explicit MainLayer(const VD_Rect& frame);
	~MainLayer() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	void HandleMessage(VD_Message* message) override;
	void AttachToWindow() override;
	void Resized(VD_Point oldSize, VD_Point newSize) override;
	void DrawViews() override;
	bool TabMovesFocus() const override;

	// Places the bars, tab groups and viewports for the layer's size and the preferences.
	void ArrangePanels();
	// The main window's document tab bar while it is docked in this layer; null otherwise.
	VD_DockingView* DockedDocumentTabs() const;
	// The arrangement as plain values, from the layer's size, the preferences and its views.
	MainLayerLayoutInput LayoutInput() const;
	VD_Rect ViewportArea() const;
	// The least size that keeps every bar whole: the bottom bar's controls side by side with the
	// Layers tab group, and the bars, the tools column and a docked Timeline one above another.
	VD_Point MinimumSize() const;
	// Builds the viewports of a layout (1 to 4); the same layout for the same document keeps
	// its viewports and only places them.
	void SetViewportLayout(int32_t count, bool clearRefresh, bool keepViewState);
	void MoveViewportDivider(VD_Point point, int32_t which);
	// Places the viewports of layouts 2 to 4 in the viewport area, keeping the first one's size.
	void FitViewports();
	// Centres the playback row under the viewport area, at least 8 left of the layout buttons
	// and never past the bar's left edge; a bar too narrow for the whole row gets it without
	// its "Frame" and "of" labels, then with narrower frame fields.
	void CenterPlaybackRow();
	// The playback row's form: 0 whole, 1 without its labels, 2 with narrower fields too.
	int32_t PlaybackRowForm() const { return fPlaybackRowForm; }
	// The strip beside the right-hand tab groups; off-screen without one.
	VD_Rect DockDividerRect() const;
	void RedrawViewports();
	void RefreshViewportsUnderLayers();
	void UpdateRelevantTools();

	// Makes a document current (single view) or lets go of it; the views, the tool and the
	// panels follow.
	void SetDocument(KovoDoc* document);
	void ClearDocument();
	void RefreshForDocument();
	void NotifyPanelsOfCurrentLayer();

	KovoDoc* Document() const { return fDoc; }
	int32_t ViewportLayout() const { return fViewportLayout; }
	// Viewports shown now: 0, 1, 2 or 4.
	int32_t ViewportCount() const;
	KovoView* Viewport(int32_t slot) const;
	// Makes the viewport in that slot the current one, with the keyboard focus.
	void MakeViewportCurrent(int32_t slot);
	KovoView* CurrentView() const { return fCurrentView; }
	ToolScript* CurrentTool() const { return fCurrentTool; }
	// The current tool's script name; empty without one.
	const char* CurrentToolName() const;
	bool IsPlaying() const { return fIsPlaying; }
	uint32_t ViewQualityFlags() const;
	void SetViewQualityFlags(uint32_t flags);

	CtrlView* ToolOptionsBar() const { return fToolOptionsBar; }
	CtrlView* PlaybackBar() const { return fPlaybackBar; }
	VD_View* StatusBarView() const;
	VD_Button* LibraryButton() const { return fLibraryButton; }
	VD_TabView* DockGroup(int32_t index) const;
	VD_ToolBar* ViewportToolBar() const { return fViewportToolBar; }
	VD_LayoutView* PlaybackRow() const { return fPlaybackRow; }
	// The playback buttons from Previous Keyframe to Mute, in row order.
	VD_Button* PlaybackButton(int32_t index) const;
	int32_t EndFrame() const { return fEndFrame; }

	// ---- tools: the current tool, choosing one by name, the tool-options bar
	// Tool commands: 21400 + the tool's index in the script manager's shown tools.
	static constexpr int32_t kFirstToolCommand = 21400;
	// Makes the tool (null: none) current: the views, the status bar, the document's tool name
	// and the options bar follow. Nothing while a button is held in the current view, nor in
	// beginner mode for a tool that is not a beginner's.
	void SetCurrentTool(ToolScript* tool);
	// The first shown tool of that exact name, when enabled (and allowed in beginner mode),
	// through its tool command (by the Tools panel when there is one); nothing without a
	// document.
	void SelectToolByName(const char* name);
	// The main window's Tools panel; null when it is not open.
	ToolWnd* ToolsPanel() const;
	// Beginner's mode on or off (3014): the shown tools, the Tools panel laid out again and
	// docked, "VD_TransformLayer" chosen, the controls updated.
	void ToggleBeginnerMode();
	// The name of the tool that was current before the current one; empty after none.
	const VD_String& PreviousToolName() const { return fPreviousToolName; }
	// The script manager whose tools are chosen; null (the default) is the application's.
	void SetScriptManager(ScriptManager* scripts) { fScripts = scripts; }
	ScriptManager* ToolScriptManager() const;
	StatusBar* GetStatusBar() const { return fStatusBar; }
	// The space bar is held: every button of a view navigates.
	bool SpaceDown() const { return fSpaceDown; }
	void SetSpaceDown(bool down) { fSpaceDown = down; }

	// ---- Playback, frame controls and soundtrack (mainlayer_playback.cpp) ----

	// The codes of the bottom bar, the frame fields and the frame-by-frame controls.
	enum PlaybackCode : int32_t {
		kPreviousKeyframe = 1100,
		kRewind = 1101,
		kStepBack = 1102,
		kPlayStop = 1104,
		kStepForward = 1105,
		kJumpToEnd = 1106,
		kNextKeyframe = 1107,
		kPlaybackTick = 1108,
		kFrameField = 3001,
		kEndFrameField = 3002,
		kNewFrame = 3007,
		kDeleteFrame = 3008,
		kDuplicateFrame = 3009,
		kFrameInterval = 3010,
		kStepBackInterval = 3020,
		kStepForwardInterval = 3021,
		kAllowFrameSkipping = 3360,
		kMuteAudio = 3387,
		kUndoDone = -100968,
		kControlsUpdated = -100995,
	};
	// Carries out the playback, stepping, frame-field and frame-by-frame codes; false for others.
	bool HandlePlaybackMessage(VD_Message* message);
	// Starts playback (1104 while stopped), stops it (1103), one tick of the timer (1108).
	void StartPlayback();
	void StopPlayback();
	void PlaybackTick();
	// The frame-changed refresh (1004).
	void FrameChanged();
	// Step Back and Step Forward by step frames, Rewind, Jump To End.
	void StepBack(int32_t step);
	void StepForward(int32_t step);
	void Rewind();
	void JumpToEnd();
	// The frame fields' texts taken as the current and the end frame (3001, 3002).
	void GoToTypedFrame();
	void SetTypedEndFrame();
	// The mixer, made on first use; null while a stop runs and none exists.
	VD_AudioMixer* AudioMixer();
	void BuildSoundtrack();
	bool SyncSoundtrackTracks(int32_t frame);
	void UpdateControls();
	void ShowFrameByFrameControls(bool show);
	// The frame-by-frame commands on the current switch layer (3007 to 3010).
	void NewFrame(bool duplicate);
	void DeleteFrame();
	void SetFrameInterval();
	VD_TextControl* FrameField() const { return fFrameField; }
	VD_TextControl* EndFrameField() const { return fEndFrameField; }
	VD_TextControl* FrameIntervalField() const { return fFrameIntervalField; }
	VD_Button* NewFrameButton() const { return fFBFButtons[0]; }
	float MeasuredFps() const { return fMeasuredFps; }
	int32_t PlaybackTimer() const { return fPlaybackTimer; }
	// The frame playback shows: the document's, or while the mixer plays sound the frame of its
	// position, half a drawn frame back. A mixer played past its end is marked stopped and the
	// document's frame holds.
	int32_t PlaybackFrame();
	static int32_t PlaybackFrameOf(
	    VD_AudioMixer* mixer, int32_t documentFrame, float rate, float measuredFps);

	// ---- Docking layout and panel arrangement (mainlayer_docking.cpp) ----

	// The docking tab groups' names: left (Tools), right (Style), bottom (Layers).
	static constexpr const char* kDockGroupNames[3] = {"kDockingTabGroupName_ToolWnd",
	    "kDockingTabGroupName_StyleWnd", "kDockingTabGroupName_LayerWnd"};
	// The right column's least width, raised by the Style palette to the widest it needed.
	static inline int32_t MinRightColumnWidth = 232;
	// Docking palettes whose tab-group name names one of the three groups become tabs of it;
	// other views are the layer's own.
	void AddView(VD_View* view) override;
	void RemoveView(VD_View* view) override;
	void ViewUndocked(VD_View* view) override;
	// The selected tab's view of the named group; null for an unknown name or no tab.
	VD_View* SelectedDockedView(const char* groupName) const;
	void SelectDockedTabByClass(const char* groupName, const char* className);
	void SelectDockedView(VD_DockingView* palette);
	// The palette of that class docked in this layer (a view of its own or a tab); null when
	// there is none.
	VD_DockingView* DockedPalette(const char* className) const;
	// The main window's panel of a kind (mainpanel::Kind), docked or floating, else a palette of
	// its class docked in this layer; null when there is none.
	VD_DockingView* WindowPanel(int32_t kind) const;
	// A docked palette changed its size.
	void PanelResized(VD_DockingView* palette);
	// A docked palette changed its title: its tab follows.
	void PanelRetitled(VD_DockingView* palette);
	void LayoutTabGroups();
	int32_t MaxDockedTimelineHeight() const;

	// ---- Keys, mouse and dropped files (mainlayer_keys.cpp, documentdroptarget.cpp) ----

	void MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event) override;
	void MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void KeyDown(int32_t key, int32_t modifiers, int32_t extra) override;
	void KeyUp(int32_t key, int32_t modifiers, int32_t extra) override;
	// The dropped paths (VD_String pointers) as one General Import, or the first one opened
	// without a document.
	void DropFiles(const VD_ArrayList& paths, VD_Point point, int32_t modifiers) override;
	// The drop-target hooks: 1 files, 2 an image, 0 nothing would be taken.
	int32_t DropEffect(VD_DragDescription* description, VD_Point windowPoint);
	bool AcceptsDrop(VD_DragDescription* description, VD_Point windowPoint);
	int32_t DragOver(VD_DragDescription* description, VD_Point point, int32_t modifiers) override;
	bool DragExited(VD_DragDescription* description, VD_Point point, int32_t modifiers) override;
	bool Drop(VD_DragDescription* description, VD_Point point, int32_t modifiers) override;
	void DetachFromWindow() override;
	bool DropHighlight() const { return fDropHighlight; }
	bool LayerDragging() const { return fLayerDrag; }

	// ---- Menu bar, command dispatch, view commands and menu states (mainlayer_menus.cpp,
	// mainlayer_dispatch.cpp, mainlayer_viewcommands.cpp, mainlayer_menustates.cpp) ----

	static constexpr int32_t kFirstLibraryItem = 11000;
	// Whether the Debug (false) or Test (true) menu is wanted; the marker files by default.
	using DeveloperMenuCheck = bool (*)(bool testMenu);
	static void SetDeveloperMenuCheck(DeveloperMenuCheck check);

	// Builds the bar from the menu table, the templates and the content library, and installs it
	// along the layer's top edge.
	void BuildMenuBar();
	// Every item with a binding name that the key bindings know takes that action's shortcut.
	void UpdateMenuShortcuts();
	// Enables and checks the items of the bar from the application, its panels and the current
	// document; runs before a menu of the bar opens and before its shortcuts are matched.
	void UpdateMenuStates();
	void PrepareMenuBar() override;
	// Fills the menu with the documents and media of the folder, sub-folders as submenus.
	void BuildLibraryMenu(VD_Menu* menu, const VD_Path& folder);

	VD_MenuBar* MenuBar() const { return fMenuBar; }
	// The menu at that position of the bar; null outside it.
	VD_Menu* MenuAt(int32_t index) const;
	VD_Menu* RecentMenu() const { return fRecentMenu; }
	VD_Menu* ViewMenu() const { return fViewMenu; }
	VD_Menu* WindowMenu() const { return fWindowMenu; }
	const std::vector<VD_Path>& TemplatePaths() const { return fTemplatePaths; }
	const std::vector<VD_Path>& LibraryItemPaths() const { return fLibraryItemPaths; }
	// The frame Design Mode left; 0 until it left one.
	int32_t DesignModeFrame() const { return fDesignModeFrame; }
	DisplayPopup* QualityPopup() const { return fDisplayPopup; }
	VD_PopupDialog* DisplayQualityButton() const { return fDisplayQualityButton; }
	VD_CheckBox* ShowCurvesCheck() const { return fShowCurvesCheck; }
	// The bottom bar's Multitouch box (command 3015): made only when touch input runs with a
	// touch device at construction; null otherwise. The timer that the touch-input
	// notification (-100987) starts to send 3015 a second later; 0 when none runs.
	static constexpr int32_t kMultitouchCommand = 3015;
	static constexpr int32_t kTouchInputNotification = -100987;
	VD_CheckBox* MultitouchCheck() const { return fMultitouchCheck; }
	int32_t MultitouchTimer() const { return fMultitouchTimer; }
	// Whether the views show their 3D axes (View > Show 3D Axes), for every viewport.
	static bool AxesShown();

	// ---- The open documents of the View menu and the other windows of the Window menu
	// (mainlayer_doclists.cpp) ----

	// Document items: 21300 + the document's index, for the first 48 documents only.
	static constexpr int32_t kFirstDocumentItem = 21300;
	static constexpr int32_t kMaxDocumentItems = 48;
	// Window items: 21800 + the window's position in the list, for up to 180 windows.
	static constexpr int32_t kFirstWindowItem = 21800;
	static constexpr int32_t kMaxWindowItems = 180;
	// The main window added a document (the last, count now open), closed the one at index
	// (count still open), or reordered its tabs.
	void AddDocumentMenuItem(KovoDoc* document, int32_t count);
	void RemoveDocumentMenuItem(int32_t index, int32_t count);
	void RebuildDocumentMenuItems();
	// The document items at the end of the View menu.
	int32_t DocumentItemCount() const;
	const std::vector<VD_Wnd*>& OpenWindows() const { return fOpenWindows; }

	// ---- Open Recent and the Scripts menu (mainlayer_recentfiles.cpp,
	// mainlayer_scriptsmenu.cpp) ----

	// Each Open Recent item shows the file of its "RecentFile" key, or a disabled "-".
	void UpdateRecentFilesMenu();
	// Fills the empty menu with the menu scripts (3400 + index) in their category submenus,
	// then the three fixed items.
	void BuildScriptsMenu(VD_Menu* menu);
	// Reloads every script, rebuilds the Scripts menu, the brushes, the Tools panel and the
	// shortcuts, and makes the tool that was current current again by name.
	void ReloadScripts();

	// ---- Paste Image (mainlayer_pasteimage.cpp) ----

	static constexpr int32_t kPasteImageCommand = 3022;
	// Reads the pasted image of a source (0 the clipboard, 1 the drop being handled); null when
	// nothing can be read.
	using PastedImageReader = std::unique_ptr<VD_BaseImage> (*)(int32_t source);
	// Replaces the clipboard reader (tests); null restores it.
	static void SetPastedImageReader(PastedImageReader reader);
	// The source the last 3022 message with "clipboard" chose.
	static int32_t PasteSourceKind();
	// 3022: "clipboard" sets the source kind; "path" saves there, else the name is asked for (or
	// not) and the location chosen. A failure shows its message.
	void PasteImage(VD_Message* message);
	// Result codes: 0 done (or the save dialog opened), -4 no document or window, -3 empty path,
	// -7 the file could not be written, -9 nothing readable was pasted.
	int32_t ChooseImageSaveLocation(const VD_String& name);
	int32_t SavePastedImage(const VD_Path& path, bool tellLibrary, int32_t source);
	// Whether Copy, Cut, Paste (relative: Paste Relative) can act now (mainlayer_editstates.cpp).
	bool IsCopyable() const;
	bool IsCuttable() const;
	bool IsPasteable(bool relative) const;

	// ---- Preview Animation (mainlayer_preview.cpp) ----

	// The encoder of the preview movies; null restores the program's movie writer.
	using PreviewWriterFactory = std::unique_ptr<PreviewWriter> (*)(bool hardwareAcceleration);
	static void SetPreviewWriterFactory(PreviewWriterFactory factory);
	// The render cache: its folder (empty or missing: the temporary folder) and the pruning of
	// its files after a preview was shown. Unset, there is no cache.
	struct RenderCacheHooks {
		VD_Path (*folder)() = nullptr;
		void (*prune)() = nullptr;
	};
	static void SetRenderCacheHooks(const RenderCacheHooks& hooks);
	// The movie's size for a capture: 720 high, or the capture's height raised to a multiple of
	// 8 when smaller on screen; the capture's aspect; both multiples of 8.
	static VD_Point PreviewMovieSize(int32_t width, int32_t height, int32_t pixelScale);
	// The movie file of the document's next preview.
	static VD_Path NextPreviewPath(const KovoDoc& document);
	// 3128: frame 0, the movie opened, playback started; a movie that cannot be opened ends the
	// preview with an alert.
	void RenderPreview();
	// The playback tick's part while a preview renders: the view captured, scaled, flipped and
	// written as the next frame.
	bool WritePreviewFrame();
	// Stop's part: the frame-skipping preference back, the movie closed and shown, the document
	// back at its frame.
	void EndPreviewRender();
	void ClosePreviewWriter(bool show);
	// The main window created or opened the document: unused cached images go, the document
	// becomes current and the main window takes the keys; then the media checks tell of files
	// this build cannot decode and of paths the open updated.
	void AttachOpenedDocument(KovoDoc* document);
	bool PreviewRendering() const { return fPreviewRendering; }
	const VD_Path& PreviewPath() const { return fPreviewPath; }
	const VD_BaseImage* PreviewFrame() const { return fPreviewFrame.get(); }

private:
	// Window shown, closed and retitled, document saved; true when the code was one of them.
	bool _HandleListNotification(VD_Message* message);
	void _RemoveDocumentItems();
	void _WindowShown(VD_Wnd* shown);
	void _WindowClosed(VD_Wnd* closed);
	void _FocusListedWindow(int32_t code);
	void _FreePreviewImages();
	bool fPreviewRendering = false;
	int32_t fPreviewReturnFrame = 0;
	bool fSavedFrameSkipping = true;
	std::unique_ptr<VD_BaseImage> fPreviewCapture;
	std::unique_ptr<VD_BaseImage> fPreviewFrame;
	std::unique_ptr<VD_BaseImage> fPreviewSpare;
	VD_Path fPreviewPath;
	// The soundtrack's temporary WAV, removed with the writer.
	VD_Path fPreviewSound;
	std::unique_ptr<PreviewWriter> fPreviewWriter;
	// Compared by address; a window leaves the list when it announces its closing.
	std::vector<VD_Wnd*> fOpenWindows;

	// ---- Media checks of an opened document (mainlayer_mediacheck.cpp) ----
	// The information alert when a top-level layer uses a file the application lists as one
	// this build cannot decode.
	void _CheckUnsupportedMedia(const KovoDoc& document);
	// The notice, unless turned off, when the open pointed stored paths at files found
	// elsewhere; never for a document recovered from an autosave.
	void _NoticeUpdatedPaths(const KovoDoc& document);

	// ---- The Library panel (mainlayer_librarypanel.cpp) ----
	// 1103 to the panel: its own preview stops.
	void _StopLibraryPreview();
	void _TellLibraryOfFolder(const VD_Path& folder);

private:
	// Dispatch rows and their handlers (mainlayer_dispatch.cpp).
	struct CommandRow;
	struct CommandContext;
	static const CommandRow* _FindCommand(int32_t code);
	CommandContext _CurrentContext() const;
	// The ranges decided before the per-code rows; true when the message was taken.
	bool _DispatchRanges(VD_Message* message, const CommandContext& context);
	void _RunCommand(const CommandRow& row, VD_Message* message, const CommandContext& context);
	void _HandleRefresh(VD_Message* message);
	// The current bone layer takes in the action names its channels carry; the Actions panel
	// follows.
	void _ActionsFollowBones();
	// Reload Scripts (mainlayer_scriptsmenu.cpp).
	void _ReloadScriptsCommand(int32_t code, const CommandContext& context);
	// Preview Animation (mainlayer_preview.cpp).
	void _RenderPreviewCommand(int32_t code, const CommandContext& context);
	// View and main-layer commands (mainlayer_viewcommands.cpp).
	void _ViewCommand(int32_t code, const CommandContext& context);
	void _MainLayerCommand(int32_t code, const CommandContext& context);
	void _ToggleShow3DAxes();
	void _DesignMode();
	void _ShowPlayControls(bool show);
	// The Display Quality button and the Show Curves box at the right end of the bottom bar,
	// with the layout buttons left of them.
	void _BuildViewSettings();
	void _PlaceViewSettings();
	// Edit, Draw, Bone and Animation commands (mainlayer_editcommands.cpp, ...).
	void _EditCommand(int32_t code, const CommandContext& context);
	void _UndoOrRedo(bool redo, const CommandContext& context);
	void _CopyOrCut(bool cut, const CommandContext& context);
	void _Paste(const CommandContext& context);
	void _NormalizeLayerScale(bool normalize, const CommandContext& context);
	void _SelectCommand(int32_t code, const CommandContext& context);
	void _DrawCommand(int32_t code, const CommandContext& context);
	void _BoneCommand(int32_t code, const CommandContext& context);
	void _EndBoneCommand();
	void _AnimationCommand(int32_t code, const CommandContext& context);
	// The commands that open other parts' dialogs, Create Smart Warp Layer and the restarts of
	// a layer's sound or movie (mainlayer_dialogcommands.cpp).
	void _DialogCommand(int32_t code, const CommandContext& context);
	// Edit > Preferences, on the page of "ActivateTab" when given.
	void _PreferencesCommand(int32_t code, const CommandContext& context);
	void _CreateSmartWarpLayer(const CommandContext& context);
	void _RestartMedia(int32_t code, const CommandContext& context);
	// The layer to its frame 0 and back to the document's frame, every channel evaluated anew.
	void _ReturnLayerToFrame(KovoLayer* layer);
	// The layer to its frame 0 and back, or the whole document; then the views and panels.
	void _EndLayerCommand(KovoLayer* layer);
	void _EndFullRefresh();
	// The lock check (false when locked), then one undo step for the layer or the selected
	// layers, and the document marked modified.
	bool _PrepareEdit(KovoLayer* layer, bool lockCheck, bool multi);
	// The document frame plus the layer's timing offsets for the current layer; 0 for another.
	int32_t _LayerFrame(const CommandContext& context, const KovoLayer* layer) const;
	// The message's "mesh" when it is a vector layer's mesh of the document, else the context's.
	K_Mesh* _MessageMesh(const CommandContext& context) const;
	// Insert Text (mainlayer_inserttext.cpp): the Layers panel's rename ends, the text becomes a
	// new text layer or shapes in the target layer's mesh.
	void _InsertTextCommand(int32_t code, const CommandContext& context);
	void _EndLayerRename();
	void _InsertTextLayer(KovoDoc& document);
	void _InsertTextShapes(const CommandContext& context, KovoLayer& target);
	// The bar (mainlayer_menus.cpp).
	VD_Menu* _BuildMenu(const MenuTable& table, size_t& row, bool topLevel);
	void _ScanTemplates(VD_Menu* menu);
	VD_Path _LibraryFolder() const;

	VD_MenuBar* fMenuBar = nullptr;
	VD_Menu* fRecentMenu = nullptr;
	VD_Menu* fViewMenu = nullptr;
	VD_Menu* fWindowMenu = nullptr;
	int32_t fDebugMenuIndex = -1;
	int32_t fTestMenuIndex = -1;
	std::vector<VD_Path> fTemplatePaths;
	std::vector<VD_Path> fLibraryItemPaths;
	int32_t fDesignModeFrame = 0;
	VD_PopupDialog* fDisplayQualityButton = nullptr;
	DisplayPopup* fDisplayPopup = nullptr;
	VD_CheckBox* fShowCurvesCheck = nullptr;
	VD_View* fShowCurvesPicture = nullptr;
	VD_CheckBox* fMultitouchCheck = nullptr;
	int32_t fMultitouchTimer = 0;
	void _BuildMultitouchCheck();
	void _TouchInputChanged();
	void _MultitouchCommand();

	// ---- Edit, Draw, Bone and Animation commands and the internal clipboard
	// (jsonclipboard.cpp, mainlayer_editcommands.cpp, ...) ----
public:
	// Points with their shapes and styles; the alternate one is the scripts' own.
	JSONClipboard& MeshClipboard() const { return *fMeshClipboard; }
	JSONClipboard& AltMeshClipboard() const { return *fAltMeshClipboard; }
	JSONClipboard& BoneClipboard() const { return *fBoneClipboard; }
	JSONClipboard& LayerClipboard() const { return *fLayerClipboard; }
	// The bone layer that controlled the points at the last copy; empty when none did.
	const VD_String& CopiedBoneLayerName() const { return fCopiedBoneLayerName; }
	bool LastCopyWasTimeline() const { return fLastCopyWasTimeline; }
	// The current layer into the layer clipboard, and a new layer from it next to the current
	// one; styles come along only into another document.
	void CopyLayer();
	void PasteLayer();
	// Keys the drawing layer's points at its current frame with their current values (nothing
	// at frame 0): all, the selected shown ones, or the shown ones.
	void FreezePoints(bool selectedOnly, bool visibleOnly);
	// The same for the current bone layer's bones; an angle that a control parent or dynamics
	// drive gets no key.
	void FreezePose(bool selectedOnly, bool visibleOnly);
	// Keys the bones at the current frame with their frame-0 values (position and scale only
	// when animated).
	void ResetBones(bool selectedOnly);
	// Runs a dialog of a command modally and answers how it ended; the dialog is gone
	// afterwards. Tests put in a runner that answers for the user (null: DoModal).
	using DialogRunner = int32_t (*)(VD_Dialog* dialog);
	static void SetDialogRunner(DialogRunner runner);
	static int32_t RunDialog(VD_Dialog* dialog);
	// The document leaves the action it edits for its main timeline, at the same frame.
	void ReturnToMainline();
	// The document closed: a later Paste Layer treats every document as another one.
	void ForgetLayerClipboardSource(const KovoDoc* document);

private:
	std::unique_ptr<JSONClipboard> fMeshClipboard;
	std::unique_ptr<JSONClipboard> fAltMeshClipboard;
	std::unique_ptr<JSONClipboard> fBoneClipboard;
	std::unique_ptr<JSONClipboard> fLayerClipboard;
	VD_String fCopiedBoneLayerName;
	// The identity (uuid) of the document of the last Copy Layer, never an address.
	std::string fLayerClipboardSource;
	bool fLastCopyWasTimeline = false;
	// Copy Deep Frame's range and layer, for Paste Deep Frame(s).
	int32_t fDeepFirst = -1000000;
	int32_t fDeepLast = -1000000;
	std::string fDeepLayerName;

	// ---- The Timeline panel's hand-offs (mainlayer_timeline.cpp) ----
public:
	// The window's Timeline panel, docked or floating, else a Timeline palette docked here;
	// null when there is none.
	VD_DockingView* TimelinePanel() const;
	// The Timeline's rows follow the points and bones just selected (a script's selection).
	void UpdateTimelineSelectedChannels();
	// Copy Deep Frame Range can take the Timeline's selected keys: the first lies before the
	// latest.
	bool CanCopyDeepFrameRange() const;
	// The layer Copy Deep Frame remembered is in the document.
	bool CanPasteDeepFrames() const;
	// A drag in the Timeline panel is in progress.
	bool TimelineDragging() const;

private:
	// The Timeline panel's operations; null without the panel (or one without them).
	MainPanel* _TimelineOperations() const;
	// The Timeline panel gets the message; false when there is none.
	bool _SendToTimeline(VD_Message* message);
	bool _SendToTimeline(int32_t code);
	// Timeline keys are the last selection and the panel counts some.
	bool _TimelineKeysSelected() const;
	// The last Cut or Copy went to the Timeline panel and its key clipboard holds keys.
	bool _TimelineKeysToPaste() const;
	// The document refresh's part: a full update, then an update; a new title lays out again.
	void _RefreshTimeline();
	// Auto-Freeze Keyframes, Copy Deep Frame Range, Show Timeline Options, Timeline Channels,
	// Enable Onion Skins.
	void _TimelineCommand(int32_t code, const CommandContext& context);
	// The bone groups changed (-100955): the Timeline panel updates once.
	void _BoneGroupsChanged();
	// The Timeline panel follows a frame change: the frame, and the motion-tracking rows.
	void _TimelineFollowsFrame(int32_t frame);

private:
	void _Build();
	void _BuildPlaybackRow();
	void _PlaceViewports(const std::array<VD_Rect, 4>& panes);
	void _SendToWindow(int32_t code);
	// Draws the whole layer again and shows it.
	void _RedrawAll();
	// The window grows (a docked Timeline first giving up height) until the docked Tools panel
	// fits above the bars.
	void _MakeRoomForDockedTools(const VD_DockingView& tools);
	void _EnableDocumentControls(bool enable);

	std::array<VD_TabView*, 3> fDockGroups {};
	KovoDoc* fDoc = nullptr;
	bool fPhysicsActive = false;
	int32_t fEndFrame = 1;
	float fMeasuredFps = 0.0f;
	int32_t fLastFrame = 0;
	bool fLastCameraTest = false;
	StatusBar* fStatusBar = nullptr;
	CtrlView* fPlaybackBar = nullptr;
	VD_Button* fLibraryButton = nullptr;
	VD_ToolBar* fViewportToolBar = nullptr;
	CtrlView* fToolOptionsBar = nullptr;
	VD_LayoutView* fPlaybackRow = nullptr;
	std::array<VD_Button*, 8> fPlaybackButtons {};
	VD_TextControl* fFrameField = nullptr;
	VD_TextControl* fEndFrameField = nullptr;
	// The row's labels and the sizes its whole form gives them and the fields.
	VD_View* fFrameLabel = nullptr;
	VD_View* fOfLabel = nullptr;
	VD_Point fFrameLabelSize;
	VD_Point fOfLabelSize;
	int32_t fFrameFieldWidth = 0;
	int32_t fNarrowFrameFieldWidth = 0;
	int32_t fPlaybackRowWholeWidth = 0;
	int32_t fPlaybackRowForm = 0;
	void _SetPlaybackRowForm(int32_t form);
	int32_t fViewportLayout = 0;
	std::array<KovoView*, 4> fViewports {};
	KovoView* fCurrentView = nullptr;
	ToolScript* fCurrentTool = nullptr;
	bool fIsPlaying = false;
	// The bottom bar is in the layer (the "ShowPlayContolsAndViewSettings" preference).
	bool fPlaybackBarShown = false;

	// ---- tools
	void _BuildToolOptions();
	VD_String fPreviousToolName;
	ScriptManager* fScripts = nullptr;
	bool fSpaceDown = false;

	// ---- Playback state ----
	void _ReleasePlayback();
	// When playing, 1103 first.
	void _StopFirst();
	void _GoToFrame(int32_t frame);
	void _UpdatePanels();
	// The palette of that class gets the code; false when it is not docked here.
	bool _SendToPalette(const char* className, int32_t code);
	// The current layer as a switch layer in frame-by-frame mode; null otherwise.
	SwitchLayer* _FrameByFrameLayer() const;
	int32_t _CurrentActionDuration() const;
	void _SetFrameText(VD_TextControl* field, int32_t frame);
	int32_t _ReadFrameText(VD_TextControl* field) const;
	void _SetPlaybackButtonImage(int32_t index, const char* image);
	bool fStopping = false;
	int32_t fPlaybackTimer = 0;
	VD_Stopwatch fPlaybackStopwatch;
	float fPlaybackTimeOffset = 0.0f;
	int32_t fFramesPlayed = 0;
	int32_t fActionDuration = 1;
	// Owned; made on first use.
	VD_AudioMixer* fAudioMixer = nullptr;
	std::array<VD_Button*, 3> fFBFButtons {};
	VD_TextControl* fFrameIntervalField = nullptr;

	// ---- Docking state ----
	VD_TabView* _GroupNamed(const char* groupName) const;
	void _DockIntoGroup(VD_TabView* group, VD_DockingView* palette, const char* groupName);

	// ---- Keys, mouse and drops ----
	// A tool's shortcut key (lower case) chooses the tool; heldToolKey is the tool-key time the
	// press found.
	void _ToolShortcut(int32_t key, int32_t modifiers, int64_t heldToolKey);
	// The tool's OnKeyDown, after the main layer's own keys; also the commit of the space bar: the current tool's OnKeyDown.
	void _KeyToTool(int32_t key, int32_t modifiers);
	void _SetViewportCursors(bool hand);
	// During playback: a key that is one of the current layer's action hot keys inserts that
	// action at the playback frame; false when none matches.
	bool _InsertHotKeyAction(int32_t key);
	// The drag of a divider or palette edge a press at the point starts; 0 for none.
	int32_t _DragKindAt(VD_Point point) const;
	void _SetDropHighlight(bool on);
	// Hands dropped files (taken 1) or an image (2) on; whether they went.
	bool _DeliverDrop(
	    VD_DragDescription* description, int32_t taken, VD_Point point, int32_t modifiers);
	// Ctrl+Tab: the document at the next (1) or previous (-1) tab becomes current.
	void _SwitchDocumentTab(int32_t direction);
	int32_t _TabFontHeight() const;
	bool fLayerDrag = false;
	int32_t fLayerDragKind = 0;
	// The least height the docked Layers palette keeps below the palettes over it, as the
	// divider between them was dragged; 0 until it is (a few rows then).
	int32_t fLayersLeast = 0;
	VD_Point fLastMousePoint;
	bool fDropHighlight = false;
	// The size the window is giving the layer while it resizes it; 0 by 0 otherwise.
	VD_Point fResizingTo;
	VD_Stopwatch fSpaceStopwatch;
	// Tick count + 2 when a tool key made its tool current; 0 none; 1 the mouse was used since.
	int64_t fToolKeyTime = 0;
};
