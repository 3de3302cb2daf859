#pragma once

#include <cstdint>
#include <memory>

class KovoDoc;
class VD_AudioMixer;
class VD_Handler;
class VD_Message;
class VD_Path;
class VD_PathList;

// What the scripting side needs of the application: its folders, its preferences, its main
// window, the locked-object alert and the warning beep. The application object's host reads
// them from the application; tests install fakes.
class ScriptHost {
public:
	virtual ~ScriptHost();

	// "Scripts" in the "Support" folder of the program's "Resources" folder.
	virtual VD_Path ApplicationScriptsFolder();
	// The support folder's "Common" folder and, when it exists, its folder of the extra name;
	// null when "Common" is no folder.
	virtual std::unique_ptr<VD_PathList> SupportFolders(const char* subFolder, const char* extra);
	// The user content folder (the preference "EditableFilesDir"), or its subfolder of that
	// name; empty when the preference is empty.
	virtual VD_Path UserContentFolder(const char* subFolder);
	// The application's user-preferences message; a message of the host's own without an
	// application object.
	virtual VD_Message& Prefs();
	// The main window; null in the command-line modes.
	virtual VD_Handler* MainWindow();
	// The modal alert "The object is locked and cannot be modified." over the main window.
	virtual void ShowLockedAlert();
	virtual void WarningBeep();
	// A tool or menu script ran past its instruction budget: whether to stop it (true) or let it
	// run on. Asks the user through an alert on the interface thread; stops it anywhere else.
	virtual bool AskToStopScript(const char* who);
	// Whether the calling thread is the interface thread.
	virtual bool OnInterfaceThread();

	// Requests to the application. The main window's main layer, which takes the editing
	// requests, and what scripts ask of it; without one: null, false, "" and no mixer.
	virtual VD_Handler* MainLayerHandler();
	virtual bool IsCopyable();
	virtual bool IsPasteable();
	virtual bool IsPlaying();
	// The current tool's name: "" without a tool, null for a tool without a name.
	virtual const char* CurrentToolName();
	// The main layer's mixer, only on the interface thread that plays it.
	virtual VD_AudioMixer* AudioMixer();
	// The main layer rebuilds its soundtrack's tracks; only on the interface thread.
	virtual void BuildSoundtrack();
	// Whether the main window shows its Layers panel; imports open it first.
	virtual bool HasLayersPanel();
	// The main window's Layers panel; null when it is closed, and off the interface thread.
	virtual VD_Handler* LayersPanel();
	// The timeline follows the channels selected in the document; nothing without a timeline.
	virtual void UpdateSelectedChannels();
	// Hands the message to the main window's thread, to be handled after the caller returns;
	// false when there is no main window.
	virtual bool PostToMainWindow(std::unique_ptr<VD_Message> message);
	// Gives a document loaded for a script the source roots of the application's documents.
	virtual void GiveSourceRoots(KovoDoc& document);
};

// The host in force: the one installed, else the application's.
ScriptHost& CurrentScriptHost();
// Sends the message to the current host's main window: only from the interface thread, and only
// while there is a main window.
void SendToMainWindow(int32_t code);
// The same with a message of parameters.
void SendToMainWindow(VD_Message& message);
// How the application's host gives loaded documents their source roots: the application
// registers it (null: none).
using SourceRootsHook = void (*)(KovoDoc& document);
void SetSourceRootsHook(SourceRootsHook hook);
// How the application's host finds the main window's main layer, where the scripts' editing
// requests go: the application registers it (null: none).
using MainLayerHook = VD_Handler* (*)();
void SetMainLayerHook(MainLayerHook hook);
// What scripts ask of the main layer's state; each answers false without a main layer. The
// application registers them (null: none, every answer false).
struct MainLayerQueries {
	bool (*isCopyable)() = nullptr;
	bool (*isPasteable)() = nullptr;
	bool (*isPlaying)() = nullptr;
	// The main layer's mixer (made on first use), its current tool's name, and the rebuild of
	// its soundtrack from the document.
	VD_AudioMixer* (*audioMixer)() = nullptr;
	const char* (*currentToolName)() = nullptr;
	void (*buildSoundtrack)() = nullptr;
	// The Timeline's rows follow the selection.
	void (*updateSelectedChannels)() = nullptr;
	// The main window's Layers panel, null when it is closed.
	VD_Handler* (*layersPanel)() = nullptr;
};
void SetMainLayerQueries(const MainLayerQueries* queries);
// Null puts the application's host back. The caller keeps the host alive while installed.
void SetScriptHost(ScriptHost* host);

// The program-wide "ClassicPointEditingKeys" preference, read when the preferences load.
bool& ClassicPointEditingKeys();
