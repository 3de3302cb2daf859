// The Actions panel's action files: importing them into the current layer with a link to each
// file, converting linked actions to relative ones, and exporting the selected actions.
#include "panels/actions/actionwnd.h"

#include <memory>

#include "lib_kovo/document/actiondocument.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "panels/actions/actionlist.h"
#include "panels/actions/duplicateactiondlog.h"
#include "vd_base/foundation/vd_alerthook.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_error.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_filedialogs.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_folderwatcher.h"
#include "vd_guibase/views/vd_savedialog.h"

namespace {

constexpr const char* kActionFilesExtension = "kovoaction";
constexpr const char* kActionFilesDefaultName = "/Windows/Actions/Action=Action";
constexpr int32_t kActionFilesContentFolderMessage = 1011;
constexpr int32_t kActionFilesWarning = 1;
constexpr int32_t kActionFilesQuestion = 2;

void ActionFilesAlert(VD_View* parent, const char* message, const VD_Error* error)
{
	(void)ShowAlert(parent, kActionFilesWarning, Localize(message),
	    error != nullptr && error->fMessage != nullptr ? error->fMessage->Buffer() : nullptr, nullptr,
	    Localize("/Strings/OK=OK"));
}

bool ActionFilesOnlyDots(const VD_String& name)
{
	for (int32_t i = 0; i < name.Length(); i++) {
		if (name.Buffer()[i] != '.')
			return false;
	}
	return true;
}

// The custom content folder when it is an existing folder, else empty.
VD_Path ActionFilesContentFolder()
{
	const VD_Path& folder = KovoModelState::Instance().editableFilesDir;
	return !folder.IsEmpty() && folder.IsFolder() ? folder : VD_Path();
}

} // namespace

// #pragma mark - Names and places

VD_String ActionWnd::SafeActionFileName(const char* label)
{
	VD_String name(label != nullptr ? label : "");
	name.TrimLeft();
	name.TrimRight();
	name.SafeFileName();
	// Nothing but dots would name the folder itself or its parent.
	if (name.IsEmpty() || ActionFilesOnlyDots(name))
		name.Set(Localize(kActionFilesDefaultName));
	return name;
}

VD_Path ActionWnd::ExportPathInFolder(const char* folder, const char* label)
{
	const VD_String base = SafeActionFileName(label);
	for (int32_t n = 1;; n++) {
		VD_String name(base);
		if (n > 1)
			name = VD_String("%s %d", base.Buffer(), n);
		name.Append(".");
		name.Append(kActionFilesExtension);
		VD_Path path(folder != nullptr ? folder : "");
		path.Append(name);
		if (!path.Exists())
			return path;
	}
}

// #pragma mark - Import

void ActionWnd::_AskForFiles()
{
	if (fDoc == nullptr)
		return;
	VD_String pattern("*.");
	pattern.Append(kActionFilesExtension);
	(void)OpenFile(GetWnd(), Localize("/Windows/Actions/OpenAction=Open Action"), this,
	    kImportFiles, "Kovo Actions", pattern.Buffer(), nullptr, true);
}

void ActionWnd::_ImportMessage(VD_Message* message)
{
	std::vector<VD_String> paths;
	VD_Message* several = nullptr;
	if (message->FindMessage("path", several) && several != nullptr) {
		// The chooser names each file by a parameter of its own.
		for (int32_t i = 0; i < several->CountKeys(); i++) {
			const char* name = several->GetKeyName(i);
			const VD_String value = several->GetString(name);
			paths.push_back(value.IsEmpty() ? VD_String(name) : value);
		}
	} else {
		VD_String path;
		if (message->FindString("path", path) && !path.IsEmpty())
			paths.push_back(path);
	}
	ImportActionFiles(paths);
}

void ActionWnd::ImportActionFiles(const std::vector<VD_String>& paths)
{
	KovoLayer* layer = _Layer();
	if (fDoc == nullptr || layer == nullptr || paths.empty())
		return;
	fDoc->Refresh(fDoc->CurrentFrame(), true, false);
	fDoc->PrepUndo(layer);
	for (const VD_String& path : paths) {
		if (!ImportActionFile(path.Buffer(), layer, false))
			break;
	}
	_SendSelf(kPanelsUpdate);
	_SendSelf(kRedrawAll);
}

bool ActionWnd::ImportActionFile(const char* path, KovoLayer* layer, bool relative)
{
	if (fDoc == nullptr || layer == nullptr || path == nullptr)
		return false;
	ActionDocument action;
	VD_Error* error = nullptr;
	if (!action.Load(path, &error)) {
		ActionFilesAlert(this, "/Windows/Actions/ActionImportError=Error Importing Action", error);
		delete error;
		return false;
	}
	VD_String name(action.Name());
	if (layer->HasAction(name.Buffer())) {
		DuplicateActionDlog dialog(name, GetWnd(), layer);
		if (_RunDialog(&dialog) != VD_Dialog::MSG_OK)
			return false;
	}
	const VD_String saved(layer->CurrentAction());
	layer->ActivateAction(name.Buffer(), true);
	action.ApplyToLayer(layer, relative);
	layer->ActivateAction(saved.IsEmpty() ? nullptr : saved.Buffer(), true);
	// The link names its layer by uuid, as the document finds it again when read.
	fDoc->AddActionRef(path, name.Buffer(), layer->UUID(), 0.0);
	VD_FolderWatcher::Instance()->IgnorePath(path);
	fDoc->MarkModified();
	return true;
}

void ActionWnd::ConvertToRelative()
{
	KovoLayer* layer = _Layer();
	if (fDoc == nullptr || layer == nullptr)
		return;
	const VD_String saved(layer->CurrentAction());
	for (const VD_String& label : _SelectedLabels()) {
		const VD_Path path = fDoc->ActionRefPath(label.Buffer());
		if (path.IsEmpty())
			continue;
		// No undo step covers this: a file that no longer reads leaves the action and its link
		// as they are instead of deleting them.
		{
			ActionDocument probe;
			VD_Error* error = nullptr;
			if (!probe.Load(path.Buffer(), &error)) {
				ActionFilesAlert(
				    this, "/Windows/Actions/ActionImportError=Error Importing Action", error);
				delete error;
				continue;
			}
		}
		layer->DeleteAction(label.Buffer());
		const VD_Path removed = fDoc->RemoveActionRef(label.Buffer());
		VD_FolderWatcher::Instance()->StopIgnoringPath(removed.Buffer());
		(void)ImportActionFile(path.Buffer(), layer, true);
	}
	layer->ActivateAction(saved.IsEmpty() ? nullptr : saved.Buffer(), true);
	_SendSelf(kPanelsUpdate);
	_SendSelf(kRedrawAll);
}

// #pragma mark - Export

bool ActionWnd::CanExportSelection() const
{
	return fDoc != nullptr && _ActionRowSelected();
}

VD_Path ActionWnd::ChooseActionSavePath(const ActionInfo* row)
{
	if (row == nullptr)
		return VD_Path();
	const int32_t answer = ShowAlert(this, kActionFilesQuestion,
	    Localize("/Windows/Actions/ChooseWhereToSaveThisAction=Choose where to save this action."),
	    Localize("/Windows/Actions/ActionsMayBeSavedToContentFolderOrChosenFolder=Actions may be "
	             "saved to your custom content folder or a folder of your choosing."),
	    nullptr,
	    Localize("/Windows/Actions/SaveInCustomContentFolder=Save To Custom Content Folder"),
	    Localize("/Strings/Cancel=Cancel"),
	    Localize("/Windows/Actions/ChooseFolder=Choose Folder..."));
	const VD_String name = SafeActionFileName(row->label.Buffer());
	if (answer == 0) {
		VD_Path folder = ActionFilesContentFolder();
		if (folder.IsEmpty()) {
			if (VD_App* app = VD_App::Instance()) {
				VD_Message ask(kActionFilesContentFolderMessage);
				ask.Set("ask", "");
				app->HandleMessage(&ask);
			}
			folder = ActionFilesContentFolder();
			if (folder.IsEmpty())
				return VD_Path();
		}
		VD_Path actions(folder);
		actions.Append("Actions");
		if (!actions.IsFolder() && !actions.CreateFolder(false, false)) {
			(void)ShowAlert(this, kActionFilesWarning,
			    Localize("/Windows/Actions/SaverFailedCreatingActionsFolder=The Actions folder "
			             "could not be created!"),
			    nullptr, nullptr, Localize("/Strings/OK=OK"));
			return VD_Path();
		}
		VD_Path path(actions);
		path.Append(name);
		path.AppendExtension(kActionFilesExtension);
		return path;
	}
	if (answer == 2) {
		std::unique_ptr<VD_SaveDialog> save = VD_SaveDialog::CreateSaveDialog();
		VD_DocumentFormat format;
		format.name.Set(Localize("/Windows/Actions/ActionDoc=Kovo Action"));
		format.extension.Set(kActionFilesExtension);
		save->AddFormat(format);
		VD_String proposed(name);
		proposed.Append(".");
		proposed.Append(kActionFilesExtension);
		save->SetDefaultName(proposed.Buffer());
		if (!save->RunSaveDialog(GetWnd()))
			return VD_Path();
		return save->GetPath();
	}
	return VD_Path();
}

bool ActionWnd::ExportSelectedActions(const char* folder)
{
	ActionList* list = List();
	if (fDoc == nullptr || list == nullptr || !_ActionRowSelected())
		return false;
	// Labels, not rows: a modal question may rebuild the list under the loop.
	const std::vector<VD_String> labels = _SelectedLabels();
	bool wrote = false;
	for (const VD_String& label : labels) {
		VD_Path path;
		if (folder != nullptr) {
			path = ExportPathInFolder(folder, label.Buffer());
		} else {
			ActionInfo row;
			row.label = label;
			path = ChooseActionSavePath(&row);
			if (path.IsEmpty())
				break;
		}
		ActionDocument action;
		VD_Error* error = nullptr;
		if (action.Write(label.Buffer(), *fDoc, path.Buffer(), &error)) {
			wrote = true;
		} else {
			ActionFilesAlert(
			    this, "/Windows/Actions/ActionExportError=Error Exporting Action", error);
		}
		delete error;
	}
	return wrote;
}
