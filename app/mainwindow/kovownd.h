#pragma once

#include <array>
#include <memory>
#include <thread>
#include <vector>

#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_base/foundation/vd_stopwatch.h"
#include "vd_guibase/shell/vd_wnd.h"

class AnimWnd;
class ExporterWnd;
class AudioRecordingWnd;
class DocumentTabWnd;
class DocumentViewState;
class VD_DockingView;
class ExportSettingsStore;
class KovoDoc;
struct LocateFileRequest;
class VD_Message;
class VD_BaseImage;
class VD_SecureAccess;
class VD_String;
namespace vdp {
class InstanceReceiver;
}
class MainLayer;

// The program's main window in the full interface. It is made by the start, placed over the
// screen's work area, shown and made the application's main window; its final teardown stores
// its state and ends the message loop. Its content is the main layer; documents and the panels
// come into it as they are built.
class KovoWnd : public VD_Wnd {
public:
	// The window kind of a top-level window with a caption.
	static constexpr int32_t kMainWindowKind = 0;

	explicit KovoWnd(const char* firstDocumentPath);
	~KovoWnd() override;

	const char* ClassName() const override;
	// The closing check, then the final teardown when the window really closes.
	bool CanClose() override;

	// The final teardown: "LaunchInFullScreenMode" stored, the panels and secondary windows
	// closed, the window hidden, the application's main window cleared and the quit posted.
	void CloseRequested();

	// The frame the window opens with: the work area (inclusive edges).
	static VD_Rect InitialFrame(const VD_Rect& workArea);

	// Shown maximized when it was maximized at its last close ("LaunchInFullScreenMode").
	void Show() override;
	// The opening step, once the saved geometry is back: fitted into the screen's work area,
	// then the scripts loaded.
	void WillOpen() override;
	// 300 x 200 (until the main layer sets its own) to 8192 x 8192.
	void GetSizeLimits(VD_Point& minimum, VD_Point& maximum) override;
	// The current document's changed files reload, then everything redraws.
	void Activated() override;
	// The document views under a layer that now covers them draw again.
	void AddLayer(VD_Layer* layer, bool ownWindow, bool showWithoutActivating,
	    bool layered) override;
	// Touches go to the current document's view; none without a document.
	VD_View* GetTouchTarget() override;
	// A client frame larger than the work area shrinks to it and moves to its edge.
	void FitToScreen();
	// Returns once the brush previews started with the window have loaded.
	void WaitForBrushPreviews();

	// ---- Documents (kovownd_documents.cpp) ----

	static constexpr int32_t kMaxDocuments = 64;
	static constexpr int32_t kMaxRecentFiles = 25;
	// Commands and messages the window takes.
	static constexpr int32_t kShowDocumentTabs = 3681;
	static constexpr int32_t kAutosaveCheck = 1501;
	static constexpr int32_t kRunPendingScript = 1502;
	static constexpr int32_t kRedrawAll = 1001;
	static constexpr int32_t kPanelsUpdate = 1006;
	static constexpr int32_t kImportImage = 3142;
	static constexpr int32_t kCheckForUpdates = 3723;
	static constexpr int32_t kWatchedFileChanged = 1504;
	static constexpr int32_t kDocumentRenamed = -100972;
	// The position the document tab bar docks at: along the top, following left and right.
	static constexpr int32_t kTabBarDockPosition = 7;

	// The commands of the menus and the tab bar, and the notifications of the document tasks,
	// each where the router sends it.
	void HandleMessage(VD_Message* message) override;

	int32_t CountDocuments() const { return static_cast<int32_t>(fDocuments.size()); }
	// Null outside the list.
	KovoDoc* DocumentAt(int32_t index) const;
	// -1 when absent.
	int32_t IndexOfDocument(const KovoDoc* document) const;
	// The open document whose file path equals the path byte for byte; -1 for none or null.
	int32_t IndexOfDocumentPath(const char* path) const;
	KovoDoc* CurrentDocument() const { return fCurrentDocument; }
	int32_t CurrentIndex() const { return fCurrentIndex; }
	// The record of document index; null outside the list.
	DocumentViewState* ViewStateAt(int32_t index) const;
	// When document index was added (seconds since 1970); 0 outside the list.
	int64_t DocumentOpenTime(int32_t index) const;

	// Makes the document at index current; the flag brings its tab to the front of the row.
	// Outside the list only the old document's state is stored.
	void SetCurrentDocument(int32_t index, bool bringToFront);
	// The project defaults and the first vector layer, "Layer 1", selected.
	void InitNewDocument(KovoDoc* document);
	// Aligns the selected layers' boxes: 3860 left edges, 3861 right edges, 3862 horizontal
	// centres, 3863 tops, 3864 bottoms, 3865 vertical centres. Locked layers stay but count.
	void AlignLayers(int32_t command);
	// Brings every panel up to date with the current document: the soundtrack is rebuilt, each
	// open panel hears 1006 (the Timeline 1007 when full), then the main layer 1000.
	void UpdatePanels(bool full);
	// Each open panel shows the document (null: none).
	void PanelsFollowDocument(KovoDoc* document);
	// File > New: an untitled document with the project defaults; F8 at 64 documents.
	void NewDocument();
	// Every kind of file the program takes: documents, images, movies, scripts, shortcuts,
	// export profiles and style documents. With asTemplate a document opens untitled.
	void OpenFile(const char* path, bool asTemplate);
	// The document branch of OpenFile; the previous document comes back when the load fails.
	void OpenDocumentFile(
	    const VD_Path& path, VD_String& errorText, KovoDoc* previous, bool asTemplate);
	// Start-up: recovery of autosaved documents, then the document named on the command line
	// or the start-up choice; then the autosave ticks begin.
	void OpenStartupDocuments(const char* path);

	// The tab bar: the position of document index in the row (index itself without a tab bar,
	// -1 when the bar does not show it), and the other way round (-1 outside the row).
	int32_t TabPosition(int32_t index) const;
	int32_t DocumentIndexAtTab(int32_t position) const;
	DocumentTabWnd* TabBar() const { return fTabBar; }
	// Shows the tab bar when it is hidden and hides it when it is shown (View > Show Document
	// Tabs).
	void ToggleDocumentTabs();
	// Drops every reference the window holds to a panel or window that is going away.
	void ForgetWindow(VD_Handler* window);
	// The Audio Recording window while it exists; Window > Audio Recording opens or closes it.
	AudioRecordingWnd* RecordingWindow() const { return fRecordingWnd; }
	void ToggleRecordingWindow();

	// Recent files, most recent first, every one an existing file when it was added.
	const std::vector<VD_Path>& RecentFiles() const { return fRecentFiles; }
	// Nothing unless the path names an existing file.
	void AddRecentFile(const char* path);
	// Drops entries that are gone, writes "RecentFile1" on without gaps and removes the keys
	// (and their "_sec" companions) past the end.
	void SaveRecentFiles();
	// The list read back from the preferences, then saved cleaned.
	void LoadRecentFiles();

	// The title: the name, " - " and the product name; the product name alone for none.
	void SetDocumentTitle(const char* name);
	// "Untitled.kovo", then "Untitled 2.kovo" while an untitled one is open.
	VD_String NextUntitledName();
	// Tells everyone the document has a new name, and retitles its tab.
	void NotifyDocumentRenamed(KovoDoc* document);
	// The current document's tool and view state into its record; with checkAutosave the
	// autosave check follows.
	void SaveViewportState(bool checkAutosave);
	// Document index's stored state back into the views and panels.
	void RestoreViewportState(int32_t index);
private:
	void _ApplyViewState(KovoDoc& document, const DocumentViewState& state);

public:
	// The autosave file of the current document.
	void AutosavePath();
	const VD_Path& AutosaveFile() const { return fAutosaveFile; }
	const VD_Path& LastDocumentPath() const { return fLastDocumentPath; }
	int32_t UntitledCounter() const { return fUntitledCounter; }
	// The script file waiting for the script timer, and the timer; empty and 0 when none.
	static VD_Path& PendingScriptPath();
	int32_t ScriptTimer() const { return fScriptTimer; }

	// ---- Save, close, autosave and the command router (kovownd_save.cpp,
	// kovownd_autosave.cpp, kovownd_commands.cpp) ----

	static constexpr int32_t kQuit = -1010;
	static constexpr int32_t kRevert = 3117;
	static constexpr int32_t kStopPlayback = 1103;
	// Where the router sends a code.
	enum class CommandTarget : int32_t {
		kBase,       // unknown here: VD_Wnd::HandleMessage
		kWindow,     // carried out by the main window
		kMainLayer,  // the main layer's message operation
		kTimeline,   // the Timeline panel's channel keyframes
		kToolScript, // the script manager's tool list
		kLater,      // a command whose target is not in the program yet: passed on
		kIgnored,    // registered or reserved: nothing happens
	};
	static CommandTarget RouteOf(int32_t code);

	// File > Save; saveAs (or a document without a path) runs the controller's Save As flow.
	void SaveDocument(bool saveAs);
	// File > Save As, "path" and "documentformat" taken from the message when present.
	void SaveDocumentAs(VD_Message* message);
	// False when the user kept the document open; true otherwise, also with no document.
	bool CloseDocument();
	// File > Gather Media: the document and its media copied into a new folder; asks once
	// whether to switch to the copy afterwards ("OpenNewGathers").
	void GatherMedia();
	// The rule of every autosave tick (1501).
	void AutosaveCheck();
	// Writes every changed document to its autosave file at once, for an end of the program
	// that may come before anyone answers whether to save (a signal, the display's end): the
	// next start offers them as it offers a crash's. A document a task is opening or saving is
	// left to that task.
	void KeepChangedDocuments();
	// The old single autosave file when it exists, then every document file of the autosave
	// folder, in the folder's order.
	void ListAutosaveFiles(std::vector<VD_Path>& list) const;
	// Opens one autosave file; with recover it becomes an untitled, modified "Recovered File".
	void RecoverFile(const VD_Path& path, bool recover, int32_t index);
	// True while RecoverFile opens an autosave file.
	bool IsRecoveringFile() const { return fRecoveringFile; }
	// True while the document being installed is one whose read pointed stored paths at files
	// found elsewhere.
	bool OpenedWithUpdatedPaths() const { return fOpenedWithUpdatedPaths; }
	// Deletes every autosave file with its sidecar, first copying it into "Backups" when
	// keepBackups; backups older than 30 days go.
	void RetireAutosaveFiles(bool keepBackups);
	// The ".xmp" sidecar beside a document file: its name without extension and ".xmp".
	static VD_Path SidecarOf(const VD_Path& file);
	// The autosave folder's "Backups" folder.
	VD_Path BackupsFolder() const;
	const VD_Path& AutosaveFolder() const { return fAutosaveFolder; }
	// A preview render of the main layer runs: autosave waits.
	bool PreviewRunning() const;

	// ---- Documents from a second start of the program (kovownd_instance.cpp) ----

	// The window is their target ("KovoMainWnd") from its construction to its final teardown.
	void HandleCopyData(const void* bytes, int32_t length) override;
	// Opens every path of a marked text, in order, and comes forward; a text without the
	// marker at its start is ignored. Opening stops at the document limit; the files that did
	// not open are told in one alert.
	void ReceiveInstanceMessage(const void* bytes, int32_t length);
	// How many failed files the alert of one hand-over names; it counts the rest.
	static constexpr int32_t kNamedOpenFailures = 5;
	// Whether the window is a target of the documents of a second start.
	static bool IsMainWnd(const VD_Wnd* window);

private:
	void _StartInstanceReceiver();
	void _StopInstanceReceiver();
	// A file that did not open while a hand-over gathers them; limit: the document limit
	// stopped it.
	struct OpenFailure {
		VD_String path;
		VD_String reason;
		bool limit = false;
	};
	// Gathers the failure while a hand-over runs (true), else leaves it to the caller's alert.
	bool _GatherOpenFailure(const char* path, const char* reason, bool limit = false);
	// The one alert of a hand-over: the first failures by name, a count of the rest, and the
	// files left unopened at the document limit.
	void _WarnOpenFailures(const std::vector<OpenFailure>& failures, int32_t notOpened);

	// The end of every way a document enters: listed, current, shown in the tab bar and the
	// panels.
	// toolName: the tool the document starts with; null for the tool in use.
	void _InstallDocument(std::unique_ptr<KovoDoc> document, const char* toolName = nullptr);
	// Takes a document whose load failed out again and deletes it.
	void _DiscardDocument(KovoDoc* document);
	// Stops playback and stores the current document's state before another one comes.
	void _LeaveCurrentDocument();
	void _OpenImageDocument(const VD_Path& path, bool asTemplate);
	void _OpenMovieDocument(const VD_Path& path);
	// A new empty document with the controller's roots, current but not yet listed.
	std::unique_ptr<KovoDoc> _NewCurrentDocument();
	// Image and movie documents: the project defaults that are not about size or time.
	static void _ApplyMediaDefaults(KovoDoc& document);
	// The file layer of an image or movie document, named and selected.
	void _AddMediaLayer(
	    KovoDoc& document, const VD_Path& path, bool photoshop, bool aboveCurrent = false);
	void _ShowNoDocument();
	void _HandleDocumentNotification(VD_Message* message);

	// The current view's picture; null without a view.
	std::unique_ptr<VD_BaseImage> _CaptureThumbnail() const;
	// The codes the main layer carries out for the window; false for the others.
	bool _ToMainLayer(VD_Message* message);
	// A tool command (21400 + index among the shown tools) makes the tool current, or has the
	// main layer run a tool that acts at once; false when there is no such tool.
	bool _ChooseTool(int32_t index);
	// Test Roundtrip / Load-Save This Document: the current document's file.
	void _TestThisDocument(bool newFormat);
	// The close test without the final teardown: the panels' keys, then every document.
	bool _MayClose();
	// The router's own commands.
	void _RunCommand(VD_Message* message);
	void _OpenCommand(VD_Message* message);
	void _CloseCommand();
	void _CloseAll();
	void _ClearRecentFiles();
	void _Revert();
	void _ShowInExplorer();
	void _Relaunch();
	void _OpenManual(int32_t command);
	void _ShowAutosaveFiles();
	void _CheckForUpdates();
	void _RunPendingScript();
	void _WatchedFileChanged(VD_Message* message);
	static void _DocumentNotification(KovoWnd& window, VD_Message* message);
	// One row of the router's table.
	struct CommandRoute;
	static const CommandRoute* _FindRoute(int32_t code);
	// Waits for a running autosave; false while another task of the controller runs.
	bool _DocumentCommandsAllowed();
	// Autosave files after index move down by one name, in the autosave folder.
	void _RenumberAutosaveFiles(int32_t index);
	// The autosave file of the document; with none, of the current index.
	VD_Path _AutosavePathOf(const KovoDoc* document) const;
	// The command line's document, else the start-up choice of the preferences.
	void _OpenStartupDocument();

	int64_t fLastAutosavedChange = 0;
	// Compared by address only; cleared when that document closes.
	const KovoDoc* fLastAutosavedDocument = nullptr;
	int32_t fAutosaveTimer = 0;
	VD_Path fStartDocumentPath;
	bool fRecoveringFile = false;
	bool fOpenedWithUpdatedPaths = false;
	KovoDoc* fCurrentDocument = nullptr;
	std::vector<std::unique_ptr<KovoDoc>> fDocuments;
	std::vector<std::unique_ptr<DocumentViewState>> fDocumentStates;
	int32_t fCurrentIndex = -1;
	DocumentTabWnd* fTabBar = nullptr;
	AudioRecordingWnd* fRecordingWnd = nullptr;
	bool fRecordingWasOpen = false;
	bool fBlendMorphsWasOpen = false;
	bool fTabBarWasOpen = false;
	int32_t fScriptTimer = 0;
	std::vector<VD_Path> fRecentFiles;
	// One optional file-access record per recent file, at the same index, moving with it.
	std::vector<std::unique_ptr<VD_SecureAccess>> fRecentAccess;
	VD_Path fAutosaveFolder;
	VD_Path fAutosaveFile;
	VD_Path fOldAutosaveFile;
	VD_Path fLastDocumentPath;
	VD_Stopwatch fAutosaveClock;
	VD_String fUntitledWord;
	int32_t fUntitledCounter = 0;
	std::unique_ptr<ExportSettingsStore> fExportSettings;
	// Listens for the documents of a second start while the window is their target.
	std::unique_ptr<vdp::InstanceReceiver> fInstanceReceiver;
	// Set while a hand-over opens its files: their failures gather here instead of alerting.
	std::vector<OpenFailure>* fOpenFailures = nullptr;
	// The conversion notice of older documents was shown during the current hand-over.
	bool fConversionToldInHandOver = false;
	// Loads the brushes' previews from the opening step on.
	std::thread fBrushPreviews;

public:
	// ---- Document services (kovownd_services.cpp, kovownd_missingfiles.cpp) ----
	// Services of the File menu and the developer commands; the command router dispatches to
	// them.
	// The message of the Install Script command: without "path" it explains the folder layout
	// and asks for a folder (its answer comes back as this command with "path"), or offers to set
	// up the content folder first; with "path" it installs that folder and reloads the scripts.
	static constexpr int32_t kInstallScriptCommand = 3597;
	void InstallScript(const VD_Message* message);
	// File > New Workspace: a template chosen in the dialog is copied where the user says, and
	// the project made in it, when asked for, opens.
	void NewWorkspace();
	// Remove Comments & Tags on a document, asked over the owner: a beep without a document.
	// Nothing is recorded for undo.
	static void StripCommentsAndTags(VD_Wnd* owner, KovoDoc* document);
	// The same on the current document, asked over this window.
	void StripCommentsAndTags();

	// Missing files of a document being read or saved. The window answers the search's
	// requests while it lives (on the interface thread, also from inside the waits of the
	// document tasks).
	// Asks whether the user wants to locate the file, then for the file itself, until a file is
	// chosen or the user says no; a chosen file (with the request's suffix) goes into the
	// request's path and its folder is remembered for the read's other missing files. The check
	// box ends the questions for the rest of the read.
	void AskToLocateFile(LocateFileRequest& request);

	// The main layer: the window's content, made in the opening step and owned by the window.
	MainLayer* GetMainLayer() const { return fMainLayer; }
	// The Layers panel closed its Layer Comps panel (true) or opened it (false): the panels
	// shown again bring it back when it was open.
	void SetLayerCompsWasOpen(bool open) { fLayerCompsWasOpen = open; }
	void SetKeyframeWasOpen(bool open) { fKeyframeWasOpen = open; }

private:
	static void _LocateFileRequested(LocateFileRequest& request, void* window);
	MainLayer* fMainLayer = nullptr;

public:
	// ---- Whole-document commands (kovownd_saveall.cpp, kovownd_import.cpp,
	// kovownd_export.cpp, kovownd_styles.cpp, kovownd_panels.cpp) ----

	// File > Save All: every document open at the start is made current and saved in turn;
	// the current one comes back.
	void SaveAll();
	// File > Export As Version 11 File: a packaged "zelto" copy of the current document.
	void ExportAsVersion11(VD_Message* message);
	// Every file the document uses under the folder watcher, answered by 1504.
	void WatchDocumentFiles(KovoDoc* document);
	void UnwatchDocumentFiles(KovoDoc* document);
	// A layer switched files (-100963): the watch moves from "OriginalPath" to "NewPath".
	void MoveDocumentWatch(VD_Message* message);

	// Puts a new layer directly above the document's current layer, in the current layer's group
	// when it has one, and selects it.
	static void InsertAboveCurrent(KovoDoc& document, std::unique_ptr<class KovoLayer> layer);
	// The import counter several images imported together are placed by.
	int32_t ImportPlacement() const { return fImportPlacement; }
	int32_t& ImportPlacementCounter() { return fImportPlacement; }

	// Styles: a style document of the source's styles written at the target (a dialog first
	// for an empty target), and the styles of any document file added to the current one.
	void ExportStylesDocument(
	    KovoDoc* source, const char* targetPath, bool selectedOnly, bool exportAll);
	void ImportStylesFromFile(const char* path, bool askFirst);

	// The panel commands of the Window menu and their toggle (3683).
	void TogglePanels(VD_Message* message);
	// The window's panel of a kind; null while it is closed.
	VD_DockingView* Panel(int32_t kind) const;
	// The FBX export's busy window; null while no FBX export runs.
	VD_Wnd* FbxBusyWindow() const { return fFbxBusy; }
	// The export windows running inside this process, in the order they opened; each is
	// forgotten when it goes.
	const std::vector<AnimWnd*>& ExportWindows() const { return fExportWindows; }
	// The exporter window running inside this process; null while there is none.
	ExporterWnd* ExporterWindow() const { return fExporterWnd; }

	// ---- Render windows and the modeless windows (kovownd_render.cpp) ----

	// The modeless windows opened from this window (render windows), newest last; not owned.
	const std::vector<VD_Wnd*>& ModelessWindows() const { return fModelessWindows; }
	// Places the newest modeless window below and right of the one before, inside a work area.
	void PlaceNewWindow();
	// File > Preview (3125, full quality) and Preview No Antialiasing (3126): a render window
	// of the current frame, run modally; with "path" the frame is saved there and the window
	// closed. A preview render running meanwhile holds autosave back.
	void PreviewFrame(VD_Message* message);
	bool RenderWindowRunning() const { return fRenderWindowRunning; }

private:
	void _GeneralImport(VD_Message* message);
	void _ImportCommand(VD_Message* message);
	void _ImportMedia(VD_Message* message);
	void _ImportVector(VD_Message* message);
	void _ImportTracingImage(VD_Message* message);
	void _Import3DModels(VD_Message* message);
	void _ImportAction(VD_Message* message);
	void _ImportDocuments(VD_Message* message);
	void _ExportOlderVersion(VD_Message* message);
	void _ExportFile(VD_Message* message);
	void _ExportFbx(VD_Message* message);
	// The busy window closes; a message that says nothing was written brings the alert.
	void _FbxExportFinished(VD_Message* message);
	void _ExportStylesCommand(VD_Message* message);
	// The Export Settings dialog, then the export in another process, or in an Export
	// Animation window of this one when the preferences say so.
	void _ExportAnimation();
	void _ExportWithPreviousSettings();
	void _StartExportTool(VD_Message* message);
	void _ExportToolWithPaths(VD_Message* message);
	void _PanelCommand(VD_Message* message);
	void _ShowOrHidePanel(int32_t kind, VD_Message* message);
	void _ToggleDocking(int32_t kind, VD_Message* message);
	void _HidePanel(int32_t kind);
	VD_DockingView* _OpenPanel(int32_t kind, bool docked, bool noTabRestore);
	void _SendPanelCommand(int32_t code, bool noTabRestore);
	// Forgets which panels, held panels and the tab bar Toggle Panels found open.
	void _ForgetOpenPanels();
	// Whether a window runs modally over this one.
	bool _ModalWindowOpen() const;

	int32_t fImportPlacement = 0;
	VD_Wnd* fFbxBusy = nullptr;
	std::vector<AnimWnd*> fExportWindows;
	ExporterWnd* fExporterWnd = nullptr;
	std::vector<VD_Wnd*> fModelessWindows;
	bool fRenderWindowRunning = false;
	static constexpr int32_t kPanelKinds = 13;
	VD_DockingView* fPanels[kPanelKinds] = {};
	bool fPanelWasOpen[kPanelKinds] = {};
	bool fLayerSettingsWasOpen = false;
	bool fLayerCompsWasOpen = false;
	bool fKeyframeWasOpen = false;
	// The class of each docking tab group's shown palette when the panels were hidden.
	std::array<VD_String, 3> fSelectedTabClasses;
};
