// The document controller: formats, open documents, source roots and its messages.
#include "document/kovodoccontroller.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <exception>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/document/rootedpath.h"
#include "lib_kovo/document/rootedpathset.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "application/appprefs.h"
#include "archive/vd_documentwrapper.h"
#include "vd_base/foundation/vd_documentkinds.h"
#include "vd_base/foundation/vd_error.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_pathlist.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_widgets/dialogs/vd_alert.h"

namespace {

KovoDocController* sInstance = nullptr;

} // namespace

KovoDocController* KovoDocController::Instance()
{
	if (sInstance == nullptr)
		sInstance = new KovoDocController();
	return sInstance;
}

KovoDocController::KovoDocController()
    : fSourceRoots(std::make_unique<RootedPathSet>())
    , fAutosaving(std::make_shared<std::atomic<KovoDoc*>>(nullptr))
    , fSourceRootsFile(SourceRootsFilePath())
{
	_Init();
}

KovoDocController::KovoDocController(const VD_Path& sourceRootsFile)
    : fSourceRoots(std::make_unique<RootedPathSet>())
    , fAutosaving(std::make_shared<std::atomic<KovoDoc*>>(nullptr))
    , fSourceRootsFile(sourceRootsFile)
{
	_Init();
}

void KovoDocController::_Init()
{
	AddDefaultRoots();
	(void)LoadSourceRoots();
}

KovoDocController::~KovoDocController()
{
	// The watches' futures wait for their autosaves to end: nothing outlives what it writes.
	fAutosaveWatches.clear();
	if (sInstance == this)
		sInstance = nullptr;
}

const char* KovoDocController::ClassName() const
{
	return "KovoDocController";
}

void KovoDocController::HandleMessage(VD_Message* message)
{
	if (message == nullptr)
		return;
	if (message->fWhat == kSaveDialogReply) {
		if (!fPendingSaveCallback)
			return;
		VD_Path path;
		const char* text = nullptr;
		if (message->FindString("path", text) && text != nullptr)
			path.Set(text);
		int32_t format = AppPrefs().documentFileFormat;
		const char* formatText = nullptr;
		int value = 0;
		if (message->FindString("documentformat", formatText) && formatText != nullptr
		    && std::sscanf(formatText, "%d", &value) == 1)
			format = value;
		// The callback may start another dialog; it runs from a copy.
		SaveDialogCallback callback = fPendingSaveCallback;
		callback(path, format);
		return;
	}
	if (message->fWhat == kAutosaveTick) {
		VD_Wnd* window = nullptr;
		int32_t timer = 0;
		bool sawFinished = false;
		for (auto it = fAutosaveWatches.begin(); it != fAutosaveWatches.end();) {
			if (it->task.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
				window = it->window;
				timer = it->timerID;
				sawFinished = true;
				it = fAutosaveWatches.erase(it);
			} else {
				++it;
			}
		}
		if (fAutosaveWatches.empty() && sawFinished && window != nullptr && timer != 0)
			window->StopTimer(timer);
		return;
	}
}

// #pragma mark - Formats and open documents

void KovoDocController::RegisterFormat(
    const char* name, const char* extension, int32_t id, bool makeCurrent)
{
	for (DocumentFormatEntry& entry : fFormats) {
		if (entry.id != id)
			continue;
		entry.extensions.emplace_back(extension != nullptr ? extension : "");
		if (makeCurrent)
			fCurrentFormat = entry;
		return;
	}
	DocumentFormatEntry entry;
	entry.name.Set(name != nullptr ? name : "");
	entry.extensions.emplace_back(extension != nullptr ? extension : "");
	entry.id = id;
	fFormats.push_back(entry);
	if (makeCurrent)
		fCurrentFormat = entry;
}

bool KovoDocController::IsRegisteredFormat(int32_t id) const
{
	return std::any_of(fFormats.begin(), fFormats.end(),
	    [id](const DocumentFormatEntry& entry) { return entry.id == id; });
}

int32_t KovoDocController::SaveKindForPath(const char* path, int32_t fallback) const
{
	const int32_t kind = DocumentKindForPath(path != nullptr ? path : "");
	return IsRegisteredFormat(kind) ? kind : fallback;
}

void KovoDocController::ForgetDocument(KovoDoc* document)
{
	fOpenDocuments.erase(
	    std::remove(fOpenDocuments.begin(), fOpenDocuments.end(), document), fOpenDocuments.end());
}

bool KovoDocController::IsNameInUse(const char* path) const
{
	if (path == nullptr)
		return false;
	for (const KovoDoc* document : fOpenDocuments) {
		if (document != nullptr && document->HasFilePath()
		    && std::strcmp(document->FilePath(), path) == 0)
			return true;
	}
	return false;
}

void KovoDocController::NewDocument(std::unique_ptr<KovoDoc>& document)
{
	document = std::make_unique<KovoDoc>();
	document->SetSearchRoots(*fSourceRoots);
}

bool KovoDocController::IsAutosaving() const
{
	return fAutosaving->load() != nullptr;
}

bool KovoDocController::IsBusy(const KovoDoc* document) const
{
	return document != nullptr
	    && (fBusy.count(document) > 0 || fAutosaving->load() == document);
}

VD_Error* KovoDocController::_NewError(int32_t code, const char* message) const
{
	return NewError(code, VD_String(message), kErrorDomain);
}

// #pragma mark - Source roots

VD_Path SourceRootsFilePath()
{
	VD_Path path;
	if (VD_App* app = VD_App::Instance())
		path = app->UserPrefsDir();
	path.Append("SourceRoots.json");
	return path;
}

void KovoDocController::AddDefaultRoots()
{
	RootedPathSet& set = *fSourceRoots;
	set.Add(GetApplicationFolder().Buffer(), ROOT_APPLICATION, nullptr);
	VD_App* app = VD_App::Instance();
	if (app != nullptr)
		set.Add(app->SupportFolder().Buffer(), ROOT_CONTENT, "Internal Support");
	const VD_Path& content = KovoModelState::Instance().editableFilesDir;
	if (!content.IsEmpty())
		set.Add(content.Buffer(), ROOT_CONTENT, nullptr);
	if (app != nullptr) {
		std::unique_ptr<VD_PathList> library = app->ScriptFolders("Library", "Vantor");
		if (library != nullptr && library->Count() > 0)
			set.Add(library->StringAt(0), ROOT_LIBRARY, "Library");
		if (library != nullptr && library->Count() > 1)
			set.Add(library->StringAt(1), ROOT_LIBRARY, "Variant");
	}
	if (!content.IsEmpty()) {
		VD_Path userLibrary = content;
		userLibrary.Append("Library");
		set.Add(userLibrary.Buffer(), ROOT_LIBRARY, "User Library");
	}
}

bool KovoDocController::SaveSourceRoots()
{
	if (fSourceRootsFile.IsEmpty())
		return false;
	KovoDocWriter writer(fSourceRootsFile.Buffer(), RootedPathSet(), false);
	writer.StartObject();
	WriteSourceRoots(*fSourceRoots, writer);
	writer.EndObject();
	return writer.SaveToFile() == 0;
}

bool KovoDocController::LoadSourceRoots()
{
	if (fSourceRootsFile.IsEmpty() || !fSourceRootsFile.IsFile())
		return false;
	VD_DocumentWrapper wrapper;
	if (!wrapper.Open(fSourceRootsFile.Buffer()))
		return false;
	KovoDocReader reader(RootedPathSet(), fSourceRootsFile.Buffer());
	if (!reader.Parse(wrapper.Data(), static_cast<size_t>(wrapper.Size()), nullptr))
		return false;
	// Read into a copy so that a damaged file leaves the set as it was.
	RootedPathSet read = *fSourceRoots;
	try {
		ReadSourceRoots(read, reader);
	} catch (const std::exception&) {
		return false;
	}
	*fSourceRoots = read;
	return true;
}

bool KovoDocController::HasSourceRoot(const char* path, const char* name) const
{
	return fSourceRoots->Contains(path, name);
}

bool KovoDocController::AddCustomRoot(const char* path, const char* name)
{
	if (fSourceRoots->Contains(path, name))
		return true;
	fSourceRoots->Add(path, ROOT_CUSTOM, name);
	return SaveSourceRoots();
}

bool KovoDocController::RemoveCustomRoot(const char* path, const char* name)
{
	if (!fSourceRoots->Contains(path, name))
		return false;
	fSourceRoots->Remove(path, ROOT_CUSTOM, name);
	return SaveSourceRoots();
}

void AlertNameInUse(const char* path, VD_Wnd* window)
{
	VD_AlertInfo info;
	info.fKind = VD_ALERT_WARNING;
	info.fMessage.Set(
	    Localize("/Windows/Main/ThisDocumentCouldNotBeSaved=This document could not be saved!"));
	VD_Path file(path != nullptr ? path : "");
	const VD_String quoted("\"%s\"", file.FileName().Buffer());
	info.fInformativeText = VD_String(Localize("/Windows/Main/TheDocumentIsInUse=An existing "
	                                           "document named %s is currently open."),
	    quoted.Buffer());
	info.fDetailText.Set(Localize("/Windows/Main/CloseOpenDocOrTryDifferentName=Close the open "
	                              "document or choose a different name and try again."));
	info.fButton1.Set(Localize("/Strings/OK=OK"));
	(void)VD_DoAlert(window, info);
}
