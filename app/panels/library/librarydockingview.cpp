// The Library panel: its construction (browser over preview in a split view, the command row,
// the expanded folders read back from its state file), the main window's entry points, and the
// table callbacks that both browser tables use.
#include "panels/library/librarydockingview.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "lib_kovo/document/kovodoc.h"
#include "library/database/kovolibraryindexer.h"
#include "panels/library/librarycontentview.h"
#include "panels/library/librarydockingview_p.h"
#include "panels/library/libraryitem.h"
#include "panels/library/librarypreview.h"
#include "panels/library/librarythumbnails.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_jsonreader.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_media/sounds/vd_soundclip.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/views/vd_splitview.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_staticpicture.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/tables/vd_tablecolumn.h"
#include "vd_widgets/tables/vd_tablesortkey.h"
#include "vd_widgets/tables/vd_tableview.h"
#include "mainwindow/kovownd.h"

namespace {

// The main window's message that every panel brings itself up to date.
constexpr int32_t kDockingViewLeft = 32;
constexpr int32_t kDockingViewTop = 32;
constexpr int32_t kDockingViewRight = 432;
constexpr int32_t kDockingViewBottom = 512;
// How long closing waits for a running index walk to end.
constexpr std::chrono::milliseconds kDockingViewIndexerWait {2000};
// The rows the list shows at the panel's first size: a first start shows a page of them, not
// the two and a half that the fixed first height leaves under the controls above the list.
constexpr int32_t kFirstListRows = 8;

VD_Message* DockingViewPrefs()
{
	return VD_App::Instance() != nullptr ? &VD_App::Instance()->GetPrefs() : nullptr;
}

VD_Button* DockingViewButton(const char* image, const char* tip, int32_t message)
{
	VD_PixelBuffer* picture = GetResourceImage(image, false);
	return new VD_Button(picture, tip, false, message, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_BOTTOM);
}

int32_t DockingViewSign(int value)
{
	return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

} // namespace

// #pragma mark - Construction

VD_DockingView* LibraryDockingView::Make(KovoWnd& window, KovoDoc* document)
{
	return new LibraryDockingView(&window, document);
}

void LibraryDockingView::RegisterMaker()
{
	mainpanel::SetMaker(mainpanel::kLibrary, &LibraryDockingView::Make);
}

LibraryDockingView::LibraryDockingView(KovoWnd* window, KovoDoc* document)
    : VD_DockingView(Localize("/Windows/Library/Title=Library"),
        VD_Rect(kDockingViewLeft, kDockingViewTop, kDockingViewRight, kDockingViewBottom), true,
        kPaletteWindowKind,
        window, "NewLibraryWnd")
    , fWindow(window)
    , fDocument(document)
    , fThumbnails(std::make_unique<LibraryThumbnailCache>())
{
	SetSize(kDockingViewRight - kDockingViewLeft, kDockingViewBottom - kDockingViewTop);
	if (VD_App* app = VD_App::Instance()) {
		VD_Path state = app->UserPrefsDir();
		state.Append("LibraryState.json");
		fExpanded = ReadDisclosedPaths(state.Buffer());
	}
	_Build();
	_TakeFirstSize();
	UpdateCommands();
	if (VD_NotificationCenter* center = VD_NotificationCenter::Get())
		center->AddObserver(this, kCurrentDocumentNotification);
}

void LibraryDockingView::_TakeFirstSize()
{
	// A size the floating window stored is its own.
	const VD_Message* prefs = DockingViewPrefs();
	const char* stored = nullptr;
	if (prefs != nullptr && prefs->FindString("NewLibraryWnd_shape", stored))
		return;
	VD_Table* table = fContent->LibraryTable();
	if (table == nullptr || table->RowHeight() <= 0)
		return;
	// No taller than the room on the main window's screen.
	int32_t most = kDockingViewBottom - kDockingViewTop + (kFirstListRows + 1) * table->RowHeight();
	VD_Wnd* main = fWindow;
	if (main == nullptr && VD_App::Instance() != nullptr)
		main = VD_App::Instance()->MainWindow();
	if (main != nullptr) {
		const VD_Rect room = main->ClientRoom();
		if (room.bottom > room.top)
			most = std::min(most, room.Height());
	}
	// The list gets what the panel gains once its parts are laid out again: grown in steps
	// until it shows the rows, and a row more for the horizontal scroll bar that columns wider
	// than the list bring once it is filled.
	const int32_t wanted = (kFirstListRows + 1) * table->RowHeight();
	for (int32_t step = 0; step < 4; step++) {
		const int32_t missing = wanted - table->RowsArea().Height();
		const int32_t height = std::min(Height() + missing, most);
		if (missing <= 0 || height <= Height())
			break;
		SetSize(Width(), height);
		fSplit->SetDividerPosition(DividerPosition());
		fSplit->LayoutPanes();
	}
}

LibraryDockingView::~LibraryDockingView()
{
	// A floating panel also goes with the main window, without being closed first.
	StopWorker();
	VD_NotificationCenter::ForgetHandler(this);
	_WaitForTasks();
	_StopPreview();
}

std::set<std::string> LibraryDockingView::ReadDisclosedPaths(const char* stateFile)
{
	std::set<std::string> paths;
	VD_String text;
	if (stateFile == nullptr || !text.LoadFromFile(stateFile))
		return paths;
	VD_JSONReader reader;
	if (!reader.Parse(text.Buffer(), static_cast<size_t>(text.Length())))
		return paths;
	try {
		(void)reader.ForEachInArray("DisclosedPaths", [&](int32_t) {
			VD_String path;
			if (!reader.GetCurrentString(path))
				throw VD_JSONReader::TypeMismatch("STRING", "other");
			paths.insert(path.Buffer());
			return true;
		});
	} catch (const VD_JSONReader::TypeMismatch&) {
		paths.clear();
	} catch (const VD_JSONReader::MissingParameter&) {
		paths.clear();
	}
	return paths;
}

void LibraryDockingView::_Build()
{
	fImportButton = DockingViewButton("libSaveButtonImage",
	    Localize("/Windows/Library/ImportSelectedLayersToLibrary=Import selected layers from the current document"),
	    kImportButton);
	fSplit = new VD_SplitView();
	fSplit->UseWideDivider();
	fSplit->SetFollowFlags(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM);
	fSplit->MoveTo(0, 0);
	fSplit->SetSize(Width(), std::max(Height() - fImportButton->Height() - 16, 1));

	fContent = new LibraryContentView(this);
	fContent->MoveTo(0, 0);
	fContent->SetSize(Width(), LibraryContentView::kMinimumHeight);
	fContent->SetCollapsible(false);
	fSplit->AddChild(fContent);

	fPreview = new LibraryPreview(this);
	fPreview->MoveTo(0, 101);
	fPreview->SetSize(Width(), std::max(fSplit->Height() - fContent->Height() - 10, 1));
	fPreview->SetCollapsible(true);
	fSplit->AddChild(fPreview);
	AddChild(fSplit);
	fSplit->SetDividerPosition(DividerPosition());
	fSplit->LayoutPanes();

	fAddButton = DockingViewButton("libAddButtonImage",
	    Localize("/Windows/Library/AddLibraryItemToDocument=Add the selected library item to the current document"),
	    kAddButton);
	fNewFolderButton = DockingViewButton("libraryAddFolderButtonImage",
	    Localize("/Windows/Library/AddNewFolder=Add New Folder"), kNewFolderButton);
	const VD_String trashTip(Localize("/Windows/Library/MoveTo=Move to %s"),
	    Localize("/Strings/RecycleBin=Recycle Bin"));
	fTrashButton = DockingViewButton("action_del", trashTip.Buffer(), kTrashButton);
	fTrashButton->SetSize(fAddButton->Width(), fAddButton->Height());
	fMoreLabel = new VD_StaticText(Localize("/Windows/Library/More=More:"));
	fMoreLabel->SetFollowFlags(FOLLOW_LEFT | FOLLOW_BOTTOM);
	fActionsPopup = new VD_PopupMenu(200, false, FOLLOW_LEFT | FOLLOW_BOTTOM);
	fActionsPopup->SetMenu(new VD_Menu(Localize("/Windows/Library/Actions=Actions")));
	for (VD_View* view : {static_cast<VD_View*>(fImportButton), static_cast<VD_View*>(fAddButton),
	         static_cast<VD_View*>(fNewFolderButton), static_cast<VD_View*>(fTrashButton),
	         static_cast<VD_View*>(fMoreLabel), static_cast<VD_View*>(fActionsPopup)})
		AddChild(view);
	LayoutCommandRow();
}

float LibraryDockingView::DividerPosition() const
{
	VD_String stored;
	VD_Message* prefs = DockingViewPrefs();
	if (prefs != nullptr && prefs->FindString("LibraryContentPreviewSplitPos", stored)
	    && !stored.IsEmpty())
		return stored.ToFloat();
	const float height = static_cast<float>(std::max(fSplit->Height(), 1));
	const float minimum = static_cast<float>(fPreview->MinimumSize().y);
	return (height - minimum - static_cast<float>(fSplit->DividerThickness()) - 10.0f)
	    / (height / 100.0f);
}

void LibraryDockingView::LayoutCommandRow()
{
	if (fImportButton == nullptr)
		return;
	const int32_t top = Height() - fImportButton->Height() - 8;
	int32_t x = 8;
	for (VD_View* view : {static_cast<VD_View*>(fImportButton), static_cast<VD_View*>(fAddButton),
	         static_cast<VD_View*>(fNewFolderButton), static_cast<VD_View*>(fTrashButton),
	         static_cast<VD_View*>(fMoreLabel), static_cast<VD_View*>(fActionsPopup)}) {
		view->MoveTo(x, top);
		x = view->Frame().right + 8 + 1;
	}
	const int32_t left = fActionsPopup->Frame().left;
	fActionsPopup->SetSize(std::max(std::min(300, (Width() - 1) - left - 16), 1),
	    fActionsPopup->Height());
}

const char* LibraryDockingView::ClassName() const
{
	return "LibraryDockingView";
}

bool LibraryDockingView::IsKindOf(const char* name) const
{
	return name != nullptr
	    && (std::strcmp(name, "LibraryDockingView") == 0 || VD_DockingView::IsKindOf(name));
}

void LibraryDockingView::Resized(VD_Point oldSize, VD_Point newSize)
{
	VD_DockingView::Resized(oldSize, newSize);
	// The stored split applies once; later resizes keep the user's divider.
	if (!fSplitRestored && fSplit != nullptr) {
		fSplitRestored = true;
		fSplit->SetDividerPosition(DividerPosition());
		fSplit->LayoutPanes();
	}
	LayoutCommandRow();
}

void LibraryDockingView::FloatingWindowClosed()
{
	StopWorker();
	if (fWindow != nullptr)
		fWindow->ForgetWindow(this);
}

void LibraryDockingView::GetSizeLimits(VD_Point& minimum, VD_Point& maximum)
{
	minimum = VD_Point(280, 240 + 40);
	maximum = VD_Point(8192, 8192);
}

void LibraryDockingView::StopWorker()
{
	StopContentScan();
	// Index walks end with the panel; a walk that does not stop in time is left to the exit.
	KovoLibraryIndexerThreadFactory::StopAll();
	(void)KovoLibraryIndexerThreadFactory::Shutdown(kDockingViewIndexerWait);
}

void LibraryDockingView::HandleMessage(VD_Message* message)
{
	if (message->fWhat == kCurrentDocumentNotification)
		SetCurrentDocument(static_cast<KovoDoc*>(message->GetPtr("KovoDoc")));
	else if (!_HandleCommand(message))
		VD_DockingView::HandleMessage(message);
	// A worker waiting on this message may go on.
	VD_Message* expected = message;
	(void)fPendingMessage.compare_exchange_strong(expected, nullptr);
}

// #pragma mark - Entry points

void LibraryDockingView::ForEachOpenDocument(
    const std::function<void(KovoDoc*, int64_t)>& visit) const
{
	if (fWindow == nullptr)
		return;
	for (int32_t i = 0; i < fWindow->CountDocuments(); i++) {
		if (KovoDoc* document = fWindow->DocumentAt(i))
			visit(document, fWindow->DocumentOpenTime(i));
	}
}

void LibraryDockingView::SetCurrentDocument(KovoDoc* document)
{
	fDocument = document;
	UpdateCommands();
}

void LibraryDockingView::UpdateForDocument(KovoDoc* document)
{
	SetCurrentDocument(document);
	_SyncOpenDocuments();
	UpdateCommands();
}

void LibraryDockingView::_SyncOpenDocuments()
{
	if (fWindow == nullptr || fContent == nullptr)
		return;
	ForEachOpenDocument([this](KovoDoc* document, int64_t opened) {
		fContent->AddOpenDocument(document, opened);
	});
	// Entries of documents that are no longer open go.
	std::vector<KovoDoc*> open;
	ForEachOpenDocument([&open](KovoDoc* document, int64_t) { open.push_back(document); });
	std::vector<LibraryItem*> gone;
	for (LibraryItem* entry : fContent->OpenDocuments()) {
		const bool listed = std::any_of(open.begin(), open.end(),
		    [this, entry](KovoDoc* document) { return fContent->EntryOfDocument(document) == entry; });
		if (!listed)
			gone.push_back(entry);
	}
	for (LibraryItem* entry : gone) {
		fContent->DocumentsTable()->RemoveItem(entry);
		auto& list = fContent->OpenDocuments();
		list.erase(std::find(list.begin(), list.end(), entry));
		delete entry;
	}
}

void LibraryDockingView::DocumentOpened(KovoDoc* document, bool)
{
	if (document == nullptr || fContent == nullptr)
		return;
	int64_t opened = static_cast<int64_t>(std::time(nullptr));
	ForEachOpenDocument([&opened, document](KovoDoc* each, int64_t time) {
		if (each == document)
			opened = time;
	});
	fContent->AddOpenDocument(document, opened);
}

void LibraryDockingView::DocumentClosed(KovoDoc* document)
{
	if (fContent != nullptr)
		fContent->RemoveOpenDocument(document);
}

void LibraryDockingView::RevealPath(const char* path)
{
	if (path == nullptr || fContent == nullptr)
		return;
	VD_Path target(path);
	if (target.IsFile())
		target = target.ParentFolder();
	VD_Message message(LibraryContentView::kFolderChanged);
	message.Set("path", target.Buffer());
	fContent->GoToFolder(&message);
}

void LibraryDockingView::FilesAddedToFolder(const char* folder)
{
	RevealPath(folder);
}

void LibraryDockingView::ItemSelected(LibraryItem* item, bool doubleClick)
{
	VD_Message message(LibraryContentView::kItemClicked);
	message.SetPtr("LibraryItem", item);
	if (doubleClick)
		message.Set("doubleclick", "TRUE");
	if (fContent != nullptr)
		fContent->HandleMessage(&message);
	if (fPreview != nullptr)
		fPreview->HandleMessage(&message);
}

void LibraryDockingView::ShowFactoryContent(bool show)
{
	if (fContent != nullptr)
		fContent->ShowFactoryContent(show);
}

void LibraryDockingView::RefreshDocumentFile(const KovoDoc* document, const char* path)
{
	if (fContent != nullptr)
		fContent->RefreshDocumentFile(document, path);
}

void LibraryDockingView::ForgetExpandedPathsUnder(const char* prefix)
{
	if (prefix == nullptr)
		return;
	const size_t length = std::strlen(prefix);
	for (auto it = fExpanded.begin(); it != fExpanded.end();) {
		if (it->compare(0, length, prefix) == 0)
			it = fExpanded.erase(it);
		else
			++it;
	}
}

void LibraryDockingView::ReexpandUnder(LibraryItem* item)
{
	if (item == nullptr || !item->HasChildren() || fContent == nullptr)
		return;
	VD_Table* table = fContent->LibraryTable();
	for (LibraryItem* child : *item->Children()) {
		if (!IsFolderLikeKind(child->kind) || fExpanded.count(child->path.Buffer()) == 0)
			continue;
		table->SetItemExpanded(child, true, false);
		ReexpandUnder(child);
	}
}

// #pragma mark - Icons and names

const VD_String& LibraryDockingView::DisplayName(LibraryItem* item)
{
	return LibraryDisplayName(*item, fContent != nullptr ? fContent->LocationIndex(item) : -1);
}

void LibraryDockingView::RenderItemIcon(int32_t size, LibraryItem* item, VD_BaseImage& target)
{
	VD_PixelBuffer* picture = nullptr;
	if (item != nullptr && !item->path.IsEmpty() && item->kind != LIBKIND_LOCATION
	    && item->kind != LIBKIND_FOLDER && fThumbnails->CopyThumbnail(item->path.Buffer(), fScratch))
		picture = fScratch.Buffer();
	if (picture == nullptr && item != nullptr) {
		bool folder = false;
		const char* name = LibraryKindIconName(item->kind,
		    fContent != nullptr ? fContent->LocationIndex(item) : -1, size < 33, folder);
		if (name[0] != '\0')
			picture = GetResourceImage(name, folder);
	}
	RenderLibraryIcon(size, picture, target);
}

// #pragma mark - Data source

bool LibraryDockingView::_IsLibraryTable(VD_Table* table) const
{
	return fContent != nullptr && table == fContent->LibraryTable();
}

int32_t LibraryDockingView::NumberOfChildren(VD_Table* table, void* parent)
{
	if (fContent == nullptr)
		return 0;
	if (parent != nullptr) {
		auto* item = static_cast<LibraryItem*>(parent);
		if (!IsFolderLikeKind(item->kind))
			return 0;
		if (item->HasChildren())
			return static_cast<int32_t>(item->Children()->size());
		if (_IsLibraryTable(table))
			(void)fContent->RequestScan(item);
		return 0;
	}
	if (!_IsLibraryTable(table))
		return static_cast<int32_t>(fContent->OpenDocuments().size());
	int32_t count = 0;
	for (int32_t i = 0; ChildAt(table, i, nullptr) != nullptr; i++)
		count++;
	return count;
}

void* LibraryDockingView::ChildAt(VD_Table* table, int32_t index, void* parent)
{
	if (fContent == nullptr || index < 0)
		return nullptr;
	if (parent != nullptr) {
		auto* item = static_cast<LibraryItem*>(parent);
		if (!item->HasChildren() || index >= static_cast<int32_t>(item->Children()->size()))
			return nullptr;
		return (*item->Children())[static_cast<size_t>(index)];
	}
	if (!_IsLibraryTable(table)) {
		auto& entries = fContent->OpenDocuments();
		return index < static_cast<int32_t>(entries.size()) ? entries[static_cast<size_t>(index)]
		                                                    : nullptr;
	}
	std::vector<LibraryItem*>* shown = fContent->ShownList();
	if (shown == nullptr)
		return nullptr;
	const bool top = fContent->ShowsTopLevel();
	int32_t seen = 0;
	for (LibraryItem* item : *shown) {
		if (item->path.IsEmpty() || (top && !item->path.IsFolder()))
			continue;
		if (seen++ == index)
			return item;
	}
	return nullptr;
}

VD_Object* LibraryDockingView::ValueForCell(VD_Table* table, VD_TableColumn* column, void* value)
{
	fCellMessage.ClearKeys();
	if (column == nullptr || value == nullptr)
		return &fCellMessage;
	auto* item = static_cast<LibraryItem*>(value);
	const VD_String& id = column->identifier;
	if (id.Equals("Name")) {
		fCellMessage.Set(kStaticPictureLabelKey, DisplayName(item).Buffer());
		const bool small = IsFolderLikeKind(item->kind) && _IsLibraryTable(table);
		RenderItemIcon(small ? 16 : LibraryContentView::RowThumbnailSize(), item, fCellIcon);
		fCellMessage.SetPtr(kStaticPictureImageKey, fCellIcon.Buffer());
		if (IsFolderLikeKind(item->kind)) {
			fCellMessage.Set("NameColumnViewControl_Refreshable", "TRUE");
			fCellMessage.Set("NameColumnViewControl_IsRefreshing", item->refreshing ? "TRUE" : "FALSE");
		}
	} else if (id.Equals("Kind")) {
		fCellMessage.Set("WidgetValue", LibraryKindText(*item).Buffer());
	} else if (id.Equals("DateModified")) {
		fCellMessage.Set("WidgetValue", LibraryDateText(*item).Buffer());
	} else if (id.Equals("AssetChanges")) {
		fCellMessage.SetPtr("asset", item);
	}
	return &fCellMessage;
}

bool LibraryDockingView::IsExpandable(VD_Table*, void* item)
{
	return item != nullptr && IsFolderLikeKind(static_cast<LibraryItem*>(item)->kind);
}

bool LibraryDockingView::RenameTarget(const LibraryItem& item, const char* text, VD_Path& target)
{
	if (text == nullptr)
		return false;
	VD_String name(text);
	name.SafeFileName();
	name.TrimLeft();
	name.TrimRight();
	if (name.IsEmpty())
		return false;
	const VD_String oldExtension = item.path.Extension();
	if (!oldExtension.IsEmpty()) {
		const VD_String newExtension = VD_Path(name).Extension();
		if (!newExtension.Equals(oldExtension)) {
			name.Append(".");
			name.Append(oldExtension);
		}
	}
	target = item.path.ParentFolder();
	target.Append(name);
	return true;
}

void LibraryDockingView::SetValueForCell(
    VD_Table*, VD_TableColumn* column, void* value, VD_Message* message)
{
	if (column == nullptr || value == nullptr || message == nullptr
	    || !column->identifier.Equals("Name"))
		return;
	VD_String text;
	if (!message->FindString(kStaticPictureLabelKey, text))
		return;
	auto* item = static_cast<LibraryItem*>(value);
	VD_Path target;
	if (!RenameTarget(*item, text.Buffer(), target))
		return;
	if (!RenameItem(item, target)) {
		Beep(0);
		return;
	}
	VD_Message changed(LibraryContentView::kItemClicked);
	changed.SetPtr("LibraryItem", item);
	changed.Set("forceRefresh", "TRUE");
	fContent->HandleMessage(&changed);
	fPreview->HandleMessage(&changed);
	VD_Message resort(LibraryContentView::kResort);
	fContent->HandleMessage(&resort);
}

bool LibraryDockingView::ShouldBeginDrag(VD_Table*, int32_t, VD_Point, int32_t button, void*)
{
	return button == 1;
}

// #pragma mark - Delegate

bool LibraryDockingView::IsFilteredOut(VD_Table* table, void* value, const VD_String& filter)
{
	if (_IsLibraryTable(table) || filter.IsEmpty() || value == nullptr)
		return false;
	VD_String name(DisplayName(static_cast<LibraryItem*>(value)));
	name.ToLower();
	return !name.ContainsIgnoringCase(filter.Buffer());
}

int32_t LibraryDockingView::CompareItems(VD_Table*, void* a, void* b, const VD_ArrayList& keys)
{
	if (a == b)
		return 0;
	if (a == nullptr)
		return -1;
	if (b == nullptr)
		return 1;
	auto* first = static_cast<LibraryItem*>(a);
	auto* second = static_cast<LibraryItem*>(b);
	for (int32_t i = 0; i < keys.Count(); i++) {
		const auto* key = static_cast<const VD_TableSortKey*>(keys.ItemAt(i));
		if (key == nullptr || key->IsEmpty())
			continue;
		int32_t result = 0;
		if (key->Equals("Name") || key->Equals("Kind")) {
			VD_String left(key->Equals("Name") ? DisplayName(first) : LibraryKindText(*first));
			VD_String right(key->Equals("Name") ? DisplayName(second) : LibraryKindText(*second));
			left.ToLower();
			right.ToLower();
			result = DockingViewSign(std::strcmp(left.Buffer(), right.Buffer()));
		} else if (key->Equals("DateModified")) {
			result = first->modificationTime < second->modificationTime ? -1
			    : first->modificationTime > second->modificationTime    ? 1
			                                                            : 0;
		}
		if (!key->ascending)
			result = -result;
		if (result != 0)
			return result;
	}
	return std::less<const void*>()(a, b) ? -1 : 1;
}

int32_t LibraryDockingView::RowHeightForItem(VD_Table* table, void* value)
{
	if (value != nullptr && _IsLibraryTable(table)
	    && IsFolderLikeKind(static_cast<LibraryItem*>(value)->kind))
		return fContent->RowHeight();
	return -1;
}

VD_View* LibraryDockingView::CellViewForItem(VD_Table* table, VD_TableColumn* column, void* value)
{
	if (value == nullptr || column == nullptr || !column->identifier.Equals("Name"))
		return nullptr;
	if (_IsLibraryTable(table) && IsFolderLikeKind(static_cast<LibraryItem*>(value)->kind))
		return nullptr;
	return fContent != nullptr ? fContent->ThumbnailPicture() : nullptr;
}

void LibraryDockingView::ItemDidChangeExpansion(VD_Table*, void* value, bool expanded)
{
	if (fRestoring || value == nullptr)
		return;
	const std::string path(static_cast<LibraryItem*>(value)->path.Buffer());
	if (expanded)
		fExpanded.insert(path);
	else
		fExpanded.erase(path);
}

bool LibraryDockingView::ShouldEditCell(VD_Table* table, VD_Point point, void* value)
{
	if (value == nullptr || !_IsLibraryTable(table))
		return false;
	VD_TableColumn* column = table->ColumnAtPoint(point, nullptr, nullptr, nullptr);
	if (column == nullptr || !column->identifier.Equals("Name"))
		return true;
	auto* item = static_cast<LibraryItem*>(value);
	// Read-only items (factory content) are never renamed: a click on one adds or opens it.
	if (item->kind == LIBKIND_LOCATION || item->readOnly)
		return false;
	auto& folders = fContent->FolderList();
	if (!folders.empty() && !folders.front()->path.IsEmpty()
	    && folders.front()->path.Equals(item->path))
		return false;
	return true;
}

void LibraryDockingView::SelectionDidChange(VD_Table* table, bool doubleClick)
{
	if (fContent == nullptr || table != fContent->CurrentTable())
		return;
	auto* item = static_cast<LibraryItem*>(table->AnchorItem());
	ItemSelected(item, doubleClick);
	// Opening a folder selects its first row inside the call: the preview shows that row.
	auto* now = static_cast<LibraryItem*>(table->AnchorItem());
	if (now != item && fPreview != nullptr) {
		VD_Message shown(LibraryContentView::kItemClicked);
		shown.SetPtr("LibraryItem", now);
		fPreview->HandleMessage(&shown);
	}
	UpdateCommands();
	// A double click on a file adds the selection to the document.
	if (doubleClick && item != nullptr && !IsFolderLikeKind(item->kind) && fAddButton != nullptr
	    && fAddButton->IsEnabled())
		AddSelectionToDocument();
}

void LibraryDockingView::ColumnResized(VD_Table*, VD_TableColumn* column)
{
	VD_Message* prefs = DockingViewPrefs();
	if (column == nullptr || prefs == nullptr)
		return;
	const char* key = column->identifier.Equals("Name") ? "Library_NameColumnWidth"
	    : column->identifier.Equals("Kind")             ? "Library_KindColumnWidth"
	    : column->identifier.Equals("DateModified")     ? "Library_DateModifiedColumnWidth"
	                                                    : nullptr;
	if (key != nullptr)
		prefs->Set(key, VD_String("%d", column->width).Buffer());
}

void LibraryDockingView::ColumnsReordered(VD_Table* table)
{
	VD_Message* prefs = DockingViewPrefs();
	if (prefs == nullptr || table == nullptr)
		return;
	VD_String order;
	for (int32_t i = 0; i < table->ColumnCount(); i++) {
		if (i > 0)
			order.Append(";");
		order.Append(table->ColumnAt(i)->identifier);
	}
	prefs->Set("Library_ColumnOrder", order.Buffer());
}

VD_String LibraryDockingView::TextForTypeAhead(VD_Table*, VD_TableColumn*, void* value)
{
	return value != nullptr ? VD_String(static_cast<LibraryItem*>(value)->displayName) : VD_String();
}

void LibraryDockingView::ToolTipForCell(
    VD_Table* table, void* value, VD_TableColumn* column, VD_String& toolTip)
{
	if (value == nullptr || column == nullptr || _IsLibraryTable(table)
	    || !column->identifier.Equals("AssetChanges")
	    || !static_cast<LibraryItem*>(value)->AssetChanged())
		return;
	toolTip.Set(Localize("/Windows/Library/AssetChangesToolTip=Asset has been modified since its last review or since the project was opened. Click the indicator to accept as reviewed."));
}
