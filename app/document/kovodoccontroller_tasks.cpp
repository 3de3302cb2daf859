// The document controller's tasks: open, save, Save As and autosave on background threads while
// the interface thread waits (or, for the autosave, watches with a timer).
#include "document/kovodoccontroller.h"
#include "document/kovodoccontroller_p.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "application/appprefs.h"
#include "developer/markerfiles.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/missingfilesearch.h"
#include "lib_kovo/document/rootedpathset.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "vd_base/foundation/vd_documentkinds.h"
#include "vd_base/foundation/vd_error.h"
#include "vd_base/foundation/vd_statics.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_filedialogs.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_widgets/dialogs/vd_alert.h"
#include "vd_widgets/dialogs/vd_progressdialog.h"

namespace {

// Whether a file could be written at the path, without touching a file already there: an
// existing file must be writable, a new one must be creatable in its folder.
bool CanWriteTarget(const VD_Path& path)
{
	if (path.IsFile())
		return access(path.Buffer(), W_OK) == 0;
	VD_Path folder = path.ParentFolder();
	return folder.IsFolder() && access(folder.Buffer(), W_OK | X_OK) == 0;
}

} // namespace

void InitialSavePath(KovoDoc& document, int32_t format, VD_Path& path, VD_String& name)
{
	if (document.HasFilePath()) {
		path = PathWithDocumentExtension(document.FilePath(), format);
		name = path.FileName();
	} else {
		path = VD_Path();
		name.Set(document.Name());
	}
}

FlowProgress::FlowProgress(VD_Wnd* owner, const char* title, const char* message, const char* path)
{
	if (owner == nullptr)
		return;
	fDialog = new VD_ProgressDialog(owner, title, "");
	fDialog->SetMessageWithFile(message, path);
	fDialog->Open();
}

KovoDocController::ProgressCallback FlowProgress::Callback() const
{
	if (fDialog == nullptr)
		return {};
	VD_ProgressDialog* dialog = fDialog;
	return [dialog] { (void)dialog->PumpOneMessage(); };
}

void FlowProgress::Close()
{
	// The window owns the dialog and deletes it as it goes.
	if (fDialog != nullptr)
		fDialog->EndModal();
	fDialog = nullptr;
}

void KovoDocController::WaitForTask(const std::future<void>& task, const ProgressCallback& progress)
{
	WaitForFuture(task, progress);
}

// #pragma mark - Open

KovoDocController::OpenResult::OpenResult() = default;
KovoDocController::OpenResult::OpenResult(OpenResult&& other) noexcept = default;
KovoDocController::OpenResult& KovoDocController::OpenResult::operator=(
    OpenResult&& other) noexcept = default;
KovoDocController::OpenResult::~OpenResult() = default;

KovoDocController::OpenResult KovoDocController::RunOpenTask(
    const char* path, bool ignoreNewer, const ProgressCallback& progress)
{
	const std::string file(path != nullptr ? path : "");
	const RootedPathSet roots = *fSourceRoots;
	struct OpeningScope {
		int32_t& count;
		explicit OpeningScope(int32_t& counter)
		    : count(counter)
		{
			count++;
		}
		~OpeningScope() { count--; }
	} opening(fOpening);
	std::future<OpenResult> task = std::async(std::launch::async, [file, roots, ignoreNewer] {
		TaskEndWaker waker;
		OpenResult result;
		result.document = std::make_unique<KovoDoc>();
		result.document->SetSearchRoots(roots);
		// The read may ask the user for a missing file; the search ends with the read.
		MissingFileSearch search(file.c_str(), true);
		MissingFileSearchScope scope(*result.document, search);
		VD_Error* error = nullptr;
		(void)result.document->LoadFromFile(file.c_str(), true, ignoreNewer, &error);
		result.error.reset(error);
		result.pathsUpdated = search.PathsUpdated();
		return result;
	});
	WaitForFuture(task, progress);
	return task.get();
}

std::unique_ptr<KovoDoc> KovoDocController::OpenWithProgress(const char* path, VD_Wnd* owner,
    bool* checkForUpdates, VD_Error** error, bool* pathsUpdated)
{
	FlowProgress progress(owner, Localize("/Windows/Main/OpeningDocument=Opening document"),
	    Localize("/Windows/Main/Opening=Opening: "), path);
	OpenResult result = RunOpenTask(path, false, progress.Callback());
	if (result.document->LoadFailed() && result.error != nullptr) {
		const VD_Error& failure = *result.error;
		if (failure.fDomain != nullptr && std::strcmp(failure.fDomain->Buffer(), "KovoDocError") == 0
		    && failure.fCode == -19) {
			VD_Wnd* parent = owner;
			if (parent == nullptr && VD_App::Instance() != nullptr)
				parent = VD_App::Instance()->FrontWindow();
			const int32_t answer = VD_Alert(parent, VD_ALERT_WARNING,
			    Localize("/Windows/Main/NewerVersion=File version is newer."),
			    Localize("/Windows/Main/NewerVersion2=This file is from a newer version of Kovo. "
			             "It may use features that are not available in this version. This "
			             "could cause it to animate or render differently than in the version "
			             "where it was created. Would you like to continue, or check for an "
			             "updated version of Kovo?"),
			    nullptr, Localize("/Strings/Continue=Continue"),
			    Localize("/Menus/Help/CheckForUpdates=Check For Updates..."),
			    Localize("/Strings/Cancel=Cancel"));
			if (answer == 0)
				result = RunOpenTask(path, true, progress.Callback());
			else if (answer == 1 && checkForUpdates != nullptr)
				*checkForUpdates = true;
			if (answer != 0)
				result.error.reset();
		}
		if (result.error != nullptr && error != nullptr)
			*error = result.error.release();
	}
	progress.Close();
	if (pathsUpdated != nullptr)
		*pathsUpdated = result.pathsUpdated;
	return std::move(result.document);
}

void KovoDocController::OpenDocument(std::unique_ptr<KovoDoc>& document, const char* path,
    VD_Wnd* owner, bool* checkForUpdates, VD_Error** error, bool* pathsUpdated)
{
	document = OpenWithProgress(path, owner, checkForUpdates, error, pathsUpdated);
	fOpenDocuments.push_back(document.get());
}

// #pragma mark - Save

bool KovoDocController::RunSaveTask(KovoDoc* document, const char* path, int32_t format,
    const char* creator, bool withThumbnail, const VD_BaseImage* thumbnail,
    const ProgressCallback& progress)
{
	document->SetSearchRoots(*fSourceRoots);
	const std::string file(path != nullptr ? path : "");
	const std::string credit(creator != nullptr ? creator : "");
	std::future<bool> task = std::async(std::launch::async,
	    [document, file, format, credit, withThumbnail, thumbnail] {
		    TaskEndWaker waker;
		    return document->SaveToFile(
		               file.c_str(), format, credit.c_str(), withThumbnail, thumbnail, 0, false)
		        != 0;
	    });
	WaitForFuture(task, progress);
	return task.get();
}

bool KovoDocController::SaveDocument(KovoDoc* document, VD_Wnd* owner, const char* path,
    int32_t format, const char* creator, bool withThumbnail, const VD_BaseImage* thumbnail,
    VD_Error** error)
{
	if (document == nullptr) {
		if (error != nullptr)
			*error = _NewError(kNoDocument, "No document was provided");
		return false;
	}
	const VD_Path target(path != nullptr ? path : "");
	// A second save of a document that a task still works on would race with it.
	if (IsBusy(document)) {
		if (error != nullptr) {
			*error = _NewError(kSaveFailed,
			    Localize("/Windows/Main/DocumentBusy=The document is still being saved."));
		}
		return false;
	}
	BusyScope busy(fBusy, document);
	const double start = SecondsSinceBoot();
	bool failed = false;
	{
		// The save may look for missing files; the question ends with the save.
		MissingFileSearch search(target.Buffer(), true);
		MissingFileSearchScope scope(*document, search);
		if (!document->LastSaveWasSlow()) {
			failed = RunSaveTask(
			    document, target.Buffer(), format, creator, withThumbnail, thumbnail, {});
		} else {
			FlowProgress progress(owner, Localize("/Windows/Main/SavingDocument=Saving document"),
			    Localize("/Windows/Main/Saving=Saving: "), target.Buffer());
			failed = RunSaveTask(document, target.Buffer(), format, creator, withThumbnail,
			    thumbnail, progress.Callback());
		}
	}
	if (failed) {
		if (error != nullptr) {
			*error = _NewError(kSaveFailed,
			    Localize("/Windows/Main/FailedSave2=The file may be marked read-only, or you may "
			             "be trying to save to a read-only disk."));
		}
		return false;
	}
	if (IsRegisteredFormat(format))
		document->SetFilePath(target.Buffer());
	document->SetSaveTime(static_cast<int32_t>(SecondsSinceBoot() - start));
	return true;
}

bool KovoDocController::SaveInPlace(
    KovoDoc* document, VD_Wnd* owner, const VD_BaseImage* thumbnail, VD_Error** error)
{
	if (document == nullptr) {
		if (error != nullptr)
			*error = _NewError(kNoDocument, "No document was provided");
		return false;
	}
	const std::string path = document->FilePath();
	return SaveDocument(document, owner, path.c_str(), DocumentKindForPath(path.c_str()), "",
	    thumbnail != nullptr, thumbnail, error);
}

bool KovoDocController::SaveDocumentAs(
    KovoDoc* document, VD_Wnd* owner, const VD_BaseImage* thumbnail, VD_Error** error)
{
	if (document == nullptr) {
		if (error != nullptr) {
			*error = _NewError(
			    kNoDocument, Localize("/Strings/Document/NoDocSpecified=No document was provided"));
		}
		return false;
	}
	const int32_t format = AppPrefs().documentFileFormat;
	VD_Path initialPath;
	VD_String initialName;
	InitialSavePath(*document, format, initialPath, initialName);
	bool saved = false;
	bool attempted = false;
	VD_Error* saveError = nullptr;
	AskForSavePath(initialPath.Buffer(), initialName.Buffer(), IsFileFormatSelectionModeEnabled(), format,
	    owner, [&](VD_Path& path, int32_t& chosenFormat) {
		    // The name the file will have, which the save below gives it.
		    const VD_Path named
		        = PathWithDocumentExtension(path.Buffer(), SaveKindForPath(path.Buffer(), chosenFormat));
		    if (IsNameInUse(named.Buffer())) {
			    AlertNameInUse(named.Buffer(), owner);
			    return;
		    }
		    attempted = true;
		    saved = SaveToChosenPath(
		        path.Buffer(), document, owner, chosenFormat, "", thumbnail, &saveError);
	    });
	if (saved)
		return true;
	if (!attempted) {
		if (error != nullptr)
			*error = _NewError(kCancelled, "Save cancelled");
		return false;
	}
	if (error != nullptr)
		*error = saveError;
	else
		DeleteOwnedError(saveError);
	return false;
}

void KovoDocController::AskForSavePath(const char* initialPath, const char* initialName,
    bool selectFormat, int32_t initialFormat, VD_Wnd* owner, SaveDialogCallback callback)
{
	fPendingSaveCallback = std::move(callback);
	const VD_Path path(initialPath != nullptr ? initialPath : "");
	const VD_Path folder = path.IsEmpty() ? VD_Path() : path.ParentFolder();
	const char* title = Localize("/Windows/Main/SaveAs=Save As");
	if (selectFormat) {
		std::vector<VD_DocumentFormat> formats;
		for (const DocumentFormatEntry& entry : fFormats) {
			VD_DocumentFormat row;
			row.name = entry.name;
			row.extension = entry.extensions.empty() ? VD_String() : entry.extensions.front();
			row.id = entry.id;
			formats.push_back(row);
		}
		ShowSaveFileDialog(owner, title, this, kSaveDialogReply, initialName, folder.Buffer(),
		    initialFormat, &formats);
	} else {
		SaveFile(owner, title, this, kSaveDialogReply, initialName, folder.Buffer());
	}
	fPendingSaveCallback = nullptr;
}

bool KovoDocController::SaveToChosenPath(const char* path, KovoDoc* document, VD_Wnd* owner,
    int32_t format, const char* creator, const VD_BaseImage* thumbnail, VD_Error** error)
{
	if (document == nullptr) {
		if (error != nullptr)
			*error = _NewError(kNoDocument, "No document was provided");
		return false;
	}
	if (format == 0 && !fFormats.empty())
		format = fFormats.front().id;
	// The chosen name's extension decides the kind; a name without a document extension gets
	// the format's. The file is written under the name it keeps, so a later save (which takes
	// the kind from the name) writes the same kind.
	format = SaveKindForPath(path, format);
	const VD_Path target = IsRegisteredFormat(format) ? PathWithDocumentExtension(path, format)
	                                                  : VD_Path(path != nullptr ? path : "");
	if (IsRegisteredFormat(format))
		document->SetFilePath(target.Buffer());
	const bool saved = SaveDocument(document, owner, target.Buffer(), format, creator,
	    thumbnail != nullptr, thumbnail, error);
	// A save that left the document modified (a failure, or the older text format) does not
	// give it the new name.
	if (document->IsModified())
		document->SetFilePath("");
	return saved;
}

// #pragma mark - Autosave

void KovoDocController::WaitWhileAutosaving()
{
	// A copy: a delivery during the wait may start or end watches.
	std::vector<std::shared_future<bool>> tasks;
	for (const AutosaveWatch& watch : fAutosaveWatches)
		tasks.push_back(watch.task);
	for (const std::shared_future<bool>& task : tasks)
		WaitForFuture(task, {});
}

std::shared_ptr<KovoDoc> KovoDocController::CopyForAutosave(KovoDoc* document)
{
	const DocumentCopyScope copying;
	return std::make_shared<KovoDoc>(document, true);
}

void KovoDocController::Autosave(KovoDoc* document, const char* path, VD_Wnd* window)
{
	if (document == nullptr || path == nullptr || path[0] == '\0' || IsAutosaving()
	    || IsBusy(document))
		return;
	const VD_Path target(path);
	const VD_Path folder = target.ParentFolder();
	if (!folder.IsEmpty() && !folder.IsFolder())
		(void)folder.CreateFolder(false, true);
	// The test never opens the target for writing: that would empty the last good autosave
	// before the new one is written.
	if (!CanWriteTarget(target))
		return;

	// The copy is made here, on the interface thread; the user goes on editing the original.
	// A copy taken later for the same file (an emergency keep) is put in place over it.
	const uint64_t order = KovoDoc::TakeAutosaveOrder();
	std::shared_ptr<KovoDoc> copy = CopyForAutosave(document);
	copy->SetSearchRoots(*fSourceRoots);

	// The kind the target's extension names; an unknown extension takes the current format.
	int32_t kind = DocumentKindForPath(target.Buffer());
	if (!IsRegisteredFormat(kind))
		kind = fCurrentFormat.id != 0 ? fCurrentFormat.id : 1;
	fAutosaving->store(document);
	std::shared_ptr<std::atomic<KovoDoc*>> autosaving = fAutosaving;
	const std::string file(target.Buffer());
	std::shared_future<bool> task
	    = std::async(std::launch::async, [copy, file, kind, order, autosaving]() mutable {
		      const bool modified = copy->IsModified();
		      // No search is attached: an autosave never asks about missing files.
		      (void)copy->Autosave(file.c_str(), kind, order);
		      if (modified)
			      copy->MarkModified();
		      else
			      copy->ClearDirty();
		      copy.reset();
		      autosaving->store(nullptr);
		      return true;
	      }).share();
	if (task.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
		return;
	AutosaveWatch watch;
	watch.task = task;
	watch.window = window;
	if (window != nullptr)
		watch.timerID = window->StartTimer(1.0f, this, kAutosaveTick, nullptr);
	fAutosaveWatches.push_back(watch);
}
