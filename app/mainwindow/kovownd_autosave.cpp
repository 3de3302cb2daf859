// Autosave in the main window: the check of every tick, recovery of the files a crash left, the
// start-up document, and retiring autosave files into the "Backups" folder.
#include "mainwindow/kovownd.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "application/appprefs.h"
#include "document/kovodoccontroller.h"
#include "lib_kovo/document/kovodoc.h"
#include "mainlayer/mainlayer.h"
#include "vd_base/foundation/vd_diriterator.h"
#include "vd_base/foundation/vd_documentkinds.h"
#include "vd_base/foundation/vd_pathlist.h"
#include "vd_base/foundation/vd_secureaccess.h"
#include "vd_base/foundation/vd_shell.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_platform/fs/vdp_files.h"
#include "vd_widgets/dialogs/vd_alert.h"

namespace {

// A modified document is autosaved once this long after it became current or was last
// autosaved.
constexpr float kAutosaveIntervalSeconds = 30.0f;
constexpr float kAutosaveTickSeconds = 1.0f;
// Backups older than this many days are purged when files are retired.
constexpr double kBackupDays = 30.0;
// The age of a backup whose time cannot be read: old enough to go.
constexpr int64_t kUnreadableAge = 100000000;
// The kinds an autosave path can carry (AutosavePath): the preferred kind among the four
// current ones, else the older text format.
constexpr int32_t kAutosaveKinds[] = {1, 3, 10, 12, 20};

bool IsAutosaveFileName(const char* name)
{
	const char* dot = std::strrchr(name, '.');
	if (dot == nullptr)
		return false;
	const int32_t kind = DocumentKindForExtension(dot + 1);
	for (int32_t candidate : kAutosaveKinds) {
		if (kind == candidate)
			return true;
	}
	return false;
}

// The extension, with its dot, of the preferred kind for files the window names itself.
VD_String AutosaveExtension()
{
	const int32_t preferred = AppPrefs().documentFileFormat;
	const bool current = preferred == 1 || preferred == 3 || preferred == 10 || preferred == 12;
	return DocumentKindExtension(current ? preferred : 20, true);
}

// Seconds since the file was last written, from the full 64-bit time; negative for a time
// in the future.
int64_t AgeOf(const VD_Path& file)
{
	struct stat info;
	if (stat(file.Buffer(), &info) != 0)
		return kUnreadableAge;
	return static_cast<int64_t>(std::time(nullptr)) - static_cast<int64_t>(info.st_mtime);
}

bool IsExpired(const VD_Path& file)
{
	return static_cast<double>(AgeOf(file)) / 60.0 / 60.0 / 24.0 > kBackupDays;
}

// Copies the file into the folder under its own name, or name_2, name_3 ... when taken. The copy
// is written under a temporary name first and only renamed into place whole; an existing
// backup is never replaced.
bool CopyIntoBackups(const VD_Path& file, const VD_Path& folder)
{
	VD_Path target = folder;
	target.Append(file.FileName().Buffer());
	std::string temporary;
	const int descriptor = vdp::CreateSaveTemporary(target.Buffer(), temporary);
	if (descriptor < 0)
		return false;
	close(descriptor);
	if (!vdp::CopyFileReplacing(file.Buffer(), temporary.c_str())) {
		(void)unlink(temporary.c_str());
		return false;
	}
	// 10000 names, as many as a unique name ever tries.
	constexpr int32_t kMaxNumber = 10000;
	for (int32_t number = 2; number <= kMaxNumber; number++) {
		const int result = vdp::MoveNoReplace(temporary.c_str(), target.Buffer());
		if (result == vdp::kMoveDone)
			return true;
		if (result != vdp::kMoveDestinationExists)
			break;
		VD_Path base = folder;
		base.Append(file.FileName().Buffer());
		target = base.NumberedVariant(number, "_");
	}
	(void)unlink(temporary.c_str());
	return false;
}

// Documents in the start-up folders, "StoreDemo.kovo" never among them.
std::vector<VD_Path> StartupDocuments()
{
	std::vector<VD_Path> documents;
	VD_App* app = VD_App::Instance();
	if (app == nullptr)
		return documents;
	std::unique_ptr<VD_PathList> folders = app->SupportFolders("Startup", "Vantor");
	for (int32_t i = 0; folders != nullptr && i < folders->Count(); i++) {
		VD_DirIterator entries(folders->StringAt(i), false);
		while (const char* name = entries.Next()) {
			VD_Path path(folders->StringAt(i));
			path.Append(name);
			if (std::strcmp(name, "StoreDemo.kovo") != 0 && path.IsFile()
			    && path.MimeType().Equals("application/x-vnd.vd_kovodoc"))
				documents.push_back(path);
		}
	}
	return documents;
}

bool CanRead(const VD_Path& path)
{
	return !path.IsEmpty() && path.IsFile() && access(path.Buffer(), R_OK) == 0;
}

// A save cut short (the process ended before its renames) leaves its temporary file, or the
// one the format's writer was building, in the folder, where nothing else would ever remove it.
// Only the names our own saves give are touched; a folder of that name stays, and so does a file
// a live save holds: another instance sharing the folder may be writing it now.
void RemoveUnfinishedSaves(const VD_Path& folder)
{
	if (folder.IsEmpty())
		return;
	std::vector<VD_Path> unfinished;
	VD_DirIterator entries(folder.Buffer(), false);
	while (const char* name = entries.Next()) {
		if (!KovoDoc::IsSaveTemporaryName(name))
			continue;
		VD_Path path = folder;
		path.Append(name);
		unfinished.push_back(path);
	}
	for (const VD_Path& path : unfinished)
		(void)vdp::RemoveUnheldSaveTemporary(path.Buffer());
}

} // namespace

VD_Path KovoWnd::SidecarOf(const VD_Path& file)
{
	VD_Path sidecar = file.ParentFolder();
	VD_String name = file.NameWithoutExtension();
	name.Append(".xmp");
	sidecar.Append(name.Buffer());
	return sidecar;
}

// #pragma mark - The check

void KovoWnd::AutosaveCheck()
{
	if (fAutosaveClock.ElapsedSeconds() <= kAutosaveIntervalSeconds)
		return;
	KovoDoc* document = fCurrentDocument;
	if (document == nullptr || !document->IsModified() || !AppPrefs().autoSave)
		return;
	if (IsMouseButtonDown() || PreviewRunning()
	    || (fMainLayer != nullptr && fMainLayer->IsPlaying()))
		return;
	const VD_String tool(document->CurrentTool());
	if (document->CurFrame() == 0
	    && (tool.Equals("VD_ManipulateBones") || tool.Equals("VD_BoneStrength")))
		return;
	// The change time is compared only with the same document's: two documents changed in the
	// same second are both autosaved.
	if (fAutosaveFile.IsEmpty()
	    || (document == fLastAutosavedDocument
	        && document->ModifiedTime() == fLastAutosavedChange))
		return;
	// A task of the controller (an open, a save, another autosave) goes first; the next tick
	// tries again.
	KovoDocController* controller = KovoDocController::Instance();
	if (controller->IsTaskRunning())
		return;
	controller->Autosave(document, fAutosaveFile.Buffer(), this);
	fLastAutosavedChange = document->ModifiedTime();
	fLastAutosavedDocument = document;
	fAutosaveClock.Start();
}

void KovoWnd::KeepChangedDocuments()
{
	KovoDocController* controller = KovoDocController::Instance();
	// An autosave task still writing holds an older copy: these copies are taken later, and
	// copies of one file are put in place in the order they were taken, so that the older one
	// never lands over the newer whichever finishes last. Nothing is waited for or delivered:
	// this may run where nothing else may.
	for (const std::unique_ptr<KovoDoc>& owned : fDocuments) {
		KovoDoc* document = owned.get();
		if (document == nullptr || !document->IsModified()
		    || controller->IsOpeningOrSaving(document))
			continue;
		// The current document's autosaves go where its path was last worked out (a Save As
		// since then does not move them), so that one file holds it.
		const VD_Path target = document == fCurrentDocument && !fAutosaveFile.IsEmpty()
		    ? fAutosaveFile
		    : _AutosavePathOf(document);
		if (target.IsEmpty())
			continue;
		const VD_Path folder = target.ParentFolder();
		if (!folder.IsEmpty() && !folder.IsFolder())
			(void)folder.CreateFolder(false, true);
		// As the autosave task writes it: a copy, so that the document keeps its own state.
		const uint64_t order = KovoDoc::TakeAutosaveOrder();
		std::shared_ptr<KovoDoc> copy = KovoDocController::CopyForAutosave(document);
		copy->SetSearchRoots(controller->SourceRoots());
		int32_t kind = DocumentKindForPath(target.Buffer());
		if (!controller->IsRegisteredFormat(kind))
			kind = controller->CurrentFormat().id != 0 ? controller->CurrentFormat().id : 1;
		(void)copy->Autosave(target.Buffer(), kind, order);
		if (document == fCurrentDocument) {
			fLastAutosavedChange = document->ModifiedTime();
			fLastAutosavedDocument = document;
		}
	}
}

// #pragma mark - Recovery

void KovoWnd::ListAutosaveFiles(std::vector<VD_Path>& list) const
{
	if (fOldAutosaveFile.IsFile())
		list.push_back(fOldAutosaveFile);
	if (fAutosaveFolder.IsEmpty())
		return;
	VD_DirIterator entries(fAutosaveFolder.Buffer(), false);
	while (const char* name = entries.Next()) {
		if (!IsAutosaveFileName(name))
			continue;
		VD_Path path = fAutosaveFolder;
		path.Append(name);
		if (path.IsFile())
			list.push_back(path);
	}
}

void KovoWnd::RecoverFile(const VD_Path& path, bool recover, int32_t index)
{
	const int32_t before = CountDocuments();
	fRecoveringFile = true;
	OpenFile(path.Buffer(), false);
	fRecoveringFile = false;
	// The autosave file is about to go: it is no recent file.
	for (size_t i = fRecentFiles.size(); i-- > 0;) {
		if (fRecentFiles[i].Equals(path.Buffer())) {
			fRecentFiles.erase(fRecentFiles.begin() + static_cast<std::ptrdiff_t>(i));
			fRecentAccess.erase(fRecentAccess.begin() + static_cast<std::ptrdiff_t>(i));
		}
	}
	SaveRecentFiles();
	if (!recover)
		return;
	KovoDoc* document = fCurrentDocument;
	// A file that did not open may leave an earlier document current: that one keeps its name.
	if (document == nullptr || CountDocuments() == before) {
		NewDocument();
		return;
	}
	document->SetFilePath("");
	VD_String name(Localize("/Windows/Main/RecoveredFileNoExtension=Recovered File"));
	if (index > 0)
		name.Append(VD_String("%d", index + 1).Buffer());
	name.Append(AutosaveExtension().Buffer());
	document->SetName(name.Buffer());
	SetDocumentTitle(document->Name());
	NotifyDocumentRenamed(document);
	fLastDocumentPath.Set("");
	AutosavePath();
	document->MarkModified();
}

void KovoWnd::OpenStartupDocuments(const char* path)
{
	fStartDocumentPath.Set(path != nullptr ? path : "");
	RemoveUnfinishedSaves(fAutosaveFolder);
	std::vector<VD_Path> files;
	ListAutosaveFiles(files);
	bool recovered = false;
	if (!files.empty()) {
		const bool one = files.size() == 1;
		const int32_t answer = VD_Alert(this, VD_ALERT_WARNING,
		    one ? Localize("/Windows/Main/AutoSaveRecover1=It appears that a file was not "
		                   "properly saved last time.")
		        : Localize("/Windows/Main/AutoSaveRecoverMultiple1=It appears that some files "
		                   "were not properly saved last time."),
		    one ? Localize("/Windows/Main/AutoSaveRecover2=Would you like to recover it?")
		        : Localize("/Windows/Main/AutoSaveRecoverMultiple2=Would you like to recover "
		                   "them?"),
		    nullptr, Localize("/Strings/Yes=Yes"), Localize("/Strings/No=No"));
		if (answer == 0) {
			for (size_t i = 0; i < files.size(); i++)
				RecoverFile(files[i], true, static_cast<int32_t>(i));
			recovered = true;
		}
		RetireAutosaveFiles(true);
		if (recovered && !fStartDocumentPath.IsEmpty())
			OpenFile(fStartDocumentPath.Buffer(), false);
	}
	if (!recovered)
		_OpenStartupDocument();
	if (fAutosaveTimer != 0)
		StopTimer(fAutosaveTimer);
	fAutosaveTimer = StartTimer(kAutosaveTickSeconds, this, kAutosaveCheck, nullptr);
}

void KovoWnd::_OpenStartupDocument()
{
	if (!fStartDocumentPath.IsEmpty()) {
		OpenFile(fStartDocumentPath.Buffer(), false);
		return;
	}
	AppPreferences& prefs = AppPrefs();
	const VD_String choice(prefs.startupFile.Buffer());
	const bool lastSaved = choice.Equals("LastSaved");
	const bool noDocument = choice.Equals("NoDocument");
	VD_Path chosen;
	if (choice.Equals("Startup")) {
		fUntitledCounter++;
		const std::vector<VD_Path> documents = StartupDocuments();
		if (!documents.empty()) {
			std::random_device seed;
			std::mt19937 generator(seed());
			std::uniform_int_distribution<size_t> pick(0, documents.size() - 1);
			chosen = documents[pick(generator)];
		}
	} else if (lastSaved) {
		chosen = prefs.lastSavedDocument;
	} else if (!noDocument && !choice.IsEmpty()) {
		fUntitledCounter++;
		chosen.Set(choice.Buffer());
	}
	if (CanRead(chosen)) {
		OpenFile(chosen.Buffer(), !lastSaved);
		if (fCurrentDocument != nullptr) {
			if (!lastSaved) {
				fCurrentDocument->SetFilePath("");
				fCurrentDocument->SetName(NextUntitledName().Buffer());
				SetDocumentTitle(fCurrentDocument->Name());
				NotifyDocumentRenamed(fCurrentDocument);
			}
			fCurrentDocument->Refresh(0, false, false);
			SendMessage(kRedrawAll);
		}
		return;
	}
	if (!noDocument)
		NewDocument();
}

// #pragma mark - Backups

VD_Path KovoWnd::BackupsFolder() const
{
	VD_Path folder = fAutosaveFolder;
	if (folder.IsEmpty())
		return VD_Path("Backups");
	folder.Append("Backups");
	return folder;
}

void KovoWnd::RetireAutosaveFiles(bool keepBackups)
{
	const VD_Path backups = BackupsFolder();
	if (!backups.IsFolder())
		(void)backups.CreateFolder(false, true);
	const bool haveBackups = backups.IsFolder();
	if (haveBackups) {
		VD_DirIterator entries(backups.Buffer(), false);
		while (const char* name = entries.Next()) {
			VD_Path file = backups;
			file.Append(name);
			if (file.IsFile() && IsExpired(file))
				(void)file.Delete();
		}
	}
	std::vector<VD_Path> files;
	ListAutosaveFiles(files);
	for (const VD_Path& file : files) {
		// A file whose backup could not be made stays where it is, to be offered again.
		if (keepBackups && (!haveBackups || !CopyIntoBackups(file, backups)))
			continue;
		if (file.Delete())
			(void)SidecarOf(file).Delete();
	}
}

void KovoWnd::_ShowAutosaveFiles()
{
	const VD_Path backups = BackupsFolder();
	if (!backups.IsFolder())
		(void)backups.CreateFolder(false, true);
	if (!backups.IsEmpty())
		(void)RevealInExplorer(backups.Buffer());
}
