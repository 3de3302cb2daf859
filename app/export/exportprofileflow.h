#pragma once

#include <cstdint>
#include <functional>

#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"

class BatchRecentProfiles;
class VD_Menu;
class VD_Message;
class VD_Wnd;

// Brings the recent-profile items (5410 to 5419) and the clear item (5450) of the menu in line
// with the slots: the file name, enabled, for a slot naming an existing file, else "-" disabled.
// Nothing happens without a menu (one not built yet).
void UpdateBatchRecentProfilesMenu(VD_Menu* menu, const BatchRecentProfiles& recent);

// Opening and saving export profiles, once for both queue windows: without "path" the message
// shows the chooser (which answers the window with the same message and "path"); with it the
// profile is read and applied, or the queue written. The window half says how a profile is
// read, applied, written and remembered.
class ExportProfileFlow {
public:
	// The choosers and the alert; tests give answers of their own.
	struct Dialogs {
		std::function<void(VD_Wnd* owner, const char* title, VD_Handler* replyHandler,
		    int32_t replyCode, const char* description, const char* pattern,
		    const char* initialFolder)>
		    openFile;
		std::function<void(VD_Wnd* owner, const char* title, VD_Handler* replyHandler,
		    int32_t replyCode, const char* defaultPath, const char* initialFolder)>
		    saveFile;
		std::function<void(
		    VD_Wnd* parent, const char* message, int32_t kind, const char* informative)>
		    quickAlert;
		// The application's name, which leads the file-type description.
		std::function<VD_String()> applicationName;

		static Dialogs System();
	};

	// The text root ("/Windows/Exporter/" or "/Windows/BatchExport/"), the key and default of
	// the file-type text under it, and the messages that answer the open and save choosers.
	ExportProfileFlow(
	    const char* textRoot, const char* fileTypeKey, int32_t openCode, int32_t saveCode);
	virtual ~ExportProfileFlow();

	void SetDialogs(Dialogs dialogs) { fDialogs = std::move(dialogs); }

	// The open message: the chooser without "path", else read, apply and remember the profile;
	// a profile that cannot be read leaves the queue alone and shows the load-failure alert.
	void OpenProfile(const VD_Message* message);
	// The save message: the chooser without "path", else write the queue to the path with the
	// profile extension; the written profile becomes the current one and is remembered, a
	// failure shows the save-failure alert and keeps the current one.
	void SaveProfile(const VD_Message* message);

protected:
	// The window the dialogs belong to and whose messages carry the answers.
	virtual VD_Wnd* ProfileWindow() = 0;
	virtual VD_Handler* ProfileAnswerHandler() = 0;
	// The path of the profile saved last; empty when there is none.
	virtual VD_Path CurrentProfilePath() const = 0;
	// Reads the profile and, when that worked, applies it to the queue.
	virtual bool ReadAndApplyProfile(const VD_Path& path) = 0;
	// Writes the queue as a profile at the path; when that worked the profile becomes current.
	virtual bool WriteProfile(const VD_Path& path) = 0;
	// Puts the path at the top of the recent profiles and refreshes their menu.
	virtual void RememberProfile(const VD_Path& path) = 0;

private:
	VD_String _Text(const char* keyAndDefault) const;

	VD_String fTextRoot;
	VD_String fFileTypeKey;
	int32_t fOpenCode;
	int32_t fSaveCode;
	Dialogs fDialogs;
};
