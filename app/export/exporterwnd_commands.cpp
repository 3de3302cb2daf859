// The exporter window's commands that change the rows of its queue, and its export profiles.
#include "export/exporterwnd.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>

#include "dialogs/export/exportsettingsdlog.h"
#include "document/kovodoccontroller.h"
#include "export/exportqueueitem.h"
#include "export/exportqueuetable.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/missingfilesearch.h"
#include "lib_kovo/layers/layercomp.h"
#include "lib_kovo/render/exporterqueuetext.h"
#include "lib_kovo/render/exportformat.h"
#include "lib_kovo/render/exportprofile.h"
#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/render/exportsettingsstore.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_documentkinds.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_shell.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_widgets/dialogs/vd_alert.h"
#include "vd_widgets/dialogs/vd_dialog.h"
#include "vd_widgets/tables/vd_tableview.h"

namespace {

// The document kinds the Add Files chooser offers, in order.
constexpr int32_t kExporterCommandsAddKinds[] = {1, 3, 10, 12, 20, 33, 43, 14, 5};
constexpr const char* kExporterCommandsTextRoot = "/Windows/Exporter/";

// The document at the path with its per-layer state reset, or null when it does not load.
std::unique_ptr<KovoDoc> ExporterCommandsLoad(const char* path)
{
	auto document = std::make_unique<KovoDoc>();
	if (KovoDocController* controller = KovoDocController::Instance())
		document->SetSearchRoots(controller->SourceRoots());
	MissingFileSearch search(path, false);
	bool loaded = false;
	{
		MissingFileSearchScope scope(*document, search);
		loaded = document->LoadFromFile(path, true, true, nullptr);
	}
	if (!loaded || document->LoadFailed())
		return nullptr;
	document->ResetLayerState();
	document->SetFilePath(path);
	return document;
}

// The folder and the file name of the path joined, with the extension of the format.
VD_Path ExporterCommandsSavePath(
    const char* folder, const VD_Path& present, const ExportFormat& format)
{
	VD_Path joined(folder);
	joined.Append(VD_String(present.FileName()).Buffer());
	return PathWithFormatExtension(joined, format);
}

} // namespace

// #pragma mark - Helpers

void ExporterWnd::SetLayerCompIndex(ExportQueueItem& item, int32_t index)
{
	item.settings.exportLayerCompIndex = index;
	if (index >= 0 && index < item.layerCompNames.Count())
		item.layerCompText.Set(item.layerCompNames.StringAt(index));
	else
		item.layerCompText.Set("");
}

std::vector<ExportQueueItem*> ExporterWnd::_SelectedItems() const
{
	std::vector<ExportQueueItem*> items;
	ExportQueueTable* table = Table();
	if (table == nullptr)
		return items;
	VD_ArrayList list;
	table->SelectedItems(list);
	for (int32_t i = 0; i < list.Count(); i++) {
		if (auto* item = static_cast<ExportQueueItem*>(list.ItemAt(i)))
			items.push_back(item);
	}
	return items;
}

bool ExporterWnd::_HasRowsAndSelection() const
{
	return fLayer != nullptr && fLayer->HasRows() && fLayer->HasSelection();
}

void ExporterWnd::_ReloadItem(ExportQueueItem* item)
{
	ExportQueueTable* table = Table();
	if (table != nullptr && table->Table() != nullptr && item != nullptr)
		table->Table()->ReloadItem(item);
}

// #pragma mark - Adding

void ExporterWnd::_AddFiles(VD_Message* message)
{
	if (message != nullptr && message->HasKey("path")) {
		VD_StringList paths;
		if (const VD_Message* list = message->GetMessage("path")) {
			for (int32_t i = 0; i < list->CountKeys(); i++) {
				const VD_String value = list->GetString(list->GetKeyName(i));
				if (!value.IsEmpty())
					paths.Append(value.Buffer());
			}
		} else {
			const VD_String one = message->GetString("path");
			if (!one.IsEmpty())
				paths.Append(one.Buffer());
		}
		DropPaths(paths);
		return;
	}
	VD_String description(VD_App::Instance() != nullptr ? VD_App::Instance()->AppName() : "Kovo");
	description.Append(" Files");
	VD_String patterns;
	for (int32_t kind : kExporterCommandsAddKinds) {
		if (!patterns.IsEmpty())
			patterns.Append(";");
		patterns.Append(DocumentKindPattern(kind));
	}
	if (fChoosers.openFiles)
		fChoosers.openFiles(this, Localize("/Windows/Exporter/Add Files=Add Files"), this,
		    kAddFiles, description.Buffer(), patterns.Buffer());
}

bool ExporterWnd::AddDocument(const char* path)
{
	ExportQueueTable* table = Table();
	if (table == nullptr || path == nullptr || !VD_Path(path).IsFile())
		return false;
	std::unique_ptr<KovoDoc> document = ExporterCommandsLoad(path);
	if (document == nullptr)
		return false;
	std::unique_ptr<ExportQueueItem> item = ExportQueueTable::NewItem();
	item->docPath.Set(path);
	ExportSettings& settings = item->settings;
	settings.Reset();
	settings.Assign(*fDefaultSettings);
	if (settings.outputFormat.kind == ExportFormat::kNone)
		settings.outputFormat = ExportFormat::ParseKey("Image|PNG");
	settings.startFrame = document->StartFrame();
	settings.endFrame
	    = document->RawEndFrame() < 1 ? document->AnimDuration() : document->RawEndFrame();
	if (settings.endFrame < settings.startFrame)
		settings.endFrame = settings.startFrame;
	settings.savePath = PathWithFormatExtension(VD_Path(path), settings.outputFormat);
	for (int32_t i = 0; i < document->CountLayerComps(); i++) {
		const LayerComp* comp = document->GetLayerComp(i);
		item->layerCompNames.Append(comp->Name());
		item->layerCompIDs.Append(comp->UUID() != nullptr ? comp->UUID() : "");
		if (i == settings.exportLayerCompIndex)
			item->layerCompText.Set(comp->Name());
	}
	table->SelectItem(table->AppendCopy(*item));
	return true;
}

// #pragma mark - Removing, duplicating, splitting

void ExporterWnd::RemoveSelected()
{
	ExportQueueTable* table = Table();
	if (table == nullptr)
		return;
	const int32_t state = RunState();
	std::vector<ExportQueueItem*> items = _SelectedItems();
	if (items.empty())
		return;
	// From the last row to the first.
	std::sort(items.begin(), items.end(), [table](ExportQueueItem* a, ExportQueueItem* b) {
		return table->RowOfItem(a) > table->RowOfItem(b);
	});
	bool stopped = false;
	for (ExportQueueItem* item : items) {
		// A stop may have taken rows the worker finished.
		const int32_t row = table->RowOfItem(item);
		if (row < 0)
			continue;
		if (row == 0 && RunState() != 0) {
			const int32_t answer = VD_Alert(this, VD_ALERT_WARNING,
			    Localize("/Windows/Exporter/RenderingInProgress=Rendering in progress."),
			    Localize("/Windows/Exporter/Delete=Are you sure you want to delete?"), nullptr,
			    Localize("/Strings/No=No"), Localize("/Strings/Yes=Yes"));
			if (answer != 1)
				continue;
			stopped = true;
			StopQueue();
		}
		const int32_t now = table->RowOfItem(item);
		if (now < 0)
			continue;
		_ItemGone(item);
		table->RemoveRow(now);
		if (fLayer != nullptr)
			fLayer->UpdateButtons();
	}
	if (state == 1 && stopped && table->RowCount() > 0)
		SendMessage(kStartPause);
}

void ExporterWnd::DuplicateSelected()
{
	ExportQueueTable* table = Table();
	if (table == nullptr)
		return;
	for (ExportQueueItem* item : _SelectedItems())
		(void)table->AppendCopy(*item);
	if (fLayer != nullptr)
		fLayer->UpdateButtons();
}

void ExporterWnd::SplitSelectedByLayerComp()
{
	ExportQueueTable* table = Table();
	if (table == nullptr)
		return;
	std::vector<ExportQueueItem*> items = _SelectedItems();
	if (items.empty())
		return;
	ExportQueueItem* first = items.front();
	std::sort(items.begin(), items.end(), [table](ExportQueueItem* a, ExportQueueItem* b) {
		return table->RowOfItem(a) > table->RowOfItem(b);
	});
	for (ExportQueueItem* item : items) {
		int32_t index = -1;
		for (int32_t i = 0; i < table->CountItems(); i++) {
			if (table->ItemAt(i) == item) {
				index = i;
				break;
			}
		}
		const int32_t count = item->layerCompNames.Count();
		if (index < 0 || count < 1)
			continue;
		SetLayerCompIndex(*item, 0);
		for (int32_t j = 1; j < count; j++) {
			ExportQueueItem* copy = table->InsertCopy(*item, index + j);
			SetLayerCompIndex(*copy, j);
		}
		if (table->Table() != nullptr)
			table->Table()->ReloadData();
	}
	table->SelectRow(table->RowOfItem(first));
	if (fLayer != nullptr)
		fLayer->UpdateButtons();
}

// #pragma mark - Settings

void ExporterWnd::EditSettingsOfSelected()
{
	ExportQueueTable* table = Table();
	if (table == nullptr || fSettingsDialog != nullptr)
		return;
	const std::vector<ExportQueueItem*> items = _SelectedItems();
	if (items.empty())
		return;
	std::vector<std::unique_ptr<KovoDoc>> loaded(items.size());
	std::vector<KovoDoc*> documents;
	for (size_t i = 0; i < items.size(); i++) {
		loaded[i] = ExporterCommandsLoad(items[i]->docPath.Buffer());
		if (loaded[i] != nullptr)
			documents.push_back(loaded[i].get());
	}
	// The dialog shows at least one document.
	if (documents.empty()) {
		(void)VD_QuickAlert(this,
		    Localize("/Windows/Exporter/ProjectFileUnreadable=The project file listed below could "
		             "not be read. It may corrupt or unavailable due to access permissions."),
		    VD_ALERT_WARNING, items.front()->docPath.Buffer());
		return;
	}
	ExportQueueItem* reference = table->ItemAtRow(table->AnchorRow());
	if (reference == nullptr)
		reference = items.front();
	ExportSettings copy(reference->settings);
	int32_t result = VD_Dialog::MSG_CANCEL;
	{
		ExportSettingsDlog dialog(documents, &copy, fStore.get(), this, false);
		fSettingsDialog = &dialog;
		if (RunState() != 0 && table->IsFirstRowSelected())
			dialog.DisableOKWhileRendering();
		result = fChoosers.runSettings ? fChoosers.runSettings(dialog) : dialog.DoModal();
		fSettingsDialog = nullptr;
	}
	if (result != VD_Dialog::MSG_OK)
		return;
	for (size_t i = 0; i < items.size(); i++) {
		ExportQueueItem* item = items[i];
		if (table->RowOfItem(item) < 0)
			continue;
		if (items.size() == 1) {
			item->settings.Assign(copy);
		} else {
			const VD_Path present(item->settings.savePath);
			VD_Path joined(copy.savePath);
			joined.Append(VD_String(present.FileName()).Buffer());
			item->settings.Assign(copy);
			item->settings.savePath = PathWithFormatExtension(joined, copy.outputFormat);
		}
		if (loaded[i] != nullptr)
			ClampExportFrameRange(*loaded[i], item->settings);
		SetLayerCompIndex(*item, item->settings.exportLayerCompIndex);
		_ReloadItem(item);
	}
}

// #pragma mark - Destinations and formats

void ExporterWnd::UseProjectFolderForSelected()
{
	for (ExportQueueItem* item : _SelectedItems()) {
		const VD_Path folder = item->docPath.ParentFolder();
		item->settings.savePath = ExporterCommandsSavePath(
		    folder.Buffer(), item->settings.savePath, item->settings.outputFormat);
		_ReloadItem(item);
	}
}

void ExporterWnd::ChooseExportFolder(VD_Message* message)
{
	if (message == nullptr || !message->HasKey("path")) {
		if (fChoosers.selectFolder)
			fChoosers.selectFolder(this,
			    Localize("/Windows/Exporter/ChooseExportFolder=Choose Export Folder"), this,
			    kChooseFolder);
		return;
	}
	const VD_String folder = message->GetString("path");
	if (folder.IsEmpty() || !_HasRowsAndSelection())
		return;
	SetFolderOfSelected(folder.Buffer());
}

void ExporterWnd::SetFolderOfSelected(const char* folder)
{
	if (folder == nullptr || folder[0] == '\0')
		return;
	if (!VD_Path(folder).IsWritable()) {
		const int32_t answer = VD_Alert(this, VD_ALERT_WARNING,
		    Localize("/Windows/Exporter/TheFolderSelectedCannotBeUsed=The folder you selected "
		             "cannot be used."),
		    Localize("/Windows/Exporter/YouDoNotHavePermissionToWriteToThatFolder=You do not have "
		             "the required permission to write to that folder."),
		    Localize("/Windows/Exporter/PleaseChooseAFolderYouCanAccess=Please choose a folder "
		             "you have permission to access."),
		    Localize("/Strings/OK=OK"), Localize("/Strings/Cancel=Cancel"));
		if (answer == 0)
			ChooseExportFolder(nullptr);
		return;
	}
	fStore->AddExportFolder(folder);
	_ApplyFolder(VD_String(folder));
}

void ExporterWnd::_ApplyFolder(const VD_String& folder)
{
	for (ExportQueueItem* item : _SelectedItems()) {
		item->settings.savePath = ExporterCommandsSavePath(
		    folder.Buffer(), item->settings.savePath, item->settings.outputFormat);
		_ReloadItem(item);
	}
}

void ExporterWnd::SetFormatOfSelected(int32_t code)
{
	ExportQueueTable* table = Table();
	if (table == nullptr || !_HasRowsAndSelection())
		return;
	const ExportFormat* format = table->FormatForCode(code);
	if (format == nullptr)
		return;
	const ExportFormat chosen(*format);
	for (ExportQueueItem* item : _SelectedItems()) {
		item->settings.outputFormat = chosen;
		item->settings.savePath = PathWithFormatExtension(item->settings.savePath, chosen);
		_ReloadItem(item);
	}
}

void ExporterWnd::RevealSelectedDocuments()
{
	std::set<std::string> paths;
	for (ExportQueueItem* item : _SelectedItems()) {
		if (!item->docPath.IsEmpty())
			paths.insert(item->docPath.Buffer());
	}
	for (const std::string& path : paths) {
		if (RevealInExplorer(path.c_str()))
			continue;
		(void)VD_QuickAlert(nullptr,
		    Localize("/Windows/DocumentTab/DocumentNotRevealedBecauseFileNotFound=The document "
		             "could not be revealed because the file was not found."),
		    VD_ALERT_WARNING);
	}
}

// #pragma mark - Export profiles

void ExporterWnd::OpenProfileAt(const char* path)
{
	VD_Message open(kOpenProfile);
	open.Set("path", path != nullptr ? path : "");
	OpenProfile(&open);
}

VD_Path ExporterWnd::CurrentProfilePath() const
{
	return fCurrentProfile != nullptr ? VD_Path(fCurrentProfile->Buffer()) : VD_Path();
}

bool ExporterWnd::ReadAndApplyProfile(const VD_Path& path)
{
	ExportProfile profile;
	profile.Set(path.Buffer());
	if (!profile.Read())
		return false;
	_ApplyProfile(profile);
	return true;
}

void ExporterWnd::_ApplyProfile(ExportProfile& profile)
{
	ExportQueueTable* table = Table();
	if (table == nullptr || profile.CountEntries() == 0)
		return;
	const int32_t selected = table->AnchorRow();
	bool ask = true;
	std::optional<ExportQueueTable::AppendScope> appending(std::in_place, *table);
	for (int32_t i = 0; i < profile.CountEntries(); i++) {
		const ExportProfileEntry* entry = profile.EntryAt(i);
		if (entry == nullptr)
			continue;
		VD_Path documentPath(entry->Buffer());
		if (!documentPath.IsFile()) {
			if (!ask
			    || !ReportExportProblem(fProblemDialogs, kExporterCommandsTextRoot, false, this,
			        kExportProblemProjectMissing, documentPath, &ask, nullptr))
				continue;
		}
		if (!AddDocument(documentPath.Buffer())) {
			VD_Path unreadable(documentPath);
			(void)ReportExportProblem(fProblemDialogs, kExporterCommandsTextRoot, false, this,
			    kExportProblemProjectUnreadable, unreadable, nullptr, nullptr);
			continue;
		}
		ExportQueueItem* item = table->ItemAt(table->CountItems() - 1);
		if (item == nullptr)
			continue;
		item->settings.Assign(entry->settings);
		SetLayerCompIndex(*item, item->settings.exportLayerCompIndex);
	}
	// The rows are made once, with the profile's settings.
	appending.reset();
	table->SelectRow(selected >= 0 ? selected : 0);
	if (fLayer != nullptr)
		fLayer->UpdateButtons();
}

bool ExporterWnd::WriteProfile(const VD_Path& path)
{
	ExportQueueTable* table = Table();
	auto profile = std::make_unique<ExportProfile>();
	profile->Set(path.Buffer());
	if (table != nullptr) {
		for (int32_t i = 0; i < table->CountItems(); i++) {
			const ExportQueueItem* item = table->ItemAt(i);
			profile->AddEntry(
			    item->docPath.Buffer(), item->settings, &item->layerCompNames, &item->layerCompIDs);
		}
	}
	if (!profile->Write())
		return false;
	fCurrentProfile = std::move(profile);
	return true;
}

void ExporterWnd::RememberProfile(const VD_Path& path)
{
	fStore->AddExportProfile(path.Buffer());
	if (fLayer != nullptr)
		fLayer->UpdateProfilesMenu();
}
