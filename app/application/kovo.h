#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/foundation/vd_path.h"
#include "vd_guibase/shell/vd_app.h"

class CommandLineRenderer;
class KovoDoc;
class KovoWnd;
class ScriptManager;
class UpdateChecker;
class VD_KeyBindingNode;
class VD_Message;
class VD_PathList;
class VD_ProgressWnd;
class VD_StringList;

// The application object: chooses the start-up mode from the first command-line argument and
// runs it. The command-line modes end without a message loop and save no settings; the full
// interface opens the main window and runs the loop until it closes.
class Kovo : public VD_App {
public:
	enum class StartMode : int32_t {
		kFullInterface,
		kExporter,
		kBatchExport,
		kRenderWithWindow,
		kCommandLineRender,
		kInformation,
		kFileFormatTools,
	};

	// What the first argument decides: the mode, whether a message loop runs, whether the
	// settings are saved at quit, and the instance lock's name (empty for none).
	struct ModeInfo {
		StartMode mode;
		bool messageLoop;
		bool savesSettings;
		const char* lockName;
	};

	// The preferences-format marker and its value.
	static constexpr char kPrefsVersionKey[] = "KovoVersion";
	static constexpr char kPrefsVersion[] = "20220425";
	// The exit status of a start that failed.
	static constexpr int32_t kStartFailed = 1;
	// A render in a progress window could not write its output.
	static constexpr int32_t kRenderFailed = 1;

	// exitStatus receives the process's exit status: 0 when the mode did all it was asked.
	explicit Kovo(int32_t& exitStatus);
	~Kovo() override;

	// "Kovo Vantor", or with the version "Kovo Vantor 13".
	static VD_String ProductName(bool withVersion);
	// The row of the mode table the first argument selects, compared in lower case; anything
	// unknown, and none, gives the full interface.
	static ModeInfo ModeInfoFor(const char* firstArgument);
	static StartMode ModeForArgument(const char* firstArgument);
	// Whether the mode ends without a message loop.
	static bool EndsAtOnce(StartMode mode);
	// The factory shortcuts file: "Text/KeyBindings.json" in the resources beside the program.
	static VD_Path FactoryShortcutsPath();
	// The preferences-format check of the start: without the marker every key goes but
	// "Locale"; the marker is then stored with its current value.
	static void CheckPreferencesFormat(VD_Message& prefs);

	void Start(const char* firstDocumentPath) override;
	// The framework's preferences, then the program-wide preferences read from them.
	void LoadPreferences() override;
	// The framework's application settings; a content folder stored there wins.
	void LoadAppSettings() override;
	// Windows close, scripts save their preferences and the preferences go back into the
	// message; the framework then saves it when the mode allows.
	void OnQuit() override;
	VD_Wnd* MainWindow() override;
	// The main window, else the batch export window, else the render progress window.
	VD_Wnd* FrontWindow() override;
	// The named folder inside the user content folder, found without regard to letter case;
	// empty when no content folder is set.
	VD_Path CustomFolder(const char* folderName) override;
	// The shortcut hooks: keys reach an edited text field first (Control with A, C, V or X
	// too), everything else the shortcut bindings.
	bool KeyDownHook(int32_t key, int32_t modifiers) override;
	bool KeyUpHook(int32_t key, int32_t modifiers) override;
	void LoadKeyBindings() override;
	// No lock for the modes whose table row names none; the render with a window runs at
	// below-normal priority.
	void CreateInstanceMutex() override;

	// The factory shortcuts; when they cannot be loaded the fatal alert is shown and the process
	// ends at once with a failure status, nothing saved.
	void LoadShortcuts();
	// The user content folder, with the sub-folder appended when one is given; empty when no
	// content folder is set.
	VD_Path UserContentPath(const char* subFolder) const;
	// The mode of this run; the full interface until Start chose.
	StartMode Mode() const { return fMode; }
	bool IsFullInterface() const { return fFullInterface; }
	// The main window's final teardown tells the application it is gone.
	void MainWindowClosed(KovoWnd* window);

	// The one script engine, made with the application object (command-line modes included);
	// its layer-script runner is the model's layer-script host while it lives.
	ScriptManager& Scripts() { return *fScriptManager; }

	// User shortcut sets and their watch (kovo_shortcuts.cpp), the user content folder
	// (kovo_content.cpp), install and resource paths (kovo_paths.cpp), small services
	// (kovo_services.cpp).

	// Message codes of the application object.
	static constexpr int32_t kContentFolderMessage = 1011;
	static constexpr int32_t kShortcutsFileChanged = 1012;
	static constexpr int32_t kShortcutSetChanged = -100975;
	static constexpr int32_t kContentFoldersChanged = -100992;
	// The content folder's own name.
	static constexpr char kContentFolderName[] = "Kovo Vantor";

	// 1011 (content folder), 1012 and -100975 (shortcut file and set); others are ignored.
	void HandleMessage(VD_Message* message) override;
	// The user's shortcut set over the factory set: checked against the factory version (the
	// update question, a damaged set moved aside), loaded and watched.
	void LoadUserShortcuts();
	// The user's set file, from the content folder's shortcut folder, else the "Bindings" folder
	// beside the preferences folder; empty when the set is not found.
	VD_Path UserShortcutsFile(const char* setName);
	// The file the application watches for changes; empty before the first user set.
	const VD_String& WatchedShortcutsPath() const { return fWatchedShortcutsPath; }
	// The start check: the prompt at most once a day while there is no content folder, the
	// update question once per version, then the shared resources.
	void CheckContentFolder();
	// Creates or updates the content folder in location (its parent, or the folder itself),
	// which then names the content folder.
	void SetUpContentFolder(VD_Path& location);
	// The factory content: "Scripts" and "Tools" alone, else the "Common" folder (with the name
	// below it) and the edition's; null when the first is no folder.
	std::unique_ptr<VD_PathList> ResourceFolders(const char* name, const char* edition);
	VD_Path FactoryLibraryFolder();
	VD_Path UserLibraryFolder() const;
	// The tags to offer: the document's and "AppGeneralTags", sorted, each once; caller owns.
	[[nodiscard]] std::unique_ptr<VD_StringList> GeneralTagList(KovoDoc* document);
	// The preference values into the message, and the file written.
	void SavePreferences();
	ScriptManager* GetScriptManager() { return fScriptManager.get(); }
	// The update checker of the full interface; null in every other mode.
	UpdateChecker* Updater() const { return fUpdateChecker.get(); }
	// The running application object; null when there is none or it is another kind.
	static Kovo* Instance();

	// Media files this build cannot decode (kovo_media.cpp): the media layer reports them, from
	// any thread, while documents open their media; each file is listed once.
	VD_StringList UnsupportedMediaFiles() const;
	void AddUnsupportedMediaFile(const char* path);

protected:
	// An alert through a hook of a headless run or a test when one is registered, else the
	// program's own (VD_DoAlert): Return presses the first button, Escape the second. The index
	// of the chosen button, -1 for none.
	static int32_t _Alert(int32_t kind, const char* message, const char* informative,
	    const char* detail, const char* button1, const char* button2 = nullptr,
	    const char* button3 = nullptr);

private:
	// Posts the quit and marks the run so that the message loop is skipped.
	void _EndProcess();
	// The process arguments without the program path.
	static void _ModeArguments(VD_StringList& list);
	void _RegisterFormats();
	// Every argument an export profile: the program is started again as the exporter.
	bool _RelaunchAsExporter();
	void _StartTouchSupport();
	// Another run holds the instance lock: hands it this start's documents. False when no
	// window of the mode listens, and this run goes on as the first.
	bool _HandToRunningInstance();
	// The progress-window render: the renderer opens the window or ends the program.
	void _StartRenderWithWindow();
	void _StartExporter();
	void _StartFullInterface(const char* firstDocumentPath);

	// The content folder's prompt (no "path") and chosen location.
	void _HandleContentFolderMessage(VD_Message* message);
	bool _AcceptContentLocation(const VD_Path& location);
	void _ChooseContentFolder();
	// The shortcut watch follows the binding manager's file.
	void _RenewShortcutsWatch();
	void _ReloadWatchedShortcuts();

	int32_t& fExitStatus;
	std::unique_ptr<ScriptManager> fScriptManager;
	std::unique_ptr<UpdateChecker> fUpdateChecker;
	// The renderer of the progress-window mode, kept until the quit has closed its window.
	std::unique_ptr<CommandLineRenderer> fWindowRenderer;
	KovoWnd* fMainWindow = nullptr;
	StartMode fMode = StartMode::kFullInterface;
	bool fFullInterface = false;

	// The shortcuts file the folder watcher watches for the application; empty for none.
	VD_String fWatchedShortcutsPath;

	// The media files this build cannot decode, with their lock.
	struct UnsupportedMedia;
	std::unique_ptr<UnsupportedMedia> fUnsupportedMedia;
	static void _UnsupportedMediaReported(const char* path);
};

// The 32-bit installation of the same version, which some export formats need: never present
// on this system.
bool Is64BitWindows();
VD_Path Find32BitInstallPath();
bool Has32BitInstall();
bool OpenIn32BitInstall(const char* documentPath);
// The open chooser's patterns of every kind of file the main window opens.
VD_String OpenDialogPattern();
// Rebuilds the shared-resource folders the missing-file search looks in, from the content
// folder's "Shared Resources".
void RescanSharedResources();
// Copies (or, structure only, re-creates the folders of) source into target. Links are never
// followed and nothing is written through one; folders whose names begin with "." and the
// source folders of the skip list are passed over. done counts the files seen; with total above
// 0 files are copied and the progress window, when there is one, follows done / total.
void CopyFolderTree(const char* source, const char* target, VD_ProgressWnd* progress,
    int32_t& done, int32_t& total, bool structureOnly, const VD_StringList* skip);
// The tool scripts' default names become the string table's texts for their keys unless the
// table translates them; so do their groups' names (RegisterToolGroupNames).
void RegisterToolNameStrings(Kovo& app);
// Every tool's group key "<key path>=<default>" gives the table the default text for the path
// when it has none, so that the shortcut tree can name the groups.
void RegisterToolGroupNames(Kovo& app);
// Adds every tool script's entry to the tree (the filter as the script manager takes it).
void AddToolShortcutsCallback(VD_KeyBindingNode* tree, const char* filter);
// Asks the main window for a full redraw; nothing before it exists.
void RedrawMainWindow(Kovo& app);
