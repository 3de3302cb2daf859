#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/foundation/vd_path.h"
#include "vd_guibase/shell/vd_app.h"

class KovoWnd;
class ScriptManager;
class VD_Message;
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
	// The exit status of a mode this build cannot run yet, and of a start that failed.
	static constexpr int32_t kModeUnavailable = 2;
	static constexpr int32_t kStartFailed = 1;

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
	// Whether this build runs the mode; the others say so and end at once.
	static bool IsAvailable(StartMode mode);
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
	VD_Wnd* FrontWindow() override;
	// The shortcut hooks: keys reach an edited text field first (Control with A, C, V or X
	// too), everything else the shortcut bindings.
	bool KeyDownHook(int32_t key, int32_t modifiers) override;
	bool KeyUpHook(int32_t key, int32_t modifiers) override;
	void LoadKeyBindings() override;
	// No lock for the modes whose table row names none.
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

private:
	// Posts the quit and marks the run so that the message loop is skipped.
	void _EndProcess();
	// The process arguments without the program path.
	static void _ModeArguments(VD_StringList& list);
	void _RegisterFormats();
	// Every argument an export profile: the program is started again as the exporter.
	bool _RelaunchAsExporter();
	void _StartTouchSupport();
	void _StartFullInterface(const char* firstDocumentPath);

	int32_t& fExitStatus;
	std::unique_ptr<ScriptManager> fScriptManager;
	KovoWnd* fMainWindow = nullptr;
	StartMode fMode = StartMode::kFullInterface;
	bool fFullInterface = false;
};
