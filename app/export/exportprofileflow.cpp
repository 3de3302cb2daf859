#include "export/exportprofileflow.h"

#include "lib_kovo/render/batchprofile.h"
#include "vd_base/foundation/vd_alerthook.h"
#include "vd_base/foundation/vd_documentkinds.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_filedialogs.h"
#include "vd_widgets/dialogs/vd_alert.h"
#include "vd_widgets/menus/vd_menu.h"

namespace {

// The profile kinds the open chooser shows: export profiles, their older name and JSON.
constexpr int32_t kExportProfileFlowKinds[] = {5, 14, 1000};
constexpr int32_t kExportProfileFlowKind = 5;

// The path with the profile extension: another one replaced, a missing one added.
VD_Path ExportProfileFlowPath(const char* chosen)
{
	const VD_String extension = DocumentKindExtension(kExportProfileFlowKind, false);
	VD_Path path = PathWithDocumentExtension(chosen, kExportProfileFlowKind);
	if (!LowercaseExtension(path.Buffer()).Equals(extension))
		path.AppendExtension(extension.Buffer());
	return path;
}

} // namespace

ExportProfileFlow::Dialogs ExportProfileFlow::Dialogs::System()
{
	Dialogs dialogs;
	dialogs.openFile = [](VD_Wnd* owner, const char* title, VD_Handler* handler, int32_t code,
	                       const char* description, const char* pattern,
	                       const char* initialFolder) {
		(void)OpenFile(owner, title, handler, code, description, pattern, initialFolder, false);
	};
	dialogs.saveFile = [](VD_Wnd* owner, const char* title, VD_Handler* handler, int32_t code,
	                       const char* defaultPath, const char* initialFolder) {
		SaveFile(owner, title, handler, code, defaultPath, initialFolder);
	};
	dialogs.quickAlert
	    = [](VD_Wnd* parent, const char* message, int32_t kind, const char* informative) {
		      (void)VD_QuickAlert(parent, message, kind, informative);
	      };
	dialogs.applicationName = [] {
		return VD_String(VD_App::Instance() != nullptr ? VD_App::Instance()->AppName() : "Kovo");
	};
	return dialogs;
}

ExportProfileFlow::ExportProfileFlow(
    const char* textRoot, const char* fileTypeKey, int32_t openCode, int32_t saveCode)
    : fTextRoot(textRoot != nullptr ? textRoot : "")
    , fFileTypeKey(fileTypeKey != nullptr ? fileTypeKey : "")
    , fOpenCode(openCode)
    , fSaveCode(saveCode)
    , fDialogs(Dialogs::System())
{
}

ExportProfileFlow::~ExportProfileFlow() = default;

VD_String ExportProfileFlow::_Text(const char* keyAndDefault) const
{
	VD_String keyPath(fTextRoot);
	keyPath.Append(keyAndDefault);
	return VD_String(LocalizeText(keyPath.Buffer()));
}

void ExportProfileFlow::OpenProfile(const VD_Message* message)
{
	if (message == nullptr || !message->HasKey("path")) {
		VD_String description(fDialogs.applicationName ? fDialogs.applicationName() : VD_String());
		description.Append(" ");
		description.Append(_Text(fFileTypeKey.Buffer()));
		VD_String patterns;
		for (int32_t kind : kExportProfileFlowKinds) {
			if (!patterns.IsEmpty())
				patterns.Append(";");
			patterns.Append(DocumentKindPattern(kind));
		}
		const VD_Path current = CurrentProfilePath();
		VD_String folder;
		if (!current.IsEmpty())
			folder.Set(current.ParentFolder().Buffer());
		if (fDialogs.openFile)
			fDialogs.openFile(ProfileWindow(),
			    _Text("OpenAnExportProfile=Open an export profile").Buffer(),
			    ProfileAnswerHandler(), fOpenCode, description.Buffer(), patterns.Buffer(),
			    folder.IsEmpty() ? nullptr : folder.Buffer());
		return;
	}
	// "path_sec" names a sandbox file reference, which this platform does not have.
	const VD_Path path(message->GetString("path").Buffer());
	if (!path.IsEmpty() && ReadAndApplyProfile(path)) {
		RememberProfile(path);
		return;
	}
	if (fDialogs.quickAlert)
		fDialogs.quickAlert(ProfileWindow(),
		    _Text("ExportFileCouldNotBeLoaded=The export profile could not be loaded!").Buffer(), 1,
		    _Text("ErrorReadingExportProfile=An error occurred while reading the file. It may be "
		          "damaged or unavailable due to access permissions")
		        .Buffer());
}

void ExportProfileFlow::SaveProfile(const VD_Message* message)
{
	if (message == nullptr || !message->HasKey("path")) {
		const VD_Path current = CurrentProfilePath();
		VD_String defaultName;
		VD_String folder;
		if (current.IsEmpty()) {
			defaultName = _Text("ExportProfileBaseName=Export Profile");
			defaultName.Append(DocumentKindExtension(kExportProfileFlowKind, true));
		} else {
			defaultName = current.FileName();
			folder.Set(current.ParentFolder().Buffer());
		}
		if (fDialogs.saveFile)
			fDialogs.saveFile(ProfileWindow(), _Text("SaveAs=Save As").Buffer(),
			    ProfileAnswerHandler(), fSaveCode, defaultName.Buffer(),
			    folder.IsEmpty() ? nullptr : folder.Buffer());
		return;
	}
	const VD_String chosen = message->GetString("path");
	if (!chosen.IsEmpty()) {
		const VD_Path path = ExportProfileFlowPath(chosen.Buffer());
		if (WriteProfile(path)) {
			RememberProfile(path);
			return;
		}
	}
	if (fDialogs.quickAlert)
		fDialogs.quickAlert(ProfileWindow(),
		    _Text("CantSaveExportProfile=A disk error prevented saving the export profile!")
		        .Buffer(),
		    1, nullptr);
}

void UpdateBatchRecentProfilesMenu(VD_Menu* menu, const BatchRecentProfiles& recent)
{
	if (menu == nullptr)
		return;
	for (int32_t i = 0; i < BatchRecentProfiles::kSlotCount; i++) {
		const BatchRecentProfiles::MenuEntry entry = recent.MenuEntryAt(i);
		const int32_t message = BatchRecentProfiles::kFirstRecentCommand + i;
		menu->SetItemLabel(message, entry.label.Buffer());
		menu->SetEnabled(message, entry.enabled);
	}
	menu->SetEnabled(BatchRecentProfiles::kClearRecentCommand, recent.CanClear());
}
