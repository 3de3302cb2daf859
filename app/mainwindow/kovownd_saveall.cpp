// Save All, the version-11 export and the watch of the files open documents use.
#include "mainwindow/kovownd.h"

#include <memory>

#include "lib_kovo/document/kovodoc.h"
#include "mainwindow/documenttabwnd.h"
#include "mainwindow/kovownd_exports_p.h"
#include "vd_base/foundation/vd_documentkinds.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_folderwatcher.h"
#include "vd_guibase/views/vd_savedialog.h"

namespace {

constexpr int32_t kSelectDocument = -100973;
constexpr int32_t kSave = 3114;
// The packaged kind of the former product name.
constexpr int32_t kVersion11Kind = 10;

int64_t WatchTag(const KovoDoc* document)
{
	return static_cast<int64_t>(reinterpret_cast<intptr_t>(document));
}

} // namespace

void KovoWnd::SaveAll()
{
	KovoDoc* current = fCurrentDocument;
	auto select = [this](KovoDoc* document) {
		if (fTabBar != nullptr)
			fTabBar->SelectDocumentTab(document, false);
		VD_Message note(kSelectDocument);
		note.SetPtr("KovoDoc", document);
		VD_NotificationCenter::Get()->Notify(&note);
	};
	// A Save As dialog may close nothing, but the count is taken once: documents opened from
	// inside a save are not part of this Save All.
	const int32_t count = CountDocuments();
	for (int32_t i = 0; i < count; i++) {
		KovoDoc* document = DocumentAt(i);
		if (document == nullptr)
			break;
		select(document);
		SendMessage(kSave);
	}
	if (current != nullptr && IndexOfDocument(current) >= 0)
		select(current);
}

void KovoWnd::ExportAsVersion11(VD_Message* message)
{
	KovoDoc* document = fCurrentDocument;
	if (document == nullptr)
		return;
	VD_Path chosen;
	if (message != nullptr && message->HasKey("path")) {
		chosen = VD_Path(message->GetString("path"));
	} else {
		std::unique_ptr<VD_SaveDialog> dialog = VD_SaveDialog::CreateSaveDialog();
		dialog->fTitle.Set(
		    Localize("/Windows/Main/ExportAsVersion11File=Export As Version 11 File"));
		VD_DocumentFormat format;
		format.name = "Zelto Studio (Compressed)";
		format.extension = DocumentKindExtension(kVersion11Kind, false);
		format.id = kVersion11Kind;
		dialog->AddFormat(format);
		dialog->SetDefaultName(document->Name());
		if (document->HasFilePath())
			dialog->SetFolder(VD_Path(document->FilePath()).ParentFolder());
		if (!dialog->RunSaveDialog(this))
			return;
		chosen = dialog->GetPath();
	}
	if (chosen.IsEmpty())
		return;
	const VD_Path target = ExportPathWithKind(chosen.Buffer(), kVersion11Kind);
	if (ExportRefusedInUse(*this, target))
		return;
	const int32_t result = document->WriteExportCopy(target.Buffer(), kVersion11Kind, "", 0);
	if (result != 0)
		WarnExportNotWritten(*this, target);
}

void KovoWnd::WatchDocumentFiles(KovoDoc* document)
{
	if (document == nullptr)
		return;
	std::unique_ptr<VD_StringList> files = document->ListFiles();
	for (int32_t i = 0; files != nullptr && i < files->Count(); i++) {
		VD_FolderWatcher::Instance()->AddWatch(
		    this, kWatchedFileChanged, WatchTag(document), files->StringAt(i));
	}
}

void KovoWnd::UnwatchDocumentFiles(KovoDoc* document)
{
	if (document == nullptr)
		return;
	VD_FolderWatcher::Instance()->RemoveWatch(
	    this, kWatchedFileChanged, WatchTag(document), nullptr, false);
}

void KovoWnd::MoveDocumentWatch(VD_Message* message)
{
	if (message == nullptr)
		return;
	// Only an open document's watches move: a late notice about a closed one names nothing.
	KovoDoc* document = static_cast<KovoDoc*>(message->GetPtr("KovoDoc"));
	if (document == nullptr || IndexOfDocument(document) < 0)
		return;
	const VD_String oldPath = message->GetString("OriginalPath");
	const VD_String newPath = message->GetString("NewPath");
	VD_FolderWatcher* watcher = VD_FolderWatcher::Instance();
	if (!oldPath.IsEmpty())
		watcher->RemoveWatch(this, kWatchedFileChanged, WatchTag(document), oldPath.Buffer(), false);
	if (!newPath.IsEmpty())
		watcher->AddWatch(this, kWatchedFileChanged, WatchTag(document), newPath.Buffer());
}
