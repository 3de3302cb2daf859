// The Library panel's document commands: converting older documents to the current format on a
// worker, opening documents and handing them to the exporters, saving actions, styles, the
// current document and the current layer into the library, and the end of background tasks.
#include "panels/library/librarydockingview.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "commandline/commandlinefileformat.h"
#include "document/kovodoccontroller.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/rootedpathset.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/render/kovorenderoutput.h"
#include "lib_kovo/styles/k_style.h"
#include "library/database/kovolibraryindexer.h"
#include "library/utility/bpath.h"
#include "panels/library/librarycontentview.h"
#include "panels/library/librarydockingview_p.h"
#include "panels/library/libraryitem.h"
#include "panels/library/librarypreview.h"
#include "panels/library/librarythumbnails.h"
#include "mainlayer/kovoview.h"
#include "mainlayer/mainlayer.h"
#include "panels/actions/actionwnd.h"
#include "vd_base/foundation/vd_documentkinds.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_folderwatcher.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_widgets/dialogs/vd_alert.h"
#include "vd_widgets/dialogs/vd_smartalert.h"
#include "vd_widgets/tables/vd_tableview.h"
#include "mainwindow/kovownd.h"
#include "mainwindow/mainpanel.h"
#include "mainwindow/stylethumbnail.h"

namespace {

constexpr const char* kDocumentsVersion = "13.5.4";
constexpr const char* kDocumentsRights = "All rights reserved.";
// The preview of a layer saved into the library: longest side, shortest side at least.
constexpr int32_t kDocumentsPreviewSide = 512;
constexpr int32_t kDocumentsPreviewMinimum = 128;

bool DocumentsPreferenceOff(const char* key)
{
	VD_App* app = VD_App::Instance();
	VD_String value;
	return app != nullptr && app->GetPrefs().FindString(key, value) && value.Equals("FALSE");
}

void DocumentsSetPreference(const char* key, bool on)
{
	if (VD_App* app = VD_App::Instance())
		app->GetPrefs().Set(key, on ? "TRUE" : "FALSE");
}

LibraryItem* DocumentsFindByPath(std::vector<LibraryItem*>& list, const VD_Path& path)
{
	for (LibraryItem* entry : list) {
		if (entry->path.Equals(path))
			return entry;
		if (entry->HasChildren()) {
			if (LibraryItem* found = DocumentsFindByPath(*entry->Children(), path))
				return found;
		}
	}
	return nullptr;
}

bool DocumentsLayerHasSound(KovoLayer& layer)
{
	if (layer.LayerType() == LT_AUDIO)
		return true;
	auto* audio = dynamic_cast<AudioLayer*>(&layer);
	return audio != nullptr && !audio->AudioFile().IsEmpty() && !audio->IsSilent();
}

void DocumentsPostFinished(LibraryDockingView* panel, VD_Wnd* window, int64_t task,
    const LibraryItem* item, bool conversion, int32_t error)
{
	if (window == nullptr)
		return;
	auto message = std::make_unique<VD_Message>(LibraryDockingView::kTaskFinished);
	message->SetPtr("handler", panel);
	message->Set("task", VD_String("%lld", static_cast<long long>(task)).Buffer());
	if (conversion) {
		message->Set("ConversionInfo", "TRUE");
		message->Set("Error", error);
	} else {
		message->SetPtr("LibraryItem", item);
	}
	// Never waited for: the panel joins its workers when it goes.
	(void)VD_Wnd::PostUserMessage(window, std::move(message), false);
}

} // namespace

// The layer's name as a file name: the characters no file name may hold removed, every dot an
// underscore; the localised "Layer" when nothing is left.
VD_String LibraryLayerFolderName(const char* layerName)
{
	VD_String name;
	for (const char* c = layerName != nullptr ? layerName : ""; *c != '\0'; c++) {
		if (std::strchr("/\\:*?\"<>|", *c) != nullptr)
			continue;
		const char one[2] = {*c == '.' ? '_' : *c, '\0'};
		name.Append(one);
	}
	name.TrimLeft();
	name.TrimRight();
	if (name.IsEmpty())
		name = Localize("/Windows/Library/Layer=Layer");
	return name;
}

// Where a style document named by the user goes in the folder.
VD_Path LibraryStyleDocumentPath(const VD_Path& folder, const char* entered)
{
	VD_String name(entered != nullptr ? entered : "");
	name.SafeFileName();
	name.TrimLeft();
	name.TrimRight();
	if (!name.IsEmpty() && name.Buffer()[0] == '.')
		name = VD_String("_%s", name.Buffer() + 1);
	if (name.IsEmpty())
		name = Localize("/Windows/Library/KovoStyle=Kovo Style");
	const VD_String extension = DocumentKindExtension(4, true);
	VD_Path path = folder;
	path.Append(VD_String("%s%s", name.Buffer(), extension.Buffer()));
	for (int32_t number = 1; path.Exists(); number++) {
		path = folder;
		path.Append(VD_String("%s %d%s", name.Buffer(), number, extension.Buffer()));
	}
	return path;
}

// #pragma mark - Conversion

void LibraryDockingView::ConvertToCurrentFormat()
{
	LibraryItem* current = CurrentItem();
	if (current == nullptr)
		return;
	if (!DocumentsPreferenceOff("Library_ConfirmConvertFormat")) {
		VD_SmartAlert alert;
		alert.fKind = VD_ALERT_WARNING;
		alert.fBeep = true;
		alert.fMessage = Localize("/Windows/Library/ConfirmConvertFormat=Confirm: Convert the format of the selected document(s) to the current format?");
		alert.fInformativeText = Localize("/Windows/Library/ThisWillReplaceTheExistingDocuments=This will replace the existing document(s).");
		alert.fButton1 = Localize("/Strings/Cancel=Cancel");
		alert.fButton2 = VD_String(Localize("/Windows/Library/Convert=Convert"),
		    Localize("/Strings/RecycleBin=Recycle Bin"));
		alert.fDefaultButton = -1;
		alert.fCheckBoxText
		    = Localize("/Windows/Library/DontAskAgain=Do not ask for confirmation in the future");
		if (alert.Show(_TargetWindow()) != 1)
			return;
		DocumentsSetPreference("Library_ConfirmConvertFormat", !alert.fCheckBoxState);
	}
	if (current->kind != LIBKIND_LEGACY_DOCUMENT
	    && !IsZeltoExtension(current->path.Extension().Buffer()))
		return;
	auto info = std::make_unique<LibraryConversionInfo>();
	info->handler = this;
	info->targetFormat = DocumentKindExtension(1, false);
	for (LibraryItem* item : SelectedItems()) {
		if (CanConvertToCurrentFormat(item))
			info->sourcePaths.push_back(item->path);
	}
	// The worker's end is delivered through a window: without one nothing starts.
	VD_Wnd* window = fWindow != nullptr ? static_cast<VD_Wnd*>(fWindow) : GetWnd();
	if (info->sourcePaths.empty() || window == nullptr)
		return;
	LibraryPanelTask& task = _AddTask(Localize("/Windows/Library/Converting=Converting..."),
	    Localize("/Windows/Library/ConvertingDocuments=Converting documents to current format..."));
	task.conversion = std::move(info);
	LibraryConversionInfo* record = task.conversion.get();
	const int64_t id = task.id;
	task.thread = std::thread([this, record, window, id] {
		VD_StringList arguments;
		arguments.Append("-ff-convert");
		arguments.Append(record->targetFormat.Buffer());
		arguments.Append("-quiet");
		arguments.Append("-rename-on-conflict");
		for (const VD_Path& path : record->sourcePaths)
			arguments.Append(path.Buffer());
		int32_t result = 0;
		{
			CommandLineFileFormat tool(arguments);
			result = tool.ParseArguments();
			if (result == 0)
				result = tool.RunConversion();
			for (int32_t i = 0; i < tool.convertedPaths.Count(); i++)
				record->convertedPaths.emplace_back(tool.convertedPaths.StringAt(i));
		}
		DocumentsPostFinished(this, window, id, nullptr, true, result);
	});
}

void LibraryDockingView::ApplyConversionResults(LibraryConversionInfo& info)
{
	const size_t count = std::min(info.convertedPaths.size(), info.sourcePaths.size());
	for (size_t i = 0; i < count; i++) {
		const VD_Path& source = info.sourcePaths[i];
		const VD_Path& converted = info.convertedPaths[i];
		if (source.Equals(converted) || fContent == nullptr)
			continue;
		LibraryItem* item = DocumentsFindByPath(fContent->FolderList(), source);
		if (item == nullptr || !RenameItem(item, converted, true))
			continue;
		// The rename has put the item where the converted document is now (its folder may have
		// taken the new name too).
		item->kind = fContent->KindForPath(item->path.Buffer());
		item->modificationTime = item->path.ModificationTime();
		item->kindText.Set("");
		item->size = 0;
		// The older document goes to the Trash, from where it can be brought back.
		VD_Path older = item->path.ParentFolder();
		older.Append(source.FileName());
		(void)TrashPath(older);
	}
	LibraryItem* current = CurrentItem();
	VD_Message refresh(LibraryContentView::kItemClicked);
	refresh.SetPtr("LibraryItem", current);
	refresh.Set("forceRefresh", "TRUE");
	if (fContent != nullptr)
		fContent->HandleMessage(&refresh);
	if (fPreview != nullptr)
		fPreview->HandleMessage(&refresh);
	if (fContent != nullptr) {
		VD_Message resort(LibraryContentView::kResort);
		fContent->HandleMessage(&resort);
	}
}

// #pragma mark - Finished tasks

void LibraryDockingView::_TaskFinished(VD_Message* message)
{
	int64_t id = 0;
	std::unique_ptr<LibraryPanelTask> task;
	if (message->FindPointer("task", id)) {
		auto it = std::find_if(fTasks.begin(), fTasks.end(),
		    [id](const std::unique_ptr<LibraryPanelTask>& each) { return each->id == id; });
		if (it != fTasks.end()) {
			task = std::move(*it);
			fTasks.erase(it);
		}
	}
	if (task != nullptr) {
		if (task->thread.joinable())
			task->thread.join();
		if (task->busy != nullptr)
			task->busy->Close();
		task->busy = nullptr;
	}
	auto* item = static_cast<LibraryItem*>(message->GetPtr("LibraryItem"));
	if (item != nullptr && _IsLiveItem(item) && fContent != nullptr)
		(void)fContent->RequestScan(item);
	if (task != nullptr && task->save != nullptr)
		fSaveRunning.store(false);
	if (message->HasKey("ConversionInfo") && task != nullptr && task->conversion != nullptr) {
		int32_t error = 0;
		(void)message->FindInt("Error", error);
		if (!task->conversion->convertedPaths.empty())
			ApplyConversionResults(*task->conversion);
		if (error != 0)
			(void)VD_QuickAlert(_TargetWindow(),
			    Localize("/Windows/Library/SomeDocumentsCouldNotBeConverted=Some documents could not be converted because an error occurred"),
			    VD_ALERT_WARNING);
	}
	UpdateCommands();
}

// #pragma mark - Opening and exporting

void LibraryDockingView::OpenSelectedDocuments(bool asTemplate)
{
	if (fWindow == nullptr)
		return;
	// The paths first: opening a document can change the lists the selected items belong to.
	std::vector<VD_Path> paths;
	for (LibraryItem* item : SelectedItems()) {
		if (asTemplate ? CanOpenProjectAsTemplate(item) : CanOpenProject(item))
			paths.push_back(item->path);
	}
	for (const VD_Path& path : paths)
		fWindow->OpenFile(path.Buffer(), asTemplate);
}

void LibraryDockingView::SendToExporter(int32_t code)
{
	const std::vector<LibraryItem*> items = SelectedItems();
	if (items.empty())
		return;
	auto paths = std::make_unique<VD_Message>(0);
	int32_t number = 0;
	for (LibraryItem* item : items) {
		if (CanOpenProjectAsTemplate(item))
			paths->Set(VD_String("%i", ++number).Buffer(), item->path.Buffer());
	}
	if (number == 0)
		return;
	VD_Message message(code == kSendToBatchExporter ? kBatchExport : kExport);
	message.Set("path", std::move(paths));
	SendToMainWindow(&message);
}

// #pragma mark - Saving into the library

void LibraryDockingView::ImportSelectedActions()
{
	LibraryItem* item = CurrentItem();
	if (!CanImportIntoItem(item))
		return;
	LibraryItem* folder = IsFolderLikeKind(item->kind) ? item : item->parent;
	if (folder == nullptr)
		return;
	ActionWnd* actions = nullptr;
	if (fWindow != nullptr)
		actions = dynamic_cast<ActionWnd*>(fWindow->Panel(mainpanel::kActions));
	if (actions == nullptr || !actions->CanExportSelection()) {
		(void)VD_QuickAlert(_TargetWindow(),
		    Localize("/Windows/Library/NoSelectedActionsToImport=There are no Actions selected to import."),
		    VD_ALERT_WARNING);
		return;
	}
	VD_FolderWatcher::Instance()->IgnorePath(folder->path.Buffer());
	if (actions->ExportSelectedActions(folder->path.Buffer()) && fContent != nullptr)
		(void)fContent->RequestScan(folder);
	VD_FolderWatcher::Instance()->StopIgnoringPath(folder->path.Buffer());
}

void LibraryDockingView::ExportStyles()
{
	LibraryItem* item = CurrentItem();
	if (!CanImportIntoItem(item) || fDocument == nullptr)
		return;
	LibraryItem* folder = IsFolderLikeKind(item->kind) ? item : item->parent;
	if (folder == nullptr)
		return;
	if (fDocument->CountStyles() == 0) {
		(void)VD_QuickAlert(_TargetWindow(),
		    Localize("/Windows/Library/NoStylesAvailableToSave=There are no styles available to export to the library."),
		    VD_ALERT_WARNING);
		return;
	}
	KovoLayer* layer = fDocument->CurrentLayer();
	const bool layerUsesStyle = layer != nullptr && fDocument->IsStyleUsed(nullptr, layer);
	VD_SmartAlert alert;
	alert.fKind = VD_ALERT_QUESTION;
	alert.fBeep = false;
	alert.fMessage = Localize("/Windows/Library/EnterANameForTheStyleDocument=Enter a name for the styles document you want to export to the library:");
	alert.fInformativeText = Localize("/Windows/Library/YouMayExportAllOrOnlyStylesUsedBySelected=You may export all styles from the current project or only the styles used by the selected layers.");
	alert.fHasTextField = true;
	alert.fText = "";
	alert.fButton1 = Localize("/Strings/Save=Save");
	alert.fButton2 = Localize("/Strings/Cancel=Cancel");
	alert.fDefaultButton = 0;
	alert.fCheckBoxText = Localize("/Windows/Library/ExportAllStylesFromTheProject=Export all styles from the current project");
	alert.fCheckBoxState = !layerUsesStyle;
	if (alert.Show(_TargetWindow()) != 0)
		return;
	bool all = alert.fCheckBoxState;
	if (!all && !layerUsesStyle) {
		VD_SmartAlert instead;
		instead.fKind = VD_ALERT_QUESTION;
		instead.fBeep = true;
		instead.fMessage = Localize("/Windows/Library/NoStylesAvailableToExportInSelection=There are no styles used in the selected layers.");
		instead.fInformativeText = Localize("/Windows/Library/DoYouWantToExportAllStylesFromTheProject=Do you want to export all styles from the current project instead?");
		instead.fButton1 = Localize("/Windows/Library/ExportAll=Export All");
		instead.fButton2 = Localize("/Strings/Cancel=Cancel");
		instead.fDefaultButton = 0;
		if (instead.Show(_TargetWindow()) != 0)
			return;
		all = true;
	}
	const VD_Path path = LibraryStyleDocumentPath(folder->path, alert.fText.Buffer());
	if (fWindow == nullptr)
		return;
	VD_FolderWatcher::Instance()->IgnorePath(folder->path.Buffer());
	fWindow->ExportStylesDocument(fDocument, path.Buffer(), !all, all);
	if (path.IsFile()) {
		auto added = std::make_unique<LibraryItem>();
		LibraryContentView::InitLibraryItem(*added, path.Buffer(), LIBKIND_STYLE);
		KovoDoc styles;
		styles.SetSearchRoots(KovoDocController::Instance()->SourceRoots());
		if (styles.LoadFromFile(path.Buffer(), true, false, nullptr)) {
			if (std::unique_ptr<VD_BaseImage> preview = BuildStyleThumbnail(fWindow, &styles)) {
				const VD_Path thumbnail = LibraryDataThumbnailPath(*added, false);
				const VD_Path data = thumbnail.ParentFolder();
				bool ready = data.IsFolder() ? thumbnail.Delete() : data.CreateFolder(false, false);
				if (ready && SaveImageFile(thumbnail.Buffer(), preview.get()) == 0)
					fThumbnails->Forget(path.Buffer());
			}
		}
		folder->AppendChild(std::move(added));
		if (fContent != nullptr && fContent->CurrentTable() != nullptr)
			fContent->CurrentTable()->ReloadChildren(folder);
	}
	VD_FolderWatcher::Instance()->StopIgnoringPath(folder->path.Buffer());
}

void LibraryDockingView::ImportCurrentDocument()
{
	LibraryItem* item = CurrentItem();
	if (!CanImportIntoItem(item) || fDocument == nullptr || fWindow == nullptr)
		return;
	LibraryItem* folder = IsFolderLikeKind(item->kind) ? item : item->parent;
	if (folder == nullptr)
		return;
	VD_Path destination = folder->path;
	VD_String name = VD_Path(fDocument->FilePath()).FileName();
	if (name.IsEmpty())
		name = VD_String("%s%s", fDocument->Name(), DocumentKindExtension(1, true).Buffer());
	destination.Append(name);
	VD_FolderWatcher::Instance()->IgnorePath(folder->path.Buffer());
	VD_BaseImage thumbnail;
	bool hasThumbnail = false;
	if (MainLayer* main = fWindow->GetMainLayer()) {
		if (KovoView* view = main->CurrentView()) {
			view->CaptureImage(thumbnail);
			hasThumbnail = thumbnail.HasPixels();
		}
	}
	std::vector<VD_Path> folders;
	CollectSearchFolders(folders);
	VD_StringList search;
	for (const VD_Path& each : folders)
		search.Append(each.Buffer());
	const bool gathered = KovoDocController::Instance()->GatherToPath(fDocument, _TargetWindow(),
	    0, destination, hasThumbnail ? &thumbnail : nullptr, &search, nullptr);
	VD_FolderWatcher::Instance()->StopIgnoringPath(folder->path.Buffer());
	if (gathered && fContent != nullptr)
		(void)fContent->RequestScan(folder);
}

void LibraryDockingView::SaveLayerIntoLibrary()
{
	LibraryItem* item = CurrentItem();
	if (!CanImportIntoItem(item))
		return;
	LibraryItem* target = IsFolderLikeKind(item->kind) ? item : item->parent;
	if (target == nullptr)
		return;
	KovoDoc* source = fDocument;
	KovoLayer* layer = source != nullptr ? source->CurrentLayer() : nullptr;
	if (layer == nullptr)
		return;
	// One save at a time: a second one is refused. The worker's end is delivered through the
	// main window (which outlives any window the panel floats in), else the panel's own.
	VD_Wnd* window = fWindow != nullptr ? static_cast<VD_Wnd*>(fWindow) : GetWnd();
	if (fSaveRunning.load() || window == nullptr) {
		Beep(0);
		return;
	}
	// Everything the worker writes is copied here, on the interface thread.
	auto job = std::make_unique<LibrarySaveLayerJob>();
	auto document = std::make_unique<KovoDoc>();
	{
		const DocumentCopyScope copying;
		document->SetSearchRoots(KovoDocController::Instance()->SourceRoots());
		document->SetDimensions(source->Width(), source->Height());
		document->SetStartFrame(source->StartFrame());
		document->SetEndFrame(
		    source->RawEndFrame() < 1 ? source->AnimDuration() : source->RawEndFrame());
		document->SetFps(source->Fps());
		document->SetBackCol(source->BackCol());
		VD_String tags(layer->UserTags());
		tags.TrimLeft();
		tags.TrimRight();
		document->SetUserTags(tags.Buffer());
		document->SetUserComments(layer->UserComments());
		for (int32_t i = 0; i < source->CountStyles(); i++) {
			if (const K_Style* style = source->StyleByID(i))
				document->AddStyle(std::make_unique<K_Style>(*style));
		}
		std::unique_ptr<KovoLayer> copy = layer->Duplicate();
		if (copy == nullptr)
			return;
		job->name = LibraryLayerFolderName(copy->Name());
		job->withPreview = !DocumentsLayerHasSound(*copy);
		copy->SetDocument(nullptr);
		(void)document->AddLayer(std::move(copy), true);
		document->RebuildLayerOrder();
		document->SetCurFrame(source->CurFrame());
		document->RelinkStyles(nullptr, false, true);
	}
	if (job->withPreview
	    && RenderLayerToImage(layer, source->CurFrame(), &job->preview, kDocumentsPreviewSide, -1.0f,
	           false, kDocumentsPreviewMinimum)
	        != 0)
		job->preview.Free();
	job->credit = VD_String("Created in Kovo version %s, %s", kDocumentsVersion, kDocumentsRights);
	job->targetFolder = target->path;
	CollectSearchFolders(job->searchFolders);
	job->document = std::move(document);

	fSaveRunning.store(true);
	LibraryPanelTask& task = _AddTask(Localize("/Windows/Library/Saving=Saving..."),
	    Localize("/Windows/Library/SavingLayerIntoLibrary=Saving layer into the library..."));
	task.save = std::move(job);
	LibrarySaveLayerJob* work = task.save.get();
	const int64_t id = task.id;
	task.thread = std::thread([this, work, window, id, target] {
		VD_FolderWatcher* watcher = VD_FolderWatcher::Instance();
		watcher->IgnorePath(work->targetFolder.Buffer());
		VD_Path folder = work->targetFolder;
		folder.Append(work->name);
		for (int32_t number = 1; folder.Exists(); number++) {
			folder = work->targetFolder;
			folder.Append(VD_String("%s %d", work->name.Buffer(), number));
		}
		(void)folder.CreateFolder(false, false);
		work->writtenFolder = folder;
		VD_Path base = folder;
		base.Append(work->name);
		VD_Path preview;
		if (work->withPreview) {
			VD_Path data = folder;
			data.Append("_LibraryData");
			(void)data.CreateFolder(false, false);
			preview = data;
			preview.Append(VD_String("%s.png", work->name.Buffer()));
		}
		VD_Path documentPath(VD_String("%s%s", base.Buffer(), DocumentKindExtension(1, true).Buffer()));
		work->document->SetFilePath(documentPath.Buffer());
		VD_StringList search;
		for (const VD_Path& each : work->searchFolders)
			search.Append(each.Buffer());
		(void)work->document->CollectMediaFiles(folder.Buffer(), &search, true);
		work->saveResult = work->document->SaveAsFormat(work->credit.Buffer(), false, nullptr, 1, true);
		if (!preview.IsEmpty() && work->preview.HasPixels())
			(void)SaveImageFile(preview.Buffer(), &work->preview);
		watcher->StopIgnoringPath(work->targetFolder.Buffer());
		KovoLibraryIndexerThreadFactory factory;
		(void)factory.NewThreadForFolder(BPath(folder.Buffer()), 0);
		DocumentsPostFinished(this, window, id, target, false, 0);
	});
}

bool LibraryDockingView::SendAndWait(VD_Message* message)
{
	if (message == nullptr)
		return false;
	fPendingMessage.store(message);
	fReply.store(0);
	message->SetPtr("handler", this);
	std::unique_ptr<VD_Message> owned(message);
	if (!VD_Wnd::PostUserMessage(_TargetWindow(), std::move(owned), true)) {
		fPendingMessage.store(nullptr);
		return false;
	}
	fPendingMessage.store(nullptr);
	return fReply.load() != 0;
}

void LibraryDockingView::_RenderLayerPreview(VD_Message* message)
{
	VD_String path;
	if (!message->FindString("path", path) || !message->HasKey("layer") || !message->HasKey("frame"))
		return;
	auto* layer = static_cast<KovoLayer*>(message->GetPtr("layer"));
	const int32_t frame = message->GetInt("frame");
	bool done = false;
	if (layer != nullptr && fDocument != nullptr && fDocument->IsLayerValid(layer)) {
		VD_BaseImage image;
		done = RenderLayerToImage(layer, frame, &image, kDocumentsPreviewSide, -1.0f, false,
		           kDocumentsPreviewMinimum)
		        == 0
		    && SaveImageFile(path.Buffer(), &image) == 0;
	}
	fReply.store(done ? 1 : 0);
}
