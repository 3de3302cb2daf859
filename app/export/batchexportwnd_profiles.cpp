// The batch export window's half of the export profiles: a profile's documents appended to the
// queue with their render options, the queue written as a profile, and the recent profiles.
#include "export/batchexportwnd.h"

#include <algorithm>

#include "export/batchexporttextlist.h"
#include "lib_kovo/render/renderoptions.h"
#include "vd_base/foundation/vd_documentkinds.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_radiobutton.h"

namespace {

ExportProblemDialogs& BewpDialogs()
{
	static ExportProblemDialogs dialogs = ExportProblemDialogs::System();
	return dialogs;
}

} // namespace

void BatchExportWnd::SetProblemDialogs(ExportProblemDialogs dialogs)
{
	BewpDialogs() = dialogs.showSmartAlert ? std::move(dialogs) : ExportProblemDialogs::System();
}

int32_t BatchExportWnd::_ReportProblem(int32_t code, VD_Path& path, bool* askFlag, const char* extra)
{
	return ReportExportProblem(
	           BewpDialogs(), "/Windows/BatchExport/", true, this, code, path, askFlag, extra)
	    ? 1
	    : 0;
}

bool BatchExportWnd::OpenProfileAt(const char* path)
{
	if (path == nullptr)
		return false;
	const int32_t kind = DocumentKindForPath(path);
	if (kind != 5 && kind != 14 && !VD_Path(path).IsFile())
		return false;
	VD_Message message(kOpenProfile);
	message.Set("path", path);
	OpenProfile(&message);
	return true;
}

VD_Path BatchExportWnd::CurrentProfilePath() const
{
	return fCurrentProfile != nullptr ? fCurrentProfile->path : VD_Path();
}

bool BatchExportWnd::ReadAndApplyProfile(const VD_Path& path)
{
	BatchProfile profile;
	profile.path = path;
	if (!profile.Read())
		return false;
	ApplyProfile(&profile);
	return true;
}

void BatchExportWnd::ApplyProfile(BatchProfile* profile)
{
	if (profile == nullptr || profile->CountItems() == 0)
		return;
	ReserveEntries(profile->CountItems());
	const int32_t selected = _SelectedRow();
	bool ask = true;
	for (int32_t i = 0; i < profile->CountItems(); i++) {
		BatchProfileItem* item = profile->ItemAt(i);
		if (item == nullptr)
			continue;
		if (!item->documentPath.IsFile()) {
			VD_Path located(item->documentPath);
			if (!ask || _ReportProblem(kExportProblemProjectMissing, located, &ask, nullptr) == 0)
				continue;
			item->documentPath = located;
		}
		if (!AddDocument(item->documentPath.Buffer())) {
			VD_Path unreadable(item->documentPath);
			(void)_ReportProblem(kExportProblemProjectUnreadable, unreadable, nullptr, nullptr);
			continue;
		}
		const int32_t index = CountEntries() - 1;
		BatchQueueEntry& entry = *fEntries[size_t(index)];
		const RenderOptions& options = item->renderOptions;
		const int32_t start = entry.settings.startFrame;
		const int32_t end = entry.settings.endFrame;
		options.ApplyToSettings(&entry.settings, true, &entry.compNames, &entry.compIds);
		if (options.exportEntireAnimation) {
			entry.settings.startFrame = start;
			entry.settings.endFrame = end;
		} else {
			entry.settings.startFrame = options.startFrame;
			entry.settings.endFrame = options.endFrame;
		}
		entry.settings.startFrame = std::clamp(entry.settings.startFrame, 0, kMaxFrame);
		entry.settings.endFrame
		    = std::clamp(entry.settings.endFrame, entry.settings.startFrame, kMaxFrame);
		if (options.exportLayerCompIndex != RenderOptions::kAllLayerComps
		    && options.exportLayerCompIndex != -1 && entry.settings.exportLayerCompIndex == -1) {
			VD_Path document(entry.documentPath);
			(void)_ReportProblem(kExportProblemLayerCompMissing, document, nullptr,
			    options.exportLayerCompName.Buffer());
		}
		if (fList != nullptr)
			fList->SetItemLabel(
			    index, EntryLabel(entry.documentPath.FileName().Buffer(), index).Buffer());
	}

	VD_Path folder(profile->exportFolder);
	if (!folder.IsEmpty() && !folder.IsFolder()) {
		// A folder that is gone is never made the destination: the located one, or none.
		if (_ReportProblem(kExportProblemFolderMissing, folder, nullptr, nullptr) == 0)
			folder = fDestination;
	}
	fDestination = folder;
	if (fSingleFolderRadio != nullptr) {
		if (!fDestination.IsEmpty()) {
			fSingleFolderRadio->Enable(true);
			fSingleFolderRadio->SetValue(true, true, false);
		} else {
			fProjectFolderRadio->SetValue(true, true, false);
		}
	}
	UpdateFolderText();
	if (fList != nullptr && !fEntries.empty())
		fList->SetSelItem(selected >= 0 && selected < CountEntries() ? selected : 0);
	SyncSettingsPanel(false);
	RebuildLayerCompMenu();
	if (fStartButton != nullptr)
		fStartButton->Enable(!fEntries.empty());
}

bool BatchExportWnd::WriteProfile(const VD_Path& path)
{
	auto profile = std::make_unique<BatchProfile>();
	profile->path = path;
	profile->exportFolder = fDestination;
	for (const std::unique_ptr<BatchQueueEntry>& entry : fEntries)
		profile->AddItem(
		    entry->documentPath.Buffer(), entry->settings, &entry->compNames, &entry->compIds);
	if (!profile->Write())
		return false;
	fCurrentProfile = std::move(profile);
	return true;
}

void BatchExportWnd::RememberProfile(const VD_Path& path)
{
	if (fLayer == nullptr)
		return;
	fLayer->AddRecentProfile(path.Buffer());
	fLayer->UpdateRecentProfilesMenu();
}
