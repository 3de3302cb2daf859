#include "export/exportproblem.h"

#include "vd_base/foundation/vd_alerthook.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_filedialogs.h"
#include "vd_widgets/dialogs/vd_alert.h"
#include "vd_widgets/dialogs/vd_smartalert.h"

namespace {

// The localised text of a key under the window's root, with its default.
VD_String ExportProblemText(const char* root, const char* keyAndDefault)
{
	VD_String keyPath(root);
	keyPath.Append(keyAndDefault);
	return VD_String(LocalizeText(keyPath.Buffer()));
}

} // namespace

void ExportProblemOpenFileHandler::HandleMessage(VD_Message* message)
{
	if (message == nullptr || message->fWhat != kChooserAnswer)
		return;
	path.Set(message->GetString("path").Buffer());
}

ExportProblemDialogs ExportProblemDialogs::System()
{
	ExportProblemDialogs dialogs;
	dialogs.showSmartAlert
	    = [](VD_SmartAlert& alert, VD_Wnd* parent) { return alert.Show(parent); };
	dialogs.openFile = [](VD_Wnd* owner, const char* title, VD_Handler* handler, int32_t code,
	                       const char* description, const char* pattern) {
		(void)OpenFile(owner, title, handler, code, description, pattern, nullptr, false);
	};
	dialogs.selectFolder = [](VD_Wnd* owner, const char* title, VD_Handler* handler, int32_t code) {
		(void)SelectFolder(owner, title, handler, code);
	};
	dialogs.quickAlert
	    = [](VD_Wnd* parent, const char* message, int32_t kind, const char* informative) {
		      (void)VD_QuickAlert(parent, message, kind, informative);
	      };
	return dialogs;
}

bool ReportExportProblem(const ExportProblemDialogs& dialogs, const char* textRoot,
    bool folderAndLayerComp, VD_Wnd* window, int32_t code, VD_Path& path, bool* askFlag,
    const char* extraText)
{
	const char* root = textRoot != nullptr ? textRoot : "";
	const bool projectMissing = code == kExportProblemProjectMissing;
	const bool folderMissing = folderAndLayerComp && code == kExportProblemFolderMissing;
	if (projectMissing || folderMissing) {
		VD_SmartAlert alert;
		alert.fMessage = projectMissing
		    ? ExportProblemText(root,
		        "TheProjectIsMissingLocateIt=The project file shown below is missing! Would you "
		        "like to locate it?")
		    : ExportProblemText(root,
		        "TheExportFolderIsMissingLocateIt=The export folder specified in this profile is "
		        "missing! Would you like to locate it?");
		alert.fInformativeText.Set(path.Buffer());
		alert.fButton1 = ExportProblemText(root, "Locate=Locate");
		alert.fButton2.Set(LocalizeText("/Strings/Cancel=Cancel"));
		if (projectMissing && askFlag != nullptr)
			alert.fCheckBoxText = ExportProblemText(
			    root, "SkipAllMissingProjectFiles=Skip all missing project files");
		const int32_t answer = dialogs.showSmartAlert ? dialogs.showSmartAlert(alert, window) : -1;
		if (answer != 0) {
			if (projectMissing && askFlag != nullptr)
				*askFlag = !alert.fCheckBoxState;
			return false;
		}
		ExportProblemOpenFileHandler handler;
		const VD_String title(ExportProblemText(root, "Find=Find"), " ");
		if (projectMissing) {
			const VD_String extension = path.Extension();
			const VD_String description(extension, ExportProblemText(root, "Files=Files"));
			const VD_String pattern("*.", extension);
			if (dialogs.openFile)
				dialogs.openFile(window, VD_String(title, path.FileName()).Buffer(), &handler,
				    ExportProblemOpenFileHandler::kChooserAnswer, description.Buffer(),
				    pattern.Buffer());
			if (handler.path.IsEmpty() || !handler.path.IsFile())
				return false;
		} else {
			if (dialogs.selectFolder)
				dialogs.selectFolder(window, VD_String(title, path.FileName()).Buffer(), &handler,
				    ExportProblemOpenFileHandler::kChooserAnswer);
			if (handler.path.IsEmpty() || !handler.path.IsFolder())
				return false;
		}
		path.Set(handler.path.Buffer());
		return true;
	}
	if (code == kExportProblemProjectUnreadable) {
		if (dialogs.quickAlert)
			dialogs.quickAlert(window,
			    ExportProblemText(root,
			        "ProjectFileUnreadable=The project file listed below could not be read. It "
			        "may corrupt or unavailable due to access permissions.")
			        .Buffer(),
			    1, path.Buffer());
		return false;
	}
	if (folderAndLayerComp && code == kExportProblemLayerCompMissing) {
		const VD_String format = ExportProblemText(root,
		    "LayerCompNotFound=The layer comp (%s) designated to be exported from the file below "
		    "was not found in the project.");
		const VD_String message(format.Buffer(), extraText != nullptr ? extraText : "");
		if (dialogs.quickAlert)
			dialogs.quickAlert(window, message.Buffer(), 1, path.Buffer());
		return false;
	}
	return false;
}
