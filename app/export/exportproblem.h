#pragma once

#include <cstdint>
#include <functional>

#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_path.h"

class VD_SmartAlert;
class VD_Wnd;

// Receives the answer of the file or folder chooser that locates a missing project or folder.
class ExportProblemOpenFileHandler : public VD_Handler {
public:
	static constexpr int32_t kChooserAnswer = -1000;

	void HandleMessage(VD_Message* message) override;

	VD_Path path;
};

// The dialogs a problem report uses; tests give answers of their own.
struct ExportProblemDialogs {
	std::function<int32_t(VD_SmartAlert& alert, VD_Wnd* parent)> showSmartAlert;
	std::function<void(VD_Wnd* owner, const char* title, VD_Handler* handler, int32_t code,
	    const char* description, const char* pattern)>
	    openFile;
	std::function<void(VD_Wnd* owner, const char* title, VD_Handler* handler, int32_t code)>
	    selectFolder;
	std::function<void(VD_Wnd* parent, const char* message, int32_t kind, const char* informative)>
	    quickAlert;

	// The system's alerts and choosers.
	static ExportProblemDialogs System();
};

// Problem codes of a queue window taking documents from an export profile.
constexpr int32_t kExportProblemProjectMissing = -6;
constexpr int32_t kExportProblemProjectUnreadable = -7;
constexpr int32_t kExportProblemFolderMissing = -11;
constexpr int32_t kExportProblemLayerCompMissing = -2;

// Shows the alert of a problem under the window's text root ("/Windows/Exporter/" or
// "/Windows/BatchExport/"); for a missing project (-6) or folder (-11) the user may locate it.
// True only when an existing file or folder was located and put into path. askFlag (for -6)
// receives false when the user cancelled with "skip all missing project files" ticked. The
// exporter (folderAndLayerComp false) knows only the two project problems.
bool ReportExportProblem(const ExportProblemDialogs& dialogs, const char* textRoot,
    bool folderAndLayerComp, VD_Wnd* window, int32_t code, VD_Path& path, bool* askFlag,
    const char* extraText);
