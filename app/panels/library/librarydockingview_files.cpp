// The Library panel's commands on the files behind items: rename with the side files that
// follow a library file, duplicate, move to the Trash (or delete), custom thumbnails, new
// folders, and handing items to the document, the desktop and the file browser.
#include "panels/library/librarydockingview.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "library/database/kovosqlitedatabaseagent.h"
#include "mainwindow/kovownd.h"
#include "panels/library/librarycontentview.h"
#include "panels/library/libraryitem.h"
#include "panels/library/librarypreview.h"
#include "panels/library/librarythumbnails.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_shell.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_filedialogs.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_shellservices.h"
#include "vd_guibase/views/vd_folderwatcher.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_widgets/dialogs/vd_alert.h"
#include "vd_widgets/dialogs/vd_smartalert.h"
#include "vd_widgets/tables/vd_tableview.h"

namespace {

VD_String FilesJoin(const VD_String& a, const char* b)
{
	VD_String joined(a);
	joined.Append(b);
	return joined;
}

// The metadata side file: the item's folder, its base name and ".xmp".
VD_Path FilesXmpPath(const VD_Path& path)
{
	VD_Path xmp = path.ParentFolder();
	xmp.Append(FilesJoin(path.NameWithoutExtension(), ".xmp"));
	return xmp;
}

// The thumbnail side files of a file item, in the order they follow a rename: custom
// thumbnail, library-data thumbnail, sibling picture.
std::vector<VD_Path> FilesThumbnailPaths(const LibraryItem& item)
{
	return {LibraryCustomThumbnailPath(item), LibraryDataThumbnailPath(item, false),
	    LibraryDataThumbnailPath(item, true)};
}

bool FilesPreferenceOff(const char* key)
{
	VD_App* app = VD_App::Instance();
	VD_String value;
	return app != nullptr && app->GetPrefs().FindString(key, value) && value.Equals("FALSE");
}

void FilesSetPreference(const char* key, bool on)
{
	if (VD_App* app = VD_App::Instance())
		app->GetPrefs().Set(key, on ? "TRUE" : "FALSE");
}

// Gives every child the folder's new path, through folder-like children.
void FilesRepathChildren(LibraryItem& folder, LibraryThumbnailCache& cache)
{
	if (!folder.HasChildren())
		return;
	for (LibraryItem* child : *folder.Children()) {
		cache.Forget(child->path.Buffer());
		VD_Path moved = folder.path;
		moved.Append(child->path.FileName());
		child->path = moved;
		child->displayName.Set("");
		if (IsFolderLikeKind(child->kind))
			FilesRepathChildren(*child, cache);
	}
}

// The watcher leaves the program's own writes at a path unreported while the guard lives.
class FilesIgnoreGuard {
public:
	explicit FilesIgnoreGuard(std::initializer_list<VD_Path> paths)
	    : fPaths(paths)
	{
		for (const VD_Path& path : fPaths)
			VD_FolderWatcher::Instance()->IgnorePath(path.Buffer());
	}
	~FilesIgnoreGuard()
	{
		for (const VD_Path& path : fPaths)
			VD_FolderWatcher::Instance()->StopIgnoringPath(path.Buffer());
	}
	FilesIgnoreGuard(const FilesIgnoreGuard&) = delete;
	FilesIgnoreGuard& operator=(const FilesIgnoreGuard&) = delete;

private:
	std::vector<VD_Path> fPaths;
};

} // namespace

// Removes and destroys the first entry with the item's path, looking inside folder-like entries
// instead of comparing them; true when one went.
bool RemoveItemByPath(LibraryDockingView* panel, const LibraryItem* item, std::vector<LibraryItem*>& list)
{
	if (item == nullptr)
		return false;
	for (auto it = list.begin(); it != list.end(); ++it) {
		LibraryItem* entry = *it;
		if (IsFolderLikeKind(entry->kind)) {
			if (entry->HasChildren() && RemoveItemByPath(panel, item, *entry->Children()))
				return true;
			continue;
		}
		if (entry->path.Equals(item->path)) {
			list.erase(it);
			delete entry;
			return true;
		}
	}
	return false;
}

// #pragma mark - Rename

bool LibraryDockingView::RenameItem(LibraryItem* item, const VD_Path& target, bool fileAlreadyMoved)
{
	if (item == nullptr)
		return false;
	const VD_Path oldPath = item->path;
	if (!fileAlreadyMoved) {
		if (oldPath.IsEmpty() || item->readOnly)
			return false;
		VD_Path moving = oldPath;
		if (!oldPath.ParentFolder().Equals(target.ParentFolder())) {
			if (!oldPath.MoveTo(target))
				return false;
		} else if (!moving.Rename(target.FileName().Buffer())) {
			return false;
		}
	}
	const bool folder = target.IsFolder();
	const VD_String newBase = target.NameWithoutExtension();
	if (!folder) {
		for (const VD_Path& side : FilesThumbnailPaths(*item)) {
			if (!side.IsFile())
				continue;
			VD_Path moving = side;
			(void)moving.Rename(FilesJoin(newBase, ".png").Buffer());
		}
	}
	if (folder) {
		fThumbnails->Forget(oldPath.Buffer());
		item->path = target;
		item->displayName.Set("");
		item->modificationTime = target.ModificationTime();
		FilesRepathChildren(*item, *fThumbnails);
		return true;
	}
	VD_Path xmp = FilesXmpPath(oldPath);
	if (xmp.IsFile())
		(void)xmp.Rename(FilesJoin(newBase, ".xmp").Buffer());
	const VD_String oldBase = oldPath.NameWithoutExtension();
	VD_Path oldFolder = target.ParentFolder();
	fThumbnails->Forget(oldPath.Buffer());
	item->path = target;
	item->displayName.Set("");
	item->kindText.Set("");
	item->modificationTime = target.ModificationTime();
	// A folder named like the document takes the document's new name.
	if (oldFolder.FileName().Equals(oldBase) && !oldBase.Equals(newBase)
	    && oldFolder.Rename(newBase.Buffer())) {
		LibraryItem* parent = item->parent;
		if (parent != nullptr && parent->path.Equals(target.ParentFolder())) {
			fThumbnails->Forget(parent->path.Buffer());
			parent->path = oldFolder;
			parent->displayName.Set("");
			parent->modificationTime = oldFolder.ModificationTime();
			FilesRepathChildren(*parent, *fThumbnails);
		}
		// The item lies in the renamed folder whatever its parent entry is.
		VD_Path moved = oldFolder;
		moved.Append(target.FileName());
		item->path = moved;
	}
	return true;
}

// #pragma mark - Duplicate

void LibraryDockingView::DuplicateItems()
{
	DuplicateItems(SelectedItems());
}

void LibraryDockingView::DuplicateItems(const std::vector<LibraryItem*>& items)
{
	const LibraryCommandState state = CommandState();
	auto byPath = [](const LibraryItem* a, const LibraryItem* b) {
		return CompareLibraryItemPaths(a, b) < 0;
	};
	std::set<LibraryItem*, decltype(byPath)> parents(byPath);
	const VD_String copyWord(Localize("/Windows/Library/Copy=Copy"));
	for (LibraryItem* item : items) {
		if (!(state.libraryTab && item != nullptr && !IsFolderLikeKind(item->kind)
		        && !item->readOnly && item->path.IsFile()))
			continue;
		const VD_Path folder = item->path.ParentFolder();
		const VD_String base = item->path.NameWithoutExtension();
		const VD_String extension = item->path.Extension();
		VD_Path copy = folder;
		copy.Append(VD_String("%s %s.%s", base.Buffer(), copyWord.Buffer(), extension.Buffer()));
		for (int32_t number = 2; copy.Exists(); number++) {
			copy = folder;
			copy.Append(VD_String("%s %s %i.%s", base.Buffer(), copyWord.Buffer(), number,
			    extension.Buffer()));
		}
		if (!item->path.CopyTo(copy)) {
			const VD_String text(Localize("/Windows/Library/FailedDuplicatingItem=A system error prevented duplicating the item %s."),
			    item->path.FileName().Buffer());
			(void)VD_QuickAlert(_TargetWindow(), text.Buffer(), VD_ALERT_WARNING);
			break;
		}
		const VD_String copyBase = copy.NameWithoutExtension();
		std::vector<VD_Path> sides = FilesThumbnailPaths(*item);
		sides.push_back(FilesXmpPath(item->path));
		for (const VD_Path& side : sides) {
			if (!side.IsFile())
				continue;
			VD_Path sideCopy = side.ParentFolder();
			sideCopy.Append(VD_String("%s.%s", copyBase.Buffer(), side.Extension().Buffer()));
			(void)sideCopy.Delete();
			(void)side.CopyTo(sideCopy);
		}
		if (item->parent != nullptr)
			parents.insert(item->parent);
	}
	if (fContent != nullptr) {
		for (LibraryItem* parent : parents)
			(void)fContent->RequestScan(parent);
	}
}

// #pragma mark - Trash

void LibraryDockingView::MoveItemsToRecycleBin()
{
	const VD_String bin(Localize("/Strings/RecycleBin=Recycle Bin"));
	if (!FilesPreferenceOff("Library_ConfirmMoveToTrash")) {
		VD_SmartAlert alert;
		alert.fKind = VD_ALERT_WARNING;
		alert.fBeep = true;
		alert.fMessage = VD_String(
		    Localize("/Windows/Library/ConfirmMoveSelectionToTrash=Confirm: Move the selection to the %s?"),
		    bin.Buffer());
		alert.fButton1 = Localize("/Strings/Cancel=Cancel");
		alert.fButton2 = VD_String(Localize("/Windows/Library/MoveToTrash=Move To %s"), bin.Buffer());
		alert.fDefaultButton = -1;
		alert.fCheckBoxText
		    = Localize("/Windows/Library/DontAskAgain=Do not ask for confirmation in the future");
		alert.fCheckBoxState = false;
		if (alert.Show(_TargetWindow()) != 1)
			return;
		FilesSetPreference("Library_ConfirmMoveToTrash", !alert.fCheckBoxState);
	}
	const LibraryCommandState state = CommandState();
	std::vector<LibraryItem*> selected = SelectedItems();
	std::vector<LibraryItem*> items;
	for (LibraryItem* item : selected) {
		if (!(state.libraryTab && item != nullptr && item->kind != LIBKIND_OPEN_DOCUMENT
		        && !item->readOnly && !item->path.IsEmpty() && item->kind != LIBKIND_LOCATION))
			continue;
		const bool ancestorSelected = std::any_of(selected.begin(), selected.end(),
		    [item](const LibraryItem* other) { return item->IsDescendantOf(other); });
		if (!ancestorSelected)
			items.push_back(item);
	}
	bool deleteRemaining = false;
	for (size_t index = 0; index < items.size(); index++) {
		LibraryItem* item = items[index];
		const VD_String shown = item->path.LocalizedName();
		const VD_String failure(Localize("/Windows/Library/CouldNotRemoveItem=The item %s could not be removed due to a system error."),
		    shown.Buffer());
		if (!item->path.Exists()) {
			(void)VD_QuickAlert(_TargetWindow(), failure.Buffer(), VD_ALERT_WARNING);
			continue;
		}
		const bool folder = IsFolderLikeKind(item->kind) && item->path.IsFolder();
		std::vector<VD_Path> sides;
		if (folder && fContent != nullptr)
			fContent->DropFolderWatches(item->path.Buffer());
		if (!folder) {
			sides = {LibraryDataThumbnailPath(*item, false), LibraryCustomThumbnailPath(*item)};
			const VD_Path sibling = LibraryDataThumbnailPath(*item, true);
			if (!sibling.Equals(item->path))
				sides.push_back(sibling);
		}
		bool removed = false;
		bool cancel = false;
		{
			FilesIgnoreGuard ignore {item->path.ParentFolder(), item->path};
			bool tryDelete = deleteRemaining;
			if (!deleteRemaining) {
				if (TrashPath(item->path)) {
					removed = true;
					for (const VD_Path& side : sides) {
						if (side.IsFile())
							(void)TrashPath(side);
					}
				} else {
					VD_SmartAlert alert;
					alert.fKind = VD_ALERT_WARNING;
					alert.fBeep = true;
					alert.fMessage = VD_String(Localize("/Windows/Library/CouldNotMoveToTrash=The item %s could not be moved to the trash. Do you want to delete it now?"),
					    shown.Buffer());
					alert.fButton1 = Localize("/Windows/Library/SkipItem=Skip Item");
					alert.fButton2 = Localize("/Windows/Library/Delete=Delete");
					alert.fButton3 = Localize("/Strings/Cancel=Cancel");
					if (index + 1 < items.size())
						alert.fCheckBoxText = Localize(
						    "/Windows/Library/DeleteRemainingItems=Delete remaining items");
					const int32_t answer = alert.Show(_TargetWindow());
					deleteRemaining = alert.fCheckBoxState && index + 1 < items.size();
					if (answer == 0)
						continue;
					if (answer == 2) {
						cancel = true;
					} else if (answer == 1) {
						tryDelete = true;
					}
				}
			}
			if (tryDelete && !removed) {
				if (folder) {
					removed = item->path.DeleteFolder(true);
				} else {
					removed = item->path.Delete();
					if (removed) {
						for (const VD_Path& side : {LibraryDataThumbnailPath(*item, false),
						         LibraryDataThumbnailPath(*item, true)}) {
							if (side.IsFile() && !side.Equals(item->path))
								(void)side.Delete();
						}
					}
				}
			}
		}
		if (cancel)
			break;
		if (!removed) {
			(void)VD_QuickAlert(_TargetWindow(), failure.Buffer(), VD_ALERT_WARNING);
			continue;
		}
		_RemoveTrashedItem(item);
	}
	UpdateCommands();
}

bool LibraryDockingView::TrashPath(const VD_Path& path)
{
	return path.MoveToRecycleBin();
}

void LibraryDockingView::_RemoveTrashedItem(LibraryItem* item)
{
	VD_Table* table = fContent != nullptr ? fContent->CurrentTable() : nullptr;
	if (table != nullptr) {
		table->SetUpdatesSuspended(true, false);
		table->RemoveItem(item);
	}
	const bool folder = IsFolderLikeKind(item->kind);
	if (KovoSQLiteDatabaseAgent::ProcessConnection() != nullptr) {
		KovoSQLiteDatabaseAgent agent;
		if (folder) {
			ForgetExpandedPathsUnder(item->path.Buffer());
			// The folder's record, its own row and the rows of everything that went with it.
			(void)agent.DeleteFolderRows(item->path.Buffer());
		} else {
			// Keyed as the indexer writes the row.
			const VD_String uri("file://%s", item->path.Buffer());
			TGSQLiteDatabaseAgent::FieldValuePair key;
			key.field = "uri";
			key.value = TGSQLiteDatabaseValue(TGSQLiteDatabaseValue::Text(uri.Buffer()));
			(void)agent.DeleteResource(key);
		}
		// Queuing holds the queue for this thread until it commits: the indexer would wait on it.
		(void)agent.Commit();
	}
	if (fContent != nullptr && fContent->SearchMode()) {
		(void)RemoveItemByPath(this, item, fContent->FolderList());
		auto& results = fContent->Results();
		results.erase(std::remove(results.begin(), results.end(), item), results.end());
	}
	fThumbnails->Forget(item->path.Buffer());
	std::unique_ptr<LibraryItem> owned;
	if (item->parent != nullptr) {
		owned = item->parent->RemoveChild(item);
	} else if (fContent != nullptr) {
		for (std::vector<LibraryItem*>* list : {&fContent->FolderList(), &fContent->Results()}) {
			auto it = std::find(list->begin(), list->end(), item);
			if (it != list->end()) {
				list->erase(it);
				owned.reset(item);
				break;
			}
		}
	}
	fDragged.erase(std::remove(fDragged.begin(), fDragged.end(), item), fDragged.end());
	if (fPreview != nullptr) {
		VD_Message cleared(LibraryContentView::kItemClicked);
		cleared.SetPtr("LibraryItem", nullptr);
		fPreview->HandleMessage(&cleared);
	}
	owned.reset();
	if (table != nullptr) {
		table->SetUpdatesSuspended(false, true);
	}
}

// #pragma mark - Custom thumbnails

void LibraryDockingView::SetCustomThumbnail(VD_Message* message)
{
	LibraryItem* item = CurrentItem();
	if (item == nullptr || !CanSetItemThumbnail(item))
		return;
	VD_String chosen;
	if (message == nullptr || !message->FindString("path", chosen)) {
		const VD_String filter = ImageFileFilter();
		(void)OpenFile(_TargetWindow(),
		    Localize("/Windows/Library/SelectThumbnailImage=Select Thumbnail Image"), this,
		    kSetThumbnail, "Image Files", filter.Buffer(), nullptr, false);
		return;
	}
	VD_BaseImage image;
	if (LoadImageFile(chosen.Buffer(), &image, kLibraryThumbnailSide, false, nullptr, false) != 0) {
		const VD_String text(Localize("/Windows/Library/CouldNotReadThumbnail=The image %s could not be read due to a system error."),
		    VD_Path(chosen).LocalizedName().Buffer());
		(void)VD_QuickAlert(_TargetWindow(), text.Buffer(), VD_ALERT_WARNING);
		return;
	}
	const VD_Path target = LibraryCustomThumbnailPath(*item);
	const VD_Path folder = target.ParentFolder();
	bool saved = folder.ParentFolder().CreateFolder(false, false) && folder.CreateFolder(false, false);
	if (saved) {
		(void)target.Delete();
		saved = SaveImageFile(target.Buffer(), &image) == 0;
	}
	if (!saved) {
		(void)VD_QuickAlert(_TargetWindow(),
		    Localize("/Windows/Library/CouldNotUpdateThumbnail=The thumbnail image could not be updated due to system error."),
		    VD_ALERT_WARNING);
		return;
	}
	fThumbnails->Forget(item->path.Buffer());
	if (fPreview != nullptr) {
		VD_Message again(LibraryContentView::kItemClicked);
		again.SetPtr("LibraryItem", item);
		again.Set("forceRefresh", "TRUE");
		fPreview->HandleMessage(&again);
	}
	if (fContent != nullptr && fContent->LibraryTable() != nullptr)
		fContent->LibraryTable()->Refresh();
	UpdateCommands();
}

void LibraryDockingView::RemoveCustomThumbnail()
{
	LibraryItem* item = CurrentItem();
	if (item == nullptr || !CanRemoveCustomThumbnail(item))
		return;
	const VD_Path target = LibraryCustomThumbnailPath(*item);
	if (target.Delete()) {
		fThumbnails->Forget(item->path.Buffer());
		if (fPreview != nullptr) {
			VD_Message again(LibraryContentView::kItemClicked);
			again.SetPtr("LibraryItem", item);
			again.Set("forceRefresh", "TRUE");
			fPreview->HandleMessage(&again);
		}
	} else {
		const VD_String text(Localize("/Windows/Library/CouldNotRemoveThumbnail=The custom thumbnail for %s could not be removed due to a system error."),
		    item->path.LocalizedName().Buffer());
		(void)VD_QuickAlert(_TargetWindow(), text.Buffer(), VD_ALERT_WARNING);
	}
	if (fContent != nullptr && fContent->LibraryTable() != nullptr)
		fContent->LibraryTable()->Refresh();
	UpdateCommands();
}

// #pragma mark - Folder and shell commands

void LibraryDockingView::NewFolder(VD_Message*)
{
	const LibraryCommandState state = CommandState();
	LibraryItem* item = CurrentItem();
	if (!state.libraryTab || state.searching || item == nullptr
	    || item->kind == LIBKIND_OPEN_DOCUMENT)
		return;
	const VD_Path folder = IsFolderLikeKind(item->kind) ? item->path : item->path.ParentFolder();
	LibraryItem* folderItem = IsFolderLikeKind(item->kind) ? item : item->parent;
	for (;;) {
		// The framework's text entry starts empty; the prompt offers the default name.
		VD_SmartAlert ask;
		ask.fKind = VD_ALERT_BLANK;
		ask.fMessage = Localize("/Windows/Library/NewFolderPrompt=New folder:");
		ask.fButton1 = VD_STR_OK();
		ask.fButton2 = Localize("/Strings/Cancel=Cancel");
		ask.fHasTextField = true;
		ask.fTextFieldWidth = 256;
		ask.fBeep = false;
		ask.fText = Localize("/Windows/Library/NewFolder=New Folder");
		if (ask.Show(_TargetWindow()) != 0)
			return;
		VD_String name(ask.fText);
		name.SafeFileName();
		const bool blank = std::all_of(name.Buffer(), name.Buffer() + name.Length(),
		    [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; });
		if (blank) {
			Beep(0);
			continue;
		}
		// "." and ".." name no new folder.
		if (name.Equals(".") || name.Equals("..")) {
			Beep(0);
			continue;
		}
		VD_Path target = folder;
		target.Append(name);
		if (target.IsFolder()) {
			(void)VD_QuickAlert(_TargetWindow(),
			    Localize("/Windows/Library/FolderAlreadyExists=A folder already exists with that name."),
			    VD_ALERT_WARNING);
			continue;
		}
		FilesIgnoreGuard ignore {folder};
		if (!target.CreateFolder(false, false)) {
			(void)VD_QuickAlert(_TargetWindow(),
			    Localize("/Windows/Library/FailedCreatingNewFolder=A system error prevented creating the new folder."),
			    VD_ALERT_WARNING);
			return;
		}
		if (fContent != nullptr && folderItem != nullptr)
			(void)fContent->RequestScan(folderItem);
		return;
	}
}

void LibraryDockingView::AddSelectionToDocument()
{
	auto message = std::make_unique<VD_Message>(kAddFilesToDocument);
	int32_t count = 0;
	for (LibraryItem* item : SelectedItems()) {
		if (!CanAddItemToDocument(item))
			continue;
		count++;
		message->Set(VD_String("paths%d", count).Buffer(), item->path.Buffer());
	}
	if (count > 0)
		SendToMainWindow(message.get());
}

void LibraryDockingView::SendToMainWindow(VD_Message* message)
{
	if (fWindow != nullptr)
		fWindow->HandleMessage(message);
}

void LibraryDockingView::CollectSearchFolders(std::vector<VD_Path>& folders) const
{
	VD_String content;
	if (VD_App::Instance() != nullptr
	    && VD_App::Instance()->GetPrefs().FindString("EditableFilesDir", content)
	    && !content.IsEmpty()) {
		VD_Path shared(content);
		{
			shared.Append("Shared Resources");
			if (shared.IsFolder())
				folders.push_back(shared);
		}
	}
	if (fContent == nullptr)
		return;
	for (LibraryItem* location : fContent->FolderList()) {
		if (!location->path.IsEmpty() && location->path.IsFolder())
			folders.push_back(location->path);
	}
}

void LibraryDockingView::OpenSelectedWithDefaultApplication()
{
	for (LibraryItem* item : SelectedItems()) {
		if (CanOpenWithDefaultApplication(item))
			OpenWithShell(item->path.Buffer());
	}
}

void LibraryDockingView::ShowSelectedInExplorer()
{
	for (LibraryItem* item : SelectedItems()) {
		if (CanShowInExplorer(item) && !RevealInExplorer(item->path.Buffer()))
			Beep(0);
	}
}
