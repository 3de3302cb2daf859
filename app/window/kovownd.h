#pragma once

#include "vd_guibase/shell/vd_wnd.h"

// The program's main window in the full interface. It is made by the start, placed over the
// screen's work area, shown and made the application's main window; its final teardown stores
// its state and ends the message loop. Documents, the main layer and the panels come into it
// as they are built; until then a bare layer shows the theme's background.
class KovoDoc;
struct LocateFileRequest;
class VD_Message;
class VD_Path;
class VD_String;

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

	// Document services of the File menu and the developer commands; the command router
	// dispatches to them.
	// The message of the Install Script command: without "path" it explains the folder layout
	// and asks for a folder (its answer comes back as this command with "path"), or offers to set
	// up the content folder first; with "path" it installs that folder and reloads the scripts.
	static constexpr int32_t kInstallScriptCommand = 3597;
	void InstallScript(const VD_Message* message);
	// Remove Comments & Tags on a document, asked over the owner: a beep without a document.
	// Nothing is recorded for undo.
	static void StripCommentsAndTags(VD_Wnd* owner, KovoDoc* document);

	// Missing files of a document being read or saved. The window answers the search's
	// requests while it lives (on the interface thread, also from inside the waits of the
	// document tasks).
	// Asks whether the user wants to locate the file, then for the file itself, until a file is
	// chosen or the user says no; a chosen file (with the request's suffix) goes into the
	// request's path and its folder is remembered for the read's other missing files. The check
	// box ends the questions for the rest of the read.
	void AskToLocateFile(LocateFileRequest& request);

private:
	static void _LocateFileRequested(LocateFileRequest& request, void* window);
};
