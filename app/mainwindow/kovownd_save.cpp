// Saving and closing the current document in the main window: the writing runs in the document
// controller; the window keeps its title, tabs, recent files and autosave files in step.
#include "mainwindow/kovownd.h"

#include <memory>

#include "application/appprefs.h"
#include "document/kovodoccontroller.h"
#include "lib_kovo/document/kovodoc.h"
#include "mainlayer/kovoview.h"
#include "mainlayer/mainlayer.h"
#include "mainwindow/documenttabwnd.h"
#include "mainwindow/documentviewstate.h"
#include "mainwindow/mainpanel.h"
#include "audiorecording/audiorecordingwnd.h"
#include "export/renderwnd.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_documentkinds.h"
#include "vd_base/foundation/vd_error.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_secureaccess.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_folderwatcher.h"
#include "vd_widgets/dialogs/vd_alert.h"

namespace {

// The kinds a Save As with a path adopts: the packaged and the project kind of the current name.
bool AdoptsPath(int32_t kind)
{
	return kind == 1 || kind == 3;
}

} // namespace

std::unique_ptr<VD_BaseImage> KovoWnd::_CaptureThumbnail() const
{
	KovoView* view = fMainLayer != nullptr ? fMainLayer->CurrentView() : nullptr;
	if (view == nullptr)
		return nullptr;
	auto image = std::make_unique<VD_BaseImage>();
	view->CaptureImage(*image);
	return image;
}

void KovoWnd::SaveDocument(bool saveAs)
{
	KovoDoc* document = fCurrentDocument;
	if (document == nullptr)
		return;
	std::unique_ptr<VD_BaseImage> thumbnail = _CaptureThumbnail();
	SaveViewportState(false);
	KovoDocController* controller = KovoDocController::Instance();
	VD_Error* rawError = nullptr;
	bool saved = false;
	if (saveAs || !document->HasFilePath()) {
		saved = controller->SaveDocumentAs(document, this, thumbnail.get(), &rawError);
	} else {
		const VD_String path(document->FilePath());
		saved = controller->SaveDocument(document, this, path.Buffer(),
		    DocumentKindForPath(path.Buffer()), "", thumbnail != nullptr, thumbnail.get(),
		    &rawError);
	}
	std::unique_ptr<VD_Error> error(rawError);
	if (!saved) {
		if (error != nullptr && error->fCode != KovoDocController::kCancelled) {
			(void)VD_Alert(this, VD_ALERT_WARNING,
			    Localize("/Windows/Main/FailedSave1=The document wasn't saved properly."),
			    Localize("/Windows/Main/FailedSave2=The file may be marked read-only, or you may "
			             "be trying to save to a read-only disk."));
		}
		// A cancelled Save As changed nothing: the last-saved path and the title stay.
		return;
	}
	const VD_Path path(document->FilePath());
	AppPrefs().lastSavedDocument = path;
	fLastDocumentPath = path;
	AddRecentFile(path.Buffer());
	NotifyDocumentRenamed(document);
	SetDocumentTitle(document->Name());
	SendMessage(kRedrawAll);
}

void KovoWnd::SaveDocumentAs(VD_Message* message)
{
	KovoDoc* document = fCurrentDocument;
	if (document == nullptr)
		return;
	if (message == nullptr || !message->HasKey("path")) {
		SaveDocument(true);
		return;
	}
	const VD_Path requested(message->GetString("path"));
	if (IndexOfDocumentPath(requested.Buffer()) != -1) {
		AlertNameInUse(requested.Buffer(), this);
		return;
	}
	// A kind asked for wins; otherwise the name's extension decides, as it does for every later
	// save of the file.
	int32_t kind = message->HasKey("documentformat")
	    ? message->GetInt("documentformat")
	    : KovoDocController::Instance()->SaveKindForPath(
	        requested.Buffer(), AppPrefs().documentFileFormat);
	if (kind == 0)
		kind = 1;
	const VD_Path target = PathWithDocumentExtension(requested.Buffer(), kind);
	if (!AdoptsPath(kind)) {
		// An older kind is written where it was asked for as a copy: the document keeps its own
		// file, name and modified mark, and its old file is never written over in that kind.
		const VD_String oldPath(document->FilePath());
		const VD_String oldName(document->Name());
		const bool wasModified = document->IsModified();
		VD_Error* rawError = nullptr;
		const bool saved = KovoDocController::Instance()->SaveDocument(
		    document, this, target.Buffer(), kind, "", false, nullptr, &rawError);
		std::unique_ptr<VD_Error> error(rawError);
		document->SetFilePath(oldPath.Buffer());
		document->SetName(oldName.Buffer());
		if (wasModified && !document->IsModified())
			document->MarkModified();
		if (!saved && error != nullptr) {
			(void)VD_Alert(this, VD_ALERT_WARNING,
			    Localize("/Windows/Main/FailedSave1=The document wasn't saved properly."),
			    Localize("/Windows/Main/FailedSave2=The file may be marked read-only, or you may "
			             "be trying to save to a read-only disk."));
		}
		return;
	}
	document->SetFilePath(target.Buffer());
	document->SetName(target.FileName().Buffer());
	SaveDocument(false);
	// Not saved: asked for a path again next time, under the new name.
	if (document == fCurrentDocument && document->IsModified()) {
		const VD_String name(document->Name());
		document->SetFilePath("");
		document->SetName(name.Buffer());
	}
}

bool KovoWnd::CloseDocument()
{
	int32_t tab = fCurrentDocument != nullptr ? TabPosition(fCurrentIndex) : -1;
	KovoDoc* document = fCurrentDocument;
	// Nothing plays under the question, and a Save writes a document at rest.
	if (fMainLayer != nullptr)
		fMainLayer->SendMessage(kStopPlayback);
	if (document != nullptr && document->IsModified()) {
		const VD_String question(
		    Localize("/Windows/Main/SaveChangesToDocumentName=Save changes to the document %s?"),
		    VD_String("\"%s\"", document->Name()).Buffer());
		const int32_t answer = VD_Alert(this, VD_ALERT_QUESTION, question.Buffer(), nullptr,
		    nullptr, Localize("/Strings/Save=Save"), Localize("/Strings/DontSave=Don't Save"),
		    Localize("/Strings/Cancel=Cancel"));
		if (answer == 0) {
			SaveDocument(false);
			if (document->IsModified())
				return false;
		} else if (answer != 1) {
			return false;
		}
	}
	if (document == nullptr) {
		_ShowNoDocument();
		return true;
	}
	for (size_t i = 0; i < fRecentFiles.size(); i++) {
		if (fRecentFiles[i].Equals(document->FilePath()) && fRecentAccess[i] != nullptr)
			fRecentAccess[i]->RemoveUser();
	}
	SetDocumentTitle("");
	// A pop-up of the Layers panel edits a layer of the document that goes.
	if (auto* layers = dynamic_cast<MainPanel*>(Panel(mainpanel::kLayers)))
		layers->ClosePopups();

	if (fAutosaveFile.IsFile()) {
		(void)fAutosaveFile.Delete();
		(void)SidecarOf(fAutosaveFile).Delete();
		fAutosaveFile.Set("");
	}
	const int32_t position = IndexOfDocument(document);
	if (position >= 0)
		_RenumberAutosaveFiles(position);
	if (fLastAutosavedDocument == document)
		fLastAutosavedDocument = nullptr;
	// Out of the lists, the tab bar, the views, the watches and the controller, and deleted.
	_DiscardDocument(document);
	// A later document may come at the same address: a render window must not take this one's
	// size and zoom for it.
	RenderWnd::ForgetViewState();

	if (tab >= 0 && CountDocuments() > 0) {
		if (tab >= CountDocuments())
			tab--;
		SetCurrentDocument(DocumentIndexAtTab(tab), false);
	} else if (fRecordingWnd != nullptr) {
		fRecordingWnd->Close();
	}
	if (fCurrentDocument == nullptr)
		AutosavePath();
	return true;
}

void KovoWnd::_RenumberAutosaveFiles(int32_t index)
{
	if (fAutosaveFolder.IsEmpty())
		return;
	const VD_String extension = DocumentKindExtension(AppPrefs().documentFileFormat, true);
	for (int32_t k = index + 1; k < CountDocuments(); k++) {
		VD_Path from = fAutosaveFolder;
		from.Append(VD_String("Autosave%d%s", k + 1, extension.Buffer()).Buffer());
		if (!from.IsFile())
			continue;
		(void)from.Rename(VD_String("Autosave%d%s", k, extension.Buffer()).Buffer());
	}
}

void KovoWnd::GatherMedia()
{
	KovoDoc* document = fCurrentDocument;
	VD_App* app = VD_App::Instance();
	if (document == nullptr || app == nullptr)
		return;
	VD_Message& prefs = app->GetPrefs();
	if (!prefs.HasKey("OpenNewGathers")) {
		VD_AlertInfo info;
		info.fKind = VD_ALERT_QUESTION;
		info.fMessage.Set(Localize("/Windows/Main/SwitchAfterGather=After gathering to a new "
		                           "document, would you prefer to switch to the new document?"));
		info.fInformativeText.Set(Localize("/Windows/Main/SelectYesToSwitch=Select Yes to open "
		                                   "the new document after gathering and close the "
		                                   "current document"));
		info.fDetailText.Set(Localize("/Windows/Main/SelectNoToGatherOnly=Select No to gather "
		                              "without switching. You can change this setting in your "
		                              "preferences."));
		info.fButton1.Set(Localize("/Strings/Yes=Yes"));
		info.fButton2.Set(Localize("/Strings/No=No"));
		prefs.Set("OpenNewGathers", VD_DoAlert(this, info) == 0 ? "1" : "0");
		(void)app->SaveUserPrefs();
	}
	std::unique_ptr<VD_BaseImage> thumbnail = _CaptureThumbnail();
	VD_String gathered;
	VD_Error* rawError = nullptr;
	const bool done = KovoDocController::Instance()->GatherDocument(
	    document, this, gathered, &rawError, thumbnail.get());
	std::unique_ptr<VD_Error> error(rawError);
	if (done) {
		if (prefs.GetInt("OpenNewGathers") == 1) {
			// A cancelled save question leaves both documents open.
			(void)CloseDocument();
			OpenFile(gathered.Buffer(), false);
		}
		return;
	}
	if (error != nullptr && error->fCode != KovoDocController::kCancelled) {
		(void)VD_Alert(this, VD_ALERT_WARNING,
		    Localize("/Windows/Main/GatherMediaError=Unknown error gathering media"),
		    error->fMessage != nullptr ? error->fMessage->Buffer() : "");
	}
}
