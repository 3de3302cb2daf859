#pragma once

#include <cstdint>
#include <vector>

#include "vd_base/foundation/vd_string.h"

class VD_Handler;
class VD_Wnd;

// The system's file and folder choosers. They answer through the caller's reply handler: on a
// choice a message with the reply code and "path" (the chosen file or folder, UTF-8) is handed
// to the handler's SendMessage before the function returns; a cancel sends nothing. The C
// library's numeric locale is set back to "C" after every file chooser. Interface thread only.

// Where a chooser opens when its caller names no folder: the folder the hook answers (the
// application's current document's), else the folder of the last choice made in any chooser,
// else the user's documents folder; never the process's working folder.
using ChooserFolderHook = VD_String (*)();
void SetChooserFolderHook(ChooserFolderHook hook);

// One entry of the file-type list of a document save chooser.
struct VD_DocumentFormat {
	VD_String name;
	// Without the dot.
	VD_String extension;
	int32_t id = 0;
};

// The save chooser of document formats: proposes the default path's name (else "Untitled"),
// offers the formats in order (else the document kind's filter when the kind is above 0, else
// every file), and answers "path" and, when formats were given, "documentformat" (the id of the
// chosen format, "%d"). A name chosen without an extension gets the chosen format's.
void ShowSaveFileDialog(VD_Wnd* owner, const char* title, VD_Handler* replyHandler,
    int32_t replyCode, const char* defaultPath, const char* initialFolder, int32_t documentKind,
    const std::vector<VD_DocumentFormat>* formats);
// A save chooser for any file, proposing the whole default path; answers "path".
void SaveFile(VD_Wnd* owner, const char* title, VD_Handler* replyHandler, int32_t replyCode,
    const char* defaultPath, const char* initialFolder);
// An open chooser with one filter (description default "All Files", pattern default "*.*";
// several patterns separated by ";"). With multiple set, "path" is a sub-message whose
// parameter names are the chosen paths. True when the user chose.
bool OpenFile(VD_Wnd* owner, const char* title, VD_Handler* replyHandler, int32_t replyCode,
    const char* description, const char* pattern, const char* initialFolder, bool multiple);
// The folder chooser, opening in initialFolder when given: answers "path" when an existing
// folder was chosen. True when the chooser gave a path at all (also one that proved not to be a
// folder).
bool SelectFolder(VD_Wnd* owner, const char* title, VD_Handler* replyHandler, int32_t replyCode,
    const char* initialFolder = nullptr);
