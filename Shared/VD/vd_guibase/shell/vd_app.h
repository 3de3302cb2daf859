#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_string.h"

class VD_ArgumentList;
class VD_Path;
class VD_PathList;
class VD_BaseImage;
class VD_Font;
class VD_ResourceImages;
class VD_StringTable;
class VD_Wnd;
struct rgb_color;

// The framework's application object: one per process, built by the entry function as an
// automatic object and run by Run. It owns the process-wide message stores (the user
// preferences, the application settings and the string table), the instance lock and the lock
// under which messages climbing from windows are handled. The program's application class
// derives from it and overrides the virtual operations.
class VD_App : public VD_Handler {
public:
	explicit VD_App(const char* name);
	~VD_App() override;
	VD_App(const VD_App&) = delete;
	VD_App& operator=(const VD_App&) = delete;

	// The application object, null while there is none.
	static VD_App* Instance();

	// The "Support" folder of the resources.
	virtual VD_Path SupportFolder();
	// The script folders of the sub-folder for the variant; null when there are none.
	virtual std::unique_ptr<VD_PathList> ScriptFolders(const char* subFolder, const char* variant);
	// The factory content below the support folder: "Scripts" and "Tools" alone; else the
	// "Common" folder (without an edition only when commonWithoutEdition is set), the name below
	// it when given, and the edition's folder with the same name when it exists. Null when the
	// first is no folder.
	static std::unique_ptr<VD_PathList> ResourceFoldersIn(const VD_Path& supportFolder,
	    const char* name, const char* edition, bool commonWithoutEdition);
	// The support folder's "Common" folder (with the sub-folder below it when given) and, when
	// the extra folder of the support folder exists, that folder; null when the first is no
	// folder.
	std::unique_ptr<VD_PathList> SupportFolders(const char* subFolder, const char* extraFolder);
	static std::unique_ptr<VD_PathList> SupportFoldersIn(
	    const VD_Path& supportFolder, const char* subFolder, const char* extraFolder);
	// The application's folder of that name in the user's editable files; empty here.
	virtual VD_Path CustomFolder(const char* folderName);
	// Asked for every key before the window sees it; true consumes the key.
	virtual bool KeyDownHook(int32_t key, int32_t modifiers);
	virtual bool KeyUpHook(int32_t key, int32_t modifiers);
	// Takes the instance lock named from the version and the name; another process holding it
	// sets fAnotherInstanceRunning.
	virtual void CreateInstanceMutex();
	// Takes the instance lock of that name (blanks and all) in place of the one held.
	void CreateNamedInstanceMutex(const char* name);
	// The application's start; it may call Quit to end without a message loop.
	virtual void Start(const char* firstDocumentPath);
	virtual void OnQuit();
	// The user's preferences file, else the shipped defaults; "prefs_path" always names the
	// user's file. Overriders call the base first.
	virtual void LoadPreferences();
	virtual void LoadAppSettings();
	virtual VD_Wnd* MainWindow();
	// The window that stands for the application when the session ends.
	virtual VD_Wnd* FrontWindow();
	virtual void LoadKeyBindings();
	// The interface colours from the preferences, and back.
	virtual void LoadColorTheme();
	virtual void SaveColorTheme();

	// Loads everything in order, starts the application, runs the message loop unless the start
	// already quit, and saves the theme, the preferences and the settings when fSaveAtQuit is
	// set. Returns the quit code.
	int32_t Run();
	// Marks the application as ending; then OnQuit, or with callOnQuit false a quit posted to the
	// running loop.
	void Quit(bool callOnQuit);
	// Switch the multitouch input on and off.
	void StartTouchInput();
	void StopTouchInput();

	// The pair the windows hold around HandleMessage of the application object. The lock may be
	// taken again by the thread holding it.
	[[nodiscard]] bool LockApp();
	void UnlockApp();
	// The last step of a message that climbed from a window without an owner: HandleMessage
	// under the lock; dropped when the lock cannot be had.
	void HandleMessageLocked(VD_Message* message);
	void CloseInstanceMutex();

	VD_Message& GetPrefs() { return fPrefs; }
	VD_Message& GetAppSettings() { return fAppSettings; }
	const char* AppName() const { return fName.Buffer(); }
	const char* VersionText() const { return fVersion.Buffer(); }
	// The version text before its first ".": "13" for "13.5.4".
	VD_String MajorVersion() const;

	// Settings files and folders. The shared data folder holds the shipped defaults, read from
	// the installation; everything the program writes goes under the user's folders.
	VD_Path GetSharedDataFolder();
	VD_Path UserPrefsDir();
	VD_Path UserPrefsFile();
	VD_Path UserPrefsParentFolder();
	VD_Path GetExporterSettingsPath();
	// The user's application settings file, and the installation's copy read when the user has
	// none.
	VD_Path AppSettingsFile();
	VD_Path SharedAppSettingsFile();
	VD_Path DefaultSettingsFile();
	// Written through a temporary file renamed into place; a failure is reported on the console
	// and leaves the file and the message as they were.
	bool SaveUserPrefs();
	bool SaveAppSettings();

	void SetPrefColor(const char* key, const rgb_color& color);
	// The colour with alpha 255; false (colour untouched) when the key is absent.
	bool GetPrefColor(const char* key, rgb_color& color);

	// The string table of the chosen language.
	VD_StringTable& StringTable() { return *fStringTable; }
	// The table's text for a bare key path, else the path itself.
	const char* LookupString(const char* path) const;
	// Clears and loads the table of the "Locale" preference.
	void LoadStringTable();
	// Rebuilds the eight interface fonts from the system's fonts and the preferences.
	void SetUpUIFonts();
	// The folder of installed font files.
	VD_Path GetFontsFolder();
	// An outline font from the named file of the fonts folders set at SetUpUIFonts; null when
	// it cannot be loaded.
	std::unique_ptr<VD_Font> LoadSystemFont(const char* fileName);

	// The resource-image cache, current for the application's life.
	VD_ResourceImages& ResourceImages() { return *fResourceImages; }
	// Loads the named image into the caller's image; false when no folder has it.
	[[nodiscard]] bool FindResourceImage(
	    const char* name, bool tint, VD_BaseImage& image, const rgb_color* tintColor);

	// Process-wide start-up state written by the entry function.
	static VD_ArgumentList& ProgramArguments();
	static VD_PathList& DocumentsToOpen();
	static VD_String& FirstDocumentPath();

	VD_String fName;
	VD_String fFolderName;
	VD_String fName2;
	VD_String fVersion;
	bool fAnotherInstanceRunning = false;
	VD_String fInstanceMutexName;
	bool fSaveAtQuit = true;
	bool fQuitting = false;
	bool fLoadStringTable = true;

private:
	// The settings file of that suffix in the folder.
	VD_Path _SettingsFile(VD_Path folder, const char* suffix) const;

	VD_Message fPrefs;
	VD_Message fAppSettings;
	std::unique_ptr<VD_StringTable> fStringTable;
	std::unique_ptr<VD_ResourceImages> fResourceImages;
	// Handles of the platform's thread layer; 0 for none.
	uint64_t fInstanceMutex = 0;
	uint64_t fAppMutex = 0;
};

// Taskbar progress of a window: recorded by the window layer, with no effect on this desktop.
// Nothing for a window without a native window.
void BeginTaskbarProgress(VD_Wnd* window);
// Percent of 100.
void SetTaskbarProgress(int32_t percent, VD_Wnd* window);
void EndTaskbarProgress(VD_Wnd* window);
